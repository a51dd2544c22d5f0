// The headless platform: records every request instead of showing it.
#include "platform_headless.h"

#include "reports.h"
#include "shared.h"

namespace veska {

HeadlessPlatform headless_platform;

namespace {
// Any distinct address serves as the window handle.
char headless_window_object;
}  // namespace

PlatformWindow* headless_window() {
    return reinterpret_cast<PlatformWindow*>(&headless_window_object);
}

// Reports still waiting in the queue are dropped, not delivered, so none from an earlier run can
// turn up in the fresh records. The assignment also clears message_sink, so a caller that wants a
// sink has to set it after the reset.
void headless_reset() {
    headless_platform = HeadlessPlatform{};
    report_queue.reports.clear();
    main_window = headless_window();
}

HeadlessPlatform& headless() {
    deliver_reports();
    return headless_platform;
}

bool headless_menu_enabled(int id) {
    deliver_reports();
    // The lookup uses find because operator[] would insert an entry for an id that was never set.
    auto item = headless_platform.menu_items.find(id);
    return item == headless_platform.menu_items.end() || item->second;
}

void platform_message_box(const MessageBoxRequest& request) {
    // The sink gets the request by reference while the report is being delivered.
    if (headless_platform.message_sink != nullptr) {
        headless_platform.message_sink(request);
        return;
    }
    headless_platform.messages.push_back(request);
}

OpenFileResult platform_open_file_dialog(const OpenFileRequest& request) {
    // The request is recorded first, so a dialog that ends up cancelled still appears in
    // file_requests.
    headless_platform.file_requests.push_back(request);
    if (headless_platform.file_choices.empty()) return OpenFileResult{};
    OpenFileResult choice = headless_platform.file_choices.front();
    headless_platform.file_choices.pop_front();
    return choice;
}

void platform_enable_menu_item(int id, bool enabled) {
    headless_platform.menu_items[id] = enabled;
}

void platform_post_close(PlatformWindow* window) {
    if (window != nullptr) headless_platform.close_requests.push_back(window);
}

}  // namespace veska
