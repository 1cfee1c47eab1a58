#include "sync_state.h"

#include "config_file.h"

namespace maxlinker {

namespace {

SyncState* createSyncState() {
    auto* state = new SyncState;
    try {
        ConfigOptions options;
        if (GetConfigFile(ConfigKind::Settings)->ReadOptions(options)) {
            state->autoSave = options.auto_save;
            state->showSolution = options.show_Solution;
            state->imageSize = options.image_size;
        } else {
            state->autoSave = false;
            state->showSolution = false;
            state->imageSize = 0;
        }
        SyncState::LoadSceneFlags(state);
    } catch (...) {
        delete state;
        throw;
    }
    return state;
}

} // namespace

SyncState* SyncState::Instance() {
    static SyncState* const instance = createSyncState();
    return instance;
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
