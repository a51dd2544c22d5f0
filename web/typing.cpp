// Text typed on the MO5 keyboard, key by key, by frame: the page's "type"
// parameter, scheduled as veska-run's --type schedules it, so that the same
// text gives the same frames on both.
#include <cctype>
#include <cstring>

#include "machine.h"
#include "web.h"

namespace veska {

namespace {

// The key that types `c`, by its MO5 legend.
bool key_for_character(char c, uint16_t& host_index) {
    std::string legend;
    if (c == '\n') {
        legend = "Ent";
    } else if (c == ' ') {
        legend = "Space";
    } else if (std::isalnum(static_cast<unsigned char>(c)) || std::strchr("-+*,./@", c) != nullptr) {
        legend = std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    } else {
        return false;
    }
    for (const HostKey& row : HostKeyTable) {
        if (row.mo5_key < MO5_KEYBOARD_KEY_COUNT && legend == row.legend) {
            host_index = row.host_index;
            return true;
        }
    }
    return false;
}

}  // namespace

bool schedule_text(const std::string& text, uint64_t start, uint64_t hold, std::vector<TypedKey>& keys,
                   std::string& error) {
    std::vector<TypedKey> scheduled;
    uint64_t frame = start;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // "\n" written out stands for Ent too, as veska-run takes it.
        if (c == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            c = '\n';
            ++i;
        }
        if (c == '\r') continue;
        uint16_t host_index = 0;
        if (!key_for_character(c, host_index)) {
            error = std::string("cannot type '") + c + "' on the MO5 keyboard";
            return false;
        }
        scheduled.push_back({frame, host_index, true});
        scheduled.push_back({frame + hold, host_index, false});
        frame += 2 * hold;
    }
    keys = std::move(scheduled);
    return true;
}

}  // namespace veska
