// The queue of reports from the emulation to its front end.
#include "reports.h"

#include <utility>

namespace veska {

ReportQueue report_queue;

// close_window is stored whatever the severity, but deliver_reports uses it only for a FATAL
// message.
void report_message(MessageBoxRequest message, MessageSeverity severity, PlatformWindow* close_window) {
    EmulationReport report;
    report.kind = EmulationReport::MESSAGE;
    report.message = std::move(message);
    report.severity = severity;
    report.close_window = close_window;
    report_queue.reports.push_back(std::move(report));
}

// text must not be null, since a std::string is assigned from it.
void report_error(const char* text, MessageIcon icon, std::string detail) {
    MessageBoxRequest message;
    message.text = text;
    message.caption = "VESKA error";
    message.icon = icon;
    message.detail = std::move(detail);
    report_message(std::move(message), MessageSeverity::ERROR);
}

void report_menu_item(int id, bool enabled) {
    EmulationReport report;
    report.kind = EmulationReport::MENU_ITEM;
    report.menu_id = id;
    report.enabled = enabled;
    report_queue.reports.push_back(std::move(report));
}

std::vector<EmulationReport> take_reports() {
    std::vector<EmulationReport> taken;
    // The swap empties the queue before the caller handles anything, so a report raised during
    // delivery goes into the queue and not into the vector being walked.
    taken.swap(report_queue.reports);
    return taken;
}

}  // namespace veska
