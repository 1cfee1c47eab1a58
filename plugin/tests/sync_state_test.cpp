/*
 * Checks that the two SyncState loaders fill the singleton from the settings TOML and from the
 * scene's flag file: defaults when neither file exists, stored values once they are written. Each
 * loader takes the instance and is called again after the files are written, so the values are
 * read at call time. The case then removes the files, the scene and the folder it made.
 */
#include "sync_state.h"

#include "plugin_test_support.h"

#include "config_file.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace maxlinker;
using namespace plugin_test;

TEST(SyncStateRefresh, SettingsAndSceneFlagsWithAndWithoutFiles) {
    removeConfigFiles();
    const std::string scenes = newFolder("sync-state");
    openScene(scenes + "/b.max");
    SyncState* state = SyncState::Instance();
    ASSERT_EQ(state, SyncState::Instance());

    SyncState::LoadSettings(state);
    EXPECT_TRUE(state->autoSave);
    EXPECT_TRUE(state->showSolution);
    EXPECT_EQ(state->imageSize, 1);
    SyncState::LoadSceneFlags(state);
    EXPECT_TRUE(state->coordinateXY);
    EXPECT_FALSE(state->syncLightStructure);

    writeFile(configFolder() + "/MaxToSettings.toml", "auto_save = false\nshow_Solution = false\nimage_size = 7");
    writeFile(scenes + "/b_VexoConfig_2.6.txt", "0\r\n1\r\n");
    SyncState::LoadSettings(state);
    SyncState::LoadSceneFlags(state);
    EXPECT_FALSE(state->autoSave);
    EXPECT_FALSE(state->showSolution);
    EXPECT_EQ(state->imageSize, 7);
    // ReadImageSizeSetting is expected to give 1 for the stored 7, while the loader keeps 7 as
    // written.
    EXPECT_EQ(ReadImageSizeSetting(), 1);
    EXPECT_FALSE(state->coordinateXY);
    EXPECT_TRUE(state->syncLightStructure);

    removeConfigFiles();
    openScene("");
    std::filesystem::remove_all(scenes);
}
