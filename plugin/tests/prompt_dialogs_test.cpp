/*
 * Drives the compatibility, coordinate-tips and beta-notice prompts by answering each modal dialog
 * from a queued timer, then reading back what the prompts stored. Each test starts with no
 * configuration files and a fresh scene file in its own folder. The scene flags come from the
 * per-scene configuration and the solution options from the settings file.
 */
#include "prompt_dialogs.h"

#include "config_file.h"
#include "plugin_test_support.h"
#include "tandem_test_support.h"

#include "beta_tips.h"
#include "compatibility_dialog.h"
#include "coordinate_tips_dialog.h"
#include "ui_compatibility_dialog.h"
#include "ui_coordinate_tips_dialog.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

using namespace maxlinker;
using namespace plugin_test;

namespace {

// Answers the modal dialog that the next exec() opens.
template <typename Dialog> void answerNextModal(std::function<void(Dialog*)> answer) {
    // A zero-delay single shot runs only once exec() spins its event loop, by which time the
    // dialog is the active modal widget.
    QTimer::singleShot(0, [answer] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        // A failed assertion here returns from the lambda only, so the dialog stays open.
        ASSERT_NE(dialog, nullptr);
        answer(dialog);
    });
}

class Prompts : public ::testing::Test {
protected:
    // Opening a scene inside the fresh folder gives the per-scene configuration a path to write
    // to.
    void SetUp() override {
        removeConfigFiles();
        folder = newFolder("prompts");
        openScene(folder + "/scene.max");
    }
    void TearDown() override {
        // An empty path leaves the next test with a scene never saved.
        openScene("");
        removeConfigFiles();
    }
    static bool readSceneFlags(SceneFlags& flags) { return GetSceneConfig(false)->ReadSceneFlags(flags); }
    // Defaults are set first, so a read that leaves them untouched still yields known values.
    static void solutionOptions(bool& useOld, bool& showV31) {
        useOld = false;
        showV31 = true;
        GetConfigFile(ConfigKind::Settings)->ReadSolutionOptions(useOld, showV31);
    }
    std::string folder;
};

struct CompatibilityCase {
    bool sync;
    bool noShowAgain;
};

TEST_F(Prompts, CompatibilityAnswerIsStoredInTheSceneFlags) {
    for (const CompatibilityCase c :
         {CompatibilityCase{true, false}, CompatibilityCase{false, true}, CompatibilityCase{true, true}}) {
        SCOPED_TRACE(std::to_string(c.sync) + std::to_string(c.noShowAgain));
        removeConfigFiles();
        // Each case starts without a per-scene file, so earlier cases cannot leak flags into it.
        std::filesystem::remove(GetSceneConfig(false)->path);
        answerNextModal<CompatibilityDialog>([c](CompatibilityDialog* dialog) {
            // The prompt opens on "Unsync".
            EXPECT_TRUE(dialog->ui->rb_unsync->isChecked());
            dialog->ui->rb_sync->setChecked(c.sync);
            dialog->ui->rb_unsync->setChecked(!c.sync);
            dialog->ui->cb_noShowAgain->setChecked(c.noShowAgain);
            dialog->ui->btn_ok->click();
        });
        EXPECT_TRUE(ShowCompatibilityDialog());
        SceneFlags flags;
        ASSERT_TRUE(readSceneFlags(flags));
        // Without a per-scene file the coordinate flag is the X/Y switch.
        EXPECT_TRUE(flags.coordinateXY);
        EXPECT_EQ(flags.syncLightStructure, c.sync);
        bool useOld = false;
        bool showV31 = true;
        solutionOptions(useOld, showV31);
        // Ticking "don't show again" clears showV31; only then is useOld required to be set.
        EXPECT_EQ(showV31, !c.noShowAgain);
        if (c.noShowAgain) {
            EXPECT_TRUE(useOld);
        }
    }
}

TEST_F(Prompts, CompatibilityKeepsTheSceneCoordinateFlag) {
    // A per-scene file exists beforehand, so the prompt must keep its coordinate flag rather than
    // use the X/Y default.
    ASSERT_TRUE(GetSceneConfig(false)->WriteSceneFlags(SceneFlags{false, true}));
    answerNextModal<CompatibilityDialog>([](CompatibilityDialog* dialog) {
        dialog->ui->cb_noShowAgain->setChecked(true);
        dialog->ui->btn_ok->click();
    });
    EXPECT_TRUE(ShowCompatibilityDialog());
    SceneFlags flags;
    ASSERT_TRUE(readSceneFlags(flags));
    EXPECT_FALSE(flags.coordinateXY);
    EXPECT_FALSE(flags.syncLightStructure);
    // useOld starts true, so the false result proves the prompt stored it.
    bool useOld = true;
    bool showV31 = true;
    solutionOptions(useOld, showV31);
    EXPECT_FALSE(useOld);
    EXPECT_FALSE(showV31);
}

TEST_F(Prompts, CompatibilityClosedWithoutOkStoresNothing) {
    answerNextModal<CompatibilityDialog>([](CompatibilityDialog* dialog) { dialog->reject(); });
    // A rejected dialog returns false and writes no scene flags, so reading them fails.
    EXPECT_FALSE(ShowCompatibilityDialog());
    SceneFlags flags;
    EXPECT_FALSE(readSceneFlags(flags));
}

TEST_F(Prompts, CoordinateTipsOneDialogAndTheTickStopsThem) {
    const std::string settings = configFolder() + "/MaxToSettings.toml";
    // Three showings; only the third ticks the box.
    for (int showing = 1; showing <= 3; ++showing) {
        SCOPED_TRACE(showing);
        answerNextModal<coordinateTipsDialog>([showing](coordinateTipsDialog* dialog) {
            dialog->ui->checkBox->setChecked(showing == 3);
            dialog->ui->pushButton->click();
        });
        EXPECT_TRUE(ShowCoordinateTipsDialog());
        // Only the ticked showing writes.
        EXPECT_EQ(std::filesystem::exists(settings), showing == 3);
    }
    bool showV4 = true;
    ASSERT_TRUE(GetConfigFile(ConfigKind::Settings)->ReadSolutionV4(showV4));
    EXPECT_FALSE(showV4);
    // A later showing reuses the same dialog instance instead of building another.
    const coordinateTipsDialog* dialog = CoordinateTipsDialogInstance();
    ASSERT_NE(dialog, nullptr);
    answerNextModal<coordinateTipsDialog>([](coordinateTipsDialog* d) { d->ui->pushButton->click(); });
    ShowCoordinateTipsDialog();
    EXPECT_EQ(CoordinateTipsDialogInstance(), dialog);
}

// The visible notices that are not in `known`.
QPointer<QWidget> newBetaNotice(const QWidget* known) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<betaTips*>(w) && w != known && w->isVisible())
            return w;
    return nullptr;
}

TEST_F(Prompts, BetaNoticesCloseTogetherAfterTheLastShowing) {
    ASSERT_TRUE(ShowBetaTips());
    QPointer<QWidget> first = newBetaNotice(nullptr);
    ASSERT_FALSE(first.isNull());
    // A predicate that never holds turns waitUntil into a plain two-second wait.
    waitUntil([] { return false; }, 2000);
    ASSERT_TRUE(ShowBetaTips());
    QPointer<QWidget> second = newBetaNotice(first.data());
    ASSERT_FALSE(second.isNull());
    // The second showing restarted the time for both.
    waitUntil([] { return false; }, 1500);
    EXPECT_FALSE(first.isNull());
    // Both notices then close within the next three seconds, and the shared timer stops.
    EXPECT_TRUE(waitUntil([&] { return first.isNull() && second.isNull(); }, 3000));
    ASSERT_NE(BetaTipsTimer(), nullptr);
    EXPECT_FALSE(BetaTipsTimer()->isActive());
}

} // namespace
