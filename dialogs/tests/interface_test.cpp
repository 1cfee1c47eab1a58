// The interface the plug-in is built against: each class's own meta-object methods in order, and the layout of the
// export record.

#include "beta_tips.h"
#include "compatibility_dialog.h"
#include "coordinate_tips_dialog.h"
#include "group_export_msg.h"
#include "progress_bar.h"
#include "quick_opt.h"
#include "settings.h"
#include "skp_exp_dialog.h"
#include "update_checker.h"
#include "update_dialog.h"
#include "wait_pane.h"

#include "qt_test_main.h"

#include <QMetaMethod>
#include <QtTest>

#include <cstddef>
#include <map>

#if defined(__x86_64__)
// On x86-64 these checks pin each field's byte offset in QExportOptions and its size of 40 bytes.
// A change in a member's type, its order or its padding that moves any of them stops the build.
// Other targets compile without the checks.
static_assert(offsetof(QExportOptions, mergeCoplanar) == 5);
static_assert(offsetof(QExportOptions, extraText) == 8);
static_assert(offsetof(QExportOptions, filePath) == 16);
static_assert(offsetof(QExportOptions, keepGroup) == 24);
static_assert(offsetof(QExportOptions, notCollapse) == 25);
static_assert(offsetof(QExportOptions, bitmapIndex) == 28);
static_assert(offsetof(QExportOptions, groupTiers) == 32);
static_assert(sizeof(QExportOptions) == 40);
#endif

namespace {

// ownMethodsInOrder looks its meta-objects up here by the name in each data row. A row naming a
// class missing from this map makes at() throw.
const std::map<QString, const QMetaObject*> kClasses{
    {"SkpExpDialog", &SkpExpDialog::staticMetaObject},
    {"GroupExportMsg", &GroupExportMsg::staticMetaObject},
    {"Settings", &Settings::staticMetaObject},
    {"CompatibilityDialog", &CompatibilityDialog::staticMetaObject},
    {"coordinateTipsDialog", &coordinateTipsDialog::staticMetaObject},
    {"betaTips", &betaTips::staticMetaObject},
    {"QuickOpt", &QuickOpt::staticMetaObject},
    {"ProgressBar", &ProgressBar::staticMetaObject},
    {"UpdateChecker", &UpdateChecker::staticMetaObject},
    {"UpdateDialog", &UpdateDialog::staticMetaObject},
    {"waitpane", &waitpane::staticMetaObject},
};

// "signal name(args)" or "slot name(args)", with the slot's access when it is not public.
QString describe(const QMetaMethod& method) {
    // Any method that is not a signal, plain invokable methods included, is labelled slot. Only
    // methods of type Slot get the protected or private prefix.
    QString kind = method.methodType() == QMetaMethod::Signal ? QStringLiteral("signal") : QStringLiteral("slot");
    if (method.methodType() == QMetaMethod::Slot && method.access() != QMetaMethod::Public)
        kind = (method.access() == QMetaMethod::Protected ? QStringLiteral("protected ") : QStringLiteral("private ")) +
               kind;
    // methodSignature gives the normalized signature without spaces or parameter names, so the
    // expected lists read "sendSettings(BitmapPix,bool,bool,bool,bool,bool)" with no space after
    // each comma.
    return kind + QLatin1Char(' ') + QString::fromLatin1(method.methodSignature());
}

} // namespace

class InterfaceTest : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a class and the descriptions of the methods that class declares itself, in
    // meta-object index order. An empty list asserts that the class declares no signals or slots
    // of its own.
    void ownMethodsInOrder_data() {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QStringList>("methods");
        QTest::newRow("SkpExpDialog") << "SkpExpDialog"
                                      << QStringList{"signal startExport(QExportOptions)",
                                                     "signal changeMode(int)",
                                                     "signal showGroupMsg()",
                                                     "signal closeGroupMsg()",
                                                     "slot OpenDirBrowser()",
                                                     "slot OpenFileBrowser()",
                                                     "protected slot setMode(int)",
                                                     "protected slot receiveOptions()",
                                                     "protected slot btnSaveClicked()"};
        QTest::newRow("Settings") << "Settings"
                                  << QStringList{"signal sendSettings(BitmapPix,bool,bool,bool,bool,bool)",
                                                 "signal updatePlugin()", "protected slot updateClicked()",
                                                 "private slot receiveData()"};
        QTest::newRow("CompatibilityDialog")
            << "CompatibilityDialog"
            << QStringList{"signal sendSolutionOption(bool,bool,bool)", "protected slot okBtnChecked()",
                           "protected slot eventFilter(QObject*,QEvent*)"};
        QTest::newRow("coordinateTipsDialog")
            << "coordinateTipsDialog" << QStringList{"signal sendOption(bool)", "protected slot okBtnChecked()"};
        QTest::newRow("GroupExportMsg") << "GroupExportMsg"
                                        << QStringList{"slot showMyself()",
                                                       "private slot on_buttonBox_clicked(QAbstractButton*)",
                                                       "private slot leaveEvent(QEvent*)"};
        QTest::newRow("QuickOpt") << "QuickOpt" << QStringList{"private slot on_slider_valueChanged(int)"};
        QTest::newRow("ProgressBar") << "ProgressBar"
                                     << QStringList{"private slot on_buttonBox_clicked(QAbstractButton*)"};
        QTest::newRow("UpdateChecker") << "UpdateChecker" << QStringList{"signal SendUpdateInfo(QString,QString)"};
        QTest::newRow("betaTips") << "betaTips" << QStringList{};
        QTest::newRow("UpdateDialog") << "UpdateDialog" << QStringList{};
        QTest::newRow("waitpane") << "waitpane" << QStringList{};
    }
    void ownMethodsInOrder() {
        QFETCH(QString, className);
        QFETCH(QStringList, methods);
        // Comparing the meta-object's own class name against the row catches a map entry whose key
        // points at the wrong class.
        const QMetaObject* meta = kClasses.at(className);
        QCOMPARE(QString::fromLatin1(meta->className()), className);
        QStringList own;
        // Starting at methodOffset skips every inherited method, such as QObject's and QDialog's,
        // so only the class's own signals and slots are listed. Moc numbers them with signals
        // first, which is why every expected list starts with its signals.
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
            own << describe(meta->method(i));
        QCOMPARE(own, methods);
    }

    // The record may only travel through direct connections.
    void exportRecordIsNotAMetaType() { QCOMPARE(QMetaType::type("QExportOptions"), int(QMetaType::UnknownType)); }
};

// The .moc include that follows is needed because InterfaceTest, with its Q_OBJECT, is declared in
// this source file.
VXR_QT_TEST_MAIN(InterfaceTest)
#include "interface_test.moc"
