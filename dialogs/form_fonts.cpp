// The forms name the Windows face "微软雅黑" (Microsoft YaHei), which this platform does not have: every font
// lookup would fall back to the system's default face, whose wider letters overflow the sizes the forms were drawn
// at. WenQuanYi Micro Hei (packaged, and with the Chinese glyphs too) takes its place. Registered once, when the
// application object is created or, for a library loaded later, when the library is loaded: before any form is
// built either way. An installed "微软雅黑" still wins, as a substitute is only tried when the named face is missing.

#include <QCoreApplication>
#include <QFont>
#include <QString>

namespace {

void substituteFormFace() {
    QFont::insertSubstitution(QString::fromUtf8("微软雅黑"), QStringLiteral("WenQuanYi Micro Hei"));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(substituteFormFace)
