// The front ends' common way to act on the emulation's reports, through the
// platform's message boxes, menu items and close request.
#include "reports.h"

namespace veska {

void deliver_reports() {
    // A box runs its own event loop, in which more reports may be raised:
    // they follow the ones already taken.
    while (!report_queue.reports.empty()) {
        for (const EmulationReport& report : take_reports()) {
            if (report.kind == EmulationReport::MENU_ITEM) {
                platform_enable_menu_item(report.menu_id, report.enabled);
                continue;
            }
            platform_message_box(report.message);
            if (report.severity == MessageSeverity::FATAL) platform_post_close(report.close_window);
        }
    }
}

}  // namespace veska
