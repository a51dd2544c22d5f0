// veska-asm's symbol files, and the addresses, conditions and watch ranges
// that the debugger's front ends take as text.
#include <algorithm>
#include <cctype>

#include "asm.h"
#include "cli.h"
#include "debug.h"
#include "machine.h"

namespace veska {

namespace {

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

std::string upper(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

// A number or a name, 0 to $FFFF.
bool parse_value(std::string_view text, const SymbolTable& table, uint16_t& value, std::string& error) {
    text = trimmed(text);
    uint64_t number = 0;
    if (parse_number(text, number)) {
        if (number > 0xFFFF) {
            error = "'" + std::string(text) + "' is beyond $FFFF";
            return false;
        }
        value = static_cast<uint16_t>(number);
        return true;
    }
    auto found = table.by_name.find(std::string(text));
    if (found == table.by_name.end()) {
        error = text.empty() ? std::string("an address is missing") : "unknown name '" + std::string(text) + "'";
        return false;
    }
    value = found->second;
    return true;
}

struct RegisterName {
    const char* name;
    ConditionOperand operand;
};
constexpr RegisterName REGISTER_NAMES[] = {
    {"A", ConditionOperand::A}, {"B", ConditionOperand::B},   {"D", ConditionOperand::D},
    {"X", ConditionOperand::X}, {"Y", ConditionOperand::Y},   {"U", ConditionOperand::U},
    {"S", ConditionOperand::S}, {"PC", ConditionOperand::PC}, {"DP", ConditionOperand::DP},
    {"CC", ConditionOperand::CC},
};

struct TestName {
    const char* text;
    ConditionTest test;
};
// Longest first, so that "<=" is not taken for "<".
constexpr TestName TEST_NAMES[] = {
    {"==", ConditionTest::EQUAL},        {"!=", ConditionTest::NOT_EQUAL}, {"<=", ConditionTest::LESS_EQUAL},
    {">=", ConditionTest::GREATER_EQUAL}, {"=", ConditionTest::EQUAL},     {"<", ConditionTest::LESS},
    {">", ConditionTest::GREATER},
};

}  // namespace

bool parse_symbol_text(std::string_view text, const std::string& file_name, SymbolTable& table, std::string& error) {
    SymbolTable result;
    size_t line_number = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = trimmed(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++line_number;
        if (line.empty() || line.front() == ';' || line.front() == '*') continue;
        const size_t gap = line.find_first_of(" \t");
        std::string_view name = line.substr(0, gap);
        std::string_view value_text = gap == std::string_view::npos ? std::string_view{} : trimmed(line.substr(gap));
        int64_t value = 0;
        if (gap == std::string_view::npos || !parse_signed_number(value_text, value)) {
            error = file_name + ":" + std::to_string(line_number) + ": not a symbol line (NAME $1234)";
            return false;
        }
        // Constants beyond 16 bits name no address.
        if (value < 0 || value > 0xFFFF) continue;
        const auto address = static_cast<uint16_t>(value);
        result.by_name[std::string(name)] = address;
        result.by_address.emplace(address, std::string(name));
        result.sorted.emplace_back(address, std::string(name));
    }
    std::stable_sort(result.sorted.begin(), result.sorted.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    table = std::move(result);
    return true;
}

bool load_symbol_file(const std::string& path, SymbolTable& table, std::string& error) {
    std::string content;
    std::string reason;
    if (!read_whole_file(path, SYMBOL_FILE_MAX_BYTES, "a symbol file", content, reason)) {
        error = path + ": cannot be read: " + reason;
        return false;
    }
    return parse_symbol_text(content, path, table, error);
}

std::string symbol_at(const SymbolTable& table, uint16_t address) {
    auto found = table.by_address.find(address);
    return found == table.by_address.end() ? std::string() : found->second;
}

std::string symbol_near(const SymbolTable& table, uint16_t address) {
    auto after = std::upper_bound(table.sorted.begin(), table.sorted.end(), address,
                                  [](uint16_t value, const auto& entry) { return value < entry.first; });
    if (after == table.sorted.begin()) return "";
    const uint16_t base = std::prev(after)->first;
    if (address - base >= 0x100) return "";
    // The first name of that address, as symbol_at gives it.
    const std::string name = symbol_at(table, base);
    return address == base ? name : name + "+" + std::to_string(address - base);
}

bool parse_address(std::string_view text, const SymbolTable& table, uint16_t& address, std::string& error) {
    text = trimmed(text);
    // NAME+N or NAME-N: the last sign that is not the first character. The
    // sum is an address as a plain number is, 0 to $FFFF, never wrapped.
    const size_t sign = text.find_last_of("+-");
    if (sign != std::string_view::npos && sign > 0) {
        uint16_t base = 0;
        uint64_t offset = 0;
        if (parse_value(text.substr(0, sign), table, base, error) && parse_number(trimmed(text.substr(sign + 1)), offset)) {
            const bool plus = text[sign] == '+';
            if (plus ? offset > 0xFFFFu - base : offset > base) {
                error = "'" + std::string(text) + "' is " + (plus ? "beyond $FFFF" : "below $0000");
                return false;
            }
            address = static_cast<uint16_t>(plus ? base + offset : base - offset);
            return true;
        }
    }
    return parse_value(text, table, address, error);
}

bool parse_condition(std::string_view text, const SymbolTable& table, BreakCondition& condition, std::string& error) {
    text = trimmed(text);
    size_t at = std::string_view::npos;
    const TestName* test = nullptr;
    for (const TestName& candidate : TEST_NAMES) {
        const size_t found = text.find(candidate.text);
        if (found == std::string_view::npos) continue;
        // The earliest place, and there the longest test.
        if (at == std::string_view::npos || found < at) {
            at = found;
            test = &candidate;
        }
    }
    if (test == nullptr) {
        error = "a condition is REGISTER==VALUE or [ADDRESS]==VALUE, with == != < <= > >=";
        return false;
    }
    std::string_view left = trimmed(text.substr(0, at));
    std::string_view right = text.substr(at + std::char_traits<char>::length(test->text));
    BreakCondition result;
    result.test = test->test;
    if (left.size() >= 2 && left.front() == '[' && left.back() == ']') {
        result.operand = ConditionOperand::MEMORY;
        if (!parse_address(left.substr(1, left.size() - 2), table, result.address, error)) return false;
    } else {
        const std::string name = upper(left);
        for (const RegisterName& reg : REGISTER_NAMES) {
            if (name == reg.name) result.operand = reg.operand;
        }
        if (result.operand == ConditionOperand::NONE) {
            error = "unknown register '" + std::string(left) + "' (A B D X Y U S PC DP CC, or [ADDRESS])";
            return false;
        }
    }
    if (!parse_address(right, table, result.value, error)) return false;
    condition = result;
    return true;
}

bool parse_breakpoint(std::string_view text, const SymbolTable& table, uint16_t& address, BreakCondition& condition,
                      std::string& error) {
    const size_t comma = text.find(',');
    BreakCondition parsed;
    if (!parse_address(text.substr(0, comma), table, address, error)) return false;
    if (comma != std::string_view::npos && !parse_condition(text.substr(comma + 1), table, parsed, error)) return false;
    condition = parsed;
    return true;
}

bool parse_watchpoint(std::string_view text, const SymbolTable& table, Watchpoint& watchpoint, std::string& error) {
    Watchpoint result;
    result.kinds = WATCH_WRITE;
    const size_t colon = text.rfind(':');
    if (colon != std::string_view::npos) {
        const std::string kind = upper(trimmed(text.substr(colon + 1)));
        if (kind == "R") {
            result.kinds = WATCH_READ;
        } else if (kind == "W") {
            result.kinds = WATCH_WRITE;
        } else if (kind == "RW" || kind == "WR") {
            result.kinds = WATCH_READ | WATCH_WRITE;
        } else {
            error = "a watch is for r, w or rw";
            return false;
        }
        text = text.substr(0, colon);
    }
    // FIRST-LAST: a '-' with an address on both sides (a name may hold none).
    const size_t dash = text.find('-', 1);
    std::string range_error;
    if (dash != std::string_view::npos && parse_address(text.substr(0, dash), table, result.first, range_error) &&
        parse_address(text.substr(dash + 1), table, result.last, range_error)) {
        if (result.last < result.first) {
            error = "the watched range ends before it begins";
            return false;
        }
    } else {
        if (!parse_address(text, table, result.first, error)) return false;
        result.last = result.first;
    }
    watchpoint = result;
    return true;
}

}  // namespace veska
