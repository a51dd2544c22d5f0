// The text the debugger takes and the tools print: a symbol file (the input
// up to its first zero byte), then lines read as breakpoints, watchpoints
// and addresses with those names, as the console, --break, --watch and the
// desktop's fields read them; what they accept is in range and is set on
// the machine. The input also goes through the tools' message escaping,
// which must give valid UTF-8 with no control character but line ends.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cli.h"
#include "debug.h"
#include "driver.h"
#include "machine.h"

using namespace veska;

namespace {

void fail(const char* what, std::string_view detail) {
    std::fprintf(stderr, "debugger text: %s '%s'\n", what, printable_text(detail).c_str());
    std::abort();
}

// Valid UTF-8 without C0 or C1 control characters (nor DEL) but line ends.
bool printable_utf8(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        if ((lead < 0x20 && lead != '\n') || lead == 0x7F) return false;
        if (lead < 0x80) {
            ++at;
            continue;
        }
        size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        if (length == 0 || lead > 0xF4 || text.size() - at < length) return false;
        uint32_t code = lead & (0x7F >> length);
        for (size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + i]);
            if ((next & 0xC0) != 0x80) return false;
            code = code << 6 | (next & 0x3F);
        }
        const uint32_t lowest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < lowest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        if (code >= 0x80 && code <= 0x9F) return false;
        at += length;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t split = std::min(input.find('\0'), input.size());
    SymbolTable table;
    std::string error;
    if (!parse_symbol_text(input.substr(0, split), "fuzz.sym", table, error) && error.empty()) {
        fail("a symbol file refused silently", input.substr(0, split));
    }
    for (const auto& [name, address] : table.by_name) {
        if (symbol_at(table, address).empty()) fail("a name with no address", name);
    }
    const std::string escaped = printable_text(input);
    if (!printable_utf8(escaped)) fail("escaped text is not printable", input);

    debugger_clear();
    std::string_view lines = split < input.size() ? input.substr(split + 1) : std::string_view{};
    while (!lines.empty()) {
        const size_t end = std::min(lines.find('\n'), lines.size());
        const std::string_view line = lines.substr(0, end);
        lines.remove_prefix(std::min(end + 1, lines.size()));
        uint16_t address = 0;
        BreakCondition condition;
        error.clear();
        if (parse_breakpoint(line, table, address, condition, error)) {
            debugger_add_breakpoint(address, condition);
        } else if (error.empty()) {
            fail("a breakpoint refused silently", line);
        }
        Watchpoint watchpoint;
        error.clear();
        if (parse_watchpoint(line, table, watchpoint, error)) {
            if (watchpoint.last < watchpoint.first || watchpoint.kinds == 0) fail("a watch range out of order", line);
            debugger_add_watchpoint(watchpoint);
            for (uint32_t at = watchpoint.first; at <= watchpoint.last; ++at) {
                if ((bus_watch.kinds[at] & watchpoint.kinds) != watchpoint.kinds) fail("a watched byte unmarked", line);
            }
        } else if (error.empty()) {
            fail("a watchpoint refused silently", line);
        }
        error.clear();
        if (!parse_address(line, table, address, error) && error.empty()) fail("an address refused silently", line);
    }
    // Deleting one leaves the others marked; clearing leaves nothing.
    if (debugger_delete_watchpoint(0)) {
        for (const Watchpoint& watchpoint : debugger.watchpoints) {
            for (uint32_t at = watchpoint.first; at <= watchpoint.last; ++at) {
                if ((bus_watch.kinds[at] & watchpoint.kinds) != watchpoint.kinds) fail("a deletion took a mark", "");
            }
        }
    }
    debugger_clear();
    for (uint8_t kinds : bus_watch.kinds) {
        if (kinds != 0) fail("a cleared watchpoint left a mark", "");
    }
    return 0;
}
