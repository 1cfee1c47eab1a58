// The scene archive (.vxp): the model stream, the material file, "info.json" and the textures, zipped.
#include "vexo_sync.h"

#include "session.h"
#include "text_conversion.h"
#include "utilities.h"
#include "vexo_material.h"
#include "output_file.h"
#include "zip_folder.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <cstdlib>
#include <iostream>

namespace vexo {

namespace {

void report(const char* text) {
    std::cerr << text << std::endl;
}

// A new, empty folder with a unique name in the target's folder (created when missing), with an empty "textures"
// folder in it. Unique names keep saves into one folder apart and never touch a folder that was there before.
bool makeExportFolder(const std::u16string& target, std::u16string& folder) {
    const std::u16string parent = parentDirectory(target);
    const std::string nativeParent = nativePath(parent);
    if (!parent.empty() && nativeParent.empty())
        return false;
    if (!createDirectories(parent))
        return false;
    std::string pattern = nativeParent + "/__vexo_export_temp.XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return false;
    if (::mkdir((pattern + "/textures").c_str(), 0777) != 0)
        return false;
    folder = utf8ToWide(pattern);
    return true;
}

// The part of a path after its last separator.
std::u16string fileName(const std::u16string& path) {
    const size_t separator = path.find_last_of(u"\\/");
    return separator == std::u16string::npos ? path : path.substr(separator + 1);
}

bool packAndClean(const std::u16string& folder, const std::u16string& target) {
    if (!zipFolder(folder, target)) {
        report("compress file fail!");
        return false;
    }
    deleteFolder(folder);
    return true;
}

} // namespace

bool SceneContext::copyTextures(const std::u16string& folder) const {
    if (materialVersion != 1)
        return true;
    for (const auto& entry : model->materials) {
        const auto* material = dynamic_cast<const VexoMaterial*>(entry.second.get());
        if (!material)
            continue;
        for (const auto& path : material->collectTexturePaths())
            if (!copyFileToFolder(path, folder))
                return false;
    }
    return true;
}

bool VexoSync::writeInfoJson(const SceneContext& context, const std::u16string& path) {
    OutputFile file(path);
    if (!file.isOpen())
        return false;
    nlohmann::json info;
    info["productID"] = newGuidHex();
    for (const auto& instance : context.model->instances)
        info["instanceIdArray"].push_back(wideToUtf8(instance->idText + u"/" + instance->material->name()));
    const std::string text = info.dump();
    file.write(text.data(), text.size());
    return file.close();
}

bool VexoSync::saveToArchive(SceneContext& context, const std::u16string& target, bool processed) {
    std::u16string folder;
    if (!makeExportFolder(target, folder)) {
        report("create texture dir fail!");
        return false;
    }
    if (!context.copyTextures(folder + u"\\textures")) {
        report("copy texture fail!");
        return false;
    }
    const std::u16string modelFile = folder + u"\\1.vexomesh";
    if (!(processed ? saveProcessedToFile(context, modelFile) : saveRawToFile(context, modelFile)))
        return false;
    if (!saveMaterialXml(context, folder + u"\\vexomaterial.xml"))
        return false;
    if (!writeInfoJson(context, folder + u"\\info.json"))
        return false;
    return packAndClean(folder, target);
}

bool VexoSync::saveExternalToArchive(SceneContext& context, const std::u16string& external,
                                     const std::u16string& target) {
    std::u16string folder;
    if (!makeExportFolder(target, folder)) {
        report("create texture dir fail!");
        return false;
    }
    if (!context.copyTextures(folder + u"\\textures")) {
        report("copy texture fail!");
        return false;
    }
    const std::u16string name = fileName(external);
    const size_t dot = name.rfind(u'.');
    const std::u16string extension = dot == std::u16string::npos ? name : name.substr(dot + 1);
    if (!copyFile(external, folder + u"\\1." + extension)) {
        report("copy file fail!");
        return false;
    }
    if (!saveMaterialXml(context, folder + u"\\vexomaterial.xml"))
        return false;
    return packAndClean(folder, target);
}

} // namespace vexo
