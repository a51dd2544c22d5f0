// The headless platform: no window at all. Every request is recorded so
// tests and the command-line runner can look at it, and file dialogs are
// answered from choices queued in advance.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform.h"

namespace veska {

struct HeadlessPlatform {
    std::vector<MessageBoxRequest> messages;       // every message box, in order
    std::vector<OpenFileRequest> file_requests;    // every file dialog, in order
    std::deque<OpenFileResult> file_choices;       // answers; empty: cancel
    std::map<int, bool> menu_items;                // last state of each item
    std::vector<PlatformWindow*> close_requests;   // every close request
    // Set: every message goes there instead and none is kept (veska-run,
    // whose runs may show a message every frame for ever).
    void (*message_sink)(const MessageBoxRequest& message) = nullptr;
};
extern HeadlessPlatform headless_platform;

// The window handle that the headless platform stands up as main_window.
PlatformWindow* headless_window();

// Forgets every recorded request, queued choice and pending report, and sets
// main_window to the headless window.
void headless_reset();

// The headless platform once every pending report of the emulation has been
// delivered to it (deliver_reports): what a user would have been shown.
HeadlessPlatform& headless();

// Whether `id` is enabled once the pending reports are delivered; an item
// never set counts as enabled.
bool headless_menu_enabled(int id);

}  // namespace veska
