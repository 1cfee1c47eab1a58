// The export commands' dialog: presets, the variant's widgets, and the export its options start.
#include "export_dialog_glue.h"

#include "config_file.h"
#include "event_sequence.h"
#include "export_session.h"
#include "plugin_test_support.h"
#include "sync_state.h"

#include "host.h"
#include "scene.h"
#include "scene_loader.h"
#include "group_export_msg.h"
#include "skp_exp_dialog.h"
#include "ui_skp_exp_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QPointer>
#include <QTimer>

#include <toml++/toml.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

using namespace maxlinker;
using namespace plugin_test;

namespace {

// Each test starts with no config files, an empty scene path opened and a new "exports" folder.
// Config files are removed again afterwards, so presets stored by one test never reach the next
// one's dialog.
class ExportDialogGlue : public ::testing::Test {
protected:
    // Registered once for the whole suite; every test below exports through the same registered
    // exporter.
    static void SetUpTestSuite() { registerExporter(); }
    void SetUp() override {
        // The config files go before any dialog is shown, because showing the dialog reads its
        // presets from them, as the first test shows.
        removeConfigFiles();
        openScene("");
        folder = newFolder("exports");
    }
    void TearDown() override { removeConfigFiles(); }

    // The presets the dialog reads and the choices an export stores are files in configFolder(),
    // such as MaxToVxp.toml or MaxToSkp.toml.
    std::string configFile(const char* name) const { return configFolder() + "/" + name; }

    // Presses "Export" on the dialog shown last and answers the save picker with `path` ("" cancels it).
    static void exportThroughPicker(const std::string& path) {
        // The answer is queued before the click because the click opens the save picker and does
        // not return while the picker is open. The queued lambda runs from the picker's own event
        // loop, finds it as the active modal widget and closes it, and then the click returns.
        QTimer::singleShot(0, [path] {
            auto* picker = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(picker, nullptr);
            // An empty path rejects the picker; the cancel test relies on this to check that
            // nothing is begun, reported or stored.
            if (path.empty()) {
                picker->reject();
                return;
            }
            picker->selectFile(QString::fromStdString(path));
            static_cast<QDialog*>(picker)->accept();
        });
        CurrentExportDialog()->ui->btn_exp->click();
    }

    // The per-test folder made in SetUp; export targets such as cat.vxp and scene.skp are written
    // here.
    std::string folder;
};

} // namespace

// image_size 3 and num_of_layers 9 are beyond the combos' entries and land on the last entry, not
// on an error. The stored directories and checkbox states come back verbatim.
TEST_F(ExportDialogGlue, OutOfRangePresetsAreClampedAndFoldersPreset) {
    writeFile(configFile("MaxToVxp.toml"), "image_size = 3\nnum_of_layers = 9\nsingle_main_des_dir = 'C:/out'\n"
                                           "batch_main_des_dir = 'C:/out/a.vxp'\nbatch_main_src_dir = 'C:/src'\n"
                                           "auto_collapse = false\ngroup_export = true\n");
    ShowVxpExportDialog();
    SkpExpDialog* dialog = CurrentExportDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->ui->cmb_pix->currentIndex(), dialog->ui->cmb_pix->count() - 1);
    EXPECT_EQ(dialog->ui->cmb_lay->currentIndex(), dialog->ui->cmb_lay->count() - 1);
    EXPECT_EQ(dialog->saveDir, "C:/out");
    EXPECT_EQ(dialog->extraDir, "C:/out/a.vxp");
    EXPECT_EQ(dialog->browseDir, "C:/src");
    EXPECT_FALSE(dialog->ui->cbx_collapse->isChecked());
    EXPECT_TRUE(dialog->ui->cbox_group_export->isChecked());
    EXPECT_EQ(dialog->windowTitle(), "Vexo Sync(Export .VXP)");
    // Qt adds the system menu hint that the close button needs.
    EXPECT_EQ(static_cast<unsigned>(dialog->windowFlags()) & ~static_cast<unsigned>(Qt::WindowSystemMenuHint),
              0x0A041003u);

    // Rewriting the file and showing the dialog again checks the low side: it rereads the presets,
    // and -4 and -1 both clamp to index 0.
    writeFile(configFile("MaxToVxp.toml"), "image_size = -4\nnum_of_layers = -1\n");
    ShowVxpExportDialog();
    EXPECT_EQ(CurrentExportDialog()->ui->cmb_pix->currentIndex(), 0);
    EXPECT_EQ(CurrentExportDialog()->ui->cmb_lay->currentIndex(), 0);
}

// The vxp variant hides the layer combo and the hide checkbox but keeps the group-help button. The
// skp variant hides that button and the collapse checkbox.
TEST_F(ExportDialogGlue, VariantsHideTheirUnusedWidgetsAndASecondDialogReplacesTheFirst) {
    ShowVxpExportDialog();
    // A QPointer turns null when its object is deleted, so the check after ShowSkpExportDialog
    // proves the vxp dialog was destroyed rather than only hidden.
    QPointer<SkpExpDialog> first = CurrentExportDialog();
    EXPECT_FALSE(first->ui->cmb_lay->isVisible());
    EXPECT_FALSE(first->ui->cbox_hide->isVisible());
    EXPECT_TRUE(first->ui->pushButton->isVisible());
    ShowSkpExportDialog();
    EXPECT_TRUE(first.isNull());
    SkpExpDialog* skp = CurrentExportDialog();
    EXPECT_EQ(skp->windowTitle(), "Vexo Sync(Export .SKP)");
    EXPECT_FALSE(skp->ui->pushButton->isVisible());
    EXPECT_FALSE(skp->ui->cbx_collapse->isVisible());
    EXPECT_TRUE(skp->isVisible());
}

TEST_F(ExportDialogGlue, VxpExportStoresOptionsFillsTheRequestAndWritesTheArchive) {
    // A real scene is loaded so the export has geometry. Image size 2 comes from
    // MaxToSettings.toml, not from MaxToVxp.toml.
    maxhost::setScene(std::make_shared<standin::Scene>(standin::loadScene(std::string(VEXO_MODELS_DIR) + "/cat.3ds")));
    writeFile(configFile("MaxToSettings.toml"), "image_size = 2\n");
    ShowVxpExportDialog();
    CurrentExportDialog()->ui->cbox_group_export->setChecked(true);
    CurrentExportDialog()->ui->cbox_select_only->setChecked(false);
    const std::string target = folder + "/cat.vxp";
    // The recorder is made after the dialog is shown, so it holds only the events of the export
    // itself.
    EventSequence log;
    exportThroughPicker(target);

    // On export the vxp dialog's choices are written to MaxToVxp.toml, and the picked file is kept
    // as batch_main_des_dir.
    const toml::table stored = toml::parse_file(configFile("MaxToVxp.toml"));
    EXPECT_EQ(stored["group_export"].value<bool>(), true);
    EXPECT_EQ(stored["batch_main_des_dir"].value<std::string>(), target);
    const auto begins = log.only({"vxr_core.InternalBeginExport"});
    ASSERT_EQ(begins.size(), 1u);
    EXPECT_EQ(begins[0]["command"], "ExpVxp");
    // Vxp exports carry exportKind 1; the skp test below expects 0.
    EXPECT_EQ(begins[0]["exportKind"], 1);
    EXPECT_EQ(begins[0]["imageSize"], 2);
    const auto saved = log.only({"vxr_core.ExpVxp"});
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0]["path"], target);
    EXPECT_EQ(saved[0]["saved"], true);
    // In log order the core's begin comes first, then the analytics report, then the host's
    // export; the report sits in the middle.
    const auto order = log.summary({"vxr_core.InternalBeginExport", "sidekit.ReportGA", "ExportToFile"});
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[1], "sidekit.ReportGA P_3dmaxtandem_export_vxp");
    const auto report = log.only({"sidekit.ReportGA"});
    // selected_only "0" and keep_group "1" follow the two checkboxes set above. auto_collapse "1"
    // comes from the collapse checkbox left as it was.
    EXPECT_EQ(report[0]["params"],
              nlohmann::json({{"selected_only", "0"}, {"keep_group", "1"}, {"auto_collapse", "1"}}));
    const auto exports = log.only({"ExportToFile"});
    // The host is asked for a placeholder file name, not the picked target, yet the target exists
    // once the click returns.
    EXPECT_EQ(exports[0]["file"], "__1.vxp");
    EXPECT_TRUE(std::filesystem::exists(target));
    // The session has ended by the time the click returns, so the next command can begin a new
    // one.
    EXPECT_FALSE(GetExportSession().begun);

    // The next vxp dialog opens with the stored choices.
    ShowVxpExportDialog();
    EXPECT_TRUE(CurrentExportDialog()->ui->cbox_group_export->isChecked());
}

TEST_F(ExportDialogGlue, ACancelledPickerStoresOnlyTheSelectedOnlyChoice) {
    ShowVxpExportDialog();
    CurrentExportDialog()->ui->cbox_select_only->setChecked(true);
    EventSequence log;
    exportThroughPicker("");
    // A cancelled picker stores no config file and reaches neither the core nor the analytics. The
    // selected-only choice is still kept in SyncState.
    EXPECT_FALSE(std::filesystem::exists(configFile("MaxToVxp.toml")));
    EXPECT_TRUE(log.only({"vxr_core.InternalBeginExport", "sidekit.ReportGA", "ExportToFile"}).empty());
    EXPECT_TRUE(SyncState::Instance()->vxpSelectedOnly);
    ShowVxpExportDialog();
    EXPECT_TRUE(CurrentExportDialog()->ui->cbox_select_only->isChecked());
    // The skp dialog takes its selected-only state from a flag of its own, so the vxp choice does
    // not carry over to it.
    ShowSkpExportDialog();
    EXPECT_FALSE(CurrentExportDialog()->ui->cbox_select_only->isChecked());
}

TEST_F(ExportDialogGlue, SkpExportReachesTheCoreWithItsOptions) {
    ShowSkpExportDialog();
    CurrentExportDialog()->ui->cbox_hide->setChecked(true);
    EventSequence log;
    exportThroughPicker(folder + "/scene.skp");
    const auto begins = log.only({"vxr_core.InternalBeginExport"});
    ASSERT_EQ(begins.size(), 1u);
    // Skp exports begin with command ExpSkp and exportKind 0.
    EXPECT_EQ(begins[0]["command"], "ExpSkp");
    EXPECT_EQ(begins[0]["exportKind"], 0);
    const auto report = log.only({"sidekit.ReportGA"});
    ASSERT_EQ(report.size(), 1u);
    EXPECT_EQ(report[0]["name"], "P_3dmaxtandem_export_skp");
    EXPECT_EQ(report[0]["params"]["including_hidden_objects"], "1");
    // A skp report carries six parameters, against three for vxp; including_hidden_objects follows
    // the hide checkbox.
    EXPECT_EQ(report[0]["params"].size(), 6u);
    EXPECT_TRUE(std::filesystem::exists(configFolder() + "/MaxToSkp.toml"));
}

TEST_F(ExportDialogGlue, SkpEventNamesTheBitmapSizeOfEachIndex) {
    const struct {
        int index;
        // Indexes 0 to 3 name 512, 1024, 2048 and 4096. Out-of-range 7 and -1 both fall back to
        // "512".
        const char* text;
    } cases[] = {{0, "512"}, {1, "1024"}, {2, "2048"}, {3, "4096"}, {7, "512"}, {-1, "512"}};
    for (const auto& c : cases) {
        QExportOptions options;
        const std::string path = folder + "/s.skp";
        // filePath holds the c_str of `path`. `path` lives until the end of the loop body, so the
        // pointer stays valid through OnExportSkp.
        options.filePath = path.c_str();
        options.bitmapIndex = c.index;
        // A new recorder per case, so each case sees exactly one report of its own.
        EventSequence log;
        // OnExportSkp is called directly with the options, with no dialog or picker. Only filePath
        // and bitmapIndex are set.
        OnExportSkp(options);
        const auto report = log.only({"sidekit.ReportGA"});
        ASSERT_EQ(report.size(), 1u);
        EXPECT_EQ(report[0]["params"]["resize_bitmap"], c.text) << c.index;
    }
}

TEST_F(ExportDialogGlue, GroupHelpIsMadeOnceAndTheExportFileButtonStaysChecked) {
    ShowVxpExportDialog();
    // Emitting the button's pressed signal directly runs its connected slots without a real mouse
    // press.
    CurrentExportDialog()->ui->pushButton->pressed();
    GroupExportMsg* help = CurrentGroupExportMsg();
    ASSERT_NE(help, nullptr);
    CurrentExportDialog()->ui->pushButton->pressed();
    // The second press reuses the help widget made by the first instead of making a new one, and
    // the widget stays visible.
    EXPECT_EQ(CurrentGroupExportMsg(), help);
    EXPECT_TRUE(help->isVisible());
    CurrentExportDialog()->ui->radioBtn_single->setChecked(true);
    // The option handler must leave the single radio button checked after it was chosen.
    OnExportOptionButtonClicked();
    EXPECT_TRUE(CurrentExportDialog()->ui->radioBtn_single->isChecked());
}
