// Every window of the library, in English and in Chinese, as its user meets it in the host: each text whole in its
// widget, no widget over another's contents, and the window at its designed size.

#include "dialog_gallery.h"
#include "layout_check.h"

#include "qt_test_main.h"

#include <QTranslator>
#include <QtTest>

class LayoutTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        dialog_gallery::useHostFont();
        QVERIFY(chinese.load(QStringLiteral(VXR_QT_QM_FILE)));
    }

    void windowsAreWhole_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("inChinese");
        for (const bool inChinese : {false, true})
            for (const dialog_gallery::Entry& entry : dialog_gallery::entries(QString(), inChinese))
                QTest::newRow(
                    qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(entry.name), inChinese ? "zh_CN" : "en")))
                    << QString::fromLatin1(entry.name) << inChinese;
    }
    void windowsAreWhole() {
        QFETCH(QString, name);
        QFETCH(bool, inChinese);
        // The forms translate while they are built.
        struct Language {
            QTranslator* installed;
            ~Language() {
                if (installed)
                    QCoreApplication::removeTranslator(installed);
            }
        } language{inChinese ? &chinese : nullptr};
        if (language.installed)
            QCoreApplication::installTranslator(language.installed);
        for (const dialog_gallery::Entry& entry :
             dialog_gallery::entries(QStringLiteral(VEXO_HOST_UI_DIR), inChinese)) {
            if (name != QLatin1String(entry.name))
                continue;
            std::unique_ptr<QDialog> dialog = entry.make();
            dialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
            const QStringList faults = layout_check::faultsOf(*dialog);
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
            QCOMPARE(dialog->size(), entry.windowSize);
            return;
        }
        QFAIL("no such window");
    }

private:
    QTranslator chinese;
};

VXR_QT_TEST_MAIN(LayoutTest)
#include "layout_test.moc"
