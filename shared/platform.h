// What the emulator needs from the platform it runs on: message boxes, the
// open-file dialog, menu item states and the close request. The desktop
// program and the headless platform each provide one definition.
#pragma once

#include <string>
#include <vector>

namespace veska {

// Opaque handle of a platform window (the main window or a dialog).
struct PlatformWindow;

enum class MessageIcon { NONE, EXCLAMATION };

struct MessageBoxRequest {
    PlatformWindow* owner = nullptr;  // null: no owner window
    std::string text;
    std::string caption;
    bool system_modal = true;         // false: plain OK box (the audio failure)
    MessageIcon icon = MessageIcon::NONE;
    // For a message about a file: the file and the system's reason
    // ("/home/me/veska.sys: Is a directory"). Not part of the box's text;
    // veska-run prints it on a line of its own.
    std::string detail;
};

// Shows a message box with an OK button and returns once it is dismissed.
void platform_message_box(const MessageBoxRequest& request);

struct FileFilter {
    std::string description;  // "K7 Files (*.k7)"
    std::string pattern;      // "*.k7"
};

struct OpenFileRequest {
    PlatformWindow* owner = nullptr;
    std::vector<FileFilter> filters;  // the first one is in force
    std::string initial_directory;
    std::string default_extension;    // added to a name typed without one
    bool show_read_only = false;      // offer the read-only choice
    bool read_only_checked = true;    // its initial state
    bool create_prompt = false;       // a missing name asks to create the file
    bool save = false;                // a save dialog: an existing name asks before it is replaced
    std::string option_text;          // not empty: a check box of the caller's, with this text
    bool option_checked = false;      // its initial state
};

struct OpenFileResult {
    bool accepted = false;   // false: the user cancelled
    std::string path;
    bool read_only = false;  // the read-only choice when the dialog closed
    bool option = false;     // the caller's check box when the dialog closed
};

OpenFileResult platform_open_file_dialog(const OpenFileRequest& request);

// Menu items by id (9001-9032): enabled, or grayed.
void platform_enable_menu_item(int id, bool enabled);

// Asks `window` to close, as a posted close request; null does nothing.
void platform_post_close(PlatformWindow* window);

}  // namespace veska
