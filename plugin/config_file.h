// The plug-in's configuration files: three TOML option files in the host's configuration folder and one small
// text file of per-scene flags beside the scene file.
#pragma once

#include <toml++/toml.h>

#include <cstdint>
#include <string>

struct QExportOptions;

namespace maxlinker {

enum class ConfigKind : int {
    VxpExport = 0, // "MaxToVxp.toml"
    SkpExport = 1, // "MaxToSkp.toml"
    Settings = 2,  // "MaxToSettings.toml"
    Scene = 3,     // scene stem + "_VexoConfig_2.6.txt" beside the scene file
};

// The option keys of the TOML files; each field's name is its key.
struct ConfigOptions {
    bool auto_collapse = true;
    bool auto_save = false;
    bool show_Solution = true;
    std::string batch_main_src_dir;
    std::string batch_main_des_dir;
    std::string single_main_des_dir;
    int32_t image_size = 1;
    bool sync_Light = false;
    bool group_export = false;
    int32_t num_of_layers = 1;
};

// The two flags of the per-scene file, in file order.
struct SceneFlags {
    bool coordinateXY = true;
    bool syncLightStructure = false;
};

// Reads and writes one configuration file. Every read goes to the file system at the moment of the call.
//
// Files are replaced as a whole (platform::replaceFile): a write goes to a new file in the same folder that is renamed
// over the old one, so a reader never sees a half-written file and a failed write leaves the old file as it was; the
// file keeps its permissions, and a link keeps pointing at the file it names. A TOML file that
// does not parse reads as an empty table (every option at its default); the first write over it keeps it as
// "<name>.bak".
class ConfigFile {
public:
    explicit ConfigFile(ConfigKind kind);

    // Whether the path names a regular file now. A status query that fails for a reason other than "not found"
    // throws std::filesystem::filesystem_error. False without asking for a per-scene file of an unsaved scene.
    bool Exists();
    // The whole file as TOML. Throws std::runtime_error "Can not open file: <path>" when it does not open.
    toml::table Load();

    // False (out untouched) when the file does not exist.
    bool ReadOptions(ConfigOptions& out);
    // Merges the option keys into the file (all of them, or only the settings keys); every other key survives.
    // False when the file could not be written.
    bool WriteOptions(const ConfigOptions& options, bool settingsOnly);

    // False (out untouched) when the file does not exist or cannot be read.
    bool ReadSceneFlags(SceneFlags& out);
    bool WriteSceneFlags(const SceneFlags& flags);

    bool ReadSolutionOptions(bool& useOldSolution, bool& showSolutionV31);
    bool ReadSolutionV4(bool& showSolutionV4);
    bool WriteSolutionOptions(bool useOldSolution, bool showSolutionV31);
    bool WriteSolutionV4(bool showSolutionV4);

    bool exists = false;
    ConfigKind kind;
    // Empty for a kind outside 0 to 3, and for the per-scene file while the scene has no file path.
    std::wstring path;

private:
    // The file's table; `damaged` tells whether the file did not parse (the table is then empty).
    toml::table loadTable(bool& damaged);
    // Load (when the file exists), let `merge` change the table, write the table back.
    template <typename Merge> bool rewrite(Merge merge);
};

// The per-scene file of a scene file: folder of P + "\" + N without its extension + "_VexoConfig_2.6.txt", with
// every '\' turned into '/'.
std::wstring SceneConfigPath(const std::wstring& scenePath, const std::wstring& sceneName);

// The process-wide object of kind 0, 1 or 2, created on first use and kept with the plug-in's state; null
// for any other kind.
ConfigFile* GetConfigFile(ConfigKind kind);
// The per-scene object: built on the first call; rebuilt for the scene now open when `reload` is true.
ConfigFile* GetSceneConfig(bool reload);

// The texture size index of the settings file when it is 0 to 3; 1 otherwise (also without a file).
int ReadImageSizeSetting();
// The option record of an export dialog's choices.
ConfigOptions ConfigOptionsFromExport(const QExportOptions& options);

} // namespace maxlinker
