// The scene archive (.vxp): the model stream, the material file, "info.json" and the textures, zipped.
#include "scene_archive.h"

#include "json_teardown.h"
#include "material_file.h"
#include "model_stream.h"
#include "session.h"
#include "text_conversion.h"
#include "utilities.h"
#include "vexo_material.h"
#include "zip_folder.h"

#include "platform/files.h"
#include "platform/path.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace vexo {

namespace {

// The name the work folder would have on the renderer's own system, whose folder rules decide which parents leave
// room for it: with its "textures" folder and final separator it must stay shorter than the longest path.
constexpr std::u16string_view kWorkFolderRule = u"\\__vexo_export_temp\\textures\\";

// The archive's work folder: a new, empty folder with a unique name in the target's folder (created when missing),
// with an empty "textures" folder in it. Unique names keep saves into one folder apart and never touch a folder
// that was there before. The folder is removed with everything in it when the save ends, however it ends, or by a
// later save into the same folder when this one was killed: the folder's lock, held for its whole life, tells those
// later saves that it still runs (platform::sweepLeftovers).
class WorkFolder {
public:
    WorkFolder() = default;
    ~WorkFolder() {
        // Removed while still locked, so no sweep meets it half removed.
        if (made_)
            platform::removeTree(native_);
        if (fd_ >= 0)
            ::close(fd_);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    bool create(const std::u16string& parent, FileError& error) {
        const std::string nativeParent = nativePath(parent);
        if (!parent.empty() && nativeParent.empty()) {
            error = fileError(parent, EILSEQ);
            return false;
        }
        if (!createDirectories(parent, &error))
            return false;
        platform::sweepLeftovers(nativeParent + "/");
        for (int attempt = 0;; ++attempt) {
            // The name is complete before the folder exists, so that whatever fails after mkdtemp finds it to remove.
            native_ = nativeParent + "/" + platform::kWorkFolderPrefix + "XXXXXX";
            if (!::mkdtemp(native_.data())) {
                error = FileError{nativeParent, errno};
                return false;
            }
            made_ = true;
            fd_ = ::open(native_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd_ < 0 && errno != ENOENT) {
                error = FileError{native_, errno};
                return false;
            }
            if (fd_ >= 0 && platform::claimTemporary(fd_, native_))
                break;
            // Another save's sweep removed the new folder before its lock was in place: the name is no longer ours.
            made_ = false;
            if (fd_ >= 0)
                ::close(fd_);
            fd_ = -1;
            if (attempt == 15) {
                error = FileError{nativeParent, EEXIST};
                return false;
            }
        }
        path_ = utf8ToWide(native_);
        if (::mkdir((native_ + "/textures").c_str(), 0777) != 0) {
            error = FileError{native_ + "/textures", errno};
            return false;
        }
        return true;
    }

    const std::u16string& path() const { return path_; }

private:
    std::string native_;
    bool made_ = false;
    int fd_ = -1;
    std::u16string path_;
};

// Why a target cannot become the archive, found before anything is created: it is empty, ends in a separator or
// names an existing folder; or it has no folder part, so that its parent would be the target itself; or it has no
// native form.
bool isArchiveTarget(const std::u16string& target, const std::u16string& parent, FileError& error) {
    int code = 0;
    struct stat info;
    if (target.empty())
        code = ENOENT;
    else if (platform::isPathSeparator(target.back()))
        code = EISDIR;
    else if (parent == target)
        code = EINVAL;
    else if (nativePath(target).empty())
        code = EILSEQ;
    else if (::stat(nativePath(target).c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        code = EISDIR;
    if (code != 0)
        error = fileError(target, code);
    return code == 0;
}

// The steps every flavour starts with: a target that can be replaced, the work folder and the textures. False, with
// the step's lines printed, when one fails.
bool prepareWorkFolder(SceneContext& context, const std::u16string& target, WorkFolder& folder) {
    const std::u16string parent = parentDirectory(target);
    FileError error;
    // A parent too long for the work folder fails as the folder's creation would, before the target is looked at.
    if (parent.size() + kWorkFolderRule.size() >= kMaxPathUnits) {
        reportFileFailure("create texture dir fail!", fileError(parent, ENAMETOOLONG));
        return false;
    }
    if (!isArchiveTarget(target, parent, error)) {
        reportFileFailure("compress file fail!", error);
        return false;
    }
    if (!folder.create(parent, error)) {
        reportFileFailure("create texture dir fail!", error);
        return false;
    }
    if (!context.copyTextures(folder.path() + u"\\textures", &error)) {
        reportFileFailure("copy texture fail!", error);
        return false;
    }
    return true;
}

bool pack(const WorkFolder& folder, const std::u16string& target) {
    FileError error;
    if (!zipFolder(folder.path(), target, &error)) {
        reportFileFailure("compress file fail!", error);
        return false;
    }
    return true;
}

// The part of a path after its last separator.
std::u16string fileName(const std::u16string& path) {
    const size_t separator = path.find_last_of(u"\\/");
    return separator == std::u16string::npos ? path : path.substr(separator + 1);
}

} // namespace

bool SceneContext::copyTextures(const std::u16string& folder, FileError* error) const {
    if (materialVersion_ != 1)
        return true;
    for (const auto& entry : model_.materials) {
        const auto* material = dynamic_cast<const VexoMaterial*>(entry.second.get());
        if (!material)
            continue;
        for (const auto& path : material->collectTexturePaths())
            if (!copyFileToFolder(path, folder, error))
                return false;
    }
    return true;
}

bool VexoSync::writeInfoJson(const SceneContext& context, const std::u16string& path, FileError* error) {
    // Values made as the object and array they are before members go in: a null value that a first member turns
    // into one would be left broken by a failed allocation.
    nlohmann::json info = nlohmann::json::object();
    const JsonTeardown teardown(info);
    info["productID"] = newGuidHex();
    if (!context.model().instances().empty()) {
        nlohmann::json ids = nlohmann::json::array();
        const JsonTeardown idsTeardown(ids);
        for (const auto& instance : context.model().instances())
            ids.push_back(wideToUtf8(instance->idText + u"/" + instance->material->name()));
        info["instanceIdArray"] = std::move(ids);
    }
    const std::string text = info.dump();
    return replaceFile(
        path, [&](platform::StreamWriter& file) { file.write(text.data(), text.size()); }, error);
}

bool VexoSync::saveToArchive(SceneContext& context, const std::u16string& target, bool processed) {
    WorkFolder folder;
    if (!prepareWorkFolder(context, target, folder))
        return false;
    FileError error;
    const std::u16string modelFile = folder.path() + u"\\1.vexomesh";
    const bool written =
        (processed ? saveProcessedToFile(context, modelFile, &error) : saveRawToFile(context, modelFile, &error)) &&
        saveMaterialXml(context, folder.path() + u"\\vexomaterial.xml", &error) &&
        writeInfoJson(context, folder.path() + u"\\info.json", &error);
    if (!written) {
        reportUnsaved(error);
        return false;
    }
    return pack(folder, target);
}

bool VexoSync::saveExternalToArchive(SceneContext& context, const std::u16string& external,
                                     const std::u16string& target) {
    WorkFolder folder;
    if (!prepareWorkFolder(context, target, folder))
        return false;
    const std::u16string name = fileName(external);
    const size_t dot = name.rfind(u'.');
    const std::u16string extension = dot == std::u16string::npos ? name : name.substr(dot + 1);
    FileError error;
    if (!copyFile(external, folder.path() + u"\\1." + extension, &error)) {
        reportFileFailure("copy file fail!", error);
        return false;
    }
    if (!saveMaterialXml(context, folder.path() + u"\\vexomaterial.xml", &error)) {
        reportUnsaved(error);
        return false;
    }
    return pack(folder, target);
}

} // namespace vexo
