// The prompts around the start of Tandem: the light-sync prompt, the coordinate tips and the beta notice.

#include "beta_tips.h"
#include "compatibility_dialog.h"
#include "coordinate_tips_dialog.h"
#include "ui_beta_tips.h"
#include "ui_compatibility_dialog.h"
#include "ui_coordinate_tips_dialog.h"

#include "modal_runner.h"
#include "qt_test_main.h"

#include <QPointer>
#include <QSignalSpy>
#include <QToolTip>
#include <QtTest>

namespace {

// Records, in order, the answer signal and the dialog's own result signals.
template <typename Dialog> void recordSequence(Dialog& dialog, QStringList& sequence) {
    // Both lambdas hold the list by reference, so it must outlive the dialog's emissions. The list
    // records the signals in the order the dialog emits them.
    QObject::connect(&dialog, &QDialog::rejected, [&sequence] { sequence << "rejected"; });
    QObject::connect(&dialog, &QDialog::accepted, [&sequence] { sequence << "accepted"; });
}

} // namespace

class PromptDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void compatibilityOkReportsAnswerThenAccepts_data() {
        QTest::addColumn<QString>("radio");
        QTest::addColumn<bool>("noShowAgain");
        QTest::addColumn<bool>("sync");
        QTest::newRow("Unsync, box ticked") << "rb_unsync" << true << false;
        QTest::newRow("Sync, box clear") << "rb_sync" << false << true;
        // An empty radio name leaves the dialog's radios as the form sets them. The expected sync
        // flag is true only in the row that checks rb_sync.
        QTest::newRow("no radio checked") << "" << false << false;
    }
    void compatibilityOkReportsAnswerThenAccepts() {
        QFETCH(QString, radio);
        QFETCH(bool, noShowAgain);
        QFETCH(bool, sync);

        CompatibilityDialog dialog;
        // findChild looks the radio up by object name, so the name in the row must exist in the
        // form.
        if (!radio.isEmpty())
            dialog.findChild<QRadioButton*>(radio)->setChecked(true);
        dialog.ui->cb_noShowAgain->setChecked(noShowAgain);
        QStringList sequence;
        QList<QList<bool>> answers;
        connect(&dialog, &CompatibilityDialog::sendSolutionOption, [&](bool first, bool box, bool syncChecked) {
            sequence << "answer";
            answers.append({first, box, syncChecked});
        });
        recordSequence(dialog, sequence);
        QSignalSpy finished(&dialog, &QDialog::finished);

        // exec blocks in its own event loop, so the click is armed beforehand and runs inside that
        // loop once the dialog is the active modal window.
        onNextModal<CompatibilityDialog>([](CompatibilityDialog* shown) { shown->ui->btn_ok->click(); });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));

        // The first argument is false in every row, the second repeats the check box, and the
        // third reports rb_sync.
        QCOMPARE(answers, (QList<QList<bool>>{{false, noShowAgain, sync}}));
        // A single OK click emits the answer, then rejected, then accepted. finished fires for
        // each result, hence 2, and exec reports the last, Accepted.
        QCOMPARE(sequence, (QStringList{"answer", "rejected", "accepted"}));
        QCOMPARE(finished.size(), 2);
    }

    void coordinateTipsOkReportsBoxThenAccepts_data() {
        QTest::addColumn<bool>("noShowAgain");
        QTest::newRow("box ticked") << true;
        QTest::newRow("box clear") << false;
    }
    void coordinateTipsOkReportsBoxThenAccepts() {
        QFETCH(bool, noShowAgain);

        coordinateTipsDialog dialog;
        dialog.ui->checkBox->setChecked(noShowAgain);
        QStringList sequence;
        QList<bool> answers;
        connect(&dialog, &coordinateTipsDialog::sendOption, [&](bool box) {
            sequence << "answer";
            answers << box;
        });
        recordSequence(dialog, sequence);

        // The same arming before exec clicks this dialog's OK from inside its modal loop.
        onNextModal<coordinateTipsDialog>([](coordinateTipsDialog* shown) { shown->ui->pushButton->click(); });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));

        QCOMPARE(answers, QList<bool>{noShowAgain});
        QCOMPARE(sequence, (QStringList{"answer", "rejected", "accepted"}));
    }

    void escapeRejectsWithoutAnswer() {
        CompatibilityDialog compatibility;
        QSignalSpy solutionAnswers(&compatibility, &CompatibilityDialog::sendSolutionOption);
        // Escape closes each dialog through QDialog's own handling, so exec reports Rejected and
        // no answer is sent.
        onNextModal<CompatibilityDialog>([](CompatibilityDialog* shown) { QTest::keyClick(shown, Qt::Key_Escape); });
        QCOMPARE(compatibility.exec(), int(QDialog::Rejected));
        QCOMPARE(solutionAnswers.size(), 0);

        coordinateTipsDialog tips;
        QSignalSpy tipAnswers(&tips, &coordinateTipsDialog::sendOption);
        onNextModal<coordinateTipsDialog>([](coordinateTipsDialog* shown) { QTest::keyClick(shown, Qt::Key_Escape); });
        QCOMPARE(tips.exec(), int(QDialog::Rejected));
        QCOMPARE(tipAnswers.size(), 0);
    }

    // The slots that repeat the OK answer for callers that invoke them by name.
    void okBtnCheckedRepeatsTheAnswer() {
        CompatibilityDialog compatibility;
        compatibility.ui->rb_sync->setChecked(true);
        QSignalSpy solutionAnswers(&compatibility, &CompatibilityDialog::sendSolutionOption);
        // Calling by name works only because okBtnChecked is a meta-method. No exec runs here, so
        // the spy sees the answer alone.
        QVERIFY(QMetaObject::invokeMethod(&compatibility, "okBtnChecked"));
        QCOMPARE(solutionAnswers.size(), 1);
        // QSignalSpy keeps each emission's arguments as a list of QVariant, so the expected values
        // are compared in that form.
        QCOMPARE(solutionAnswers.front(), (QList<QVariant>{false, false, true}));

        coordinateTipsDialog tips;
        tips.ui->checkBox->setChecked(true);
        QSignalSpy tipAnswers(&tips, &coordinateTipsDialog::sendOption);
        QVERIFY(QMetaObject::invokeMethod(&tips, "okBtnChecked"));
        QCOMPARE(tipAnswers.size(), 1);
        QCOMPARE(tipAnswers.front(), QList<QVariant>{true});
    }

    void compatibilityHintLabelsShowTheirTips() {
        CompatibilityDialog dialog;
        dialog.ui->label_7->setToolTip(QStringLiteral("unsync picture tip"));
        // A sentinel tip goes up before each Enter event, so a changed text proves the label
        // itself showed a tip. label_6's tip comes from the form and need only be non-empty.
        // label_7's is set above, so it is the text left after the loop.
        for (QLabel* hint : {dialog.ui->label_6, dialog.ui->label_7}) {
            QToolTip::showText(QPoint(0, 0), QStringLiteral("sentinel"));
            QEvent enter(QEvent::Enter);
            QVERIFY(QApplication::sendEvent(hint, &enter));
            QVERIFY(QToolTip::text() != QStringLiteral("sentinel"));
            QVERIFY(!QToolTip::text().isEmpty());
        }
        QCOMPARE(QToolTip::text(), QStringLiteral("unsync picture tip"));
        // Hiding the tip keeps it from showing into later tests.
        QToolTip::hideText();
    }

    void betaNoticeHidesOnOkAndDiesOnClose() {
        // The QPointer turns null when the notice is deleted. Nothing else owns the notice, so
        // only the dialog's own close handling can delete it.
        QPointer<betaTips> notice = new betaTips;
        notice->show();
        QVERIFY(QTest::qWaitForWindowExposed(notice.data()));

        notice->ui->button_ok->click();
        // Flushing the deferred deletes runs any pending deleteLater. After OK the notice survives
        // hidden, while after close it is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!notice.isNull());
        QVERIFY(!notice->isVisible());

        notice->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(notice.isNull());
    }
};

VXR_QT_TEST_MAIN(PromptDialogsTest)
#include "prompt_dialogs_test.moc"
