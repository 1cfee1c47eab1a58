// The settings command's dialog: presets, the stored answers, per-scene flags and the update badge.
#include "settings_glue.h"

#include "command_test_support.h"
#include "config_file.h"
#include "event_sequence.h"
#include "plugin_test_support.h"
#include "sync_state.h"
#include "update_check.h"

#include "ui_settings.h"

#include <QAction>

#include <toml++/toml.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace maxlinker;
using namespace plugin_test;

namespace {

// Fixture that gives each case a fresh scene at <scratch>/scene/house.max, with no settings file,
// no per-scene file and tandem off, so the dialog starts from its defaults.
class SettingsGlue : public ::testing::Test {
protected:
    void SetUp() override {
        removeConfigFiles();
        scene = newFolder("scene") + "/house.max";
        openScene(scene);
        // tandemActive lives on a process-wide singleton, so it is reset here and again in
        // TearDown; otherwise a case that sets it would disable the dialog for every later case.
        SyncState::Instance()->tandemActive = false;
    }
    void TearDown() override {
        SyncState::Instance()->tandemActive = false;
        removeConfigFiles();
    }

    // The per-scene file sits beside the scene and takes its name from the scene's stem: house.max
    // gives house_VexoConfig_2.6.txt in the same folder.
    std::string sceneFile() const { return std::filesystem::path(scene).parent_path() / "house_VexoConfig_2.6.txt"; }
    std::string settingsFile() const { return configFolder() + "/MaxToSettings.toml"; }
    // Cases write their files before calling this, so the returned form shows what was written;
    // calling it again after a change shows the new state.
    Ui_Settings* show() {
        ShowSettingsWithVersion();
        return CurrentSettingsDialog()->ui.get();
    }
    // Clicks OK through the dialog's own button box, the same path a user takes, so the accept
    // handling runs in full.
    static void pressOk() { CurrentSettingsDialog()->ui->buttonBox->button(QDialogButtonBox::Ok)->click(); }

    std::string scene;
};

} // namespace

// Each row writes a settings file, or none, and checks the preset the combo box selects; 5 and -1
// are expected to select index 1, the same as no file, so out-of-range sizes fall back to the
// default.
TEST_F(SettingsGlue, TitleAndImageSizePresets) {
    const struct {
        const char* file;
        int index;
    } cases[] = {{nullptr, 1},
                 {"image_size = 3\n", 3},
                 {"image_size = 0\n", 0},
                 {"image_size = 5\n", 1},
                 {"image_size = -1\n", 1}};
    for (const auto& c : cases) {
        // Removing the files on each round keeps one row's settings from carrying over into the
        // next.
        removeConfigFiles();
        if (c.file)
            writeFile(settingsFile(), c.file);
        Ui_Settings* ui = show();
        EXPECT_EQ(ui->comboBox->currentIndex(), c.index) << (c.file ? c.file : "no file");
    }
    EXPECT_EQ(CurrentSettingsDialog()->windowTitle(), "Vexo Sync - 1.0.1.0070_Beta - Setting");
    EXPECT_EQ(static_cast<unsigned>(CurrentSettingsDialog()->windowFlags()), 0x02041003u);
}

// With no file both boxes start checked; a stored false turns its box off, and each box follows
// only its own key.
TEST_F(SettingsGlue, CheckBoxesShowTheStoredAnswers) {
    const struct {
        const char* file;
        bool autoSave;
        bool showSolution;
    } cases[] = {{nullptr, true, true},
                 {"auto_save = false\nshow_Solution = false\n", false, false},
                 {"auto_save = true\nshow_Solution = false\n", true, false}};
    for (const auto& c : cases) {
        removeConfigFiles();
        if (c.file)
            writeFile(settingsFile(), c.file);
        Ui_Settings* ui = show();
        EXPECT_EQ(ui->cb_autoSave->isChecked(), c.autoSave);
        EXPECT_EQ(ui->cb_showSolution->isChecked(), c.showSolution);
    }
}

TEST_F(SettingsGlue, PerSceneFlagsArePresetAndOkStoresTheNewChoice) {
    // Line one 0 shows as the old solution and line two 1 as light sync; after OK both are swapped
    // to 1 and 0, so line one is the solution choice and line two the light choice.
    writeFile(sceneFile(), "0\r\n1\r\n");
    // The extra key keep checks that OK rewrites the settings file without dropping keys the
    // dialog does not own.
    writeFile(settingsFile(), "auto_save = false\nshow_Solution = false\nkeep = 'me'\n");
    Ui_Settings* ui = show();
    EXPECT_TRUE(ui->rb_oldSolution->isChecked());
    EXPECT_TRUE(ui->rb_sync_light->isChecked());
    EXPECT_TRUE(ui->rb_sync_light->isEnabled());
    ui->rb_newSolution->setChecked(true);
    ui->rb_no_light->setChecked(true);
    ui->comboBox->setCurrentIndex(2);
    // The log starts only after the dialog is shown, so it counts just the events caused by OK.
    EventSequence log;
    pressOk();
    EXPECT_EQ(readFile(sceneFile()), "1\r\n0\r\n");
    const toml::table stored = toml::parse_file(settingsFile());
    EXPECT_EQ(stored["image_size"].value<int64_t>(), 2);
    EXPECT_EQ(stored["auto_save"].value<bool>(), false);
    EXPECT_EQ(stored["show_Solution"].value<bool>(), false);
    EXPECT_EQ(stored["sync_Light"].value<bool>(), false);
    EXPECT_EQ(stored["keep"].value<std::string>(), "me");
    // One report is expected per OK, and every param value is the string "0", matching the false
    // answers stored above.
    const auto reports = log.only({"sidekit.ReportGA"});
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0]["name"], "P_3dmaxtandem_settings");
    EXPECT_EQ(
        reports[0]["params"],
        nlohmann::json({{"display_choose_sync_method", "0"}, {"automatically_save", "0"}, {"useOldSolution", "0"}}));
}

// Without a per-scene file the dialog shows the new-solution and no-light defaults with their
// alternatives disabled, and OK writes neither file and sends no report.
TEST_F(SettingsGlue, WithoutASceneFileTheChoicesAreDisabledAndOkStoresNothing) {
    Ui_Settings* ui = show();
    EXPECT_TRUE(ui->rb_newSolution->isChecked());
    EXPECT_TRUE(ui->rb_no_light->isChecked());
    EXPECT_FALSE(ui->rb_sync_light->isEnabled());
    EXPECT_FALSE(ui->rb_oldSolution->isEnabled());
    EventSequence log;
    pressOk();
    EXPECT_FALSE(std::filesystem::exists(settingsFile()));
    EXPECT_FALSE(std::filesystem::exists(sceneFile()));
    EXPECT_TRUE(log.only({"sidekit.ReportGA"}).empty());
}

TEST_F(SettingsGlue, WhileTandemRunsEverythingIsDisabledAndOkStoresNothing) {
    writeFile(sceneFile(), "1\r\n0\r\n");
    SyncState::Instance()->tandemActive = true;
    Ui_Settings* ui = show();
    EXPECT_FALSE(ui->comboBox->isEnabled());
    EXPECT_FALSE(ui->rb_sync_light->isEnabled());
    EXPECT_FALSE(ui->rb_newSolution->isEnabled());
    pressOk();
    EXPECT_FALSE(std::filesystem::exists(settingsFile()));
    EXPECT_EQ(readFile(sceneFile()), "1\r\n0\r\n");
}

// tandemActive turns true only after the dialog has opened, so the check made at OK time is what
// stops anything from being stored.
TEST_F(SettingsGlue, OkAfterTandemStartedMeanwhileStoresNothing) {
    writeFile(sceneFile(), "1\r\n0\r\n");
    Ui_Settings* ui = show();
    ui->rb_oldSolution->setChecked(true);
    SyncState::Instance()->tandemActive = true;
    EventSequence log;
    pressOk();
    EXPECT_FALSE(std::filesystem::exists(settingsFile()));
    EXPECT_EQ(readFile(sceneFile()), "1\r\n0\r\n");
    EXPECT_TRUE(log.only({"sidekit.ReportGA"}).empty());
}

TEST_F(SettingsGlue, UpdateHintShowsAndOkRemovesTheBadgeForGood) {
    // The icons live in a scratch folder that starts with update.png, so the removals checked at
    // the end can be seen.
    const std::string assets = useScratchIconFolder();
    ASSERT_TRUE(std::filesystem::exists(assets + "update.png"));
    QAction* settings = settingsToolbarAction();
    ASSERT_NE(settings, nullptr);
    Ui_Settings* ui = show();
    const QString latest = ui->pushButton->text();
    EXPECT_NE(latest, "New Version");
    EXPECT_TRUE(ui->label_update->pixmap(Qt::ReturnByValue).isNull());

    // With the update flag set, the next show displays the New Version text and the badge picture.
    UpdateInfo::Instance()->hasUpdate.store(true);
    writeFile(sceneFile(), "1\r\n0\r\n");
    ui = show();
    EXPECT_EQ(ui->pushButton->text(), "New Version");
    EXPECT_FALSE(ui->label_update->pixmap(Qt::ReturnByValue).isNull());
    // The toolbar icon is cleared first, so the final check proves that OK set a new icon instead
    // of leaving the old one.
    settings->setIcon(QIcon());
    pressOk();
    // After OK both badge images are gone and the plain settings icon exists, so later shows have
    // no badge file to bring back.
    EXPECT_FALSE(std::filesystem::exists(assets + "ic_setting_update.png"));
    EXPECT_FALSE(std::filesystem::exists(assets + "update.png"));
    EXPECT_TRUE(std::filesystem::exists(assets + "ic_setting.png"));
    EXPECT_FALSE(settings->icon().isNull());
}
