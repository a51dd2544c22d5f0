// The assembler's passes: source lines, labels, directives and INCLUDE, the
// pass loop that settles instruction lengths, and the memory image.
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "asm_internal.h"

namespace {

constexpr int MAX_PASSES = 64;
constexpr size_t MAX_ERRORS = 100;  // more are counted, not listed
constexpr int MAX_INCLUDE_DEPTH = 16;
constexpr int LISTING_BYTES_PER_LINE = 5;

const char* const DIRECTIVES[] = {"ORG", "EQU", "=", "SETDP", "FCB", "FDB", "FCC", "RMB", "FILL", "INCLUDE", "END"};

bool is_directive(const std::string& name) {
    for (const char* directive : DIRECTIVES) {
        if (name == directive) return true;
    }
    return false;
}

bool is_operation(const std::string& name) {
    return is_directive(name) || !find_mnemonic(name).empty();
}

std::vector<std::string> split_lines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string line(text.substr(start, end - start));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

std::string hex_text(int64_t value, int digits) {
    char text[32];
    std::snprintf(text, sizeof text, "%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

// Where a comment starts (';' outside strings and character constants), or
// the end of the text.
size_t comment_start(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == ';') return i;
        if (c == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\') ++i;
            }
        } else if (c == '\'') {
            if (i + 1 < text.size() && text[i + 1] == '\\') ++i;
            ++i;
            if (i + 1 < text.size() && text[i + 1] == '\'') ++i;
        }
    }
    return text.size();
}

std::string_view strip_comment(std::string_view text) {
    return trim(text.substr(0, comment_start(text)));
}

// ---- symbols ----------------------------------------------------------------

void define_symbol(Assembly& assembly, const std::string& name, ExprValue value) {
    auto [it, inserted] = assembly.symbols.try_emplace(name, Symbol{value.value, value.known, assembly.place});
    if (!inserted) {
        report_error(assembly, "duplicate label '" + name + "' (first defined at " + place_text(assembly, it->second.place) + ")");
    }
}

// ---- files ------------------------------------------------------------------

// Loads a file once per assembly; its index, or -1 if it cannot be read.
int load_file(Assembly& assembly, const std::string& path) {
    std::error_code ignored;
    std::string key = std::filesystem::weakly_canonical(path, ignored).string();
    if (key.empty()) key = path;
    if (auto it = assembly.file_index.find(key); it != assembly.file_index.end()) return it->second;
    std::string content;
    if (!read_whole_file(path, content)) return -1;
    assembly.files.push_back({path, split_lines(content)});
    int index = static_cast<int>(assembly.files.size()) - 1;
    assembly.file_index[key] = index;
    return index;
}

std::string resolve_include(const Assembly& assembly, const std::string& name) {
    namespace fs = std::filesystem;
    fs::path wanted(name);
    if (wanted.is_absolute()) return name;
    std::vector<fs::path> candidates;
    fs::path including(assembly.files[assembly.place.file].path);
    candidates.push_back(including.parent_path() / wanted);
    for (const std::string& dir : assembly.options->include_dirs) candidates.push_back(fs::path(dir) / wanted);
    for (const fs::path& candidate : candidates) {
        std::error_code ignored;
        if (fs::is_regular_file(candidate, ignored)) return candidate.lexically_normal().string();
    }
    return candidates.front().lexically_normal().string();
}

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
    for (size_t at = LISTING_BYTES_PER_LINE; at < assembly.line_bytes.size(); at += LISTING_BYTES_PER_LINE) {
        list_line(assembly, "", hex_text(assembly.line_start + static_cast<int64_t>(at), 4), at, "");
    }
}

// ---- bytes into memory --------------------------------------------------------

void store_line_bytes(Assembly& assembly) {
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
        std::string problem;
        if (address < 0 || address > 0xFFFF) {
            problem = "address $" + hex_text(address, 4) + " is outside the 6809's 64 KiB";
        } else if (options.fixed_image &&
                   (address < options.base || address >= static_cast<int64_t>(options.base) + options.size)) {
            problem = "address $" + hex_text(address, 4) + " is outside the image $" + hex_text(options.base, 4) +
                      "-$" + hex_text(static_cast<int64_t>(options.base) + options.size - 1, 4);
        } else if (assembly.memory[address] >= 0) {
            problem = "address $" + hex_text(address, 4) + " is written twice (first at " +
                      place_text(assembly, assembly.owners[assembly.memory_owner[address]]) + ")";
        }
        if (!problem.empty()) {
            if (!reported) report_error(assembly, problem);
            reported = true;
            continue;
        }
        assembly.memory[address] = byte;
        assembly.memory_owner[address] = owner;
    }
}

// ---- directives --------------------------------------------------------------

ExprValue evaluate_operand(Assembly& assembly, std::string_view operand, const char* directive) {
    ExprValue value;
    if (trim(operand).empty()) {
        report_error(assembly, std::string("missing operand for ") + directive);
        return {0, false};
    }
    evaluate_expression(assembly, operand, value);
    return value;
}

void emit_data_items(Assembly& assembly, std::string_view operand, bool words) {
    for (std::string_view raw : split_operands(operand)) {
        std::string_view item = trim(raw);
        if (item.empty()) {
            report_error(assembly, std::string("missing value in ") + (words ? "FDB" : "FCB"));
            continue;
        }
        if (item[0] == '"' && !words) {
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
        if (words) {
            if (value.known && (value.value < -32768 || value.value > 65535)) {
                report_error(assembly, "16-bit value out of range (-32768..65535): " + std::to_string(value.value));
            }
            assembly.line_bytes.push_back(static_cast<uint8_t>((value.value >> 8) & 0xFF));
        } else if (value.known && (value.value < -128 || value.value > 255)) {
            report_error(assembly, "8-bit value out of range (-128..255): " + std::to_string(value.value));
        }
        assembly.line_bytes.push_back(static_cast<uint8_t>(value.value & 0xFF));
    }
}

// FCC: a string between two equal delimiters ("..." takes escapes, any
// other delimiter is taken literally), optionally followed by ,items as FCB.
void emit_fcc(Assembly& assembly, std::string_view rest) {
    rest = trim(rest);
    if (rest.empty()) {
        report_error(assembly, "missing string for FCC");
        return;
    }
    std::string bytes;
    size_t consumed = 0;
    if (rest[0] == '"') {
        if (!parse_string_literal(rest, bytes, consumed)) {
            report_error(assembly, "unterminated string in FCC");
            return;
        }
    } else {
        size_t close = rest.find(rest[0], 1);
        if (close == std::string_view::npos) {
            report_error(assembly, std::string("unterminated string in FCC (no closing ") + rest[0] + ")");
            return;
        }
        bytes = std::string(rest.substr(1, close - 1));
        consumed = close + 1;
    }
    assembly.line_bytes.insert(assembly.line_bytes.end(), bytes.begin(), bytes.end());
    std::string_view after = strip_comment(rest.substr(consumed));
    if (after.empty()) return;
    if (after[0] != ',') {
        report_error(assembly, "unexpected '" + std::string(after) + "' after FCC string");
        return;
    }
    emit_data_items(assembly, after.substr(1), false);
}

void include_file(Assembly& assembly, std::string_view operand) {
    operand = trim(operand);
    std::string name(operand);
    if (operand.size() >= 2 && operand.front() == '"' && operand.back() == '"') {
        name = std::string(operand.substr(1, operand.size() - 2));
    }
    if (name.empty()) {
        report_error(assembly, "missing file name for INCLUDE");
        return;
    }
    if (assembly.include_depth >= MAX_INCLUDE_DEPTH) {
        report_error(assembly, "INCLUDE nested too deeply (is a file including itself?)");
        return;
    }
    std::string path = resolve_include(assembly, name);
    int file = load_file(assembly, path);
    if (file < 0) {
        report_error(assembly, "cannot open include file '" + name + "'");
        return;
    }
    SourcePlace saved = assembly.place;
    ++assembly.include_depth;
    assemble_lines(assembly, file);
    --assembly.include_depth;
    assembly.place = saved;
}

// ---- one line -----------------------------------------------------------------

struct LineFields {
    std::string label;     // as written, without the colon
    std::string mnemonic;  // upper case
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

// Splits a line into label, mnemonic and the rest. A label starts in
// column 1 (its colon optional) or anywhere with a colon. A mnemonic or
// directive written in column 1 without a colon is taken as such.
bool split_fields(Assembly& assembly, std::string_view line, LineFields& fields) {
    size_t pos = 0;
    auto skip_spaces = [&] {
        while (pos < line.size() && std::isspace(static_cast<unsigned char>(line[pos]))) ++pos;
    };
    auto read_token = [&] {
        size_t start = pos;
        while (pos < line.size() && !std::isspace(static_cast<unsigned char>(line[pos])) && line[pos] != ';') ++pos;
        return line.substr(start, pos - start);
    };
    if (!std::isspace(static_cast<unsigned char>(line[0]))) {
        while (pos < line.size() && is_symbol_char(line[pos])) ++pos;
        std::string_view name = line.substr(0, pos);
        bool colon = pos < line.size() && line[pos] == ':';
        if (colon) ++pos;
        bool separated = colon || pos == line.size() || std::isspace(static_cast<unsigned char>(line[pos])) ||
                         line[pos] == ';' || line[pos] == '=';
        if (!is_valid_symbol(name) || !separated) {
            pos = 0;
            report_error(assembly, "bad label '" + std::string(read_token()) + "'");
            return false;
        }
        std::string_view after = trim(line.substr(pos));
        bool equals_follows = after.starts_with("=") && !after.starts_with("==");
        if (!colon && !equals_follows && is_operation(upper(name))) {
            pos = 0;  // a mnemonic in column 1
        } else {
            fields.label = std::string(name);
        }
    } else {
        skip_spaces();
        size_t start = pos;
        std::string_view token = read_token();
        if (token.size() > 1 && token.back() == ':' && is_valid_symbol(token.substr(0, token.size() - 1))) {
            fields.label = std::string(token.substr(0, token.size() - 1));
        } else {
            pos = start;
        }
    }
    skip_spaces();
    if (pos < line.size() && line[pos] == '=') {
        fields.mnemonic = "=";
        ++pos;
    } else {
        fields.mnemonic = upper(read_token());
    }
    fields.rest = line.substr(pos);
    return true;
}

void assemble_line(Assembly& assembly, const std::string& text) {
    assembly.line_start = assembly.location;
    assembly.line_bytes.clear();
    std::string_view line = text;
    if (trim(line).empty() || line[0] == '*' || trim(line)[0] == ';') {
        list_statement(assembly, line, false, "");
        return;
    }
    LineFields fields;
    if (!split_fields(assembly, line, fields)) {
        list_statement(assembly, line, false, "");
        return;
    }
    const std::string& op = fields.mnemonic;
    std::string label = fields.label.empty() ? "" : qualified_name(assembly, fields.label);
    std::string_view operand = op == "FCC" ? fields.rest : strip_comment(fields.rest);

    if (op == "EQU" || op == "=") {
        ExprValue value = evaluate_operand(assembly, operand, "EQU");
        if (label.empty()) report_error(assembly, "EQU needs a label");
        else define_symbol(assembly, label, value);
        list_statement(assembly, line, false, "=" + format_value(value.value));
        return;
    }
    if (!label.empty() && fields.label[0] != '.') assembly.scope = label;
    if (op == "ORG") {
        ExprValue value = evaluate_operand(assembly, operand, "ORG");
        if (value.known && (value.value < 0 || value.value > 0xFFFF)) {
            report_error(assembly, "ORG address out of range: " + std::to_string(value.value));
        } else {
            assembly.location = value.value;
            assembly.line_start = value.value;
        }
        if (!label.empty()) define_symbol(assembly, label, {assembly.location, value.known});
        list_statement(assembly, line, true, "");
        return;
    }
    if (!label.empty()) define_symbol(assembly, label, {assembly.location, true});
    if (op.empty()) {
        list_statement(assembly, line, true, "");
        return;
    }
    if (op == "INCLUDE") {
        list_statement(assembly, line, false, "");
        include_file(assembly, operand);
        return;
    }
    bool show_address = true;
    if (op == "SETDP") {
        ExprValue value = evaluate_operand(assembly, operand, "SETDP");
        if (value.known && (value.value < 0 || value.value > 0xFF)) {
            report_error(assembly, "SETDP page out of range (0..255): " + std::to_string(value.value));
        } else {
            assembly.direct_page = static_cast<int>(value.value);
        }
        show_address = false;
    } else if (op == "END") {
        if (!operand.empty()) evaluate_operand(assembly, operand, "END");
        assembly.ended = true;
        show_address = false;
    } else if (op == "FCB") {
        if (operand.empty()) report_error(assembly, "missing value in FCB");
        else emit_data_items(assembly, operand, false);
    } else if (op == "FDB") {
        if (operand.empty()) report_error(assembly, "missing value in FDB");
        else emit_data_items(assembly, operand, true);
    } else if (op == "FCC") {
        emit_fcc(assembly, operand);
    } else if (op == "RMB") {
        ExprValue count = evaluate_operand(assembly, operand, "RMB");
        if (count.known && (count.value < 0 || assembly.location + count.value > 0x10000)) {
            report_error(assembly, "RMB count out of range: " + std::to_string(count.value));
        } else {
            assembly.location += count.value;
        }
    } else if (op == "FILL") {
        std::vector<std::string_view> items = split_operands(operand);
        if (items.size() != 2) {
            report_error(assembly, "FILL needs a value and a count");
        } else {
            ExprValue value;
            ExprValue count;
            evaluate_expression(assembly, items[0], value);
            evaluate_expression(assembly, items[1], count);
            if (value.known && (value.value < -128 || value.value > 255)) {
                report_error(assembly, "8-bit value out of range (-128..255): " + std::to_string(value.value));
            }
            if (count.known && (count.value < 0 || count.value > 0x10000)) {
                report_error(assembly, "FILL count out of range: " + std::to_string(count.value));
            } else {
                assembly.line_bytes.assign(static_cast<size_t>(count.value), static_cast<uint8_t>(value.value & 0xFF));
            }
        }
    } else {
        std::vector<const OpcodeEntry*> entries = find_mnemonic(op);
        if (entries.empty()) {
            report_error(assembly, "unknown mnemonic '" + op + "'");
        } else {
            assemble_instruction(assembly, op, entries, operand);
        }
    }
    list_statement(assembly, line, show_address, "");
    store_line_bytes(assembly);
}

void assemble_lines(Assembly& assembly, int file) {
    for (size_t i = 0; i < assembly.files[file].lines.size() && !assembly.ended; ++i) {
        assembly.place = {file, static_cast<int>(i) + 1};
        std::string line = assembly.files[file].lines[i];  // a copy: INCLUDE may grow `files`
        assemble_line(assembly, line);
        ++assembly.statement;
    }
}

bool same_symbols(const std::map<std::string, Symbol>& a, const std::map<std::string, Symbol>& b) {
    if (a.size() != b.size()) return false;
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
        assembly.symbols[name] = Symbol{value, true, SourcePlace{-1, 0}};
    }
    assembly.lengths_grew = false;
    assembly.statement = 0;
    assembly.location = 0;
    assembly.direct_page = 0;
    assembly.scope.clear();
    assembly.ended = false;
    assembly.include_depth = 0;
    if (final_pass) {
        assembly.memory.assign(0x10000, -1);
        assembly.memory_owner.assign(0x10000, -1);
        assembly.owners.clear();
        assembly.listing.clear();
    }
    assemble_lines(assembly, 0);
}

void collect_image(const Assembly& assembly, AsmResult& result) {
    const AsmOptions& options = *assembly.options;
    if (options.fixed_image) {
        result.origin = options.base;
        result.image.assign(options.size, options.fill);
        for (uint32_t i = 0; i < options.size; ++i) {
            int16_t byte = assembly.memory[options.base + i];
            if (byte >= 0) result.image[i] = static_cast<uint8_t>(byte);
        }
        return;
    }
    int lowest = -1;
    int highest = -1;
    for (int address = 0; address <= 0xFFFF; ++address) {
        if (assembly.memory[address] < 0) continue;
        if (lowest < 0) lowest = address;
        highest = address;
    }
    if (lowest < 0) return;
    result.origin = static_cast<uint32_t>(lowest);
    for (int address = lowest; address <= highest; ++address) {
        int16_t byte = assembly.memory[address];
        result.image.push_back(byte >= 0 ? static_cast<uint8_t>(byte) : options.fill);
    }
}

}  // namespace

std::string place_text(const Assembly& assembly, SourcePlace place) {
    if (place.file < 0) return "the command line";
    return assembly.files[place.file].path + ":" + std::to_string(place.line);
}

void report_error(Assembly& assembly, const std::string& message) {
    if (!assembly.final_pass) return;
    if (assembly.errors.size() >= MAX_ERRORS) {
        ++assembly.errors_not_listed;
        return;
    }
    assembly.errors.push_back(place_text(assembly, assembly.place) + ": error: " + message);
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
    assembly.files.push_back({file_name, split_lines(text)});
    std::error_code ignored;
    assembly.file_index[std::filesystem::weakly_canonical(file_name, ignored).string()] = 0;

    bool settled = false;
    while (assembly.pass < MAX_PASSES) {
        run_pass(assembly, false);
        if (assembly.pass >= 2 && !assembly.lengths_grew && same_symbols(assembly.symbols, assembly.previous_symbols)) {
            settled = true;
            break;
        }
    }
    run_pass(assembly, true);
    if (settled && assembly.lengths_grew) {
        // Cannot happen: the final pass repeats a pass that changed nothing.
        assembly.errors.push_back(file_name + ": error: instruction lengths changed in the final pass");
    }
    if (!settled) {
        assembly.errors.push_back(file_name + ": error: symbol values did not settle after " +
                                  std::to_string(MAX_PASSES) + " passes (circular definitions?)");
    }

    if (assembly.errors_not_listed > 0) {
        assembly.errors.push_back(file_name + ": error: " + std::to_string(assembly.errors_not_listed) +
                                  " more errors not listed");
    }
    result.errors = std::move(assembly.errors);
    result.ok = result.errors.empty();
    result.listing = std::move(assembly.listing);
    result.passes = assembly.pass;
    for (const auto& [name, symbol] : assembly.symbols) result.symbols.push_back({name, symbol.value});
    for (const SourceFile& file : assembly.files) result.files.push_back(file.path);
    if (result.ok) collect_image(assembly, result);
    return result;
}

AsmResult assemble_file(const std::string& path, const AsmOptions& options) {
    std::string content;
    if (!read_whole_file(path, content)) {
        AsmResult result;
        result.errors.push_back(path + ": error: cannot open file");
        return result;
    }
    return assemble_text(content, path, options);
}
