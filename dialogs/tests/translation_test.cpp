// The Chinese translation file: every text of every form and every tr() text resolves to Chinese.

#include "beta_tips.h"
#include "compatibility_dialog.h"
#include "coordinate_tips_dialog.h"
#include "group_export_msg.h"
#include "progress_bar.h"
#include "quick_opt.h"
#include "settings.h"
#include "skp_exp_dialog.h"
#include "update_dialog.h"
#include "wait_pane.h"
#include "ui_quick_opt.h"

#include "qt_test_main.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTranslator>
#include <QtTest>

#include <functional>
#include <map>
#include <memory>

namespace {

using DialogFactory = std::function<std::unique_ptr<QDialog>()>;

// Each factory builds a fresh dialog, so a form can be built once without and once with the
// translator, since form texts are set when it is constructed; the map's key order gives the data
// rows a fixed order.
const std::map<QString, DialogFactory> kForms{
    {"SkpExp_dialog vxp", [] { return std::make_unique<SkpExpDialog>(DiologVxp, u"", u""); }},
    {"SkpExp_dialog skp", [] { return std::make_unique<SkpExpDialog>(DiologSkp, u"", u""); }},
    {"GroupExportMsg", [] { return std::make_unique<GroupExportMsg>(u""); }},
    {"Settings", [] { return std::make_unique<Settings>(); }},
    {"CompatibilityDialog", [] { return std::make_unique<CompatibilityDialog>(); }},
    {"coordinateTipsDialog", [] { return std::make_unique<coordinateTipsDialog>(); }},
    {"betaTips",
     [] {
         auto notice = std::make_unique<betaTips>();
         // Cleared so a close never deletes the notice: only the unique_ptr does.
         notice->setAttribute(Qt::WA_DeleteOnClose, false);
         return notice;
     }},
    {"QuickOpt", [] { return std::make_unique<QuickOpt>(); }},
    {"ProgressBar", [] { return std::make_unique<ProgressBar>(); }},
    {"UpdateDialog", [] { return std::make_unique<UpdateDialog>(QString(), QString()); }},
    {"waitpane", [] { return std::make_unique<waitpane>(); }},
};

// Every user-visible text of a dialog, keyed by widget and property, in a stable order.
std::map<QString, QString> textsOf(QDialog& dialog) {
    // Keys take the form index:objectName.property, e.g. 4:label.text, with the index from
    // findChildren order; two builds of one form list their widgets alike, so English and Chinese
    // keys match one to one, and widgets with empty or equal names stay apart.
    std::map<QString, QString> texts{{"windowTitle", dialog.windowTitle()}};
    const QList<QWidget*> widgets = dialog.findChildren<QWidget*>();
    for (int index = 0; index < widgets.size(); ++index) {
        QWidget* widget = widgets[index];
        const QString name = QString::number(index) + QLatin1Char(':') + widget->objectName();
        // A tool tip is kept for any widget, besides the one text property chosen below; combo
        // items get one key each, item0, item1 and so on.
        if (!widget->toolTip().isEmpty())
            texts[name + ".toolTip"] = widget->toolTip();
        if (auto* label = qobject_cast<QLabel*>(widget))
            texts[name + ".text"] = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            texts[name + ".text"] = button->text();
        else if (auto* group = qobject_cast<QGroupBox*>(widget))
            texts[name + ".title"] = group->title();
        else if (auto* combo = qobject_cast<QComboBox*>(widget))
            for (int i = 0; i < combo->count(); ++i)
                texts[name + ".item" + QString::number(i)] = combo->itemText(i);
    }
    return texts;
}

// Whether a text carries words to translate: numbers, sizes and empty rich text do not.
bool hasWords(const QString& text) {
    // Rich text is reduced to its plain text first, so tags such as p or html never count as
    // words; text with no Latin letter, e.g. 2048, needs no translation.
    const QString plain = Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
    return plain.contains(QRegularExpression(QStringLiteral("[A-Za-z]")));
}

} // namespace

class TranslationTest : public QObject {
    Q_OBJECT

private:
    // Loaded once, installed by each test that needs it and removed in cleanup, so every test
    // function starts from the untranslated texts.
    QTranslator chinese;

private slots:
    void initTestCase() { QVERIFY(chinese.load(QStringLiteral(VXR_QT_QM_FILE))); }
    void cleanup() { QCoreApplication::removeTranslator(&chinese); }

    void everyFormTextIsChinese_data() {
        QTest::addColumn<QString>("form");
        for (const auto& entry : kForms)
            QTest::newRow(qPrintable(entry.first)) << entry.first;
    }
    void everyFormTextIsChinese() {
        QFETCH(QString, form);
        // Built before the translator is installed, so these are the source texts.
        const std::map<QString, QString> english = textsOf(*kForms.at(form)());
        QCoreApplication::installTranslator(&chinese);
        const std::map<QString, QString> chineseTexts = textsOf(*kForms.at(form)());

        // Equal sizes mean the translated build has the same widgets and properties, so each
        // English key can be looked up below.
        QCOMPARE(chineseTexts.size(), english.size());
        int translatable = 0;
        for (const auto& [key, text] : english) {
            if (!hasWords(text))
                continue;
            ++translatable;
            // Only checks that the text changed; the message names the key and the English text
            // that stayed.
            QVERIFY2(chineseTexts.at(key) != text, qPrintable(key + ": " + text));
        }
        // Fails a form whose texts were all skipped, which would otherwise pass without checking
        // anything.
        QVERIFY(translatable > 0);
    }

    void samplesUseTheChosenWordings() {
        QCoreApplication::installTranslator(&chinese);
        Settings settings;
        // The plug-in replaces the placeholder in the translated title.
        QCOMPARE(settings.windowTitle(), QString::fromUtf8("Vexo同步 - [*] - 设置"));
        SkpExpDialog exportDialog(DiologVxp, u"", u"");
        // The export dialog's title and its group-export caption are checked against exact Chinese
        // wordings.
        QCOMPARE(exportDialog.windowTitle(), QString::fromUtf8("设置"));
        QVERIFY(exportDialog.findChild<QAbstractButton*>("cbox_group_export")->text() ==
                QString::fromUtf8("保留组结构"));
    }

    void exportDialogCodeTextsAreChinese() {
        QCoreApplication::installTranslator(&chinese);
        // The context must be the one the class uses for tr(), or the lookup finds nothing and
        // returns the source text.
        QCOMPARE(QCoreApplication::translate("SkpExpDialog", "Choose a file"), QString::fromUtf8("选择文件"));
        // The remaining code texts, file filters included, are only checked for having some
        // translation.
        for (const char* text :
             {"choose src Directory.", "SketchUP(*.skp);;All files(*.*)", "Vexo Render(*.vxp *.VXP);;All files(*.*)"})
            QVERIFY2(QCoreApplication::translate("SkpExpDialog", text) != QLatin1String(text), text);
    }

    // The panel's captions set in code share the form's context, so they stay Chinese after an update.
    void quickOptCaptionsStayChinese() {
        QCoreApplication::installTranslator(&chinese);
        QuickOpt panel;
        // The translated add caption, kept to compare with after switching back.
        const QString addCaption = panel.ui->btn_add->text();
        // A first argument of 1 swaps the button to the delete caption; 0 below swaps it back.
        panel.updateUI(1, 2, 3, 4);
        QCOMPARE(panel.ui->btn_add->text(), QCoreApplication::translate("QuickOpt", "Delete ProOptimizer Modifier"));
        // Catches a lookup that fell back to the English source, which the comparison above would
        // accept.
        QVERIFY(panel.ui->btn_add->text() != QStringLiteral("Delete ProOptimizer Modifier"));
        panel.updateUI(0, 2, 3, 4);
        QCOMPARE(panel.ui->btn_add->text(), addCaption);
    }
};

VXR_QT_TEST_MAIN(TranslationTest)
#include "translation_test.moc"
