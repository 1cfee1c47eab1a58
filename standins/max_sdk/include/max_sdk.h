// Everything of the host SDK at once.
#pragma once

#include "action_table.h"
#include "class_desc.h"
#include "core_interface.h"
#include "gup.h"
#include "max_heap.h"
#include "max_types.h"
#include "menu_manager.h"
#include "notifications.h"
#include "scene_export.h"
#include "scene_nodes.h"
#include "windows_api.h"
