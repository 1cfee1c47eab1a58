// The scene archive (.vxp): a zip of the model stream, the material file, "info.json" and the textures.
#pragma once

#include "platform/files.h"

#include <string>

namespace vexo {

class SceneContext;

namespace VexoSync {

// The scene archive: a zip of a new work folder beside the target holding "textures/" (the files that the
// property-based materials name, at material version 1), the model stream "1.vexomesh" (raw or merged),
// "vexomaterial.xml" and "info.json". The archive replaces the target only when complete, and the work folder is
// removed however the save ends. False when any step fails, with the step's line (where it has one) and a line
// naming the path and the system's reason on standard error.
bool saveToArchive(SceneContext& context, const std::u16string& target, bool processed);
// The same around a model file made elsewhere, copied in as "1." plus its extension, without "info.json".
bool saveExternalToArchive(SceneContext& context, const std::u16string& external, const std::u16string& target);
// "info.json": one line listing each instance as "<id text>/<material>" and a new product id.
bool writeInfoJson(const SceneContext& context, const std::u16string& path, platform::FileError* error = nullptr);

} // namespace VexoSync
} // namespace vexo
