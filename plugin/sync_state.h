// The plug-in's process-wide state that the commands consult. Refreshed from the configuration files right
// before each use: the files are the truth, this is a cache.
#pragma once

#include <cstdint>

namespace maxlinker {

struct SyncState {
    bool skpSelectedOnly = false;
    bool vxpSelectedOnly = false;
    bool tandemActive = false;
    bool autoSave = false;
    bool showSolution = false;
    bool viewSwitchOn = false;
    bool coordinateXY = true;
    bool syncLightStructure = false;
    int32_t imageSize = 0; // the settings file's texture size index, not clamped

    // The one instance, built on the first call (from the settings and per-scene files) and kept with the plug-in's
    // state.
    // The configuration errors of the first build leave the call, and the next call tries again.
    static SyncState* Instance();
    // "auto_save", "show_Solution" and "image_size" of the settings file; (true, true, 1) without the file.
    static void LoadSettings(SyncState* state);
    // The per-scene flags; (true, false) without the file.
    static void LoadSceneFlags(SyncState* state);
};

} // namespace maxlinker
