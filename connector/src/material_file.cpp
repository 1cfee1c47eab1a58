// The material file "vexomaterial.xml": the XML of every material of a session, in UTF-8.
#include "material_file.h"

#include "session.h"
#include "text_conversion.h"
#include "utilities.h"

namespace vexo {

bool VexoSync::saveMaterialXml(const SceneContext& context, const std::u16string& path, FileError* error) {
    const bool rooted = context.materialVersion() == 1;
    std::u16string text;
    if (rooted)
        text += u"<VexoMaterials_2>\n";
    for (const auto& entry : context.model().materials)
        text += entry.second->content();
    if (rooted)
        text += u"</VexoMaterials_2>\n";

    // The renderer reads the file as a Windows text stream writes it: every LF reaches the disk as CR LF, also an
    // LF that a caller's XML already has after a CR. An LF byte never occurs inside a UTF-8 sequence.
    const std::string utf8 = wideToUtf8(text);
    std::string bytes;
    bytes.reserve(utf8.size() + utf8.size() / 16);
    for (char c : utf8) {
        if (c == '\n')
            bytes += '\r';
        bytes += c;
    }
    return replaceFile(
        path, [&](platform::StreamWriter& file) { file.write(bytes.data(), bytes.size()); }, error);
}

} // namespace vexo
