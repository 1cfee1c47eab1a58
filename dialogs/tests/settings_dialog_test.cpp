// The settings dialog: its one signal on OK, the version button and the hint-label tool tips.

#include "settings.h"
#include "ui_settings.h"

#include "qt_test_main.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QToolTip>
#include <QtTest>

#include <algorithm>
#include <vector>

namespace {

// One sendSettings as it arrived, with the dialog's state at that moment.
struct SettingsDelivery {
    // Holds the BitmapPix argument as an int, so it can be compared with the combo index it is
    // expected to equal.
    int bitmapPix;
    bool autoSave, showSolution, useOldSolution, useNewSolution, mSyncLight;
    // Read inside the slot: together with dialogResult it shows whether sendSettings came before
    // or after the dialog was accepted and hidden.
    bool dialogVisible;
    int dialogResult;
};

// Records the type of every event it filters and never consumes any, so a missing type means an
// earlier filter swallowed that event.
class EventProbe : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        types.push_back(event->type());
        return false;
    }
    bool saw(QEvent::Type type) const { return std::find(types.begin(), types.end(), type) != types.end(); }
    std::vector<QEvent::Type> types;
};

// Compared verbatim with the form's own tip, so every character, the blank before the comma
// included, must stay as in the form.
const char* const kSyncLightTip = "After sync, instance lights are auto-grouped within Vexo Render, and the group "
                                  "hierarchy cannot be modified. Color, Colour Temperature , Cone Angle and IES "
                                  "parameters will not be synced.";
const char* const kUnsyncTip =
    "After sync, instance lights will exist separately and individually in the Object list of Vexo Render.";

// Sends an Enter or a left-button release to a hint label; returns whether the event was consumed.
bool touch(QWidget* label, QEvent::Type type) {
    // The release carries the left button as the changed button and no buttons still held, as
    // after a real click; (2, 2) lies inside the label.
    if (type == QEvent::MouseButtonRelease) {
        QMouseEvent release(type, QPointF(2, 2), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        // sendEvent delivers synchronously and returns true only when a filter or the label
        // consumed the event.
        return QApplication::sendEvent(label, &release);
    }
    QEvent enter(type);
    return QApplication::sendEvent(label, &enter);
}

// Shows a tip of its own first: an unchanged tool tip would otherwise prove nothing.
void showSentinelTip() {
    // QTRY_COMPARE polls the event loop until the sentinel is really up, so the comparison after a
    // touch starts from a known text.
    QToolTip::showText(QPoint(0, 0), QStringLiteral("sentinel"));
    QTRY_COMPARE(QToolTip::text(), QStringLiteral("sentinel"));
}

} // namespace

class SettingsDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Hides any tip after each test function so a tip left by one cannot satisfy the next.
    void cleanup() { QToolTip::hideText(); }

    void okEmitsChoicesAfterAccepting_data() {
        QTest::addColumn<int>("comboIndex");
        QTest::addColumn<bool>("autoSave");
        QTest::addColumn<bool>("showSolution");
        QTest::addColumn<QStringList>("radios");
        QTest::addColumn<bool>("useOld");
        QTest::addColumn<bool>("useNew");
        QTest::addColumn<bool>("syncLight");
        // Each row gives the combo index, the two check boxes, the radio buttons to check by
        // object name and the three flags sendSettings should carry; with no radio checked all
        // three are false.
        QTest::newRow("as built, no radio checked") << 0 << true << true << QStringList{} << false << false << false;
        QTest::newRow("2048, Y/-Y, Sync")
            << 2 << false << true << QStringList{"rb_oldSolution", "rb_sync_light"} << true << false << true;
        QTest::newRow("4096, X/Y, Unsync")
            << 3 << true << false << QStringList{"rb_newSolution", "rb_no_light"} << false << true << false;
    }
    void okEmitsChoicesAfterAccepting() {
        QFETCH(int, comboIndex);
        QFETCH(bool, autoSave);
        QFETCH(bool, showSolution);
        QFETCH(QStringList, radios);
        QFETCH(bool, useOld);
        QFETCH(bool, useNew);
        QFETCH(bool, syncLight);

        Settings dialog;
        dialog.ui->comboBox->setCurrentIndex(comboIndex);
        dialog.ui->cb_autoSave->setChecked(autoSave);
        dialog.ui->cb_showSolution->setChecked(showSolution);
        // The names must be object names in the form, since findChild returns null for any other.
        for (const QString& name : radios)
            dialog.findChild<QRadioButton*>(name)->setChecked(true);
        std::vector<SettingsDelivery> got;
        connect(
            &dialog, &Settings::sendSettings,
            [&](BitmapPix pix, bool save, bool show, bool oldSolution, bool newSolution, bool light) {
                // Captured while the signal is being handled, so the dialog's visibility and
                // result here are those at emission time.
                got.push_back({pix, save, show, oldSolution, newSolution, light, dialog.isVisible(), dialog.result()});
            });
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        // The click runs the accept path synchronously, so got is complete when click returns.
        dialog.ui->buttonBox->button(QDialogButtonBox::Ok)->click();

        // Exactly one delivery: a second connection or emission inside the dialog would show up as
        // size 2.
        QCOMPARE(got.size(), size_t(1));
        QCOMPARE(got[0].bitmapPix, comboIndex);
        QCOMPARE(got[0].autoSave, autoSave);
        QCOMPARE(got[0].showSolution, showSolution);
        QCOMPARE(got[0].useOldSolution, useOld);
        QCOMPARE(got[0].useNewSolution, useNew);
        QCOMPARE(got[0].mSyncLight, syncLight);
        // Hidden and Accepted inside the slot means the dialog emits only after it has been
        // accepted.
        QVERIFY(!got[0].dialogVisible);
        QCOMPARE(got[0].dialogResult, int(QDialog::Accepted));
    }

    void cancelEmitsNothing() {
        Settings dialog;
        int deliveries = 0;
        // A functor with no parameters may take a signal that has arguments; only the count of
        // emissions matters here.
        connect(&dialog, &Settings::sendSettings, [&] { ++deliveries; });
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        dialog.ui->buttonBox->button(QDialogButtonBox::Cancel)->click();
        QCOMPARE(deliveries, 0);
        // Cancel rejects and hides the dialog without any delivery.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.isVisible());
    }

    void versionButtonEmitsUpdatePluginAndStaysOpen() {
        Settings dialog;
        QSignalSpy updates(&dialog, &Settings::updatePlugin);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        dialog.ui->pushButton->click();
        QCOMPARE(updates.size(), 1);
        // Unlike OK, the version button leaves the dialog open.
        QVERIFY(dialog.isVisible());
    }

    // The tip is shown at once on the first touch and again on the second, although the label's own tool tip was
    // cleared by the first.
    void hintLabelShowsItsTipOnEveryTouch_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("pluginTip");
        QTest::addColumn<int>("eventType");
        QTest::addColumn<QString>("expected");
        QTest::newRow("X/Y tip set by the plug-in, hover")
            << "label_2"
            << "<html><body><p>X/Y Switch</p></body></html>" << int(QEvent::Enter)
            << "<html><body><p>X/Y Switch</p></body></html>";
        QTest::newRow("Y/-Y tip set by the plug-in, click")
            << "label_3"
            << "Y/-Y Switch" << int(QEvent::MouseButtonRelease) << "Y/-Y Switch";
        QTest::newRow("form's own Sync tip") << "hover_light"
                                             << "" << int(QEvent::Enter) << kSyncLightTip;
        QTest::newRow("form's own Unsync tip") << "hover_unsync"
                                               << "" << int(QEvent::Enter) << kUnsyncTip;
    }
    void hintLabelShowsItsTipOnEveryTouch() {
        QFETCH(QString, label);
        QFETCH(QString, pluginTip);
        QFETCH(int, eventType);
        QFETCH(QString, expected);

        Settings dialog;
        QLabel* hint = dialog.findChild<QLabel*>(label);
        // An empty pluginTip keeps the tip the form gives the label.
        if (!pluginTip.isEmpty())
            hint->setToolTip(pluginTip);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        for (int touchNumber = 1; touchNumber <= 2; ++touchNumber) {
            // Each pass starts from the sentinel, so a tip that did not change would fail the
            // comparison below.
            showSentinelTip();
            QVERIFY(touch(hint, QEvent::Type(eventType)));
            QCOMPARE(QToolTip::text(), expected);
            // The label's own tool tip is empty after each touch, so the second pass can show the
            // text only if the dialog kept it after clearing the label.
            QVERIFY(hint->toolTip().isEmpty());
        }
    }

    void tipSetLaterIsTakenOverAtOnce() {
        Settings dialog;
        dialog.ui->label_2->setToolTip(QStringLiteral("first"));
        showSentinelTip();
        QVERIFY(touch(dialog.ui->label_2, QEvent::Enter));
        QCOMPARE(QToolTip::text(), QStringLiteral("first"));

        // Set after the first touch cleared the label's tip; the next touch must show the new
        // text, not the old one.
        dialog.ui->label_2->setToolTip(QStringLiteral("second"));
        showSentinelTip();
        QVERIFY(touch(dialog.ui->label_2, QEvent::Enter));
        QCOMPARE(QToolTip::text(), QStringLiteral("second"));
    }

    void hintLabelWithoutTipShowsNothingButConsumes() {
        Settings dialog;
        showSentinelTip();
        // Consumed even though there is no tip to show.
        QVERIFY(touch(dialog.ui->label_3, QEvent::Enter));
        // Polls, since the sentinel may vanish only on a later turn of the event loop.
        QTRY_VERIFY(!QToolTip::isVisible());
    }

    // Only Enter and the button release are consumed; everything else still reaches the label.
    void otherEventsReachTheLabel() {
        Settings dialog;
        QLabel* hint = dialog.ui->hover_unsync;
        EventProbe probe;
        // Qt runs the filter installed last first; reinstalling the dialog after the probe lets
        // the dialog see each event before the probe does.
        hint->removeEventFilter(&dialog);
        hint->installEventFilter(&probe);
        hint->installEventFilter(&dialog);

        touch(hint, QEvent::Enter);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(hint, &press);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(hint, &leave);

        // Enter stops at the dialog's filter, while the press and the leave pass on to the probe
        // and the label.
        QVERIFY(!probe.saw(QEvent::Enter));
        QVERIFY(probe.saw(QEvent::MouseButtonPress));
        QVERIFY(probe.saw(QEvent::Leave));
    }
};

VXR_QT_TEST_MAIN(SettingsDialogTest)
#include "settings_dialog_test.moc"
