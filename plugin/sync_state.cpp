#include "sync_state.h"

#include "config_file.h"
#include "plugin_state.h"

namespace maxlinker {

namespace {

// The state at first use: the settings file's values (all off without the file) and the per-scene flags.
SyncState loadedSyncState() {
    SyncState state;
    ConfigOptions options;
    if (GetConfigFile(ConfigKind::Settings)->ReadOptions(options)) {
        state.autoSave = options.auto_save;
        state.showSolution = options.show_Solution;
        state.imageSize = options.image_size;
    } else {
        state.autoSave = false;
        state.showSolution = false;
        state.imageSize = 0;
    }
    SyncState::LoadSceneFlags(&state);
    return state;
}

} // namespace

SyncState* SyncState::Instance() {
    // A first build that throws leaves the instance unbuilt: the next call tries again.
    std::optional<SyncState>& instance = PluginState::Get().syncState;
    if (!instance)
        instance = loadedSyncState();
    return &*instance;
}

void SyncState::LoadSettings(SyncState* state) {
    ConfigOptions options;
    if (GetConfigFile(ConfigKind::Settings)->ReadOptions(options)) {
        state->autoSave = options.auto_save;
        state->showSolution = options.show_Solution;
        state->imageSize = options.image_size;
    } else {
        state->autoSave = true;
        state->showSolution = true;
        state->imageSize = 1;
    }
}

void SyncState::LoadSceneFlags(SyncState* state) {
    state->coordinateXY = true;
    state->syncLightStructure = false;
    SceneFlags flags;
    if (GetSceneConfig(false)->ReadSceneFlags(flags)) {
        state->coordinateXY = flags.coordinateXY;
        state->syncLightStructure = flags.syncLightStructure;
    }
}

} // namespace maxlinker
