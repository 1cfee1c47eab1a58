// The Quick ProOptimizer panel and its progress window.

#include "progress_bar.h"
#include "quick_opt.h"
#include "ui_progress_bar.h"
#include "ui_quick_opt.h"

#include "qt_test_main.h"

#include <QtTest>

class QuickOptTest : public QObject {
    Q_OBJECT

private slots:
    // Each case starts from the opposite mode, so the switch is seen in both directions.
    void updateUIFollowsCounts_data() {
        QTest::addColumn<int>("withModifier");
        QTest::addColumn<int>("candidates");
        QTest::addColumn<qulonglong>("faces");
        QTest::addColumn<qulonglong>("vertices");
        QTest::addColumn<QString>("objects");
        QTest::addColumn<bool>("deleteMode");
        QTest::addColumn<bool>("addEnabled");
        // The object count reads "with/candidates" once any object has the modifier, and the bare
        // candidate count otherwise. The last row checks that totals above 2^31, such as
        // 4294967295, print whole.
        QTest::newRow("empty selection") << 0 << 0 << 0ULL << 0ULL << "0" << false << false;
        QTest::newRow("candidates without modifier") << 0 << 3 << 1200ULL << 640ULL << "3" << false << true;
        QTest::newRow("some with modifier") << 2 << 3 << 1200ULL << 640ULL << "2/3" << true << true;
        QTest::newRow("totals beyond 31 bits") << 1 << 1 << 4294967295ULL << 3000000000ULL << "1/1" << true << true;
    }
    void updateUIFollowsCounts() {
        QFETCH(int, withModifier);
        QFETCH(int, candidates);
        QFETCH(qulonglong, faces);
        QFETCH(qulonglong, vertices);
        QFETCH(QString, objects);
        QFETCH(bool, deleteMode);
        QFETCH(bool, addEnabled);

        QuickOpt panel;
        // The first call puts the panel in the opposite mode: no modifier before rows that expect
        // delete mode, one modifier before the others.
        if (deleteMode)
            panel.updateUI(0, 4, 10, 10);
        else
            panel.updateUI(1, 4, 10, 10);
        // The mode follows whether any object has the modifier. The add button stays enabled when
        // there are candidates or the panel is in delete mode.
        panel.updateUI(withModifier, candidates, faces, vertices);

        Ui_QuickOpt* ui = panel.ui.get();
        QCOMPARE(ui->label_obj_num->text(), objects);
        QCOMPARE(ui->label_face_num->text(), QString::number(faces));
        QCOMPARE(ui->label_vert_num->text(), QString::number(vertices));
        // The three counts are enabled only in delete mode.
        for (QLabel* number : {ui->label_obj_num, ui->label_face_num, ui->label_vert_num})
            QCOMPARE(number->isEnabled(), deleteMode);
        QCOMPARE(ui->btn_add->isEnabled(), addEnabled);
        QCOMPARE(ui->btn_add->text(), deleteMode ? QStringLiteral("Delete ProOptimizer Modifier")
                                                 : QStringLiteral("Add ProOptimizer Modifier"));
        QCOMPARE(ui->checkBox->isEnabled(), deleteMode);
        QCOMPARE(ui->btn_apply->isEnabled(), deleteMode);
    }

    void switchAddDeleteSetsCaption() {
        QuickOpt panel;
        // false selects the Delete caption and true the Add caption.
        panel.switchAddDelete(false);
        QCOMPARE(panel.ui->btn_add->text(), QStringLiteral("Delete ProOptimizer Modifier"));
        panel.switchAddDelete(true);
        QCOMPARE(panel.ui->btn_add->text(), QStringLiteral("Add ProOptimizer Modifier"));
    }

    void sliderShowsPercent() {
        QuickOpt panel;
        // The slider starts at 100, and each value change rewrites the label through
        // on_slider_valueChanged.
        QCOMPARE(panel.ui->label_percentage->text(), QStringLiteral("100%"));
        panel.ui->slider->setValue(0);
        QCOMPARE(panel.ui->label_percentage->text(), QStringLiteral("0%"));
        panel.ui->slider->setValue(57);
        QCOMPARE(panel.ui->label_percentage->text(), QStringLiteral("57%"));
    }

    void cancelClosesAndStaysCancelled() {
        ProgressBar progress;
        QVERIFY(!progress.cancelled);
        progress.show();
        QVERIFY(QTest::qWaitForWindowExposed(&progress));

        // Cancel sets cancelled, hides the window and leaves the result Rejected.
        progress.ui->buttonBox->button(QDialogButtonBox::Cancel)->click();
        QVERIFY(progress.cancelled);
        QVERIFY(!progress.isVisible());
        QCOMPARE(progress.result(), int(QDialog::Rejected));

        // Showing the window again and moving the bar leave the flag set, because nothing shown
        // here clears it.
        progress.show();
        progress.ui->progressBar->setValue(50);
        QCoreApplication::processEvents();
        QVERIFY(progress.cancelled);
    }
};

VXR_QT_TEST_MAIN(QuickOptTest)
#include "quick_opt_test.moc"
