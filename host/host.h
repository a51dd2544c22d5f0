// The desktop front end on Qt 6 Widgets and Qt Multimedia: the main window
// with its menu and commands, the pacing and display timers, the sound
// output, the option dialogs and the boxes that show the session's
// messages. Everything here runs on the window thread except the pacing
// timer's tick.
#pragma once

#include <QEvent>
#include <QString>
#include <QImage>
#include <QRect>
#include <cstdint>
#include <string>

#include "audio_feed.h"
#include "pacing.h"
#include "session.h"

class QAudioSink;
class QString;
class QFont;
class QIODevice;
class QKeyEvent;
class QObject;
class QThread;
class QMessageBox;
class QTimer;
class QWidget;

namespace veska {

class MainWindow;

// window.cpp
// The event that runs one frame, posted to the main window by the pacing
// timer.
constexpr QEvent::Type RUN_FRAME_EVENT = static_cast<QEvent::Type>(QEvent::User + 1);

constexpr const char* WINDOW_TITLE = QT_TRANSLATE_NOOP("veska", "VESKA - Thomson MO5 emulator");
constexpr const char* ICON_RESOURCE_PATH = ":/veska/icon_500.xpm";

// The main window (null before it is made and once it is gone).
QWidget* main_window_widget();
MainWindow* main_window_object();
// Fills program_directory with the directory of the program file, ending in
// its separator. The current directory is left as it is.
void set_program_directory();

// timers.cpp
struct DisplayObjects {
    // The 336 x 216 screen image whose pixels are the machine's framebuffer.
    // Never copied, so its storage stays where framebuffer.pixels points.
    QImage framebuffer_image;
    QTimer* display_timer = nullptr;  // owned by the main window
    uint64_t refreshes = 0;           // display timer ticks handled
};
extern DisplayObjects display_objects;

// Creates the framebuffer image and hands its pixels to the machine.
void create_framebuffer_bitmap();
// (Re)starts the pacing timer and the display timer from speed_settings, as
// set_speed left them.
void apply_speed_settings();
// Stops both timers (the window is closing).
void stop_timers();
// The pacing timer's post on Qt: RUN_FRAME_EVENT to the main window.
void post_run_frame_event();

// audio.cpp
// The speaker's sound goes to the device from an audio thread of its own:
// at the end of each frame the window thread puts that frame's run of
// samples (already through the coupling) into the feed's queue
// (audio_feed.h) and goes on; every AUDIO_FEED_TICK_MS the audio thread
// hands the device what it takes, resampled to the device's rate. The
// device's buffer is asked to be AUDIO_DEVICE_BUFFER_MS (a PulseAudio server
// grants three quarters of it): it covers the audio thread's own lateness
// on a busy machine (a tone stays whole with twice as many busy programs
// as cores), and is what a key's sound waits behind: 40 ms made it some
// 48 ms from key to sound, 25 ms some 36; the feed keeps some
// AUDIO_QUEUE_LOW_MS more waiting when the next frame comes.
constexpr int AUDIO_DEVICE_BUFFER_MS = 25;
constexpr int AUDIO_FEED_TICK_MS = 3;
// What the audio thread hands over at most at a time (200 ms at 192 kHz).
constexpr int AUDIO_DEVICE_CHUNK_FRAMES = 38400;
// The device's own rate, or this where it names none that makes sense.
constexpr int AUDIO_LEAST_DEVICE_RATE = 8000;
constexpr int AUDIO_MOST_DEVICE_RATE = 192000;
constexpr int AUDIO_FALLBACK_DEVICE_RATE = 48000;

struct AudioOutput {
    // Made and used on the audio thread, from open_audio to close_audio;
    // the window thread only tests `sink` (null: no sound device).
    QThread* thread = nullptr;
    QObject* context = nullptr;  // lives on the audio thread: the sink and timer are its children
    QAudioSink* sink = nullptr;
    QIODevice* device = nullptr;  // where the sink takes what is written
    QTimer* feed_timer = nullptr;
    int output_rate = 0;  // the device's frames a second
    float chunk[AUDIO_DEVICE_CHUNK_FRAMES];
    uint64_t feeds = 0;  // times the audio thread fed the device
};
extern AudioOutput audio_output;

// Opens the sound device on its audio thread (mono, at the device's rate)
// or reports that it cannot, once; the machine then runs silent.
void open_audio();
// Stops the audio thread and releases the sound device.
void close_audio();
// After each frame: its run of samples (FrameOutput's) to the feed, at the
// machine's rate (the run over the frame's paced period); `whole_frame`
// false for the part of a frame that a stop of the debugger cut.
void audio_frame_done(const uint8_t* samples, int32_t count, bool whole_frame);

// dialogs.cpp
// The width a window needs for its caption to show whole in the window
// manager's title bar (text in a bold `font`, icon and frame buttons).
int caption_minimum_width(const QString& caption, const QFont& font);
// Runs the dialog of `command` (Speed, Keyboard, Devices, Zoom, About)
// modally over `owner`; the machine keeps running. Help shows the help
// window instead.
void run_dialog(Command command, QWidget* owner);
// Help > "Help": the help window, not modal, beside the machine.
void show_help(QWidget* owner);
// Reads an edit field's text as an unsigned number:
// leading spaces skipped, decimal digits up to the first other character;
// no digit or a value beyond 32 bits reads as 0.
uint32_t read_unsigned_field(const std::string& text);

// boxes.cpp
// A text of the program's in the user's language: its French translation
// when the user reads French (the translation is loaded at start-up), else
// the English text itself, which is the source of every translation.
QString ui_text(const char* source);
// A message's text in the user's language: its fixed text translated, its
// variable parts (an opcode, a reason) put back.
QString message_text(const Message& message);
// A message box with an OK button, shown until it is dismissed.
struct BoxRequest {
    QWidget* owner = nullptr;  // null: no owner window
    QString caption;
    QString text;
    QString detail;            // the file and the system's reason, below the text
    MessageIcon icon = MessageIcon::NONE;
    bool above_all = true;     // stays above every other window
};
void show_message_box(const BoxRequest& request);
// Widens a message box for its caption and for each of `lines` (a detail's
// paths) to show whole, up to most of the screen's width.
void widen_for_lines(QMessageBox& box, const QString& lines);
// A message of the session's, in the user's language.
void show_message(const Message& message, QWidget* owner = nullptr);
// The session's messages so far, in order (a fatal one then closes the
// window), and the menu's states once they may have changed. `from_frame`:
// raised by a frame, so each box holds the frames and counts towards the
// pause after repeated errors.
void deliver_messages(bool from_frame = false);
// Qt's dialog behind the file commands' file_dialog.
void install_file_dialog();

// system_rom.cpp
// File > "System ROM...": an image chosen, checked, installed where every
// start looks for it (asking before replacing one) and the machine
// restarted on it. False when nothing changed (cancelled, or refused with a
// message).
bool choose_system_rom(QWidget* owner);
// The missing ROM's message, with File > "System ROM..."'s choice beside its
// OK: true once an image is installed and the machine runs on it; false
// when the user leaves it there (the program then ends).
bool offer_system_rom(const Message& missing);
// Milliseconds since the program started, for the pause after errors.
double elapsed_ms();
// The program's exit status: 1 once a fatal message has been shown.
extern int host_exit_status;

// native_scan_codes.cpp: the operating system's key code of an event as the
// PC set-1 host key index (scan code, + 0x100 for an extended key); 0 for a
// key without one.
uint16_t host_key_index(const QKeyEvent& event);
// The other way: the window system's key code of a PC key; 0 for none.
uint32_t native_scan_code_of(uint16_t pc_key);

// keymap.cpp: the user's keyboard layout, what each PC key types in it, for
// the keyboard picture: the window system's (the X server's keymap, in the
// group in force), else the one XKB's defaults name (XKB_DEFAULT_LAYOUT,
// else the system's); false when none can be read.
bool user_keyboard_layout(PcLayout& layout);
// The layout XKB knows by these names ("fr", "us"; the variant may be
// empty); false if it knows none.
bool keyboard_layout_named(const char* layout_name, const char* variant, PcLayout& layout);

}  // namespace veska
