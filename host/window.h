// The main window: its menu, its drawing area and the events it answers.
#pragma once

#include <QMainWindow>
#include <QWidget>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class QAction;

// The drawing area: client_width x client_height under the menu bar. It
// shows the framebuffer and takes the keyboard and the mouse.
class DisplayWidget : public QWidget {
public:
    explicit DisplayWidget(QWidget* parent);
    uint64_t paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool focusNextPrevChild(bool next) override;
};

class MainWindow : public QMainWindow {
public:
    // Builds the window and its menu, then runs the start-up.
    MainWindow();
    ~MainWindow() override;

    // The command of a menu item id (9001-9032); other ids do nothing.
    void run_command(int id);
    // Resizes the drawing area to the zoom settings and the window by the
    // same amount.
    void apply_zoom(int zoom_x, int zoom_y);
    QAction* menu_action(int id) const;
    // Acts on files from outside (the command line, a drop), in order, with
    // open_outside_file, as soon as the event loop runs with no modal window
    // open: between frames, never inside a message box's or a dialog's loop.
    void open_files(std::vector<std::string> paths);
    DisplayWidget* display() const { return display_; }

    uint64_t frames_run = 0;  // WM_RUN_FRAME events answered with a frame

protected:
    void customEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void build_menu();
    void start_up();
    void shut_down();

    DisplayWidget* display_ = nullptr;
    std::map<int, QAction*> actions_;
    bool closed_ = false;
};
