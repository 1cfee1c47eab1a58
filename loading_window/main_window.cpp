/*
 * Builds the loading window from its form, which the window keeps and owns.
 */
#include "main_window.h"

#include "ui_main_window.h"

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), ui(new Ui_MainWindow) {
    ui->setupUi(this);
}

MainWindow::~MainWindow() = default;
