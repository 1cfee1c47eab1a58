#pragma once

#include <QMainWindow>

class Ui_MainWindow;

// The loading window: a fixed pane with the animated picture and the "Syncing..." line. It holds no state of
// its own; the program's entry wires the movie and the window flags.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    Ui_MainWindow* ui;
};
