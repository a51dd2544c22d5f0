// Text typed on the MO5 keyboard, key by key, by frame: the page's "type"
// parameter, scheduled as veska-run's --type schedules it, so that the same
// text gives the same frames on both.
#include "machine.h"
#include "web.h"

namespace veska {

bool schedule_text(const std::string& text, uint64_t start, uint64_t hold, std::vector<ScheduledKey>& keys,
                   std::string& error) {
    // The one text-to-keys table of veska-run and the desktop, "\n" written
    // out standing for Ent as veska-run takes it.
    const std::string typed = typed_text_argument(text);
    const TypingPlan plan = plan_typing(std::u32string(typed.begin(), typed.end()), hold);
    if (plan.skipped > 0) {
        const char32_t c = plan.first_skipped;
        error = c < 0x80 ? std::string("cannot type '") + static_cast<char>(c) + "' on the MO5 keyboard"
                         : std::string("cannot type a character of the text on the MO5 keyboard");
        return false;
    }
    std::vector<ScheduledKey> scheduled;
    for (const TypingStep& step : plan.steps) scheduled.push_back({start + step.frame, step.host_key, step.down});
    keys = std::move(scheduled);
    return true;
}

}  // namespace veska
