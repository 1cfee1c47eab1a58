#pragma once

#include <QMainWindow>

#include <memory>

class Ui_MainWindow;

// The loading window: a fixed pane with the animated picture and the "Syncing..." line. It holds no state of
// its own; the program's entry wires the movie and the window flags.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The form, owned by the window.
    std::unique_ptr<Ui_MainWindow> ui;
};
