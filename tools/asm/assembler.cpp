// The assembler's passes: source lines in Motorola layout, labels,
// directives, INCLUDE, macros and conditional assembly, the pass loop that
// settles instruction lengths, and the memory image.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "asm_internal.h"

namespace veska {

namespace {

// Turns source text into symbols, a listing and a memory image by running over the same statements
// again and again. assemble_text calls run_pass until two passes in a row agree on lengths,
// symbols, numeric labels and section placements, or until this many have run; one last pass then
// keeps the errors and the bytes. A pass feeds its lines to assemble_line, which goes back through
// assemble_lines for INCLUDE and through expand_macro for a macro call. The shared state is one
// Assembly: run_pass clears what belongs to a pass, while lengths, loaded files and section
// placements carry over.
constexpr int MAX_PASSES = 64;
constexpr size_t MAX_ERRORS = 100;  // more are counted, not listed
constexpr int MAX_INCLUDE_DEPTH = 16;
// Five bytes fill 15 columns; further bytes of a statement go on listing lines of their own.
constexpr int LISTING_BYTES_PER_LINE = 5;

constexpr int MAX_MACRO_DEPTH = 32;

// Directives; a macro cannot take one of these names.
const char* const DIRECTIVES[] = {
    "ORG",  "EQU",   "=",    "SET",   "SETDP",  "FCB",  "FDB",   "FQB",     "FCC",        "FCN",
    "FCS",  "RMB",   "RMD",  "ZMB",   "BSZ",    "FILL", "ALIGN", "INCLUDE", "INCLUDEBIN", "END",
    "MACRO", "ENDM", "IF",   "IFNE",  "IFEQ",   "IFGT", "IFLT",  "IFGE",    "IFLE",       "IFDEF",
    "IFNDEF", "ELSE", "ENDIF", "ENDC", "NAM",   "TTL",  "OPT",   "PAGE",    "SPC",        "LIST",
    "NOLIST", "SECTION", "CODE", "DATA", "BSS",
};

// Accepted for the sources that use them, and ignored with their operands.
const char* const IGNORED_DIRECTIVES[] = {"NAM", "TTL", "OPT", "PAGE", "SPC", "LIST", "NOLIST"};

bool is_directive(const std::string& name) {
    for (const char* directive : DIRECTIVES) {
        if (name == directive) return true;
    }
    return false;
}

bool is_ignored_directive(const std::string& name) {
    for (const char* directive : IGNORED_DIRECTIVES) {
        if (name == directive) return true;
    }
    return false;
}

bool is_conditional(const std::string& name) {
    // A name starting with IF is looked up in the directive list, so a macro called IFX, say, is
    // not taken for a conditional and opens no block.
    return name.starts_with("IF") ? is_directive(name) : name == "ELSE" || name == "ENDIF" || name == "ENDC";
}

bool is_space(char c) {
    // The cast is needed because isspace is undefined for negative values, which a plain char
    // above 127 may have.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// The lines of a file; no more than a pass may read (one more, so that the
// budget says so where it runs out), so that a file of empty lines takes no
// more memory than a pass's worth.
std::vector<std::string> split_lines(std::string_view text, int64_t max_lines) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size() && lines.size() <= static_cast<size_t>(max_lines)) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string line(text.substr(start, end - start));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// Pads with zeros to at least `digits` digits. A longer value is not cut, so $10000 takes five,
// and a negative one shows as its 64-bit two's complement.
std::string hex_text(int64_t value, int digits) {
    char text[32];
    std::snprintf(text, sizeof text, "%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

// Where the operand field ends. A blank goes on where the operand cannot
// have ended: after `#`, `[`, `(`, `,` or an operator (where a term must
// follow), and before `,`, `]`, `)` or an operator followed by a term.
// Any other blank, and a `;` outside strings and character constants, ends
// it; what follows is a comment (`LDA #5 LOAD FIVE`, `ADDB # 48`,
// `JMP [ VECTOR ]`, `LDA #5 + 2`).

bool is_index_register_name(std::string_view name) {
    return name.size() == 1 && std::string_view("XYUSxyus").find(name[0]) != std::string_view::npos;
}

// A term starts at text[at], after any unary operators.
bool starts_term(std::string_view text, size_t at) {
    while (at < text.size() && std::string_view("-~!+").find(text[at]) != std::string_view::npos) ++at;
    // Only unary signs up to the end of the text make no term.
    if (at >= text.size()) return false;
    char c = text[at];
    // A percent sign begins a binary number only when 0 or 1 follows it directly.
    if (c == '%') return at + 1 < text.size() && (text[at + 1] == '0' || text[at + 1] == '1');
    return is_symbol_char(c) || c == '\'' || c == '(' || c == '*';
}

// After a term, the blanks before text[next] do not end the operand.
bool operand_goes_on(std::string_view text, size_t next) {
    // `next` must index a non-blank character; operand_end has dealt with the end of the text
    // before it asks.
    char c = text[next];
    if (c == ',' || c == ']' || c == ')') return true;
    // In `5 LOAD FIVE` no operator follows the blank, so the operand ends there. In `5 + 2` an
    // operator and a term follow, so it goes on. In `5 -` the sign has no term after it and is
    // left to the comment.
    size_t length = binary_operator_length(text.substr(next));
    if (length == 0) return false;
    size_t after = next + length;
    while (after < text.size() && is_space(text[after])) ++after;
    return starts_term(text, after);
}

// Scans token by token, switching between waiting for a term and having one, and returns the
// operand's length. `end` moves only after a token, so blanks in front of a comment are not
// counted.
size_t operand_end(std::string_view text) {
    bool want_term = true;      // at the start, after # [ ( , and operators
    bool after_comma = false;   // ",", maybe "-" or "--": an index register may come
    size_t end = 0;             // just past the last character of the operand
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == ';') break;
        if (is_space(c)) {
            size_t next = i;
            while (next < text.size() && is_space(text[next])) ++next;
            if (next == text.size() || text[next] == ';') break;
            if (!want_term && !operand_goes_on(text, next)) break;
            i = next;
            continue;
        }
        bool comma = false;
        if (c == '"' || c == '\'') {
            // Skipped as a whole, so that blanks, commas and semicolons inside a string or
            // character constant do not end the operand.
            i = literal_end(text, i);
            want_term = false;
        } else if (c == '#' || c == '(' || c == '[' || c == ',') {
            ++i;
            want_term = true;
            comma = c == ',';
        } else if (c == ')' || c == ']') {
            ++i;
            want_term = false;
        } else if (is_symbol_char(c) || (want_term && (c == '%' || c == '*'))) {
            // A name, a number or `*`. A percent sign or star is a term only while one is due;
            // after a term the branch below tests it as an operator.
            size_t start = i++;
            if (c != '*') {
                while (i < text.size() && is_symbol_char(text[i])) ++i;
            }
            // ,X+ and ,X++: the plus signs close the operand, no operator.
            if (after_comma && is_index_register_name(text.substr(start, i - start))) {
                while (i < text.size() && text[i] == '+') ++i;
            }
            // In `5,X+ NEXT` the plus is taken together with X, so no term is wanted at the blank
            // and the operand is `5,X+`. Read as an operator, the plus would ask for a term and
            // draw NEXT into the operand.
            want_term = false;
        } else if (!want_term && binary_operator_length(text.substr(i)) > 0) {
            i += binary_operator_length(text.substr(i));
            want_term = true;
        } else {
            // Unary operators and the < << > size prefixes wait for their
            // term; any other character is taken as part of one.
            comma = after_comma && c == '-';
            if (std::string_view("-~!+<>").find(c) == std::string_view::npos) want_term = false;
            ++i;
        }
        // Stays true over a minus sign, so that the X of `,-X` and `,--X` is still seen as an
        // index register; other tokens clear it unless they are a comma. Blanks leave it alone,
        // because the loop continues before this point.
        after_comma = comma;
        end = i;
    }
    return std::min(end, text.size());
}

// The result is a view into the line. It is empty when only blanks or a comment follow, which is
// how callers notice a missing operand.
std::string_view operand_field(std::string_view rest) {
    size_t start = 0;
    while (start < rest.size() && is_space(rest[start])) ++start;
    rest.remove_prefix(start);
    return rest.substr(0, operand_end(rest));
}

// The operand of FCC, FCN and FCS: a delimited string that may hold
// blanks. After the closing delimiter the rest of the line is a comment,
// blank or not (`FCC /HELLO/SIGNON MESSAGE`), except that a comma there
// goes on with bytes as in FCB.
std::string_view string_operand_field(std::string_view rest) {
    size_t start = 0;
    while (start < rest.size() && is_space(rest[start])) ++start;
    rest.remove_prefix(start);
    // A semicolon starts a comment, so it cannot serve as the delimiter.
    if (rest.empty() || rest[0] == ';') return {};
    // literal_end steps over escaped quotes and gives the index past the closing one, whereas find
    // gives the index of the closing delimiter itself; the increment below makes the two agree.
    size_t close = rest[0] == '"' ? literal_end(rest, 0) : rest.find(rest[0], 1);
    // With no closing delimiter everything is passed on, so that emit_fcc meets the same text and
    // reports it.
    if (close == std::string_view::npos) return rest;
    if (rest[0] != '"') ++close;
    if (close >= rest.size() || rest[close] != ',') return rest.substr(0, close);
    // For `/HI/,13 CR` the string ends at index 4, where the comma is, and operand_end finds 2
    // characters in `13 CR`, so the first 4 + 1 + 2 = 7 characters are kept: `/HI/,13`.
    return rest.substr(0, close + 1 + operand_end(rest.substr(close + 1)));
}

// ---- symbols ----------------------------------------------------------------

void define_symbol(Assembly& assembly, const std::string& name, ExprValue value, bool redefinable = false) {
    Symbol symbol{value.value, value.known, assembly.place, redefinable, value.undefined};
    // Inserts only a new name, so after a duplicate the first definition stays in force for the
    // rest of the pass.
    auto [it, inserted] = assembly.symbols.try_emplace(name, symbol);
    if (inserted) return;
    // Both definitions must come from SET: it cannot replace a label or an EQU, nor they a SET.
    // Symbols from the options are not redefinable either, so defining one again in the source is
    // reported.
    if (redefinable && it->second.redefinable) {
        it->second = symbol;
        return;
    }
    report_error(assembly, "duplicate label '" + name + "' (first defined at " + place_text(assembly, it->second.place) + ")");
}

bool is_numeric_label(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

void define_numeric_label(Assembly& assembly, std::string_view name, ExprValue value) {
    // Nine digits reach at most 999999999, far below the limit of int64_t, so the loop below
    // cannot overflow.
    if (name.size() > 9) {
        report_error(assembly, "local label '" + std::string(name) + "' is too long (at most 9 digits)");
        return;
    }
    int64_t number = 0;
    for (char c : name) number = number * 10 + (c - '0');
    // The same number may be defined many times, so there is no duplicate check; the list keeps
    // source order and notes the section each label belongs to.
    assembly.numeric_labels.push_back({number, value.value, value.known, assembly.current_section});
}

// ---- files ------------------------------------------------------------------

std::string file_key(const std::string& path, bool binary) {
    std::error_code ignored;
    // The error code keeps the call from throwing. If no path comes back, the path as given serves
    // as the key.
    std::string key = std::filesystem::weakly_canonical(path, ignored).string();
    if (key.empty()) key = path;
    // The prefix gives a file that is used both as source and as binary two entries, since each
    // way of loading fills a different member of SourceFile.
    return (binary ? "binary:" : "source:") + key;
}

// Loads a file once per assembly, as source lines or as bytes; its index,
// or -1 with `reason` if it cannot be read.
int load_file(Assembly& assembly, const std::string& path, bool binary, std::string& reason) {
    std::string key = file_key(path, binary);
    if (auto it = assembly.file_index.find(key); it != assembly.file_index.end()) return it->second;
    std::string content;
    const AsmBudgets& budgets = assembly.options->budgets;
    if (!read_whole_file(path, binary ? budgets.binary_file_bytes : budgets.source_file_bytes,
                         binary ? "an INCLUDEBIN file" : "a source file", content, reason)) {
        return -1;
    }
    if (binary) {
        assembly.files.push_back({path, {}, std::move(content)});
    } else {
        assembly.files.push_back({path, split_lines(content, budgets.pass_source_lines), {}});
    }
    int index = static_cast<int>(assembly.files.size()) - 1;
    assembly.file_index[key] = index;
    return index;
}

std::string resolve_include(const Assembly& assembly, const std::string& name) {
    namespace fs = std::filesystem;
    fs::path wanted(name);
    if (wanted.is_absolute()) return name;
    std::vector<fs::path> candidates;
    // Inside a macro body `place` is that of the call, so a relative name there is looked up
    // beside the file that calls the macro, not beside the one that defines it.
    fs::path including(assembly.files[static_cast<size_t>(assembly.place.file)].path);
    candidates.push_back(including.parent_path() / wanted);
    for (const std::string& dir : assembly.options->include_dirs) candidates.push_back(fs::path(dir) / wanted);
    // The first regular file wins, so a file beside the including one hides a file of the same
    // name in an include directory.
    for (const fs::path& candidate : candidates) {
        std::error_code ignored;
        if (fs::is_regular_file(candidate, ignored)) return candidate.lexically_normal().string();
    }
    // No candidate is a file: the first one is returned and left for load_file to try.
    return candidates.front().lexically_normal().string();
}

// Declared ahead because include_file and the assembly of a line call each other.
void assemble_lines(Assembly& assembly, int file);

// ---- the listing ------------------------------------------------------------

void list_line(Assembly& assembly, std::string_view source, const std::string& address, size_t first_byte,
               const std::string& value_field) {
    std::string bytes = value_field;
    size_t end = std::min(assembly.line_bytes.size(), first_byte + LISTING_BYTES_PER_LINE);
    for (size_t i = first_byte; i < end; ++i) {
        if (!bytes.empty()) bytes += ' ';
        bytes += hex_text(assembly.line_bytes[i], 2);
    }
    std::string text = address;
    text.resize(6, ' ');
    text += bytes;
    if (!source.empty()) {
        // The address takes 6 columns and the bytes 3 each, so the source text starts after 6 + 15
        // + 1 = 22 columns, or one blank past a value field that is longer.
        text.resize(std::max<size_t>(text.size(), 6 + 3 * LISTING_BYTES_PER_LINE) + 1, ' ');
        text += source;
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    assembly.listing += text;
    assembly.listing += '\n';
}

// One line of listing for the source line, then the bytes that do not fit.
void list_statement(Assembly& assembly, std::string_view source, bool show_address, const std::string& value_field) {
    if (!assembly.final_pass) return;
    std::string address = show_address ? hex_text(assembly.line_start, 4) : "";
    list_line(assembly, source, address, 0, value_field);
    // Twelve bytes at $1000 make three lines: five bytes with the source text at $1000, five at
    // $1005 and two at $100A.
    for (size_t at = LISTING_BYTES_PER_LINE; at < assembly.line_bytes.size(); at += LISTING_BYTES_PER_LINE) {
        list_line(assembly, "", hex_text(assembly.line_start + static_cast<int64_t>(at), 4), at, "");
    }
}

// ---- bytes into memory --------------------------------------------------------

void store_line_bytes(Assembly& assembly) {
    if (!spend_budget(assembly, assembly.output_bytes, static_cast<int64_t>(assembly.line_bytes.size()),
                      assembly.options->budgets.pass_output_bytes, "the lines emit more than ",
                      " bytes (memory holds 65536)")) {
        return;
    }
    const Section& section = assembly.sections[static_cast<size_t>(assembly.current_section)];
    if (section.bss && !assembly.line_bytes.empty()) {
        report_error(assembly, "BSS section '" + section.name + "' holds no bytes (RMB reserves space there)");
        assembly.location += static_cast<int64_t>(assembly.line_bytes.size());
        return;
    }
    if (!assembly.final_pass || assembly.line_bytes.empty()) {
        assembly.location += static_cast<int64_t>(assembly.line_bytes.size());
        return;
    }
    const AsmOptions& options = *assembly.options;
    int owner = static_cast<int>(assembly.owners.size());
    assembly.owners.push_back(assembly.place);
    bool reported = false;
    for (uint8_t byte : assembly.line_bytes) {
        int64_t address = assembly.location++;
        size_t at = static_cast<size_t>(address);  // used only once the range is checked
        std::string problem;
        if (address < 0 || address > 0xFFFF) {
            problem = "address $" + hex_text(address, 4) + " is outside the 6809's 64 KiB";
        } else if (options.fixed_image &&
                   (address < options.base || address >= static_cast<int64_t>(options.base) + options.size)) {
            problem = "address $" + hex_text(address, 4) + " is outside the image $" + hex_text(options.base, 4) +
                      "-$" + hex_text(static_cast<int64_t>(options.base) + options.size - 1, 4);
        } else if (assembly.memory[at] >= 0) {
            problem = "address $" + hex_text(address, 4) + " is written twice (first at " +
                      place_text(assembly, assembly.owners[static_cast<size_t>(assembly.memory_owner[at])]) + ")";
        }
        if (!problem.empty()) {
            if (!reported) report_error(assembly, problem);
            reported = true;
            continue;
        }
        assembly.memory[at] = byte;
        assembly.memory_owner[at] = owner;
    }
}

// ---- directives --------------------------------------------------------------

ExprValue evaluate_operand(Assembly& assembly, std::string_view operand, const char* directive) {
    ExprValue value;
    if (trim(operand).empty()) {
        report_error(assembly, std::string("missing operand for ") + directive);
        // Marked as not known, so that callers pass over their range checks and a missing operand
        // gives a single error.
        return {0, false, false};
    }
    // The evaluator reports its own errors, so its result is not tested here.
    evaluate_expression(assembly, operand, value);
    return value;
}

// FCB (size 1, strings allowed), FDB (2) and FQB (4): values, high byte first.
void emit_data_items(Assembly& assembly, std::string_view operand, int size, const char* directive) {
    for (std::string_view raw : split_operands(operand)) {
        std::string_view item = trim(raw);
        if (item.empty()) {
            report_error(assembly, std::string("missing value in ") + directive);
            continue;
        }
        // Only FCB takes strings; in FDB and FQB an item that starts with a quote goes to the
        // expression evaluator.
        if (item[0] == '"' && size == 1) {
            std::string bytes;
            size_t consumed = 0;
            if (!parse_string_literal(item, bytes, consumed) || consumed != item.size()) {
                report_error(assembly, "bad string " + std::string(item));
                continue;
            }
            assembly.line_bytes.insert(assembly.line_bytes.end(), bytes.begin(), bytes.end());
            continue;
        }
        ExprValue value;
        evaluate_expression(assembly, item, value);
        if (value.known && size == 4 && (value.value < -0x80000000LL || value.value > 0xFFFFFFFFLL)) {
            report_error(assembly, "32-bit value out of range: " + std::to_string(value.value));
        } else if (value.known && size == 2 && (value.value < -32768 || value.value > 65535)) {
            report_error(assembly, "16-bit value out of range (-32768..65535): " + std::to_string(value.value));
        } else if (value.known && size == 1 && (value.value < -128 || value.value > 255)) {
            report_error(assembly, "8-bit value out of range (-128..255): " + std::to_string(value.value));
        }
        // Runs after a range error and for an unknown value too, so that the item takes `size`
        // bytes in each pass. With size 2, $1234 is shifted by 8 and then by 0 and gives $12, $34;
        // -2 gives $FF, $FE.
        for (int shift = (size - 1) * 8; shift >= 0; shift -= 8) {
            assembly.line_bytes.push_back(static_cast<uint8_t>((value.value >> shift) & 0xFF));
        }
    }
}

// FCC, FCN (then a zero byte) and FCS (the string's last byte with bit 7
// set): a string between two equal delimiters ("..." takes escapes, any
// other delimiter is taken literally), optionally followed by ,items as FCB.
void emit_fcc(Assembly& assembly, const std::string& op, std::string_view rest) {
    rest = trim(rest);
    if (rest.empty()) {
        report_error(assembly, "missing string for " + op);
        return;
    }
    std::string bytes;
    size_t consumed = 0;
    if (rest[0] == '"') {
        if (!parse_string_literal(rest, bytes, consumed)) {
            report_error(assembly, "unterminated string in " + op);
            return;
        }
    } else {
        size_t close = rest.find(rest[0], 1);
        if (close == std::string_view::npos) {
            report_error(assembly, "unterminated string in " + op + " (no closing " + character_at(rest, 0) + ")");
            return;
        }
        bytes = std::string(rest.substr(1, close - 1));
        consumed = close + 1;
    }
    if (op == "FCS" && !bytes.empty()) bytes.back() = static_cast<char>(bytes.back() | 0x80);
    if (op == "FCN") bytes.push_back('\0');
    assembly.line_bytes.insert(assembly.line_bytes.end(), bytes.begin(), bytes.end());
    // The operand field holds nothing after the string but ",bytes".
    std::string_view after = trim(rest.substr(consumed));
    if (after.starts_with(',')) emit_data_items(assembly, after.substr(1), 1, "FCB");
}

// The file of INCLUDE or INCLUDEBIN, quoted or not; its index or -1.
int open_included_file(Assembly& assembly, std::string_view operand, const std::string& op) {
    operand = trim(operand);
    std::string name(operand);
    if (operand.size() >= 2 && operand.front() == '"' && operand.back() == '"') {
        name = std::string(operand.substr(1, operand.size() - 2));
    }
    if (name.empty()) {
        report_error(assembly, "missing file name for " + op);
        return -1;
    }
    // Looked for once per including file, found or not: a file included
    // many times costs no more look-ups.
    const bool binary = op == "INCLUDEBIN";
    const auto key = std::make_pair(assembly.place.file, (binary ? "binary:" : "source:") + name);
    auto found = assembly.resolved_includes.find(key);
    if (found == assembly.resolved_includes.end()) {
        IncludedFile included;
        included.index = load_file(assembly, resolve_include(assembly, name), binary, included.reason);
        found = assembly.resolved_includes.emplace(key, std::move(included)).first;
    }
    if (found->second.index < 0) report_error(assembly, "cannot open include file '" + name + "': " + found->second.reason);
    return found->second.index;
}

void include_file(Assembly& assembly, std::string_view operand) {
    // Without this limit a file that includes itself would recurse until the stack is used up,
    // since load_file hands out the same lines each time.
    if (assembly.include_depth >= MAX_INCLUDE_DEPTH) {
        report_error(assembly, "INCLUDE nested too deeply (is a file including itself?)");
        return;
    }
    int file = open_included_file(assembly, operand, "INCLUDE");
    if (file < 0) return;
    // assemble_lines moves `place` along the included file; it is put back so that later messages
    // for this statement name the INCLUDE line again.
    SourcePlace saved = assembly.place;
    ++assembly.include_depth;
    assemble_lines(assembly, file);
    --assembly.include_depth;
    assembly.place = saved;
}

// A count for RMB, RMD, ZMB, BSZ: 0 up to what is left of the 64 KiB.
bool count_operand(Assembly& assembly, std::string_view operand, const std::string& op, int64_t unit, int64_t& count) {
    ExprValue value = evaluate_operand(assembly, operand, op.c_str());
    // Nothing is reserved while the count is unknown. A pass that knows it moves the labels behind
    // it, and the pass loop goes on until they stand still.
    if (!value.known) return false;
    // The end may be $10000, one past the last address. At $FFFE an RMD of 1 needs 2 bytes and
    // fits; an RMD of 2 would reach $10002 and is refused.
    if (value.value < 0 || value.value > 0x10000 || assembly.location + value.value * unit > 0x10000) {
        report_error(assembly, op + " count out of range: " + std::to_string(value.value));
        return false;
    }
    count = value.value;
    return true;
}

// ALIGN n[,fill]: up to the next multiple of n, reserved or filled.
void align_location(Assembly& assembly, std::string_view operand) {
    std::vector<std::string_view> items = split_operands(operand);
    if (trim(operand).empty() || items.size() > 2) {
        report_error(assembly, "ALIGN needs a boundary and an optional fill byte");
        return;
    }
    ExprValue boundary;
    evaluate_expression(assembly, items[0], boundary);
    if (!boundary.known) return;
    if (boundary.value < 1 || boundary.value > 0x10000) {
        report_error(assembly, "ALIGN boundary out of range (1..65536): " + std::to_string(boundary.value));
        return;
    }
    // At $1003 with a boundary of 16 the remainder is 3, so 13 bytes lead to $1010. The outer
    // remainder turns a full 16 into 0 when the location is aligned already. The boundary need not
    // be a power of two.
    int64_t pad = (boundary.value - assembly.location % boundary.value) % boundary.value;
    if (items.size() == 1) {
        // Moves the counter without emitting bytes, so this form can be used in a BSS section;
        // padding with a fill byte is refused there by store_line_bytes.
        assembly.location += pad;
        return;
    }
    ExprValue fill;
    evaluate_expression(assembly, items[1], fill);
    if (fill.known && (fill.value < -128 || fill.value > 255)) {
        report_error(assembly, "8-bit value out of range (-128..255): " + std::to_string(fill.value));
    }
    // Emitted like data, so store_line_bytes advances the location and checks each address.
    assembly.line_bytes.assign(static_cast<size_t>(pad), static_cast<uint8_t>(fill.value & 0xFF));
}

// ---- sections -------------------------------------------------------------------

bool same_name(std::string_view a, std::string_view b) {
    return upper(a) == upper(b);
}

// The index of the section called `name`, added (with its kind) when new.
int find_section(Assembly& assembly, std::string_view name, bool bss) {
    // An existing section keeps the kind it was made with: `bss` applies only to a new one.
    // Sections are appended and not removed between passes, so an index found in one pass is valid
    // in the next.
    for (size_t i = 0; i < assembly.sections.size(); ++i) {
        if (same_name(assembly.sections[i].name, name)) return static_cast<int>(i);
    }
    Section section;
    section.name = std::string(name);
    section.bss = bss;
    assembly.sections.push_back(section);
    return static_cast<int>(assembly.sections.size()) - 1;
}

// The sections used in this pass in memory order: by first use, the BSS
// sections after the others.
std::vector<int> memory_order(const Assembly& assembly) {
    std::vector<int> order;
    // Sections first used in the order code, bss, data therefore lie in memory as code, data, bss.
    for (bool bss : {false, true}) {
        std::vector<int> kind;
        for (size_t i = 0; i < assembly.sections.size(); ++i) {
            if (assembly.sections[i].rank >= 0 && assembly.sections[i].bss == bss) kind.push_back(static_cast<int>(i));
        }
        std::sort(kind.begin(), kind.end(), [&](int a, int b) {
            return assembly.sections[static_cast<size_t>(a)].rank < assembly.sections[static_cast<size_t>(b)].rank;
        });
        order.insert(order.end(), kind.begin(), kind.end());
    }
    return order;
}

// Where each used section starts when no ORG places it: the first at 0,
// each other one where the one before it in memory ended. -1 if unused.
std::vector<int64_t> section_placements(const Assembly& assembly) {
    std::vector<int64_t> placements(assembly.sections.size(), -1);
    int64_t cursor = 0;
    for (int index : memory_order(assembly)) {
        placements[static_cast<size_t>(index)] = cursor;
        // The end counts even when an ORG moved the section: after one that was set to $C000 and
        // holds 16 bytes, the next is placed at $C010.
        cursor = assembly.sections[static_cast<size_t>(index)].end;
    }
    return placements;
}

// Where the previous pass placed a section, or -1.
int64_t previous_placement(const Assembly& assembly, int index) {
    size_t at = static_cast<size_t>(index);
    // A section first named in the current pass has no entry in the list yet, hence the size test.
    return at < assembly.placements.size() ? assembly.placements[at] : -1;
}

// The first use of a section in this pass: it starts where the previous
// pass placed it, or, the first time, after the sections used so far.
void enter_section(Assembly& assembly, int index) {
    Section& section = assembly.sections[static_cast<size_t>(index)];
    // Ranked before memory_order is called below, because that lists only sections with a rank and
    // the loop has to meet this one to stop at it.
    section.rank = assembly.sections_used++;
    int64_t start = previous_placement(assembly, index);
    if (start < 0) {
        start = 0;
        // Finds the end of the section just before this one in memory. When data is entered after
        // code and bss, the order is code, data, bss, so data starts at the end of code and may
        // share addresses with bss for now; the next pass uses the placements computed after this
        // one.
        for (int other : memory_order(assembly)) {
            if (other == index) break;
            start = assembly.sections[static_cast<size_t>(other)].end;
        }
    }
    section.location = start;
    // A section that stays empty ends where it starts, so the one after it gets the same address.
    section.end = start;
    section.scope.clear();
    section.has_content = false;
}

// Makes `index` the current section: the location counter and the scope
// of dot locals are the ones it had when it was left.
void switch_section(Assembly& assembly, int index) {
    Section& from = assembly.sections[static_cast<size_t>(assembly.current_section)];
    // While a section is current, its counter and scope live in the Assembly and the copies here
    // are out of date. Saving them before loading also means that naming the current section again
    // changes nothing.
    from.location = assembly.location;
    from.scope = assembly.scope;
    assembly.current_section = index;
    Section& to = assembly.sections[static_cast<size_t>(index)];
    if (to.rank < 0) enter_section(assembly, index);
    assembly.location = to.location;
    // The start of the line was taken in the old section; it moves along so that the listing shows
    // the address in the new one.
    assembly.line_start = to.location;
    assembly.scope = to.scope;
}

// The default section is used from its first line that places something
// (a label, ORG, code, data, a reservation), so that a source that starts
// with SECTION lays its sections out in the order it names them.
void use_current_section(Assembly& assembly) {
    Section& section = assembly.sections[static_cast<size_t>(assembly.current_section)];
    // Only the default section can be current without a rank, since switch_section enters the
    // others as it makes them current.
    if (section.rank >= 0) return;
    enter_section(assembly, assembly.current_section);
    assembly.location = section.location;
    assembly.line_start = section.location;
    assembly.scope.clear();
}

// After a line: what it wrote or reserved, [line_start, location), belongs
// to the current section's extent.
void note_section_extent(Assembly& assembly) {
    Section& section = assembly.sections[static_cast<size_t>(assembly.current_section)];
    // A line that did not move the counter, such as SETDP or RMB 0, does not count as content.
    if (assembly.location <= assembly.line_start) return;
    // `low` and `high` may still hold values of the previous pass, because only the flag is
    // cleared. The first content in a pass therefore replaces them, and later content widens them.
    section.low = section.has_content ? std::min(section.low, assembly.line_start) : assembly.line_start;
    section.high = section.has_content ? std::max(section.high, assembly.location) : assembly.location;
    section.has_content = true;
    // The end only grows, so an ORG back to a lower address does not pull the next section down.
    section.end = std::max(section.end, assembly.location);
}

// SECTION name[,BSS], CODE, DATA, BSS. A section named bss or .bss is a
// BSS section without saying so.
void assemble_section(Assembly& assembly, const std::string& op, std::string_view operand) {
    std::string name;  // CODE, DATA and BSS are the sections code, data and bss
    for (char c : op) name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    bool bss_flag = false;
    if (op == "SECTION") {
        std::vector<std::string_view> items = split_operands(operand);
        name = std::string(trim(items[0]));
        if (items.size() == 2 && same_name(trim(items[1]), "BSS")) {
            bss_flag = true;
        } else if (items.size() > 1) {
            report_error(assembly, "SECTION takes a name and optionally BSS, not '" + std::string(trim(operand)) + "'");
            return;
        }
        // Unlike a label, a section name may start with a digit.
        if (name.empty() || (!is_symbol_start(name[0]) && !std::isdigit(static_cast<unsigned char>(name[0])))) {
            report_error(assembly, "SECTION needs a name");
            return;
        }
        for (char c : name) {
            if (!is_symbol_char(c)) {
                report_error(assembly, "bad section name '" + name + "'");
                return;
            }
        }
    }
    bool bss = bss_flag || same_name(name, "bss") || same_name(name, ".bss");
    int index = find_section(assembly, name, bss);
    const Section& section = assembly.sections[static_cast<size_t>(index)];
    // Only this direction is an error; naming a BSS section again without the BSS word is accepted
    // and keeps its kind. The switch below is made in both cases, so the following lines land in
    // the section they name.
    if (bss_flag && !section.bss) {
        report_error(assembly, "section '" + section.name + "' holds bytes, it cannot become BSS");
    }
    // assemble_text returns the sections and adds their table to the listing only when this is
    // set.
    assembly.section_directives = true;
    switch_section(assembly, index);
}

// ---- one line -----------------------------------------------------------------

struct LineFields {
    std::string label;     // as written, without the colon
    std::string mnemonic;  // upper case
    // A view into the text given to split_fields, which has to outlive these fields.
    std::string_view rest; // everything after the mnemonic, comment included
};

bool is_valid_symbol(std::string_view name) {
    if (name.empty() || !is_symbol_start(name[0])) return false;
    if (name[0] == '.' && name.size() == 1) return false;
    for (char c : name) {
        if (!is_symbol_char(c)) return false;
    }
    return true;
}

// Splits a line into label, mnemonic and the rest. A name in column 1 is
// always a label (its colon optional), even when spelled like a mnemonic;
// an indented name ending with a colon is one too. `quiet` reports nothing
// (for lines that are skipped or stored in a macro).
bool split_fields(Assembly& assembly, std::string_view line, LineFields& fields, bool quiet) {
    size_t pos = 0;
    auto skip_spaces = [&] {
        while (pos < line.size() && is_space(line[pos])) ++pos;
    };
    auto read_token = [&] {
        size_t start = pos;
        while (pos < line.size() && !is_space(line[pos]) && line[pos] != ';') ++pos;
        return line.substr(start, pos - start);
    };
    // Needs a line that is not empty; both callers turn blank lines away with is_comment_line
    // first.
    if (!is_space(line[0])) {
        while (pos < line.size() && is_symbol_char(line[pos])) ++pos;
        std::string_view name = line.substr(0, pos);
        bool colon = pos < line.size() && line[pos] == ':';
        if (colon) ++pos;
        // `X=5` needs no blanks: the equals sign ends the label and becomes the mnemonic below. A
        // name that runs into another character, as in `A-B`, makes a bad label.
        bool separated = colon || pos == line.size() || is_space(line[pos]) || line[pos] == ';' || line[pos] == '=';
        if ((!is_valid_symbol(name) && !is_numeric_label(name)) || !separated) {
            // Goes back to column 1 so that the message shows the whole token, not just the part
            // behind the name.
            pos = 0;
            if (!quiet) report_error(assembly, "bad label '" + std::string(read_token()) + "'");
            return false;
        }
        fields.label = std::string(name);
    } else {
        skip_spaces();
        size_t start = pos;
        std::string_view token = read_token();
        // The token without its last character, which is the label's name if that character is a
        // colon.
        std::string_view name = token.substr(0, token.empty() ? 0 : token.size() - 1);
        if (token.size() > 1 && token.back() == ':' && (is_valid_symbol(name) || is_numeric_label(name))) {
            fields.label = std::string(name);
        } else {
            // Not a label, so the same token is read again as the mnemonic.
            pos = start;
        }
    }
    skip_spaces();
    // The equals sign needs no blank after it: `X =5` splits into label X, mnemonic = and the rest
    // 5.
    if (pos < line.size() && line[pos] == '=') {
        fields.mnemonic = "=";
        ++pos;
    } else {
        fields.mnemonic = upper(read_token());
    }
    fields.rest = line.substr(pos);
    return true;
}

bool is_comment_line(std::string_view line) {
    // Trimmed first, so an indented star or semicolon marks a comment line as well.
    std::string_view text = trim(line);
    return text.empty() || text[0] == '*' || text[0] == ';';
}

// ---- macros -------------------------------------------------------------------

// A line between MACRO and its ENDM: stored, or the end of the definition.
void collect_macro_line(Assembly& assembly, const std::string& text) {
    LineFields fields;
    // A line that cannot be split is stored as it stands; its error appears only if the macro is
    // expanded and the line is active.
    if (!is_comment_line(text) && split_fields(assembly, text, fields, true)) {
        if (fields.mnemonic == "MACRO") ++assembly.defining_depth;
        // At depth 0 this ENDM closes the definition. Otherwise it belongs to an inner MACRO: the
        // depth drops by one and the line is stored like the rest, so the inner macro comes to
        // exist when the outer one is expanded.
        if (fields.mnemonic == "ENDM" && assembly.defining_depth-- == 0) {
            assembly.defining = false;
            // On a duplicate the first definition stays in the map.
            auto [it, inserted] = assembly.macros.try_emplace(assembly.defining_name, assembly.defining_macro);
            if (!inserted) {
                SourcePlace here = assembly.place;
                // Errors are reported at `place`, so it is moved for a moment to the MACRO line,
                // where the repeated name stands.
                assembly.place = assembly.defining_macro.place;
                report_error(assembly, "duplicate macro '" + assembly.defining_name + "' (first defined at " +
                                           place_text(assembly, it->second.place) + ")");
                assembly.place = here;
            }
            return;
        }
    }
    assembly.defining_macro.lines.push_back(text);
}

// A body line with \1-\9 (the arguments, empty when not given), \0 (their
// count) and \@ (a suffix unique to this expansion) replaced, into `out`;
// false once the arguments make it longer than `max_text` characters (and
// than it was written).
bool substitute_parameters(std::string_view line, const std::vector<std::string>& arguments,
                           const std::string& unique, size_t max_text, std::string& out) {
    const size_t limit = std::max(max_text, line.size());
    out.clear();
    for (size_t i = 0; i < line.size(); ++i) {
        char next = i + 1 < line.size() ? line[i + 1] : '\0';
        if (line[i] == '\\' && next >= '1' && next <= '9') {
            size_t index = static_cast<size_t>(next - '1');
            if (index < arguments.size()) out += arguments[index];
            ++i;
        } else if (line[i] == '\\' && next == '0') {
            out += std::to_string(arguments.size());
            ++i;
        } else if (line[i] == '\\' && next == '@') {
            out += unique;
            ++i;
        } else {
            out += line[i];
        }
        if (out.size() > limit) return false;
    }
    return true;
}

// Declared ahead because expansion and the assembly of a line call each other; that is how a body
// can call or define macros.
void assemble_line(Assembly& assembly, const std::string& text);

void expand_macro(Assembly& assembly, const std::string& name, const Macro& macro, std::string_view operand) {
    if (assembly.macro_stack.size() >= static_cast<size_t>(MAX_MACRO_DEPTH)) {
        if (!assembly.expansion_limit_reported) {
            report_error(assembly, "macro '" + name + "' nested more than " + std::to_string(MAX_MACRO_DEPTH) +
                                       " deep (does it call itself without end?)");
        }
        assembly.expansion_limit_reported = true;
        return;
    }
    const AsmBudgets& budgets = assembly.options->budgets;
    std::vector<std::string> arguments;
    if (!trim(operand).empty()) {
        for (std::string_view argument : split_operands(operand)) {
            arguments.emplace_back(trim(argument));
            if (arguments.back().size() > budgets.macro_text) {
                report_error(assembly,
                             "macro argument longer than " + std::to_string(budgets.macro_text) + " characters");
                return;
            }
        }
    }
    // A macro calling itself twice runs into the depth at every leaf and
    // into this budget at last: the depth, reported already, says it all.
    if (!spend_budget(assembly, assembly.expanded_lines, static_cast<int64_t>(macro.lines.size()),
                      budgets.pass_expanded_lines,
                      assembly.expansion_limit_reported ? nullptr : "macros expand to more than ", " lines")) {
        return;
    }
    std::string unique = "_" + std::to_string(++assembly.macro_expansions);
    std::vector<std::string> lines = macro.lines;  // a copy: the body may define macros
    SourcePlace call = assembly.place;
    assembly.macro_stack.push_back(name);
    std::string expanded;
    for (const std::string& line : lines) {
        if (assembly.ended || assembly.exhausted) break;
        assembly.place = call;
        ++assembly.statement;
        if (!substitute_parameters(line, arguments, unique, budgets.macro_text, expanded)) {
            report_error(assembly, "macro line longer than " + std::to_string(budgets.macro_text) +
                                       " characters once its arguments are in");
            continue;
        }
        if (!spend_budget(assembly, assembly.expanded_bytes, static_cast<int64_t>(expanded.size()) + 1,
                          budgets.pass_expanded_bytes, "macros expand to more than ", " bytes")) {
            break;
        }
        assemble_line(assembly, expanded);
    }
    assembly.macro_stack.pop_back();
    assembly.place = call;
}

// ---- conditional assembly -----------------------------------------------------

bool lines_active(const Assembly& assembly) {
    // The innermost entry is enough, because an IF inside a skipped block is pushed as inactive
    // and its ELSE cannot make it active.
    return assembly.conditionals.empty() || assembly.conditionals.back().active;
}

// The truth of IF, IFNE, IFEQ, IFGT, IFLT, IFGE, IFLE, IFDEF and IFNDEF.
// A value not known yet counts as false; in the final pass it is an error.
bool condition_holds(Assembly& assembly, const std::string& op, std::string_view operand) {
    if (op == "IFDEF" || op == "IFNDEF") {
        std::string_view name = trim(operand);
        if (!is_valid_symbol(name)) {
            report_error(assembly, op + " needs a symbol name");
            return false;
        }
        // Looks only at the symbols defined so far in this pass. A name defined further down
        // therefore counts as undefined in each pass, and the choice does not flip between them.
        bool defined = assembly.symbols.count(qualified_name(assembly, name)) != 0;
        return op == "IFDEF" ? defined : !defined;
    }
    ExprValue value = evaluate_operand(assembly, operand, op.c_str());
    if (!value.known) {
        // An undefined symbol or a missing operand has been reported already; this message is for
        // a value that is merely not known yet.
        if (!value.undefined && trim(operand).size() > 0) {
            report_error(assembly, op + " needs a value known where it stands: " + std::string(trim(operand)));
        }
        return false;
    }
    if (op == "IFEQ") return value.value == 0;
    if (op == "IFGT") return value.value > 0;
    if (op == "IFLT") return value.value < 0;
    if (op == "IFGE") return value.value >= 0;
    if (op == "IFLE") return value.value <= 0;
    return value.value != 0;  // IF, IFNE
}

void assemble_conditional(Assembly& assembly, const std::string& op, std::string_view operand) {
    std::vector<Conditional>& stack = assembly.conditionals;
    if (op == "ELSE") {
        if (stack.empty() || stack.back().else_seen) {
            report_error(assembly, stack.empty() ? "ELSE without IF" : "second ELSE for one IF");
            return;
        }
        Conditional& top = stack.back();
        top.else_seen = true;
        // The lines after ELSE are assembled only if the IF failed and the block around it is
        // itself active. Inside a skipped block `taken` is false as well, so that test alone would
        // not do.
        top.active = top.enclosing_active && !top.taken;
        top.taken = true;
        return;
    }
    if (op == "ENDIF" || op == "ENDC") {
        if (stack.empty()) report_error(assembly, op + " without IF");
        else stack.pop_back();
        return;
    }
    Conditional conditional;
    conditional.enclosing_active = lines_active(assembly);
    conditional.place = assembly.place;
    // Inside a skipped block the condition is not even evaluated.
    conditional.taken = conditional.enclosing_active && condition_holds(assembly, op, operand);
    conditional.active = conditional.taken;
    // Pushed for a failed or skipped IF too, so that its ENDIF removes this entry and not that of
    // an outer IF.
    stack.push_back(conditional);
}

// ---- the line ----------------------------------------------------------------------

void assemble_line(Assembly& assembly, const std::string& text) {
    assembly.line_start = assembly.location;
    assembly.line_bytes.clear();
    std::string_view line = text;
    if (assembly.defining) {
        collect_macro_line(assembly, text);
        list_statement(assembly, line, false, "");
        return;
    }
    if (is_comment_line(line)) {
        list_statement(assembly, line, false, "");
        return;
    }
    LineFields fields;
    bool active = lines_active(assembly);
    bool split = split_fields(assembly, line, fields, !active);
    const std::string& op = fields.mnemonic;
    if (split && is_conditional(op)) {
        assemble_conditional(assembly, op, operand_field(fields.rest));
        list_statement(assembly, line, false, "");
        return;
    }
    if (!active || !split) {
        list_statement(assembly, line, false, "");
        return;
    }
    bool numeric = is_numeric_label(fields.label);
    std::string label = fields.label.empty() || numeric ? "" : qualified_name(assembly, fields.label);
    bool string_directive = op == "FCC" || op == "FCN" || op == "FCS";
    std::string_view operand = string_directive ? string_operand_field(fields.rest) : operand_field(fields.rest);

    if (op == "MACRO") {
        if (fields.label.empty() || numeric) {
            report_error(assembly, "MACRO needs a name in the label field");
        } else if (is_directive(upper(fields.label))) {
            report_error(assembly, "a macro cannot be called '" + fields.label + "', a directive's name");
        }
        assembly.defining = true;
        assembly.defining_depth = 0;
        assembly.defining_name = upper(fields.label);
        assembly.defining_macro = Macro{{}, assembly.place};
        list_statement(assembly, line, false, "");
        return;
    }
    if (op == "ENDM") {
        report_error(assembly, "ENDM without MACRO");
        list_statement(assembly, line, false, "");
        return;
    }
    if (op == "EQU" || op == "=" || op == "SET") {
        ExprValue value = evaluate_operand(assembly, operand, op == "SET" ? "SET" : "EQU");
        if (fields.label.empty()) report_error(assembly, (op == "SET" ? "SET" : "EQU") + std::string(" needs a label"));
        else if (numeric) report_error(assembly, "a local label cannot take " + (op == "=" ? "EQU" : op));
        else define_symbol(assembly, label, value, op == "SET");
        list_statement(assembly, line, false, "=" + format_value(value.value));
        return;
    }
    bool macro_call = assembly.macros.count(op) != 0 && !is_directive(op);
    if (op == "SECTION" || op == "CODE" || op == "DATA" || op == "BSS") {
        assemble_section(assembly, op, operand);
        if (!label.empty() && fields.label[0] != '.') assembly.scope = label;
        if (!label.empty()) define_symbol(assembly, label, {assembly.location, true, false});
        if (numeric) define_numeric_label(assembly, fields.label, {assembly.location, true, false});
        const Section& section = assembly.sections[static_cast<size_t>(assembly.current_section)];
        list_statement(assembly, line, true, "section " + section.name);
        return;
    }
    bool places = !fields.label.empty() || !(op == "INCLUDE" || op == "SETDP" || op == "END" ||
                                             is_ignored_directive(op) || macro_call);
    if (places) use_current_section(assembly);
    if (!label.empty() && fields.label[0] != '.') assembly.scope = label;
    if (op == "ORG") {
        ExprValue value = evaluate_operand(assembly, operand, "ORG");
        if (value.known && (value.value < 0 || value.value > 0xFFFF)) {
            report_error(assembly, "ORG address out of range: " + std::to_string(value.value));
        } else {
            assembly.location = value.value;
            assembly.line_start = value.value;
        }
        if (!label.empty()) define_symbol(assembly, label, {assembly.location, value.known, value.undefined});
        if (numeric) define_numeric_label(assembly, fields.label, {assembly.location, value.known, false});
        list_statement(assembly, line, true, "");
        return;
    }
    if (!label.empty()) define_symbol(assembly, label, {assembly.location, true, false});
    if (numeric) define_numeric_label(assembly, fields.label, {assembly.location, true, false});
    if (op.empty()) {
        list_statement(assembly, line, true, "");
        return;
    }
    if (op == "INCLUDE") {
        list_statement(assembly, line, false, "");
        include_file(assembly, operand);
        return;
    }
    if (macro_call) {
        list_statement(assembly, line, true, "");
        Macro body = assembly.macros[op];  // a copy: the expansion may define macros
        expand_macro(assembly, op, body, operand);
        return;
    }
    bool show_address = true;
    int64_t count = 0;
    if (is_ignored_directive(op)) {
        show_address = false;
    } else if (op == "SETDP") {
        ExprValue value = evaluate_operand(assembly, operand, "SETDP");
        if (value.known && (value.value < 0 || value.value > 0xFF)) {
            report_error(assembly, "SETDP page out of range (0..255): " + std::to_string(value.value));
        } else {
            assembly.direct_page = static_cast<int>(value.value);
        }
        show_address = false;
    } else if (op == "END") {
        if (!operand.empty()) {
            ExprValue entry = evaluate_operand(assembly, operand, "END");
            if (entry.known && (entry.value < 0 || entry.value > 0xFFFF)) {
                report_error(assembly, "END address out of range: " + std::to_string(entry.value));
            }
            assembly.has_entry = true;
            assembly.entry = entry.value & 0xFFFF;
        }
        assembly.ended = true;
        show_address = false;
    } else if (op == "FCB" || op == "FDB" || op == "FQB") {
        if (operand.empty()) report_error(assembly, "missing value in " + op);
        else emit_data_items(assembly, operand, op == "FCB" ? 1 : op == "FDB" ? 2 : 4, op.c_str());
    } else if (string_directive) {
        emit_fcc(assembly, op, operand);
    } else if (op == "RMB" || op == "RMD") {
        int64_t unit = op == "RMB" ? 1 : 2;
        if (count_operand(assembly, operand, op, unit, count)) assembly.location += count * unit;
    } else if (op == "ZMB" || op == "BSZ") {
        if (count_operand(assembly, operand, op, 1, count)) assembly.line_bytes.assign(static_cast<size_t>(count), 0);
    } else if (op == "ALIGN") {
        align_location(assembly, operand);
    } else if (op == "INCLUDEBIN") {
        int file = open_included_file(assembly, operand, op);
        if (file >= 0) {
            const std::string& bytes = assembly.files[static_cast<size_t>(file)].bytes;
            assembly.line_bytes.assign(bytes.begin(), bytes.end());
        }
    } else if (op == "FILL") {
        std::vector<std::string_view> items = split_operands(operand);
        if (items.size() != 2) {
            report_error(assembly, "FILL needs a value and a count");
        } else {
            ExprValue value;
            ExprValue fill_count;
            evaluate_expression(assembly, items[0], value);
            evaluate_expression(assembly, items[1], fill_count);
            if (value.known && (value.value < -128 || value.value > 255)) {
                report_error(assembly, "8-bit value out of range (-128..255): " + std::to_string(value.value));
            }
            // A count not known yet (a forward reference) fills nothing in this pass.
            if (fill_count.known && (fill_count.value < 0 || fill_count.value > 0x10000)) {
                report_error(assembly, "FILL count out of range: " + std::to_string(fill_count.value));
            } else if (fill_count.known) {
                assembly.line_bytes.assign(static_cast<size_t>(fill_count.value),
                                           static_cast<uint8_t>(value.value & 0xFF));
            }
        }
    } else {
        std::vector<const OpcodeEntry*> entries = find_mnemonic(op);
        if (entries.empty()) {
            report_error(assembly, "unknown mnemonic '" + op + "'");
        } else {
            // An instruction without operand takes what follows as a comment.
            if (entries.front()->mode == MODE_INHERENT) operand = {};
            assemble_instruction(assembly, op, entries, operand);
        }
    }
    list_statement(assembly, line, show_address, "");
    store_line_bytes(assembly);
    note_section_extent(assembly);
}

void assemble_lines(Assembly& assembly, int file) {
    size_t index = static_cast<size_t>(file);
    for (size_t i = 0; i < assembly.files[index].lines.size() && !assembly.ended && !assembly.exhausted; ++i) {
        assembly.place = {file, static_cast<int>(i) + 1};
        std::string line = assembly.files[index].lines[i];  // a copy: INCLUDE may grow `files`
        const AsmBudgets& budgets = assembly.options->budgets;
        if (!spend_budget(assembly, assembly.source_lines, 1, budgets.pass_source_lines,
                          "the sources run to more than ", " lines (each INCLUDE counts anew)") ||
            !spend_budget(assembly, assembly.source_bytes, static_cast<int64_t>(line.size()) + 1,
                          budgets.pass_source_bytes, "the sources run to more than ",
                          " bytes (each INCLUDE counts anew)")) {
            return;
        }
        assemble_line(assembly, line);
        ++assembly.statement;
    }
}

// After the last line: a MACRO or IF left open is reported where it began.
void check_open_blocks(Assembly& assembly) {
    if (assembly.exhausted) return;  // the blocks were cut off, not left open
    if (assembly.defining) {
        assembly.place = assembly.defining_macro.place;
        report_error(assembly, "MACRO '" + assembly.defining_name + "' without ENDM");
    }
    if (!assembly.conditionals.empty() && !assembly.ended) {
        assembly.place = assembly.conditionals.back().place;
        report_error(assembly, "IF without ENDIF");
    }
}

bool same_numeric_labels(const std::vector<NumericLabel>& a, const std::vector<NumericLabel>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Labels are compared position by position, as a number that occurs more than once
        // identifies no single label.
        if (a[i].number != b[i].number || a[i].value != b[i].value || a[i].known != b[i].known ||
            a[i].section != b[i].section) {
            return false;
        }
    }
    return true;
}

bool same_symbols(const std::map<std::string, Symbol>& a, const std::map<std::string, Symbol>& b) {
    if (a.size() != b.size()) return false;
    // Both maps are sorted by name, so with equal sizes a walk side by side finds any difference.
    // Only values and whether they are known count; the place of a definition does not.
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
        if (ia->first != ib->first || ia->second.value != ib->second.value || ia->second.known != ib->second.known) {
            return false;
        }
    }
    return true;
}

void run_pass(Assembly& assembly, bool final_pass) {
    ++assembly.pass;
    assembly.final_pass = final_pass;
    assembly.previous_symbols = std::move(assembly.symbols);
    assembly.symbols.clear();
    for (const auto& [name, value] : assembly.options->defines) {
        assembly.symbols[name] = Symbol{value, true, SourcePlace{-1, 0}, false, false};
    }
    assembly.previous_numeric_labels = std::move(assembly.numeric_labels);
    assembly.numeric_labels.clear();
    assembly.reported_undefined.clear();
    assembly.macros.clear();
    assembly.defining = false;
    assembly.macro_stack.clear();
    assembly.macro_expansions = 0;
    assembly.expansion_limit_reported = false;
    assembly.source_lines = 0;
    assembly.source_bytes = 0;
    assembly.expanded_lines = 0;
    assembly.expanded_bytes = 0;
    assembly.output_bytes = 0;
    assembly.exhausted = false;
    assembly.conditionals.clear();
    assembly.has_entry = false;
    assembly.entry = 0;
    assembly.lengths_grew = false;
    assembly.statement = 0;
    assembly.location = 0;
    assembly.direct_page = 0;
    assembly.scope.clear();
    for (Section& section : assembly.sections) {
        section.rank = -1;
        section.location = 0;
        section.scope.clear();
        section.end = 0;
        section.has_content = false;
    }
    assembly.current_section = 0;
    assembly.sections_used = 0;
    assembly.section_directives = false;
    assembly.ended = false;
    assembly.include_depth = 0;
    if (final_pass) {
        assembly.memory.assign(0x10000, -1);
        assembly.memory_owner.assign(0x10000, -1);
        assembly.owners.clear();
        assembly.listing.clear();
    }
    assemble_lines(assembly, 0);
    check_open_blocks(assembly);
}

void collect_image(const Assembly& assembly, AsmResult& result) {
    const AsmOptions& options = *assembly.options;
    result.has_entry = assembly.has_entry;
    result.entry = static_cast<uint32_t>(assembly.entry);
    if (options.fixed_image) {
        result.origin = options.base;
        // Filled first and then overlaid with the bytes written, so gaps keep the fill value and
        // the size does not depend on the source.
        result.image.assign(options.size, options.fill);
        for (uint32_t i = 0; i < options.size; ++i) {
            // In range because assemble_text refuses a fixed image that passes 64 KiB.
            int16_t byte = assembly.memory[options.base + i];
            if (byte >= 0) result.image[i] = static_cast<uint8_t>(byte);
        }
        result.segments.emplace_back(options.base, options.size);
        return;
    }
    // Both start at the wrong end: if nothing was written, `lowest` stays above `highest` and the
    // image is left empty.
    size_t lowest = 0x10000;
    size_t highest = 0;
    for (size_t address = 0; address <= 0xFFFF; ++address) {
        if (assembly.memory[address] < 0) continue;
        if (lowest > address) lowest = address;
        highest = address;
        // Bytes at $1000-$1002 and $1010 give the segments ($1000, 3) and ($1010, 1). The image
        // then runs from $1000 to $1010, 17 bytes, 13 of them fill.
        bool continues = !result.segments.empty() && result.segments.back().first + result.segments.back().second == address;
        if (continues) ++result.segments.back().second;
        else result.segments.emplace_back(static_cast<uint32_t>(address), 1);
    }
    if (lowest > highest) return;
    result.origin = static_cast<uint32_t>(lowest);
    for (size_t address = lowest; address <= highest; ++address) {
        int16_t byte = assembly.memory[address];
        result.image.push_back(byte >= 0 ? static_cast<uint8_t>(byte) : options.fill);
    }
}

// The used sections in memory order, as the final pass placed them.
std::vector<AsmSection> placed_sections(const Assembly& assembly) {
    std::vector<AsmSection> sections;
    for (int index : memory_order(assembly)) {
        const Section& section = assembly.sections[static_cast<size_t>(index)];
        // `low` and `high` mean something only with content; an empty section is shown where the
        // last pass before the final one placed it.
        int64_t start = section.has_content ? section.low : std::max<int64_t>(previous_placement(assembly, index), 0);
        int64_t size = section.has_content ? section.high - section.low : 0;
        sections.push_back(
            {section.name, section.bss, static_cast<uint32_t>(start & 0xFFFF), static_cast<uint32_t>(size)});
    }
    return sections;
}

// The end of the listing: each section, where it lies and its size.
std::string section_table(const std::vector<AsmSection>& sections) {
    size_t width = 0;
    for (const AsmSection& section : sections) width = std::max(width, section.name.size());
    std::string text = "\nSections:\n";
    for (const AsmSection& section : sections) {
        std::string line = section.name;
        line.resize(width + 2, ' ');
        line += "$" + hex_text(section.start, 4);
        if (section.size == 0) {
            line += "        empty";
        } else {
            // The end address is inclusive: 16 bytes from $1000 show as $1000-$100F. An empty
            // section has no last byte, hence the separate case above.
            line += "-$" + hex_text(section.start + section.size - 1, 4) + "  " + std::to_string(section.size) +
                    (section.size == 1 ? " byte" : " bytes") + (section.bss ? " reserved" : "");
        }
        text += line + "\n";
    }
    return text;
}

}  // namespace

std::string place_text(const Assembly& assembly, SourcePlace place) {
    if (place.file < 0) return "the command line";
    return assembly.files[static_cast<size_t>(place.file)].path + ":" + std::to_string(place.line);
}

namespace {

// The error as listed; `always` lists it past MAX_ERRORS too.
void add_error(Assembly& assembly, const std::string& message, bool always) {
    if (!assembly.final_pass) return;
    if (assembly.errors.size() >= MAX_ERRORS && !always) {
        ++assembly.errors_not_listed;
        return;
    }
    std::string text = place_text(assembly, assembly.place) + ": error: " + message;
    if (!assembly.macro_stack.empty()) text += " (in macro '" + assembly.macro_stack.back() + "')";
    assembly.errors.push_back(text);
}

}  // namespace

void report_error(Assembly& assembly, const std::string& message) { add_error(assembly, message, false); }

bool spend_budget(Assembly& assembly, int64_t& used, int64_t amount, int64_t limit, const char* before,
                  const char* after) {
    used += amount;
    if (used <= limit) return true;
    // Listed whatever came before: it says why the assembly stopped there.
    if (!assembly.exhausted && before != nullptr) {
        add_error(assembly, before + std::to_string(limit) + after, true);
    }
    assembly.exhausted = true;
    return false;
}

AsmResult assemble_text(std::string_view text, const std::string& file_name, const AsmOptions& options) {
    AsmResult result;
    if (options.fixed_image && (options.size == 0 || options.base + static_cast<uint64_t>(options.size) > 0x10000)) {
        result.errors.push_back(file_name + ": error: the image $" + hex_text(options.base, 4) + " + " +
                                std::to_string(options.size) + " bytes does not fit in 64 KiB");
        return result;
    }
    Assembly assembly;
    assembly.options = &options;
    assembly.files.push_back({file_name, split_lines(text, options.budgets.pass_source_lines), {}});
    assembly.file_index[file_key(file_name, false)] = 0;

    Section default_section;
    default_section.name = "code";
    assembly.sections.push_back(default_section);

    bool settled = false;
    // What the passes so far have taken, expanded lines included.
    int64_t lines_in_all = 0;
    int64_t bytes_in_all = 0;
    while (assembly.pass < MAX_PASSES && lines_in_all <= options.budgets.lines_in_all_passes &&
           bytes_in_all <= options.budgets.bytes_in_all_passes) {
        run_pass(assembly, false);
        lines_in_all += assembly.source_lines + assembly.expanded_lines;
        bytes_in_all += assembly.source_bytes + assembly.expanded_bytes;
        // A pass cut short settles nothing: the final pass reports where.
        if (assembly.exhausted) break;
        std::vector<int64_t> placements = section_placements(assembly);
        bool placed = placements == assembly.placements;
        assembly.placements = std::move(placements);
        if (assembly.pass >= 2 && !assembly.lengths_grew && placed &&
            same_symbols(assembly.symbols, assembly.previous_symbols) &&
            same_numeric_labels(assembly.numeric_labels, assembly.previous_numeric_labels)) {
            settled = true;
            break;
        }
    }
    run_pass(assembly, true);
    if (settled && (assembly.lengths_grew || section_placements(assembly) != assembly.placements)) {
        // Cannot happen: the final pass repeats a pass that changed nothing.
        assembly.errors.push_back(file_name + ": error: instruction lengths changed in the final pass");
    }
    if (!settled && !assembly.exhausted) {
        assembly.errors.push_back(file_name + ": error: symbol values did not settle after " +
                                  std::to_string(assembly.pass - 1) + " passes (circular definitions?)");
    }

    if (assembly.errors_not_listed > 0) {
        assembly.errors.push_back(file_name + ": error: " + std::to_string(assembly.errors_not_listed) +
                                  " more errors not listed");
    }
    result.errors = std::move(assembly.errors);
    result.ok = result.errors.empty();
    if (assembly.section_directives) {
        result.sections = placed_sections(assembly);
        assembly.listing += section_table(result.sections);
    }
    result.listing = std::move(assembly.listing);
    result.passes = assembly.pass;
    for (const auto& [name, symbol] : assembly.symbols) result.symbols.push_back({name, symbol.value});
    for (const SourceFile& file : assembly.files) result.files.push_back(file.path);
    if (result.ok) collect_image(assembly, result);
    return result;
}

AsmResult assemble_file(const std::string& path, const AsmOptions& options) {
    std::string content;
    std::string reason;
    if (!read_whole_file(path, options.budgets.source_file_bytes, "a source file", content, reason)) {
        AsmResult result;
        result.errors.push_back(path + ": error: cannot open file: " + reason);
        return result;
    }
    return assemble_text(content, path, options);
}

}  // namespace veska
