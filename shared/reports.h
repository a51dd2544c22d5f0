// What the emulation tells its front end. The machine and the driver never
// call a front end: a message to show or a menu item to gray or enable is
// queued here as it happens, and the front end (the desktop, veska-run, the
// web page) takes the reports after the frame or the operation that raised
// them, in the order they were raised.
#pragma once

#include <vector>

#include "platform.h"

namespace veska {

enum class MessageSeverity : uint8_t {
    ERROR,    // "VESKA error": the emulation goes on
    WARNING,  // "Warning": a dialog's warning
    FATAL,    // "VESKA fatal error": the program ends once it is shown
};

struct EmulationReport {
    enum Kind : uint8_t { MESSAGE, MENU_ITEM };
    Kind kind = MESSAGE;
    // MESSAGE: the box as it is to be shown, and how grave it is.
    MessageBoxRequest message;
    MessageSeverity severity = MessageSeverity::ERROR;
    PlatformWindow* close_window = nullptr;  // FATAL: the window then asked to close
    // MENU_ITEM: item `menu_id` (9001-9032) enabled, or grayed.
    int menu_id = 0;
    bool enabled = false;
};

struct ReportQueue {
    std::vector<EmulationReport> reports;  // oldest first
};
extern ReportQueue report_queue;

void report_message(MessageBoxRequest message, MessageSeverity severity, PlatformWindow* close_window = nullptr);
// A "VESKA error" box with no owner, system-modal, OK button.
void report_error(const char* text, MessageIcon icon = MessageIcon::NONE, std::string detail = {});
void report_menu_item(int id, bool enabled);

// Every report not yet taken, oldest first; the queue is left empty.
std::vector<EmulationReport> take_reports();

// The usual way a front end acts on the reports: each message shown with
// platform_message_box (a fatal one then asks its window to close) and each
// menu state set with platform_enable_menu_item, in order. Reports raised
// while a box is open are delivered in the same call, after the others.
void deliver_reports();

}  // namespace veska
