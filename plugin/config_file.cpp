/*
 * Reads and writes the plug-in's three TOML option files in the plug-in's config folder, and a
 * two-line flags file beside the current scene. Each ConfigFile knows its kind and path and caches
 * whether its file exists. The objects live in PluginState and are built on first use by
 * GetConfigFile and GetSceneConfig. TOML writes go through rewrite, which loads the existing
 * table, merges the new keys and replaces the whole file, keeping a ".bak" when the old content
 * would not parse. Keys that are missing or have the wrong type read as defaults.
 */
#include "config_file.h"

#include "host_support.h"
#include "plugin_state.h"
#include "text_utilities.h"

#include "core_interface.h"
#include "export_options.h"
#include "windows_api.h"

#include "platform/files.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace maxlinker {

namespace {

constexpr wchar_t kSceneSuffix[] = L"_VexoConfig_2.6.txt";

// The process-wide objects: one per option file, and the per-scene one.
std::array<std::optional<ConfigFile>, 3>& optionFiles() {
    return PluginState::Get().optionFiles;
}

std::optional<ConfigFile>& sceneConfig() {
    return PluginState::Get().sceneConfig;
}

std::wstring optionFilePath(ConfigKind kind) {
    // Indexed by the kind's value, so this serves only the three option kinds; the constructor
    // never calls it for Scene.
    static const wchar_t* const names[] = {L"\\MaxToVxp.toml", L"\\MaxToSkp.toml", L"\\MaxToSettings.toml"};
    return PluginConfigDirectory() + names[static_cast<int>(kind)];
}

std::string serialise(const toml::table& table) {
    std::ostringstream out;
    out << table;
    return out.str();
}

// One line of the per-scene file without its line end; a missing line reads as an empty one.
std::string readLine(std::istream& in) {
    std::string line;
    std::getline(in, line);
    // Stripping '\r' lets a "1\r\n" line written by WriteSceneFlags read back as "1".
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

// Replaces the file at `path` as a whole with `content`; `backup`, when given, receives the old file.
bool replaceWith(const std::string& path, const std::string& content, const std::string& backup = {}) {
    return vexo::platform::replaceFile(
        path, [&](vexo::platform::StreamWriter& file) { file.write(content.data(), content.size()); }, nullptr, 0,
        backup);
}

} // namespace

std::wstring SceneConfigPath(const std::wstring& scenePath, const std::wstring& sceneName) {
    // For scenePath "C:\work\a.max" and sceneName "a.max" the result is
    // "C:/work/a_VexoConfig_2.6.txt"; a path with no separator is used whole as the folder.
    const size_t separator = scenePath.find_last_of(L"/\\");
    const std::wstring folder = separator == std::wstring::npos ? scenePath : scenePath.substr(0, separator);
    const size_t dot = sceneName.find_last_of(L'.');
    const std::wstring stem = dot == std::wstring::npos ? sceneName : sceneName.substr(0, dot);
    std::wstring path = folder + L"\\" + stem + kSceneSuffix;
    for (wchar_t& c : path)
        if (c == L'\\')
            c = L'/';
    return path;
}

ConfigFile::ConfigFile(ConfigKind configKind) : kind(configKind) {
    switch (kind) {
    case ConfigKind::VxpExport:
    case ConfigKind::SkpExport:
    case ConfigKind::Settings:
        path = optionFilePath(kind);
        break;
    case ConfigKind::Scene: {
        // An unsaved scene has no file and so no per-scene file: the path stays empty.
        Interface* ip = GetCOREInterface();
        const std::wstring scenePath = ip->GetCurFilePath() ? ip->GetCurFilePath() : L"";
        const std::wstring sceneName = ip->GetCurFileName() ? ip->GetCurFileName() : L"";
        if (!scenePath.empty())
            path = SceneConfigPath(scenePath, sceneName);
        break;
    }
    }
    // The existence flag is cached when the object is built.
    Exists();
}

bool ConfigFile::Exists() {
    // A folder of that name counts as no file.
    exists = !path.empty() && std::filesystem::is_regular_file(std::filesystem::status(NativePath(path)));
    return exists;
}

toml::table ConfigFile::loadTable(bool& damaged) {
    damaged = false;
    std::ifstream in(NativePath(path), std::ios::binary);
    std::string content;
    if (in)
        content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A file that cannot be opened or read throws, so callers check Exists first.
    if (!in.is_open() || in.bad())
        throw std::runtime_error(WideToUtf8(CannotOpenFileMessage(path)));
    try {
        // Content that will not parse gives an empty table and sets damaged instead of throwing.
        return toml::parse(content);
    } catch (const toml::parse_error&) {
        damaged = true;
        return toml::table{};
    }
}

toml::table ConfigFile::Load() {
    bool damaged = false;
    return loadTable(damaged);
}

template <typename Merge> bool ConfigFile::rewrite(Merge merge) {
    toml::table table;
    bool damaged = false;
    // Without a file the merge starts from an empty table; keys the merge does not set stay as
    // they were in the file.
    if (Exists())
        table = loadTable(damaged);
    merge(table);
    // The merge runs before this check; an empty path, as for an unsaved scene, returns false and
    // writes nothing.
    if (path.empty())
        return false;
    const std::string native = NativePath(path);
    // The unparsable old file is moved to "<path>.bak" instead of being lost.
    return replaceWith(native, serialise(table), damaged ? native + ".bak" : std::string());
}

bool ConfigFile::ReadOptions(ConfigOptions& out) {
    if (!Exists())
        return false;
    const toml::table table = Load();
    // value_or gives the default when the key is missing or holds a different type.
    out.auto_collapse = table["auto_collapse"].value_or(true);
    out.auto_save = table["auto_save"].value_or(false);
    out.show_Solution = table["show_Solution"].value_or(true);
    out.batch_main_src_dir = table["batch_main_src_dir"].value_or(std::string());
    out.batch_main_des_dir = table["batch_main_des_dir"].value_or(std::string());
    out.single_main_des_dir = table["single_main_des_dir"].value_or(std::string());
    out.image_size = table["image_size"].value_or(int32_t{1});
    out.group_export = table["group_export"].value_or(false);
    out.num_of_layers = table["num_of_layers"].value_or(int32_t{1});
    return true;
}

bool ConfigFile::WriteOptions(const ConfigOptions& options, bool settingsOnly) {
    // The folder of the chosen file is worked out first: a path without a separator throws before anything is
    // written.
    const std::string folder = settingsOnly ? std::string() : ParentDirectoryOf(options.single_main_des_dir);
    return rewrite([&](toml::table& table) {
        // With settingsOnly set, only the four shared keys below are written, and the export keys
        // in the file stay as they are.
        if (!settingsOnly) {
            table.insert_or_assign("group_export", options.group_export);
            table.insert_or_assign("auto_collapse", options.auto_collapse);
            table.insert_or_assign("batch_main_src_dir", options.batch_main_src_dir);
            table.insert_or_assign("batch_main_des_dir", options.batch_main_des_dir);
            // The key holds the folder worked out above, not the chosen file itself.
            table.insert_or_assign("single_main_des_dir", folder);
            // The integers are stored as 64-bit values.
            table.insert_or_assign("num_of_layers", int64_t{options.num_of_layers});
        }
        table.insert_or_assign("auto_save", options.auto_save);
        table.insert_or_assign("show_Solution", options.show_Solution);
        table.insert_or_assign("sync_Light", options.sync_Light);
        table.insert_or_assign("image_size", int64_t{options.image_size});
    });
}

bool ConfigFile::ReadSolutionOptions(bool& useOldSolution, bool& showSolutionV31) {
    if (!Exists())
        return false;
    const toml::table table = Load();
    useOldSolution = table["useOldSolution"].value_or(false);
    showSolutionV31 = table["show_SolutionV3.1"].value_or(true);
    return true;
}

bool ConfigFile::ReadSolutionV4(bool& showSolutionV4) {
    if (!Exists())
        return false;
    const toml::table table = Load();
    showSolutionV4 = table["show_SolutionV4"].value_or(true);
    return true;
}

bool ConfigFile::WriteSolutionOptions(bool useOldSolution, bool showSolutionV31) {
    return rewrite([&](toml::table& table) {
        table.insert_or_assign("useOldSolution", useOldSolution);
        table.insert_or_assign("show_SolutionV3.1", showSolutionV31);
    });
}

bool ConfigFile::WriteSolutionV4(bool showSolutionV4) {
    return rewrite([&](toml::table& table) { table.insert_or_assign("show_SolutionV4", showSolutionV4); });
}

bool ConfigFile::ReadSceneFlags(SceneFlags& out) {
    if (!Exists())
        return false;
    std::ifstream in(NativePath(path), std::ios::binary);
    if (!in.is_open())
        return false;
    const std::string coordinate = readLine(in);
    const std::string lightStructure = readLine(in);
    // Only a read error fails; a one-line file still succeeds, and its missing second line counts
    // as set.
    if (in.bad())
        return false;
    // Anything other than exactly "0" reads as true, including an empty line.
    out.coordinateXY = coordinate != "0";
    out.syncLightStructure = lightStructure != "0";
    return true;
}

bool ConfigFile::WriteSceneFlags(const SceneFlags& flags) {
    if (path.empty())
        return false;
    // The hidden attribute would block the rewrite on the scene's home system.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    std::string content;
    content += flags.coordinateXY ? "1\r\n" : "0\r\n";
    content += flags.syncLightStructure ? "1\r\n" : "0\r\n";
    if (!replaceWith(NativePath(path), content))
        return false;
    // The file is hidden again only after a successful write; on failure it is left with the
    // normal attribute.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN);
    return true;
}

ConfigFile* GetConfigFile(ConfigKind kind) {
    const int index = static_cast<int>(kind);
    // Only the three slots of the array can be returned; the per-scene file goes through
    // GetSceneConfig.
    if (index < 0 || index > 2)
        return nullptr;
    std::optional<ConfigFile>& file = optionFiles()[static_cast<size_t>(index)];
    if (!file)
        file.emplace(kind);
    return &*file;
}

ConfigFile* GetSceneConfig(bool reload) {
    std::optional<ConfigFile>& config = sceneConfig();
    // Dropping the cached object makes the path be worked out again from the current scene, for
    // example after the scene was saved under a new name.
    if (reload)
        config.reset();
    if (!config)
        config.emplace(ConfigKind::Scene);
    return &*config;
}

int ReadImageSizeSetting() {
    ConfigOptions options;
    // Values outside 0..3, a missing file or an unreadable value all give 1; a stored 5, for
    // example, reads as 1.
    if (GetConfigFile(ConfigKind::Settings)->ReadOptions(options) && options.image_size >= 0 && options.image_size <= 3)
        return options.image_size;
    return 1;
}

ConfigOptions ConfigOptionsFromExport(const QExportOptions& o) {
    ConfigOptions options;
    // The export option is inverted: notCollapse true gives auto_collapse false.
    options.auto_collapse = !o.notCollapse;
    options.auto_save = o.includeHidden;
    options.show_Solution = false;
    // Null pointers from the export options become empty strings.
    options.batch_main_src_dir = o.extraText ? o.extraText : "";
    options.batch_main_des_dir = o.filePath ? o.filePath : "";
    options.single_main_des_dir = o.filePath ? o.filePath : "";
    options.image_size = o.bitmapIndex;
    // The export dialogs carry no light-sync choice; nothing reads this key from the export files.
    options.sync_Light = false;
    options.group_export = o.keepGroup;
    options.num_of_layers = o.groupTiers;
    return options;
}

} // namespace maxlinker
