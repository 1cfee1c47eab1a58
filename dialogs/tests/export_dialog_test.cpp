// The export options dialog and its group-export help window.

#include "group_export_msg.h"
#include "skp_exp_dialog.h"
#include "ui_group_export_msg.h"
#include "ui_skp_exp_dialog.h"

#include "modal_runner.h"
#include "qt_test_main.h"

#include <QFileDialog>
#include <QHoverEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// What one startExport delivered, copied during the call as a receiver must.
struct Delivery {
    // The record as delivered; its path and extra text are copied into the two strings below.
    QExportOptions options;
    // Owned copy of filePath, which points into a local of btnSaveClicked that ends after the
    // emit, so it must be copied during the call.
    std::string path;
    std::string extraText;
};

// Collects every startExport of a dialog.
struct ExportRecorder {
    explicit ExportRecorder(SkpExpDialog& dialog) {
        // Has no context object, so the connection stays while the dialog lives; each emit appends
        // one delivery.
        QObject::connect(&dialog, &SkpExpDialog::startExport, [this](QExportOptions options) {
            deliveries.push_back({options, options.filePath, options.extraText});
        });
    }
    std::vector<Delivery> deliveries;
};

// Records the event types that reach a watched object.
class EventProbe : public QObject {
public:
    // Returning false lets every event go on to the watched object, so the probe only observes.
    bool eventFilter(QObject*, QEvent* event) override {
        types.push_back(event->type());
        return false;
    }
    std::vector<QEvent::Type> types;
};

// Builds a path under the test's picture folder as UTF-16, the form the dialog constructors take.
std::u16string sample(const char* file) {
    return (QStringLiteral(VXR_QT_PICTURES "/") + QLatin1String(file)).toStdU16String();
}

} // namespace

class ExportDialogTest : public QObject {
    Q_OBJECT

private:
    // Every file the tests save or pick goes here, and the folder is removed when the test object
    // is destroyed.
    QTemporaryDir folder;

    // Presses "Export" and answers the picker with fileName in the save folder, or cancels it when fileName is
    // empty. Returns whether the dialog was already hidden while the picker was up.
    bool pressExport(SkpExpDialog& dialog, const QString& fileName) {
        bool hiddenDuringPicker = false;
        // Armed before the click because getSaveFileName blocks in the picker until it is
        // answered, so the handler is what answers it.
        onNextModal<QFileDialog>([&](QFileDialog* picker) {
            // btnSaveClicked hides the dialog before opening the picker, so a correct dialog gives
            // true here.
            hiddenDuringPicker = !dialog.isVisible();
            if (fileName.isEmpty()) {
                // A rejected picker returns an empty name, which btnSaveClicked still hands out.
                picker->reject();
                return;
            }
            // A full path typed into the name field and then accepted stands in for a user's
            // choice.
            picker->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(folder.filePath(fileName));
            QMetaObject::invokeMethod(picker, "accept");
        });
        // Runs btnSaveClicked and then close, in the order they were connected.
        dialog.ui->btn_exp->click();
        return hiddenDuringPicker;
    }

    bool modeFlagOfNextExport(SkpExpDialog& dialog) {
        ExportRecorder recorder(dialog);
        // A cancelled picker is enough, since btnSaveClicked emits one record even with an empty
        // path.
        pressExport(dialog, QString());
        // The empty check guards back() when nothing was delivered.
        return !recorder.deliveries.empty() && recorder.deliveries.back().options.modeFlag;
    }

private slots:
    // Every later test saves into this folder, so an invalid one fails here first.
    void initTestCase() { QVERIFY(folder.isValid()); }

    void layoutFollowsKindAndSettingGroup_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("expandedHeight");
        QTest::addColumn<QStringList>("hiddenBoxes");
        QTest::addColumn<QStringList>("shownBoxes");
        // The .vxp kind hides the edge, center and merge boxes and opens to 271; the .skp kind
        // hides only group export and opens to 339.
        QTest::newRow("vxp") << 0 << 271 << QStringList{"cbox_edge", "cbox_center", "cbox_merge"}
                             << QStringList{"cbox_group_export", "cbx_collapse", "cbox_hide"};
        QTest::newRow("skp") << 1 << 339 << QStringList{"cbox_group_export"}
                             << QStringList{"cbox_edge", "cbox_center", "cbox_merge", "cbox_hide"};
    }
    void layoutFollowsKindAndSettingGroup() {
        QFETCH(int, type);
        QFETCH(int, expandedHeight);
        QFETCH(QStringList, hiddenBoxes);
        QFETCH(QStringList, shownBoxes);

        // Only the expanded icon exists, so the button's icon tells which of the two is in use.
        SkpExpDialog dialog(static_cast<DiologType>(type), sample("Light/vexoassets/arrow_up.png"),
                            u"/nonexistent/arrow_down.png");
        // The fixed size of 275 by 201 holds from construction, before the dialog is shown.
        QCOMPARE(dialog.size(), QSize(275, 201));
        QVERIFY(dialog.ui->btn_setting->icon().isNull());

        dialog.show();
        // Checked again once the window is on screen, where the fixed size must still hold.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.size(), QSize(275, 201));
        QVERIFY(!dialog.ui->grp_setting->isVisible());

        // Opening the group raises only the height, to the kind's value.
        dialog.ui->btn_setting->click();
        QCOMPARE(dialog.size(), QSize(275, expandedHeight));
        QVERIFY(dialog.ui->grp_setting->isVisible());
        QVERIFY(!dialog.ui->btn_setting->icon().isNull());
        // isVisible is true only when the dialog and the group are shown too, so these checks need
        // the expanded state.
        for (const QString& name : hiddenBoxes)
            QVERIFY2(!dialog.findChild<QWidget*>(name)->isVisible(), qPrintable(name));
        for (const QString& name : shownBoxes)
            QVERIFY2(dialog.findChild<QWidget*>(name)->isVisible(), qPrintable(name));

        // A second click collapses back to 201 and to the collapsed icon, which is null here.
        dialog.ui->btn_setting->click();
        QCOMPARE(dialog.size(), QSize(275, 201));
        QVERIFY(!dialog.ui->grp_setting->isVisible());
        QVERIFY(dialog.ui->btn_setting->icon().isNull());
    }

    void exportHandsOutOptionsOnce_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("ticked");
        QTest::addColumn<QStringList>("unticked");
        QTest::addColumn<int>("layerIndex");
        QTest::addColumn<int>("pixelIndex");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QStringList>("trueFields");
        QTest::addColumn<int>("groupTiers");

        // Expects every field false: hideAllEdges is read from cbox_edge on export, so its member
        // default of true never reaches the record.
        QTest::newRow("vxp as built") << 0 << QStringList{} << QStringList{} << 0 << 0 << "scene.vxp" << QStringList{}
                                      << 1;
        // Unticking cbx_collapse gives notCollapse true, and layer index 1 gives groupTiers 2
        // since tiers are the index plus one.
        QTest::newRow("vxp all ticked, non-ASCII path")
            << 0 << QStringList{"cbox_select_only", "cbox_group_export"} << QStringList{"cbx_collapse"} << 1 << 1
            << QString::fromUtf8("模型 ü.vxp") << QStringList{"selectedOnly", "keepGroup", "notCollapse"} << 2;
        // Pixel index 3 exists only after the two added items, and bitmapIndex is the combo index
        // unchanged.
        QTest::newRow("skp options, added pixel size")
            << 1 << QStringList{"cbox_edge", "cbox_center", "cbox_merge", "cbox_hide"} << QStringList{} << 0 << 3
            << "house.skp" << QStringList{"hideAllEdges", "originToCenter", "mergeCoplanar", "includeHidden"} << 1;
    }
    void exportHandsOutOptionsOnce() {
        QFETCH(int, type);
        QFETCH(QStringList, ticked);
        QFETCH(QStringList, unticked);
        QFETCH(int, layerIndex);
        QFETCH(int, pixelIndex);
        QFETCH(QString, fileName);
        QFETCH(QStringList, trueFields);
        QFETCH(int, groupTiers);

        SkpExpDialog dialog(static_cast<DiologType>(type), u"", u"");
        dialog.saveDir = folder.path().toStdString();
        // The plug-in may offer more texture sizes than the form's two.
        dialog.ui->cmb_pix->addItems({"2048", "4096"});
        for (const QString& name : ticked)
            dialog.findChild<QAbstractButton*>(name)->setChecked(true);
        for (const QString& name : unticked)
            dialog.findChild<QAbstractButton*>(name)->setChecked(false);
        dialog.ui->cmb_lay->setCurrentIndex(layerIndex);
        dialog.ui->cmb_pix->setCurrentIndex(pixelIndex);
        // Shown so that the hidden check after the export means something.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        ExportRecorder recorder(dialog);
        // True means the dialog was already hidden while the picker was open.
        QVERIFY(pressExport(dialog, fileName));

        // One click delivers exactly one record.
        QCOMPARE(recorder.deliveries.size(), size_t(1));
        const Delivery& got = recorder.deliveries.front();
        // Read back as UTF-8, the path matches the chosen file, including the non-ASCII name.
        QCOMPARE(QString::fromStdString(got.path), folder.filePath(fileName));
        // Compares the raw bytes too, so the path is proven to travel as UTF-8.
        QCOMPARE(got.path, folder.filePath(fileName).toUtf8().toStdString());
        QCOMPARE(got.extraText, std::string());
        const QExportOptions& o = got.options;
        QCOMPARE(o.originToCenter, trueFields.contains("originToCenter"));
        QCOMPARE(o.hideAllEdges, trueFields.contains("hideAllEdges"));
        // mode stays 0 because setMode is never called here.
        QCOMPARE(o.modeFlag, false);
        QCOMPARE(o.includeHidden, trueFields.contains("includeHidden"));
        QCOMPARE(o.selectedOnly, trueFields.contains("selectedOnly"));
        QCOMPARE(o.mergeCoplanar, trueFields.contains("mergeCoplanar"));
        QCOMPARE(o.keepGroup, trueFields.contains("keepGroup"));
        QCOMPARE(o.notCollapse, trueFields.contains("notCollapse"));
        QCOMPARE(o.bitmapIndex, pixelIndex);
        QCOMPARE(o.groupTiers, groupTiers);
        // btnSaveClicked hides the dialog and the second connection closes it, so it stays hidden
        // after the export.
        QVERIFY(!dialog.isVisible());
    }

    void cancelledPickerStillEmitsEmptyPathOnce() {
        SkpExpDialog dialog(DiologVxp, u"", u"");
        dialog.saveDir = folder.path().toStdString();
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        ExportRecorder recorder(dialog);
        QVERIFY(pressExport(dialog, QString()));

        QCOMPARE(recorder.deliveries.size(), size_t(1));
        // A cancelled picker gives an empty path, yet still exactly one delivery.
        QCOMPARE(recorder.deliveries.front().path, std::string());
        QCOMPARE(recorder.deliveries.front().extraText, std::string());
        QVERIFY(!dialog.isVisible());
    }

    // The picker opens in saveDir with the kind's filter and takes an existing file without asking.
    void pickerTakesExistingFileWithoutQuestion_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("filter");
        QTest::newRow("vxp") << 0 << "Vexo Render(*.vxp *.VXP)";
        QTest::newRow("skp") << 1 << "SketchUP(*.skp)";
    }
    void pickerTakesExistingFileWithoutQuestion() {
        QFETCH(int, type);
        QFETCH(QString, filter);
        // An empty file so that the picked target already exists.
        QFile existing(folder.filePath("existing.bin"));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.close();

        SkpExpDialog dialog(static_cast<DiologType>(type), u"", u"");
        // OpenFileBrowser reads saveDir as UTF-8 to pick the picker's start folder.
        dialog.saveDir = folder.path().toUtf8().toStdString();
        ExportRecorder recorder(dialog);
        bool asked = false;
        QString title;
        QString directory;
        QStringList filters;
        bool saving = false;
        onNextModal<QFileDialog>([&](QFileDialog* picker) {
            title = picker->windowTitle();
            directory = picker->directory().absolutePath();
            filters = picker->nameFilters();
            saving = picker->acceptMode() == QFileDialog::AcceptSave;
            // Armed inside the picker handler for a possible overwrite question; with
            // DontConfirmOverwrite it never fires and asked stays false.
            onNextModal<QMessageBox>([&](QMessageBox* question) {
                asked = true;
                question->reject();
            });
            picker->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(existing.fileName());
            QMetaObject::invokeMethod(picker, "accept");
            // If accepting left the picker open, rejecting it lets the click return instead of
            // hanging the test.
            if (picker->isVisible())
                picker->reject();
        });
        dialog.ui->btn_exp->click();

        QCOMPARE(title, QStringLiteral("Choose a file"));
        QVERIFY(saving);
        QCOMPARE(directory, QDir(folder.path()).absolutePath());
        // The filter text is split at ";;" into the kind's filter and the catch-all.
        QCOMPARE(filters, (QStringList{filter, "All files(*.*)"}));
        QVERIFY(!asked);
        QCOMPARE(recorder.deliveries.size(), size_t(1));
        QCOMPARE(QString::fromStdString(recorder.deliveries.front().path), existing.fileName());
    }

    // Any non-zero mode is stored as 1 (seen as modeFlag) while changeMode carries the value given.
    void setModeStoresOneButEmitsValue_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("0") << 0;
        QTest::newRow("1") << 1;
        QTest::newRow("2") << 2;
        QTest::newRow("-1") << -1;
    }
    void setModeStoresOneButEmitsValue() {
        QFETCH(int, mode);
        SkpExpDialog dialog(DiologSkp, u"", u"");
        dialog.saveDir = folder.path().toStdString();
        dialog.ui->cbox_select_only->setChecked(true);
        QSignalSpy changes(&dialog, &SkpExpDialog::changeMode);

        // setMode is a protected slot, so the test reaches it by name through the meta-object.
        QVERIFY(QMetaObject::invokeMethod(&dialog, "setMode", Q_ARG(int, mode)));
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.front().front().toInt(), mode);
        // The select-only box is enabled only in mode 0.
        QCOMPARE(dialog.ui->cbox_select_only->isEnabled(), mode == 0);
        // Values 2 and -1 are stored as 1, so the next export's modeFlag is set for every non-zero
        // mode.
        QCOMPARE(modeFlagOfNextExport(dialog), mode != 0);
    }

    void exportFileRadioReturnsToModeZero() {
        SkpExpDialog dialog(DiologVxp, u"", u"");
        dialog.saveDir = folder.path().toStdString();
        // Starts from a non-zero mode so the radio's return to 0 can be seen.
        QVERIFY(QMetaObject::invokeMethod(&dialog, "setMode", Q_ARG(int, 3)));
        QSignalSpy changes(&dialog, &SkpExpDialog::changeMode);

        // The radio's click runs selectExportFile, which emits 0 whatever the mode was.
        dialog.ui->radioBtn_single->click();
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.front().front().toInt(), 0);
        QVERIFY(dialog.ui->cbox_select_only->isEnabled());
        QVERIFY(!modeFlagOfNextExport(dialog));
    }

    void hoverOverKeepGroupSignalsWithoutConsuming() {
        SkpExpDialog dialog(DiologVxp, u"", u"");
        QCheckBox* box = dialog.ui->cbox_group_export;
        // The dialog's filter is installed again after the probe, so it runs first.
        EventProbe probe;
        box->removeEventFilter(&dialog);
        box->installEventFilter(&probe);
        box->installEventFilter(&dialog);
        QSignalSpy shows(&dialog, &SkpExpDialog::showGroupMsg);
        QSignalSpy closes(&dialog, &SkpExpDialog::closeGroupMsg);

        // The second point is the previous position; -1,-1 stands for outside the box.
        QHoverEvent enter(QEvent::HoverEnter, QPointF(5, 5), QPointF(-1, -1));
        QApplication::sendEvent(box, &enter);
        QCOMPARE(shows.size(), 1);
        QCOMPARE(closes.size(), 0);
        QHoverEvent leave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(5, 5));
        QApplication::sendEvent(box, &leave);
        QCOMPARE(shows.size(), 1);
        QCOMPARE(closes.size(), 1);

        // The probe saw each hover once, so the dialog's filter emitted its signal without
        // consuming the event.
        QVERIFY(std::count(probe.types.begin(), probe.types.end(), QEvent::HoverEnter) == 1);
        QVERIFY(std::count(probe.types.begin(), probe.types.end(), QEvent::HoverLeave) == 1);
    }

    void groupHelpShowsPictureAndClosesOnOk() {
        // label_img holds a picture only when the file loads.
        GroupExportMsg help(sample("Dark/vexoassets/label_Group_Msg_one_en.png"));
        QVERIFY(!help.ui->label_img->pixmap(Qt::ReturnByValue).isNull());
        help.showMyself();
        QVERIFY(QTest::qWaitForWindowExposed(&help));

        // A Leave event must not close the help window; only OK does.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&help, &leave);
        QVERIFY(help.isVisible());

        help.ui->buttonBox->button(QDialogButtonBox::Ok)->click();
        QVERIFY(!help.isVisible());

        // A missing file leaves the label without a pixmap.
        GroupExportMsg noPicture(u"/nonexistent/group.png");
        QVERIFY(noPicture.ui->label_img->pixmap(Qt::ReturnByValue).isNull());
    }
};

VXR_QT_TEST_MAIN(ExportDialogTest)
#include "export_dialog_test.moc"
