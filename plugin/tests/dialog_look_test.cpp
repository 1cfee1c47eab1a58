// What the artist sees of the plug-in's windows in the host, in English and in Chinese: every text whole, no
// widget over another's contents, each window at its designed size and every picture in place; and every picture
// the plug-in loads from the host's UI folder there as the build lays it out.
#include "export_dialog_glue.h"
#include "prompt_dialogs.h"
#include "quick_pro_optimizer.h"
#include "settings_glue.h"
#include "text_utilities.h"
#include "update_check.h"

#include "layout_check.h"
#include "plugin_test_support.h"

#include "beta_tips.h"
#include "compatibility_dialog.h"
#include "coordinate_tips_dialog.h"
#include "core_interface.h"
#include "group_export_msg.h"
#include "host.h"
#include "host_scene.h"
#include "quick_opt.h"
#include "skp_exp_dialog.h"
#include "ui_beta_tips.h"
#include "ui_compatibility_dialog.h"
#include "ui_coordinate_tips_dialog.h"
#include "ui_group_export_msg.h"
#include "ui_settings.h"
#include "ui_skp_exp_dialog.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QRegularExpression>
#include <QTimer>
#include <QTranslator>

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace maxlinker;
using namespace plugin_test;

namespace {

// Checks a shown window and keeps a picture of it, named `name` and the host's language, for a person to look at.
void expectWhole(QWidget* window, const QSize& size, const char* name) {
    ASSERT_NE(window, nullptr);
    // Lets pending show and layout events run, so the geometry checked is the settled one.
    QCoreApplication::processEvents();
    const QStringList faults = layout_check::faultsOf(*window);
    // Every fault found is printed one per line under the window's name.
    EXPECT_TRUE(faults.isEmpty()) << name << ":\n" << faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(window->size(), size) << name;
    // Pictures go under SCREENSHOT_DIR/plugin as name_en.png or name_zh.png; mkpath creates the
    // folder when it is missing.
    const QString folder = QStringLiteral(SCREENSHOT_DIR "/plugin");
    QDir().mkpath(folder);
    // Any language other than 2052 is saved as en.
    const char* language = maxhost::settings().languageId == 2052 ? "zh" : "en";
    EXPECT_TRUE(
        window->grab().save(QStringLiteral("%1/%2_%3.png").arg(folder, QLatin1String(name), QLatin1String(language))));
}

void expectPicture(const QLabel* label) {
    // The object name identifies which label lacks its picture.
    EXPECT_FALSE(label->pixmap(Qt::ReturnByValue).isNull()) << label->objectName().toStdString();
}

// The picture that a switch tool tip embeds as Base64 PNG data.
QImage embeddedPicture(const QString& toolTip) {
    // Captures the Base64 run that follows "base64, " including the space; a tool tip written
    // without that space yields a null image.
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("base64, ([A-Za-z0-9+/=]+)")).match(toolTip);
    // No match and data that will not decode both give a null QImage, which callers test for.
    return match.hasMatch() ? QImage::fromData(QByteArray::fromBase64(match.captured(1).toLatin1()), "PNG") : QImage();
}

// Runs `look` on the modal dialog that the next exec() opens, then lets `close` end it.
template <typename Dialog> void onNextModal(std::function<void(Dialog*)> look, std::function<void(Dialog*)> close) {
    // A zero-delay single shot fires once the event loop turns, which happens inside the exec()
    // the caller starts next, so the dialog is the active modal widget by then.
    QTimer::singleShot(0, [look, close] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        look(dialog);
        // close must end the dialog's exec(), or the caller's Show call never returns.
        close(dialog);
    });
}

// One process per language under CTest: the plug-in's translator and its once-built windows keep the language
// of their first use.
class DialogLook : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        removeConfigFiles();
        openScene(newFolder("look") + "/scene.max");
        // Saved so TearDown can restore the root folder that other tests expect.
        savedRoot = maxhost::settings().rootDir;
        // The host folder that holds the dialog library's translation.
        maxhost::settings().rootDir = maxhost::toWide(MAX_HOST_ROOT);
        maxhost::settings().languageId = GetParam();
    }
    void TearDown() override {
        maxhost::settings().languageId = 1033;
        maxhost::settings().rootDir = savedRoot;
        // Cleared so one test's update state does not change the settings dialog in the next.
        UpdateInfo::Instance()->hasUpdate.store(false);
        openScene("");
        removeConfigFiles();
    }
    bool chinese() const { return GetParam() == 2052; }

    std::wstring savedRoot;
};

TEST_P(DialogLook, ExportDialogsClosedAndOpen) {
    // Both export kinds share one dialog class; opening its settings section adds 70 pixels of
    // height for vxp and 138 for skp.
    for (const bool skp : {false, true}) {
        SCOPED_TRACE(skp ? "skp" : "vxp");
        if (skp)
            ShowSkpExportDialog();
        else
            ShowVxpExportDialog();
        SkpExpDialog* dialog = CurrentExportDialog();
        expectWhole(dialog, {275, 201}, skp ? "export_skp" : "export_vxp");
        EXPECT_FALSE(dialog->ui->btn_setting->icon().isNull());
        // The click opens the settings section, which the second size check measures.
        dialog->ui->btn_setting->click();
        expectWhole(dialog, {275, skp ? 339 : 271}, skp ? "export_skp_settings" : "export_vxp_settings");
        EXPECT_FALSE(dialog->ui->btn_setting->icon().isNull());
        dialog->close();
    }
}

TEST_P(DialogLook, GroupHelp) {
    ShowGroupExportMsg();
    GroupExportMsg* help = CurrentGroupExportMsg();
    expectWhole(help, {630, 478}, "group_export_msg");
    expectPicture(help->ui->label_img);
    help->close();
}

TEST_P(DialogLook, SettingsWithAndWithoutAnUpdate) {
    for (const bool update : {false, true}) {
        SCOPED_TRACE(update ? "update" : "latest");
        UpdateInfo::Instance()->hasUpdate.store(update);
        ShowSettingsWithVersion();
        Settings* dialog = CurrentSettingsDialog();
        expectWhole(dialog, {305, 405}, update ? "settings_update" : "settings");
        Ui_Settings* ui = dialog->ui.get();
        for (const QLabel* hint : {ui->label_2, ui->label_3, ui->hover_light, ui->hover_unsync})
            expectPicture(hint);
        // Only these two hints embed a picture in their tool tips.
        for (const QLabel* hint : {ui->label_2, ui->label_3}) {
            const QImage picture = embeddedPicture(hint->toolTip());
            EXPECT_FALSE(picture.isNull()) << hint->objectName().toStdString();
            // The tool tip as it shows, text and picture: rich text wraps in a tool tip.
            QLabel tip(hint->toolTip());
            tip.setWordWrap(true);
            tip.adjustSize();
            // Saved per hint and language next to the window pictures.
            const QString file = QStringLiteral(SCREENSHOT_DIR "/plugin/tool_tip_%1_%2.png")
                                     .arg(hint->objectName(), chinese() ? "zh" : "en");
            EXPECT_TRUE(tip.grab().save(file));
        }
        // Update pictures and the New Version text appear only in the update pass.
        if (update) {
            EXPECT_EQ(ui->pushButton->text(),
                      chinese() ? QString::fromUtf8("有新版本") : QStringLiteral("New Version"));
            expectPicture(ui->label);
            expectPicture(ui->label_update);
        }
        dialog->close();
    }
}

TEST_P(DialogLook, PromptsAtTandemStart) {
    // Each modal prompt is inspected from inside its own exec() and then closed with its button,
    // so the Show call returns true.
    onNextModal<CompatibilityDialog>(
        [](CompatibilityDialog* dialog) {
            expectWhole(dialog, {436, 160}, "compatibility");
            expectPicture(dialog->ui->label_6);
            expectPicture(dialog->ui->label_7);
        },
        [](CompatibilityDialog* dialog) { dialog->ui->btn_ok->click(); });
    EXPECT_TRUE(ShowCompatibilityDialog());

    onNextModal<coordinateTipsDialog>(
        [](coordinateTipsDialog* dialog) {
            expectWhole(dialog, {436, 316}, "coordinate_tips");
            expectPicture(dialog->ui->label_tip);
            expectPicture(dialog->ui->label);
        },
        [](coordinateTipsDialog* dialog) { dialog->ui->pushButton->click(); });
    EXPECT_TRUE(ShowCoordinateTipsDialog());

    // The beta notice is not modal, so it is looked up among visible top-level windows after
    // ShowBetaTips returns.
    EXPECT_TRUE(ShowBetaTips());
    betaTips* notice = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<betaTips*>(window); found && found->isVisible())
            notice = found;
    expectWhole(notice, {436, 144}, "beta_tips");
    expectPicture(notice->ui->label_tip);
    notice->close();
}

TEST_P(DialogLook, QuickProOptimizerPanel) {
    maxhost::clearSceneNodes();
    // Selects a single mesh node so the panel opens on a selection.
    maxhost::setSelection({maxhost::createNode(L"Box", maxhost::createMeshObject(124800, 64020))});
    QuickOptController* controller = GetQuickOptController(GetCOREInterface());
    controller->Show();
    expectWhole(controller->panel(), {292, 307}, "quick_opt");
    controller->panel()->close();
    // Clears the selection for later tests.
    maxhost::setSelection({});
}

// The parameter names the tests English or Chinese, so each language can be run in its own
// process.
INSTANTIATE_TEST_SUITE_P(Languages, DialogLook, testing::Values(1033, 2052),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param == 2052 ? std::string("Chinese") : std::string("English");
                         });

// Every picture path the plug-in loads from the host's folder 39, written as the plug-in writes it.
TEST(HostUiFolder, EveryPictureThePlugInLoadsIsThere) {
    // Mixed backslashes, forward slashes and doubled separators are kept as written; NativePath
    // must turn each into a path the reader can open.
    std::vector<std::wstring> pictures = {
        L"Icons\\Icons\\Light\\vexoassets\\arrow_up.png",
        L"Icons\\Icons\\Light\\vexoassets\\arrow_down.png",
        L"Icons\\Icons\\Light\\vexoassets\\hover.png",
        L"Icons\\Icons\\Light\\vexoassets\\tips.png",
        L"Icons\\Icons\\Light\\vexoassets\\coor_cn.png",
        L"Icons\\Icons\\Light\\vexoassets\\coor_en.png",
        L"Icons\\Icons\\Light\\vexoassets\\update.png",
        L"Icons\\Icons\\Light\\vexoassets\\update_arrow.png",
        L"Icons/Icons/Light/vexoassets/X_Y.png",
        L"Icons//Icons//Light//vexoassets//Y_-Y.png",
        L"Icons\\Icons\\Dark\\vexoassets\\label_Group_Msg_one_cn.png",
        L"Icons\\Icons\\Dark\\vexoassets\\label_Group_Msg_one_en.png",
        L"Icons\\Icons\\Light\\vexoassets\\ic_load.gif",
    };
    // Every toolbar icon must exist in both the Light and Dark theme folders.
    for (const wchar_t* theme : {L"Light", L"Dark"})
        for (const wchar_t* icon : {L"ic_start_beta.png", L"ic_sync.png", L"ic_viewOff.png", L"ic_sendScenes.png",
                                    L"ic_cameratracker.png", L"ic_sendLights.png", L"ic_exportVXP.png",
                                    L"ic_exportSKP.png", L"ic_setting.png", L"ic_setting_update.png"})
            pictures.push_back(std::wstring(L"Icons\\Icons\\") + theme + L"\\vexoassets\\" + icon);

    // The trailing slash lets each relative picture path be appended directly.
    const std::wstring folder = maxhost::toWide(VEXO_HOST_UI_DIR "/");
    for (const std::wstring& picture : pictures) {
        const QString path = QString::fromStdString(NativePath(folder + picture));
        SCOPED_TRACE(path.toStdString());
        QImageReader reader(path);
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
        EXPECT_GT(image.width(), 0);
        EXPECT_GT(image.height(), 0);
        // Not a blank: more than one colour or opacity.
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        bool varies = false;
        // Stops at the first pixel that differs from the top-left one.
        for (int y = 0; y < argb.height() && !varies; ++y)
            for (int x = 0; x < argb.width() && !varies; ++x)
                varies = argb.pixel(x, y) != argb.pixel(0, 0);
        EXPECT_TRUE(varies);
    }

    QImageReader animation(
        QString::fromStdString(NativePath(folder + L"Icons\\Icons\\Light\\vexoassets\\ic_load.gif")));
    // The loading GIF must be animated, with more than one frame.
    EXPECT_TRUE(animation.supportsAnimation());
    EXPECT_GT(animation.imageCount(), 1);

    // The loading window beside its picture, with its translation.
    const QFileInfo program(
        QString::fromStdString(NativePath(folder + L"Icons\\Icons\\Light\\vexoassets\\loading\\WaitPane")));
    // The loading program must sit beside the GIF as an executable file, with its translate.ts
    // loadable by QTranslator.
    EXPECT_TRUE(program.isFile() && program.isExecutable()) << program.filePath().toStdString();
    QTranslator translation;
    EXPECT_TRUE(translation.load(
        QString::fromStdString(NativePath(folder + L"Icons\\Icons\\Light\\vexoassets\\loading\\translate.ts"))));
}

} // namespace
