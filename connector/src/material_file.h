// The material file "vexomaterial.xml": the XML of every material of a session.
#pragma once

#include <string>

namespace vexo {

namespace platform {
struct FileError;
} // namespace platform

class SceneContext;

namespace VexoSync {

// Every material's XML, inside a "VexoMaterials_2" root at material version 1, as UTF-8 with CR LF line ends. The
// file is replaced as a whole: a save that cannot create or fully write it leaves an earlier file as it was and
// gives false, with the reason in `error` when one is given.
bool saveMaterialXml(const SceneContext& context, const std::u16string& path, platform::FileError* error = nullptr);

} // namespace VexoSync
} // namespace vexo
