// Assembler expressions: C operators with C precedence over 64-bit values
// (and Motorola's !. !+ !< !>), `*` for the location counter, numbers in
// the prefix and suffix forms, character constants, numeric local labels.
#include <cctype>
#include <algorithm>
#include <cstdint>

#include "asm_internal.h"

namespace veska {

namespace {

struct BinaryOperator {
    std::string_view text;
    int level;  // higher binds tighter
};

// Longer spellings first, so "<<" is not read as "<". Motorola's !. !+ !<
// !> bind as their C twins & | << >>.
constexpr BinaryOperator BINARY_OPERATORS[] = {
    {"||", 1}, {"&&", 2}, {"==", 6}, {"!=", 6}, {"!.", 5}, {"!+", 3}, {"!<", 8}, {"!>", 8},
    {"<=", 7}, {">=", 7}, {"<<", 8}, {">>", 8}, {"|", 3},  {"^", 4},  {"&", 5},  {"<", 7},
    {">", 7},  {"+", 9},  {"-", 9},  {"*", 10}, {"/", 10}, {"%", 10},
};

struct ExprParser {
    Assembly& assembly;
    std::string_view text;
    size_t pos = 0;
    bool failed = false;
    bool undefined = false;  // a symbol in it is defined nowhere
    int depth = 0;           // parentheses and unary operators open
};

void fail(ExprParser& parser, const std::string& message) {
    // Only the first error of an expression is reported; those that follow are usually its
    // consequences.
    if (!parser.failed) report_error(parser.assembly, message);
    parser.failed = true;
}

void skip_spaces(ExprParser& parser) {
    while (parser.pos < parser.text.size() && std::isspace(static_cast<unsigned char>(parser.text[parser.pos]))) {
        ++parser.pos;
    }
}

char peek(const ExprParser& parser, size_t ahead = 0) {
    size_t at = parser.pos + ahead;
    // The end reads as NUL, which is neither a digit nor a symbol character, so scanning loops
    // stop there without a bounds test.
    return at < parser.text.size() ? parser.text[at] : '\0';
}

int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Above every radix in use, so one comparison with the radix rejects non-digits as well as
    // digits that are too large.
    return 99;
}

// One more digit of `radix` onto `accumulated`; false when the number no
// longer fits in 64 bits.
bool add_digit(uint64_t& accumulated, int radix, int digit) {
    const auto base = static_cast<uint64_t>(radix);
    const auto value = static_cast<uint64_t>(digit);
    if (accumulated > (UINT64_MAX - value) / base) return false;
    accumulated = accumulated * base + value;
    return true;
}

// A value of 64 bits, as written: beyond INT64_MAX it is the same bits
// read as negative ($FFFFFFFFFFFFFFFF is -1).
int64_t from_bits(uint64_t bits) { return static_cast<int64_t>(bits); }

// Reads digits of `radix` at pos; false if there are none or a stray
// letter or digit follows, or they pass 64 bits (`too_large` then set).
bool read_digits(ExprParser& parser, int radix, int64_t& value, bool& too_large) {
    size_t start = parser.pos;
    uint64_t accumulated = 0;
    too_large = false;
    while (digit_value(peek(parser)) < radix) {
        if (!add_digit(accumulated, radix, digit_value(peek(parser)))) too_large = true;
        ++parser.pos;
    }
    if (parser.pos == start || is_symbol_char(peek(parser)) || too_large) return false;
    value = from_bits(accumulated);
    return true;
}

bool read_escape(std::string_view text, size_t& pos, char& out) {
    // pos is at the character after the backslash.
    if (pos >= text.size()) return false;
    char c = text[pos++];
    switch (c) {
    case 'n': out = '\n'; return true;
    case 'r': out = '\r'; return true;
    case 't': out = '\t'; return true;
    case '0': out = '\0'; return true;
    case '\\': case '\'': case '"': out = c; return true;
    case 'x': {
        int value = 0;
        int count = 0;
        // At most two hex digits belong to the escape: \x414 is the letter A followed by the
        // character 4.
        while (pos < text.size() && count < 2 && digit_value(text[pos]) < 16) {
            value = value * 16 + digit_value(text[pos++]);
            ++count;
        }
        if (count == 0) return false;
        out = static_cast<char>(value);
        return true;
    }
    default: return false;
    }
}

ExprValue parse_binary(ExprParser& parser, int min_level);

ExprValue parse_symbol(ExprParser& parser) {
    size_t start = parser.pos;
    while (is_symbol_char(peek(parser))) ++parser.pos;
    // Qualify before the lookup, so that a dot name is searched under its current scope.
    std::string name = qualified_name(parser.assembly, parser.text.substr(start, parser.pos - start));
    Assembly& assembly = parser.assembly;
    const Symbol* symbol = nullptr;
    // This pass's value wins. The previous pass's table serves names defined further down, which
    // is how forward references get a value.
    if (auto it = assembly.symbols.find(name); it != assembly.symbols.end()) {
        symbol = &it->second;
    } else if (auto old = assembly.previous_symbols.find(name); old != assembly.previous_symbols.end()) {
        symbol = &old->second;
    }
    if (symbol == nullptr) {
        // In the first pass a later line may still define it. Later, it is
        // reported where it is used first, and only there.
        if (assembly.pass > 1) {
            parser.undefined = true;
            // insert(...).second is true only for a name not yet in the set, so each name is
            // reported once. The set is touched only in the final pass, because && stops earlier.
            if (assembly.final_pass && assembly.reported_undefined.insert(name).second) {
                fail(parser, "undefined symbol '" + name + "'");
            }
            // Also set when no message was printed, so the expression still fails.
            parser.failed = true;
        }
        return {0, false};
    }
    if (symbol->undefined) {
        // The symbol exists but is itself marked undefined. The mark is passed on to the result
        // without a message or a failure here.
        parser.undefined = true;
        return {0, false};
    }
    if (!symbol->known && assembly.final_pass) fail(parser, "symbol '" + name + "' has no value (circular definition?)");
    return {symbol->value, symbol->known};
}

// `Nb` or `Nf` at pos (N decimal): the nearest numeric label N of the
// current section before the line (its own label included) or after it.
ExprValue parse_local_reference(ExprParser& parser, int64_t number, bool forward) {
    Assembly& assembly = parser.assembly;
    std::string name = std::to_string(number) + (forward ? "f" : "b");
    if (!forward) {
        // Searches from the newest label back, so with two labels 1 above the line, 1b means the
        // lower one. Labels of other sections are passed over.
        for (auto it = assembly.numeric_labels.rbegin(); it != assembly.numeric_labels.rend(); ++it) {
            if (it->number == number && it->section == assembly.current_section) return {it->value, it->known};
        }
        fail(parser, "no local label " + std::to_string(number) + " before '" + name + "'");
        return {0, false};
    }
    // The labels of this pass so far match the first ones of the previous
    // pass; the first N among the rest is the one ahead.
    const std::vector<NumericLabel>& all = assembly.previous_numeric_labels;
    // Both lists count the labels of every section, so the size of the current one is the index of
    // the next label. With three labels seen so far, the search starts at index 3.
    for (size_t i = assembly.numeric_labels.size(); i < all.size(); ++i) {
        if (all[i].number == number && all[i].section == assembly.current_section) return {all[i].value, all[i].known};
    }
    // The first pass has no earlier list to search, so there a miss just gives an unknown value.
    if (assembly.pass > 1) fail(parser, "no local label " + std::to_string(number) + " after '" + name + "'");
    return {0, false};
}

bool defines_numeric_label(const Assembly& assembly, int64_t number) {
    // The previous pass's list is searched as well, so that labels further down the source count.
    // The section plays no part here.
    for (const std::vector<NumericLabel>* labels : {&assembly.numeric_labels, &assembly.previous_numeric_labels}) {
        for (const NumericLabel& label : *labels) {
            if (label.number == number) return true;
        }
    }
    return false;
}

// Digits of `radix` in `digits`; false for an empty text, a stray
// character or more than 64 bits (`too_large` then set).
bool digits_value(std::string_view digits, int radix, int64_t& value, bool& too_large) {
    too_large = false;
    if (digits.empty()) return false;
    uint64_t accumulated = 0;
    for (char c : digits) {
        int digit = digit_value(c);
        if (digit >= radix) return false;
        if (!add_digit(accumulated, radix, digit)) too_large = true;
    }
    if (too_large) return false;
    value = from_bits(accumulated);
    return true;
}

void bad_number(ExprParser& parser, const char* kind, bool too_large) {
    fail(parser, too_large ? std::string("number beyond 64 bits") : std::string("bad ") + kind + " number");
}

// A number or a local label reference starting with a decimal digit:
// 0x1F, 0b1010, 0FFh, 17q, 17o, 1010b, 31, and 1b / 1f. The label reading
// of Nb wins whenever the source has a numeric label N; Nf is always one.
ExprValue parse_digits_token(ExprParser& parser) {
    size_t start = parser.pos;
    while (std::isalnum(static_cast<unsigned char>(peek(parser)))) ++parser.pos;
    std::string_view token = parser.text.substr(start, parser.pos - start);
    if (is_symbol_char(peek(parser))) {
        fail(parser, "bad number '" + std::string(token) + character_at(parser.text, parser.pos) + "'");
        return {0, true};
    }
    char last = static_cast<char>(std::tolower(static_cast<unsigned char>(token.back())));
    std::string_view body = token.substr(0, token.size() - 1);
    int64_t value = 0;
    bool too_large = false;
    bool decimal_body = !body.empty() && digits_value(body, 10, value, too_large);
    if (decimal_body && (last == 'f' || (last == 'b' && defines_numeric_label(parser.assembly, value)))) {
        return parse_local_reference(parser, value, last == 'f');
    }
    if (token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) {
        if (!digits_value(token.substr(2), 16, value, too_large)) bad_number(parser, "hexadecimal", too_large);
        return {value, true};
    }
    if (token.size() > 2 && token[0] == '0' && (token[1] == 'b' || token[1] == 'B') && last != 'h') {
        if (!digits_value(token.substr(2), 2, value, too_large)) bad_number(parser, "binary", too_large);
        return {value, true};
    }
    bool ok = true;
    const char* kind = "decimal";
    if (last == 'h') {
        ok = digits_value(body, 16, value, too_large);
        kind = "hexadecimal";
    } else if (last == 'q' || last == 'o') {
        ok = digits_value(body, 8, value, too_large);
        kind = "octal";
    } else if (last == 'b') {
        ok = digits_value(body, 2, value, too_large);
        kind = "binary";
    } else {
        ok = digits_value(token, 10, value, too_large);
    }
    if (!ok) bad_number(parser, kind, too_large);
    return {value, true};
}

ExprValue parse_primary(ExprParser& parser) {
    skip_spaces(parser);
    char c = peek(parser);
    int64_t value = 0;
    if (c == '(') {
        ++parser.pos;
        ExprValue inner = parse_binary(parser, 1);
        skip_spaces(parser);
        if (peek(parser) != ')') {
            fail(parser, "missing ')' in expression");
            return {0, true};
        }
        ++parser.pos;
        return inner;
    }
    if (c == '*') {
        ++parser.pos;
        return {parser.assembly.line_start, true};
    }
    bool too_large = false;
    if (c == '$') {
        ++parser.pos;
        if (!read_digits(parser, 16, value, too_large)) bad_number(parser, "hexadecimal", too_large);
        return {value, true};
    }
    if (c == '%') {
        ++parser.pos;
        if (!read_digits(parser, 2, value, too_large)) bad_number(parser, "binary", too_large);
        return {value, true};
    }
    if (c == '@') {
        ++parser.pos;
        if (!read_digits(parser, 8, value, too_large)) bad_number(parser, "octal", too_large);
        return {value, true};
    }
    if (std::isdigit(static_cast<unsigned char>(c))) return parse_digits_token(parser);
    if (c == '\'') {
        // 'c', 'cc', or Motorola's 'c without the closing quote.
        if (parser.pos + 1 >= parser.text.size()) {
            fail(parser, "missing character after '");
            return {0, true};
        }
        size_t end = 0;
        if (!scan_char_constant(parser.text, parser.pos, value, end)) fail(parser, "bad escape in character constant");
        parser.pos = end;
        return {value, true};
    }
    if (is_symbol_start(c) && (c != '.' || is_symbol_char(peek(parser, 1)))) return parse_symbol(parser);
    if (c == '\0') {
        fail(parser, "missing value in expression");
    } else {
        fail(parser, "unexpected '" + character_at(parser.text, parser.pos) + "' in expression");
    }
    return {0, true};
}

// Each nesting (a parenthesis, a unary operator) goes through here, and
// stops at the expression depth budget rather than at the end of the stack.
struct NestingGuard {
    explicit NestingGuard(ExprParser& p) : parser(p) { ++parser.depth; }
    ~NestingGuard() { --parser.depth; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
    ExprParser& parser;
};

ExprValue parse_unary(ExprParser& parser) {
    NestingGuard nesting(parser);
    const int depth_budget = parser.assembly.options->budgets.expression_depth;
    if (parser.depth > depth_budget) {
        fail(parser, "expression nested more than " + std::to_string(depth_budget) + " deep");
        return {0, true};
    }
    skip_spaces(parser);
    char c = peek(parser);
    if (c == '-' || c == '~' || c == '!' || c == '+') {
        ++parser.pos;
        ExprValue operand = parse_unary(parser);
        uint64_t bits = static_cast<uint64_t>(operand.value);
        switch (c) {
        case '-': operand.value = static_cast<int64_t>(0 - bits); break;
        case '~': operand.value = static_cast<int64_t>(~bits); break;
        case '!': operand.value = operand.value == 0 ? 1 : 0; break;
        default: break;
        }
        return operand;
    }
    return parse_primary(parser);
}

const BinaryOperator* find_binary_operator(std::string_view text) {
    // Most characters start no operator: the scanners ask at every one.
    if (text.empty() || std::string_view("|&=!<>^+-*/%").find(text[0]) == std::string_view::npos) return nullptr;
    for (const BinaryOperator& op : BINARY_OPERATORS) {
        if (text.starts_with(op.text)) return &op;
    }
    return nullptr;
}

const BinaryOperator* peek_operator(ExprParser& parser) {
    skip_spaces(parser);
    return find_binary_operator(parser.text.substr(parser.pos));
}

// Both operands are already evaluated, so && and || do not short-circuit: 0 && (1/0) still reports
// the division. Sums, differences and products use the unsigned copies, so they wrap at 64 bits.
int64_t apply_operator(ExprParser& parser, std::string_view op, ExprValue left, ExprValue right) {
    int64_t a = left.value;
    int64_t b = right.value;
    uint64_t ua = static_cast<uint64_t>(a);
    uint64_t ub = static_cast<uint64_t>(b);
    if (op == "!.") op = "&";
    if (op == "!+") op = "|";
    if (op == "!<") op = "<<";
    if (op == "!>") op = ">>";
    if (op == "||") return (a != 0 || b != 0) ? 1 : 0;
    if (op == "&&") return (a != 0 && b != 0) ? 1 : 0;
    if (op == "|") return a | b;
    if (op == "^") return a ^ b;
    if (op == "&") return a & b;
    if (op == "==") return a == b;
    if (op == "!=") return a != b;
    if (op == "<=") return a <= b;
    if (op == ">=") return a >= b;
    if (op == "<") return a < b;
    if (op == ">") return a > b;
    // C++ leaves shifts by a negative count or by 64 and more undefined, so they get fixed
    // results: 0 here, and for >> the sign fill, -1 or 0.
    if (op == "<<") return (b < 0 || b > 63) ? 0 : static_cast<int64_t>(ua << b);
    if (op == ">>") return (b < 0 || b > 63) ? (a < 0 ? -1 : 0) : (a >> b);
    if (op == "+") return static_cast<int64_t>(ua + ub);
    if (op == "-") return static_cast<int64_t>(ua - ub);
    if (op == "*") return static_cast<int64_t>(ua * ub);
    // Division and remainder truncate toward zero, as in C.
    if (b == 0) {
        // An unknown divisor holds 0 only as a placeholder in an early pass, so it is no error
        // yet.
        if (right.known) fail(parser, "division by zero");
        return 0;
    }
    // Dividing the most negative value by -1 overflows, so negate with wrapping instead; the
    // remainder is 0 for any dividend.
    if (b == -1) return op == "/" ? static_cast<int64_t>(0 - ua) : 0;
    return op == "/" ? a / b : a % b;
}

ExprValue parse_binary(ExprParser& parser, int min_level) {
    ExprValue left = parse_unary(parser);
    while (!parser.failed) {
        const BinaryOperator* op = peek_operator(parser);
        if (op == nullptr || op->level < min_level) break;
        parser.pos += op->text.size();
        ExprValue right = parse_binary(parser, op->level + 1);
        left.value = apply_operator(parser, op->text, left, right);
        left.known = left.known && right.known;
        left.undefined = left.undefined || right.undefined;
    }
    return left;
}

}  // namespace

std::string character_at(std::string_view text, size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const size_t length = lead >= 0xF0 && lead < 0xF8 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    size_t end = at + 1;
    while (end < text.size() && end < at + length && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    return std::string(text.substr(at, end - at == length ? length : 1));
}

size_t binary_operator_length(std::string_view text) {
    const BinaryOperator* op = find_binary_operator(text);
    return op == nullptr ? 0 : op->text.size();
}

bool is_symbol_start(char c) {
    // Digits, $ and @ are left out because they begin numbers. The cast is needed, as isalpha is
    // undefined for negative char values.
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '?';
}

bool is_symbol_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '?' || c == '$' || c == '@';
}

// start is at the opening quote. end is set even on failure, so both parse_primary and literal_end
// can move on and agree on where the constant stops.
bool scan_char_constant(std::string_view text, size_t start, int64_t& value, size_t& end) {
    size_t pos = start + 1;
    if (pos >= text.size()) {
        value = 0;
        end = pos;
        return false;
    }
    char c = text[pos++];
    bool escaped = c == '\\';
    bool ok = !escaped || read_escape(text, pos, c);
    value = static_cast<unsigned char>(c);
    // Checked first, so ''' is the quote character itself, 0x27.
    if (pos < text.size() && text[pos] == '\'') {
        end = pos + 1;
        return ok;
    }
    // 'cc': a second character and a closing quote, with no name or quote
    // right after it. A comma after 'c is a list going on ('O,'P,'- is three
    // constants), never the second character.
    bool closes = pos + 1 < text.size() && text[pos] != '\'' && text[pos] != ',' && text[pos + 1] == '\'';
    // Keeps 'a+'b' from being read as the pair a+ : a name character after the quote shows that a
    // new constant begins there.
    bool joined = pos + 2 < text.size() && (is_symbol_char(text[pos + 2]) || text[pos + 2] == '\'');
    if (!escaped && closes && !joined) {
        // The first character is the high byte: 'AB' is 0x4142.
        value = value << 8 | static_cast<unsigned char>(text[pos]);
        end = pos + 2;
        return ok;
    }
    end = pos;
    return ok;
}

// Returns the position after the literal at start, or start + 1 for any other character, so a
// caller can step through a line without stopping inside quotes. start must be within the text.
size_t literal_end(std::string_view text, size_t start) {
    if (text[start] == '"') {
        size_t i = start + 1;
        for (; i < text.size() && text[i] != '"'; ++i) {
            if (text[i] == '\\') ++i;
        }
        // The clamp covers a missing closing quote and a backslash as the last character, where i
        // has run past the end.
        return std::min(i + 1, text.size());
    }
    if (text[start] == '\'') {
        int64_t ignored = 0;
        size_t end = start + 1;
        scan_char_constant(text, start, ignored, end);
        return std::min(end, text.size());
    }
    return start + 1;
}

std::string qualified_name(const Assembly& assembly, std::string_view name) {
    // With the option on and the scope main, .loop becomes main.loop. Other names are returned as
    // they are.
    if (assembly.options->dot_locals && !name.empty() && name[0] == '.') return assembly.scope + std::string(name);
    return std::string(name);
}

// True means the text was well formed, not that the value is final: a forward reference in the
// first pass succeeds with known false, so callers have to look at both.
bool evaluate_expression(Assembly& assembly, std::string_view text, ExprValue& result) {
    ExprParser parser{assembly, text};
    result = parse_binary(parser, 1);
    skip_spaces(parser);
    // The parser stops at the first thing that is not an operator, so leftover text such as the
    // second number in 1 2 is caught here.
    if (!parser.failed && parser.pos < text.size()) {
        fail(parser, "unexpected '" + std::string(text.substr(parser.pos)) + "' after expression");
    }
    if (parser.failed) result = {0, false};
    result.undefined = parser.undefined;
    return !parser.failed;
}

// consumed counts both quotes: "A\x42" is 7 characters and gives the two bytes AB. On failure
// consumed is not set, and bytes may hold the part read so far.
bool parse_string_literal(std::string_view text, std::string& bytes, size_t& consumed) {
    if (text.empty() || text[0] != '"') return false;
    bytes.clear();
    size_t pos = 1;
    while (pos < text.size() && text[pos] != '"') {
        char c = text[pos++];
        if (c == '\\' && !read_escape(text, pos, c)) return false;
        bytes.push_back(c);
    }
    if (pos >= text.size()) return false;
    consumed = pos + 1;
    return true;
}

}  // namespace veska
