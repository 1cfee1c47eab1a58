/*
 * Builds the grouping help window, fits its texts and loads the picture at the given path into its
 * image label. Any button of the box closes it, and showMyself simply shows it.
 */
#include "group_export_msg.h"

#include "form_fit.h"
#include "ui_group_export_msg.h"

#include <QPixmap>

GroupExportMsg::GroupExportMsg(std::u16string imagePath, QWidget* parent) : QDialog(parent), ui(new Ui_GroupExportMsg) {
    ui->setupUi(this);
    keepTextsWhole(this);
    ui->label_img->setPixmap(QPixmap(QString::fromStdU16String(imagePath)));
}

GroupExportMsg::~GroupExportMsg() = default;

void GroupExportMsg::showMyself() {
    show();
}

void GroupExportMsg::on_buttonBox_clicked(QAbstractButton*) {
    close();
}

void GroupExportMsg::leaveEvent(QEvent* event) {
    QDialog::leaveEvent(event);
}
