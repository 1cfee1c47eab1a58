// The update checker's relay and the update dialog.

#include "update_checker.h"
#include "update_dialog.h"
#include "ui_update_dialog.h"

#include "modal_runner.h"
#include "qt_test_main.h"

#include <QDesktopServices>
#include <QUrl>
#include <QtTest>

namespace {

// Stands in for the desktop's URL handlers, so nothing is really opened.
class LinkCatcher : public QObject {
    Q_OBJECT

public slots:
    void open(const QUrl& url) { opened << url; }

public:
    QList<QUrl> opened;
};

// Forbidden schemes are caught as well as web ones, so a link that got through would be recorded
// instead of opening anything.
const QStringList kCaughtSchemes{"http", "https", "file", "javascript", "ftp", "mailto"};

} // namespace

class UpdateTest : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object, so it outlives every handler registered to it until
    // cleanupTestCase removes them.
    LinkCatcher catcher;

private slots:
    void initTestCase() {
        for (const QString& scheme : kCaughtSchemes)
            QDesktopServices::setUrlHandler(scheme, &catcher, "open");
    }
    void cleanupTestCase() {
        for (const QString& scheme : kCaughtSchemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }

    // The plug-in connects to the one checker; its signal's signature is checked with the interface.
    void checkerIsOneObject() {
        UpdateChecker* first = UpdateChecker::Instance();
        QVERIFY(first);
        // A second call returns the same instance rather than a new one.
        QCOMPARE(UpdateChecker::Instance(), first);
    }

    void backgroundIsScaledOrEmpty_data() {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<bool>("shown");
        QTest::newRow("picture") << VXR_QT_PICTURES "/Light/vexoassets/coor_en.png" << true;
        QTest::newRow("missing picture") << "/nonexistent/update_bk.png" << false;
    }
    void backgroundIsScaledOrEmpty() {
        QFETCH(QString, picture);
        QFETCH(bool, shown);
        UpdateDialog dialog(picture, QStringLiteral("What's new"));
        const QPixmap background = dialog.ui->label_bk->pixmap(Qt::ReturnByValue);
        // The label keeps its form size either way; a loaded picture is scaled to exactly that
        // size, aspect ratio ignored.
        QCOMPARE(dialog.ui->label_bk->size(), QSize(401, 200));
        QCOMPARE(!background.isNull(), shown);
        if (shown)
            QCOMPARE(background.size(), QSize(401, 200));
    }

    void buttonsDecideTheResult_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("result");
        // btn_update is wired to accept and then close; the close after accept leaves the result
        // Accepted.
        QTest::newRow("Download now") << "btn_update" << int(QDialog::Accepted);
        QTest::newRow("Remind me later") << "btn_noUpdate" << int(QDialog::Rejected);
        QTest::newRow("Escape") << "escape" << int(QDialog::Rejected);
    }
    void buttonsDecideTheResult() {
        QFETCH(QString, action);
        QFETCH(int, result);
        UpdateDialog dialog(QStringLiteral("/nonexistent/update_bk.png"), QStringLiteral("What's new"));
        onNextModal<UpdateDialog>([action](UpdateDialog* shown) {
            if (action == QLatin1String("escape"))
                QTest::keyClick(shown, Qt::Key_Escape);
            else
                shown->findChild<QPushButton*>(action)->click();
        });
        // exec returns the code chosen while the dialog runs; Escape goes through QDialog's
        // reject.
        QCOMPARE(dialog.exec(), result);
        QVERIFY(!dialog.isVisible());
    }

    // Only web links of the "What's new" text reach the desktop.
    void onlyWebLinksAreOpened_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://example.com/notes" << true;
        QTest::newRow("http") << "http://example.com/notes" << true;
        // The dialog compares scheme() with lower-case names, so this row relies on QUrl reporting
        // the scheme in lower case.
        QTest::newRow("upper-case scheme") << "HTTPS://example.com/notes" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("ftp") << "ftp://example.com/setup.exe" << false;
        QTest::newRow("mailto") << "mailto:someone@example.com" << false;
        // A relative link and an empty one carry no http or https scheme, so neither is opened.
        QTest::newRow("relative") << "notes.html" << false;
        QTest::newRow("empty") << "" << false;
    }
    void onlyWebLinksAreOpened() {
        QFETCH(QString, link);
        QFETCH(bool, opened);
        // The link is escaped before going into the attribute, so quotes or ampersands in it
        // cannot change the markup.
        const QString html = QStringLiteral("<a href=\"%1\">What's new</a>").arg(link.toHtmlEscaped());
        UpdateDialog dialog(QString(), html);
        QCOMPARE(dialog.ui->label_whatnew->text(), html);
        // With this off, link clicks reach only the dialog's own handler.
        QVERIFY(!dialog.ui->label_whatnew->openExternalLinks());

        catcher.opened.clear();
        // Emitting the signal directly acts like a click on the link and runs the handler
        // synchronously.
        emit dialog.ui->label_whatnew->linkActivated(link);
        QCOMPARE(catcher.opened.size(), opened ? 1 : 0);
        if (opened)
            QCOMPARE(catcher.opened.front(), QUrl(link));
    }
};

VXR_QT_TEST_MAIN(UpdateTest)
#include "update_test.moc"
