#include "update_dialog.h"

#include "form_fit.h"
#include "ui_update_dialog.h"

#include <QDesktopServices>
#include <QPixmap>
#include <QUrl>

namespace {

// The "What's new" text comes from the update service: only its web links may reach the desktop's URL handler,
// never file:, javascript: or other schemes that would open or run something local.
void openWebLink(const QString& link) {
    const QUrl url(link);
    if (url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")))
        QDesktopServices::openUrl(url);
}

} // namespace

UpdateDialog::UpdateDialog(const QString& imagePath, const QString& whatsNewHtml, QWidget* parent)
    : QDialog(parent), ui(new Ui_UpdateDialog) {
    ui->setupUi(this);
    keepTextsWhole(this);

    // Links are opened here, not by the label, which would hand any scheme to the desktop.
    ui->label_whatnew->setOpenExternalLinks(false);
    ui->label_whatnew->setText(whatsNewHtml);
    connect(ui->label_whatnew, &QLabel::linkActivated, this, &openWebLink);

    const QPixmap picture(imagePath);
    if (!picture.isNull())
        ui->label_bk->setPixmap(picture.scaled(ui->label_bk->size(), Qt::IgnoreAspectRatio, Qt::FastTransformation));

    connect(ui->btn_update, SIGNAL(clicked()), this, SLOT(accept()));
    connect(ui->btn_update, SIGNAL(clicked()), this, SLOT(close()));
    connect(ui->btn_noUpdate, SIGNAL(clicked()), this, SLOT(reject()));
    connect(ui->btn_noUpdate, SIGNAL(clicked()), this, SLOT(close()));
}

UpdateDialog::~UpdateDialog() = default;
