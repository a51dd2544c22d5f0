// The main window: its menu, its drawing area and the events it answers.
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QWidget>
#include <array>
#include <bitset>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "machine.h"
#include "typing.h"

class QAbstractNativeEventFilter;
class QAction;
class QMenu;

namespace veska {

class DebuggerWindow;

// An emulation error box from inside a frame that is raised again within
// this time of the last one's answer pauses the machine once it is answered.
constexpr int64_t ERROR_REPEAT_PAUSE_MS = 2000;

// A key pressed for the MO5 stays down for it for at least this many whole
// frames, however soon it is released: the ROM scans the keyboard in the
// frame interrupt, which the next frame serves, and may want two scans in
// a row to agree (VESKA's free ROM does). At 10 % speed a frame lasts
// 200 ms, longer than a normal key press.
constexpr uint64_t KEY_MINIMUM_FRAMES = 3;

// The drawing area: client_width x client_height under the menu bar. It
// shows the framebuffer and takes the keyboard and the mouse.
class DisplayWidget : public QWidget {
public:
    explicit DisplayWidget(QWidget* parent);
    uint64_t paints = 0;
    // Every MO5 and joystick key held through this area is released, as if
    // its key-up had come.
    void release_held_keys();
    // A frame has run: the releases held back for it are made.
    void frame_done();
    // Full screen: the picture at this whole zoom, centred on black; 0: in
    // the window, at the zoom settings.
    void set_full_screen_zoom(int zoom);
    int full_screen_zoom() const { return full_screen_zoom_; }
    // Where the picture is drawn in the area.
    QRect picture_rect() const;
    // Whether any key is down for the machine through this area.
    bool any_key_held() const { return held_.any() || release_due_.any() || press_due_.any(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // key_event for the machine, with the release held back until the key
    // has been down for KEY_MINIMUM_FRAMES frames.
    void machine_key_down(uint16_t index);
    void machine_key_up(uint16_t index);

    // Keys by character: the MO5 key (and Shift) that a held PC key types,
    // or false when it goes by position.
    bool press_by_character(const QKeyEvent& event, uint16_t index);
    void release_pc_key(uint16_t index);

    std::bitset<512> held_;  // host key indices pressed and not yet released
    std::map<uint16_t, TypedKey> by_character_;  // held PC keys typing a character
    std::bitset<512> wanted_down_;  // down as far as the user's keys go
    std::bitset<512> release_due_;  // released by the user, still down for the machine
    std::bitset<512> press_due_;    // pressed again, to go down once it has been up long enough
    std::array<uint64_t, 512> pressed_at_{};   // frames_ when each last went down for the machine
    std::array<uint64_t, 512> released_at_{};  // and when it last went up after a held-back release
    uint64_t frames_ = 0;  // frames run since the area was made
    int full_screen_zoom_ = 0;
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
    // Then types `typed` (if any), once the ROM has had time to start.
    void open_files(std::vector<std::string> paths, std::u32string typed = {});
    // Tools > "Paste text" and --type: the text typed key by key; Escape or
    // any key stops it. Characters the MO5 cannot type are skipped and
    // counted in one message at the end.
    void type_text(const std::u32string& text, uint64_t delay_frames = 0);
    TextTyping& typing() { return typing_; }
    // Options > "Full screen" (F11): on, or back in the window.
    void set_full_screen(bool on);
    bool full_screen() const { return full_screen_; }
    DisplayWidget* display() const { return display_; }

    uint64_t frames_run = 0;  // WM_RUN_FRAME events answered with a frame

    // Message boxes shown while a frame runs: `raised` before the box shows,
    // `answered` once it is dismissed. A box raised again soon after the
    // last answer pauses the machine: no frame runs until the user gives a
    // menu command or presses a key in the window.
    bool in_frame() const { return in_frame_; }
    void frame_message_raised();
    void frame_message_answered();
    bool paused() const { return paused_; }
    void resume();
    // Closes the window and ends the program at once, even while a modal
    // box or dialog is open; honoured from the window system's close request.
    void close_now();
    bool closing() const { return closed_; }
    // Alt or F10: the first popup of the menu opens.
    void open_menu();
    // Tools > "&Debug": the debugger window, made once and shown beside.
    void open_debugger();
    DebuggerWindow* debugger_window() const { return debugger_window_; }

protected:
    void customEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build_menu();
    void start_up();
    // The settings of the last run, unless there are none to read.
    void apply_remembered_settings();
    // File > "Recent files": the files, greyed when gone, and the item that
    // clears them.
    void fill_recent_menu();
    void typing_finished(size_t skipped);
    // "VESKA - Thomson MO5 emulator", and " - paused" while paused.
    void update_title();
    void shut_down();
    void popup_hidden();
    void debugger_stopped();

    DisplayWidget* display_ = nullptr;
    std::map<int, QAction*> actions_;
    bool closed_ = false;
    bool in_frame_ = false;
    bool paused_ = false;
    bool repeated_message_ = false;  // the box showing came soon after the last
    bool answered_before_ = false;
    QElapsedTimer last_answer_;
    bool popup_just_hidden_ = false;
    QAbstractNativeEventFilter* close_filter_ = nullptr;  // X11 close requests
    DebuggerWindow* debugger_window_ = nullptr;  // owned as a child window
    QMenu* recent_menu_ = nullptr;
    TextTyping typing_;
    bool full_screen_ = false;
    QPoint normal_position_;  // the window's place before full screen
};

}  // namespace veska
