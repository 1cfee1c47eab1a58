// The operating-system layer under the connector, the plug-in and the loading window.
#pragma once

#include "platform/console.h"
#include "platform/guid.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/shared_memory.h"
#include "platform/special_folders.h"
