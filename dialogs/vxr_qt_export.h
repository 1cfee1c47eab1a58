// Marks what the dialog library exports; everything else stays hidden behind -fvisibility=hidden.
#pragma once

#include <QtCore/qglobal.h>

#if defined(VXR_QT_LIBRARY)
#define VXR_QT_EXPORT Q_DECL_EXPORT
#else
#define VXR_QT_EXPORT Q_DECL_IMPORT
#endif
