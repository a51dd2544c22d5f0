// The shared records and show_fatal_message.
#include "shared.h"

#include <utility>

#include "reports.h"

namespace veska {

// The empty braces zero the array, so every key starts released.
KeyState key_state{};
DeviceSettings device_settings{};
ZoomSettings zoom_settings{};
int32_t frame_instruction_count = 0;
FrameClock frame_clock{};
PlatformWindow* main_window = nullptr;
std::string program_directory;

void show_fatal_message(PlatformWindow* window, const std::string& text, const std::string& detail) {
    MessageBoxRequest request;
    // `window` is not made the owner of the box; it travels beside the request as the window to
    // close after the message.
    request.owner = nullptr;
    request.text = text;
    request.detail = detail;
    request.caption = "VESKA fatal error";
    request.system_modal = true;
    report_message(std::move(request), MessageSeverity::FATAL, window);
}

}  // namespace veska
