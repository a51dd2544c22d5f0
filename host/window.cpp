// The main window: menu 100 and its commands, the start-up run when the
// window is created, the drawing area with its keyboard and mouse input, and
// the closing path. The window's thread runs the machine.
#include "window.h"

#include <QAbstractNativeEventFilter>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <cstdlib>
#include <QUrl>
#include <string_view>

#ifdef VESKA_HAVE_XCB
#include <QGuiApplication>
#include <xcb/xcb.h>
#endif

#include "driver.h"
#include "file_commands.h"
#include "gamepad.h"
#include "host.h"
#include "machine.h"

namespace veska {

namespace {

struct MenuItem {
    const char* popup;
    int id;            // 0: a separator
    const char* text;
    bool enabled;      // initial state; false: grayed
    bool checkable = false;  // a check item, unchecked at start
};

constexpr MenuItem MENU_ITEMS[] = {
    {"&File", MENU_OPEN_K7, "&Open k7", true},
    {"&File", MENU_REWIND_K7, "&Rewind k7", false},
    {"&File", MENU_K7_END, "&Go to k7 end", false},
    {"&File", MENU_CLOSE_K7, "&Close k7", false},
    {"&File", 0, nullptr, true},
    {"&File", MENU_LOAD_CARTRIDGE, "&Load cartridge", true},
    {"&File", MENU_UNLOAD_CARTRIDGE, "&Unload cartridge", false},
    {"&File", 0, nullptr, true},
    {"&File", MENU_INIT_PROGRAM, "&Init program", true},
    {"&File", MENU_HARD_RESET, "&Hard reset", true},
    {"&File", 0, nullptr, true},
    {"&File", MENU_EXIT, "&Exit", true},
    {"&Options", MENU_SPEED, "&Speed", true},
    {"&Options", MENU_KEYBOARD, "&Keyboard", true},
    {"&Options", MENU_DEVICES, "&Devices", true},
    {"&Options", MENU_ZOOM, "&Zoom", true},
    {"&Options", MENU_CYCLE_TIMING, "Cycle timing", true, true},
    {"&Tools", MENU_DEBUG, "&Debug", false},
    {"&Tools", MENU_SAVE_STATE, "Save state...", true},
    {"&Tools", MENU_LOAD_STATE, "Load state...", true},
    {"&Help", MENU_ABOUT, "&About", true},
    {"&Help", MENU_HELP, "&Help", false},
};

constexpr uint16_t F10_HOST_INDEX = 0x44;

// Keys pressed with Alt held, Alt itself and F10 are the window system's
// (menu keys and mnemonics); they never reach the MO5.
bool key_reaches_machine(const QKeyEvent& event) {
    if (event.modifiers() & Qt::AltModifier) return false;
    if (event.key() == Qt::Key_Alt || event.key() == Qt::Key_F10) return false;
    return host_key_index(event) != F10_HOST_INDEX;
}

bool is_f10(const QKeyEvent& event) {
    return event.key() == Qt::Key_F10 || host_key_index(event) == F10_HOST_INDEX;
}

#ifdef VESKA_HAVE_XCB
// The window system's close request (the close box) for the main window.
// Qt does not pass it on while a modal box or dialog blocks the window, and
// a box that comes back after every answer would then lock the user out; so
// it is taken here, before Qt, and honoured at once.
class CloseRequestFilter : public QAbstractNativeEventFilter {
public:
    explicit CloseRequestFilter(MainWindow* window) : window_(window) {
        auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        if (x11 == nullptr || x11->connection() == nullptr) return;
        xcb_connection_t* connection = x11->connection();
        xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, 16, "WM_DELETE_WINDOW");
        if (xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr)) {
            delete_window_atom_ = reply->atom;
            std::free(reply);
        }
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (delete_window_atom_ == 0 || type != "xcb_generic_event_t") return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE) return false;
        auto* client = reinterpret_cast<xcb_client_message_event_t*>(event);
        if (client->format != 32 || client->data.data32[0] != delete_window_atom_) return false;
        if (client->window != static_cast<xcb_window_t>(window_->winId())) return false;
        if (QApplication::activeModalWidget() == nullptr) return false;  // Qt's own path
        QTimer::singleShot(0, window_, [window = window_] { window->close_now(); });
        return true;
    }

private:
    MainWindow* window_;
    xcb_atom_t delete_window_atom_ = 0;
};
#endif
// The local files of a drag, in order, as paths; other URLs are left out.
std::vector<std::string> dragged_local_files(const QMimeData* data) {
    std::vector<std::string> paths;
    if (data == nullptr || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
    }
    return paths;
}

bool any_tape_or_cartridge(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        if (outside_file_kind(path) != OutsideFileKind::OTHER) return true;
    }
    return false;
}

// A drop only reads the files where they are: copy (or link) it, never
// move, so that no file manager removes the file afterwards.
bool take_drop_action(QDropEvent* event) {
    if (event->possibleActions() & Qt::CopyAction) {
        event->setDropAction(Qt::CopyAction);
    } else if (event->possibleActions() & Qt::LinkAction) {
        event->setDropAction(Qt::LinkAction);
    } else {
        return false;
    }
    event->accept();
    return true;
}

}  // namespace

QWidget* main_window_widget() { return reinterpret_cast<QWidget*>(main_window); }

MainWindow* main_window_object() { return dynamic_cast<MainWindow*>(main_window_widget()); }

void set_program_directory() {
    // The directory of the program file itself (symbolic links resolved),
    // whole, with its separator kept as the last character.
    QString directory = QCoreApplication::applicationDirPath();
    if (directory.isEmpty()) {
        program_directory.clear();
        return;
    }
    QString native = QDir::toNativeSeparators(directory);
    if (!native.endsWith(QDir::separator())) native += QDir::separator();
    program_directory = QFile::encodeName(native).toStdString();
    QDir::setCurrent(directory);
}

DisplayWidget::DisplayWidget(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

void DisplayWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!painter.isActive()) {
        show_fatal_message(main_window, "Paint error");
        return;
    }
    // The whole framebuffer at the origin, each pixel a zoom_x x zoom_y block
    // (nearest neighbour: smoothing stays off).
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRect(0, 0, zoom_settings.client_width, zoom_settings.client_height),
                      display_objects.framebuffer_image);
    ++paints;
}

void DisplayWidget::keyPressEvent(QKeyEvent* event) {
    MainWindow* window = main_window_object();
    if (!key_reaches_machine(*event)) {
        // F10 opens the menu, as Alt does; the key stays the window system's.
        if (window != nullptr && is_f10(*event) && !event->isAutoRepeat()) {
            QTimer::singleShot(0, window, [window] { window->open_menu(); });
        }
        event->ignore();
        return;
    }
    // A key pressed for the MO5 ends a pause after repeated errors (the
    // menu keys do not: they lead to a command, which does).
    if (window != nullptr && window->paused()) window->resume();
    // Auto-repeat arrives as further presses: further key-downs.
    uint16_t index = host_key_index(*event);
    held_.set(index);
    key_event(index, true);
}

void DisplayWidget::keyReleaseEvent(QKeyEvent* event) {
    if (!key_reaches_machine(*event)) {
        event->ignore();
        return;
    }
    // Auto-repeat also sends releases between its presses; a held key stays down.
    if (event->isAutoRepeat()) return;
    uint16_t index = host_key_index(*event);
    held_.reset(index);
    key_event(index, false);
}

void DisplayWidget::release_held_keys() {
    for (size_t index = 0; index < held_.size(); ++index) {
        if (held_.test(index)) key_event(static_cast<uint16_t>(index), false);
    }
    held_.reset();
}

void DisplayWidget::focusOutEvent(QFocusEvent* event) {
    // The keyboard goes elsewhere (a menu, a dialog or box, another window):
    // the key-ups would go there too, so every held key is released now.
    release_held_keys();
    QWidget::focusOutEvent(event);
}

void DisplayWidget::mouseMoveEvent(QMouseEvent* event) {
    // The drawing-area position. Qt goes on sending moves outside the area
    // while a button is held; the mouse is not captured, so those are not
    // seen and the last position inside stays.
    QPoint position = event->position().toPoint();
    if (!rect().contains(position)) return;
    mouse_state.mouse_x = static_cast<uint16_t>(position.x());
    mouse_state.mouse_y = static_cast<uint16_t>(position.y());
}

void DisplayWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) mouse_state.mouse_button = true;
}

void DisplayWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    // A second click is a second button press.
    if (event->button() == Qt::LeftButton) mouse_state.mouse_button = true;
}

void DisplayWidget::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the drawing area is not seen either.
    if (!rect().contains(event->position().toPoint())) return;
    if (event->button() == Qt::LeftButton) mouse_state.mouse_button = false;
}

bool DisplayWidget::focusNextPrevChild(bool) {
    // Tab is an MO5 key ("Cnt"), not a move of the keyboard focus.
    return false;
}

MainWindow::MainWindow() {
    // A fixed-size window: caption, system menu, minimize and close boxes,
    // no sizing border and no maximize box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setObjectName(QStringLiteral("VESKAWindowClass"));
    setWindowTitle(QString::fromLatin1(WINDOW_TITLE));
    setWindowIcon(QIcon(QString::fromLatin1(ICON_RESOURCE_PATH)));
    build_menu();
    // Cassette and cartridge images can be dropped on the window.
    setAcceptDrops(true);

    display_ = new DisplayWidget(this);
    setCentralWidget(display_);
    setFocusProxy(display_);
    display_->setFocus();

    display_objects.display_timer = new QTimer(this);
    display_objects.display_timer->setTimerType(Qt::PreciseTimer);
    connect(display_objects.display_timer, &QTimer::timeout, this, [this] {
        ++display_objects.refreshes;
        display_->update();
    });

    // The menu bar always in the window, above the drawing area.
    menuBar()->setNativeMenuBar(false);
    // The outer size from the drawing size: the menu bar above the drawing area.
    display_->setFixedSize(zoom_settings.client_width, zoom_settings.client_height);
    int menu_height = menuBar()->heightForWidth(zoom_settings.client_width);
    if (menu_height <= 0) menu_height = menuBar()->sizeHint().height();
    zoom_settings.window_width = zoom_settings.client_width;
    zoom_settings.window_height = zoom_settings.client_height + menu_height;
    setFixedSize(zoom_settings.window_width, zoom_settings.window_height);
    menuBar()->installEventFilter(this);
#ifdef VESKA_HAVE_XCB
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        close_filter_ = new CloseRequestFilter(this);
        qApp->installNativeEventFilter(close_filter_);
    }
#endif

    start_up();
}

MainWindow::~MainWindow() {
    if (close_filter_ != nullptr) {
        qApp->removeNativeEventFilter(close_filter_);
        delete close_filter_;
    }
    shut_down();
    // A frame request still queued dies with the window: none is pending.
    pacing_frame_done();
    if (main_window_widget() == this) main_window = nullptr;
}

void MainWindow::build_menu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QString::number(MENU_RESOURCE_ID));
    QMenu* popup = nullptr;
    const char* popup_text = nullptr;
    for (const MenuItem& item : MENU_ITEMS) {
        if (popup_text == nullptr || std::string_view(popup_text) != item.popup) {
            popup_text = item.popup;
            popup = bar->addMenu(QString::fromLatin1(item.popup));
            // The keyboard goes to the popup: held keys are released; once
            // no popup is left open it comes back to the drawing area.
            connect(popup, &QMenu::aboutToShow, this, [this] { display_->release_held_keys(); });
            connect(popup, &QMenu::aboutToHide, this, [this] { popup_hidden(); });
        }
        if (item.id == 0) {
            popup->addSeparator();
            continue;
        }
        QAction* action = popup->addAction(QString::fromLatin1(item.text));
        action->setObjectName(QString::number(item.id));
        action->setProperty("id", item.id);
        action->setEnabled(item.enabled);
        action->setCheckable(item.checkable);
        int id = item.id;
        connect(action, &QAction::triggered, this, [this, id] { run_command(id); });
        actions_[item.id] = action;
    }
}

QAction* MainWindow::menu_action(int id) const {
    auto found = actions_.find(id);
    return found == actions_.end() ? nullptr : found->second;
}

void MainWindow::start_up() {
    main_window = reinterpret_cast<PlatformWindow*>(static_cast<QWidget*>(this));
    set_program_directory();
    create_framebuffer_bitmap();
    open_audio();
    start_machine();
    pacing_timer.post_run_frame.store(post_run_frame_event);
    apply_speed_settings();
    // Without SDL's game controllers the keypad alone is the joysticks.
    gamepads_open();
}

void MainWindow::shut_down() {
    if (closed_) return;
    closed_ = true;
    stop_timers();
    close_audio();
    gamepads_close();
}

void MainWindow::customEvent(QEvent* event) {
    if (event->type() != WM_RUN_FRAME) {
        QMainWindow::customEvent(event);
        return;
    }
    // Paused after repeated errors: no frame runs, the picture stays and the
    // sound falls silent.
    if (!closed_ && !paused_) {
        in_frame_ = true;
        gamepads_poll();
        run_frame(FRAME_INSTRUCTIONS);
        in_frame_ = false;
        // What the frame made goes to the sound device at once.
        audio_frame_done();
        ++frames_run;
    }
    pacing_frame_done();
}

void MainWindow::frame_message_raised() {
    repeated_message_ = answered_before_ && last_answer_.elapsed() < ERROR_REPEAT_PAUSE_MS;
}

void MainWindow::frame_message_answered() {
    answered_before_ = true;
    last_answer_.start();
    if (repeated_message_) paused_ = true;
    repeated_message_ = false;
}

void MainWindow::resume() { paused_ = false; }

void MainWindow::close_now() {
    if (closed_) return;
    shut_down();
    // Every modal box and dialog goes, so that their loops end; the frame or
    // command behind them then returns and shows nothing more.
    for (int i = 0; i < 16; ++i) {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) break;
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->done(QDialog::Rejected);
        } else {
            modal->hide();
        }
    }
    close();
}

void MainWindow::open_menu() {
    if (closed_ || QApplication::activePopupWidget() != nullptr) return;
    QList<QAction*> popups = menuBar()->actions();
    if (!popups.isEmpty()) menuBar()->setActiveAction(popups.first());
}

void MainWindow::popup_hidden() {
    popup_just_hidden_ = true;
    QTimer::singleShot(0, this, [this] {
        popup_just_hidden_ = false;
        if (closed_ || QApplication::activePopupWidget() != nullptr) return;
        // The menu bar keeps the keyboard after Escape; every key goes to
        // the MO5 again (mnemonics act only while a popup is open).
        if (menuBar()->hasFocus() || QApplication::focusWidget() == nullptr) display_->setFocus(Qt::OtherFocusReason);
    });
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // Alt alone puts the menu bar in keyboard mode: the first popup opens,
    // so that the keyboard comes back once the popups are closed.
    if (watched == menuBar() && event->type() == QEvent::FocusIn &&
        static_cast<QFocusEvent*>(event)->reason() == Qt::MenuBarFocusReason) {
        QTimer::singleShot(0, this, [this] {
            if (popup_just_hidden_ || !menuBar()->hasFocus()) return;
            open_menu();
        });
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // No confirmation: the window closes and the program ends.
    shut_down();
    event->accept();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Only local files, and only when there is a K7 or cartridge image among
    // them; the others of a drop are then passed over.
    if (!any_tape_or_cartridge(dragged_local_files(event->mimeData())) || !take_drop_action(event)) event->ignore();
}

void MainWindow::dropEvent(QDropEvent* event) {
    std::vector<std::string> paths = dragged_local_files(event->mimeData());
    if (!any_tape_or_cartridge(paths) || !take_drop_action(event)) {
        event->ignore();
        return;
    }
    // Acted on after the drop has been answered, so that the program the
    // files come from is not kept waiting by a message box.
    open_files(std::move(paths));
}

void MainWindow::open_files(std::vector<std::string> paths) {
    if (paths.empty()) return;
    QTimer::singleShot(0, this, [this, paths = std::move(paths)]() mutable {
        if (closed_) return;
        // A modal window runs its own loop, maybe inside a frame (a hook's
        // message): the files wait until it has gone.
        if (QApplication::activeModalWidget() != nullptr) {
            QTimer::singleShot(50, this, [this, paths = std::move(paths)]() mutable { open_files(std::move(paths)); });
            return;
        }
        for (const std::string& path : paths) open_outside_file(path);
    });
}

void MainWindow::run_command(int id) {
    // Any menu command ends a pause after repeated errors.
    resume();
    switch (id) {
    case MENU_OPEN_K7: tape_open(); break;
    case MENU_REWIND_K7: tape_rewind(); break;
    case MENU_K7_END: tape_seek_end(); break;
    case MENU_CLOSE_K7: tape_close(); break;
    case MENU_LOAD_CARTRIDGE: load_cartridge(); break;
    case MENU_UNLOAD_CARTRIDGE: unload_cartridge(); break;
    case MENU_INIT_PROGRAM: init_program(); break;
    case MENU_HARD_RESET: hard_reset(); break;
    case MENU_EXIT: platform_post_close(main_window); break;
    case MENU_SPEED: run_dialog(SPEED_DIALOG_ID, this); break;
    case MENU_KEYBOARD: run_dialog(KEYBOARD_DIALOG_ID, this); break;
    case MENU_DEVICES: run_dialog(DEVICES_DIALOG_ID, this); break;
    case MENU_ZOOM: run_dialog(ZOOM_DIALOG_ID, this); break;
    case MENU_CYCLE_TIMING:
        // From the next frame on: run_frame reads the choice when a frame starts.
        timing_settings.cycle_timing = !timing_settings.cycle_timing;
        if (QAction* action = menu_action(MENU_CYCLE_TIMING)) action->setChecked(timing_settings.cycle_timing);
        break;
    case MENU_ABOUT: run_dialog(ABOUT_DIALOG_ID, this); break;
    // Menu commands run between frames, so a load replaces the machine whole.
    case MENU_SAVE_STATE: state_save_command(); break;
    case MENU_LOAD_STATE: state_load_command(); break;
    default: break;  // "&Debug", "&Help" and unknown ids do nothing
    }
}

void MainWindow::apply_zoom(int zoom_x, int zoom_y) {
    set_zoom(zoom_x, zoom_y);
    display_->setFixedSize(zoom_settings.client_width, zoom_settings.client_height);
    setFixedSize(zoom_settings.window_width, zoom_settings.window_height);
    raise();
}

}  // namespace veska
