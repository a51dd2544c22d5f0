// The assembler's files: symbol and dependency texts, whole-file reads, and
// writes that replace a file only once its new content is complete.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "asm_internal.h"
#include "host_file.h"

std::string format_value(int64_t value) {
    char text[40];
    if (value < 0) {
        std::snprintf(text, sizeof text, "-$%04llX", 0ULL - static_cast<unsigned long long>(value));
    } else {
        std::snprintf(text, sizeof text, "$%04llX", static_cast<unsigned long long>(value));
    }
    return text;
}

std::string format_symbols(const std::vector<AsmSymbol>& symbols) {
    size_t width = 0;
    for (const AsmSymbol& symbol : symbols) width = std::max(width, symbol.name.size());
    std::string text;
    for (const AsmSymbol& symbol : symbols) {
        text += symbol.name;
        text.append(width + 1 - symbol.name.size(), ' ');
        text += format_value(symbol.value);
        text += '\n';
    }
    return text;
}

namespace {

// Make's escapes for a path in a dependency line.
std::string depfile_path(const std::string& path) {
    std::string escaped;
    for (char c : path) {
        if (c == ' ' || c == '#' || c == '\\') escaped += '\\';
        if (c == '$') escaped += '$';
        escaped += c;
    }
    return escaped;
}

}  // namespace

std::string format_depfile(const std::string& target, const std::vector<std::string>& files) {
    std::string text = depfile_path(target) + ":";
    for (const std::string& file : files) {
        text += " \\\n  ";
        text += depfile_path(file);
    }
    text += '\n';
    return text;
}

// Every file is written in full before any is put in place, through the
// host's safe writer (an unpredictable temporary beside each target).
bool write_files_atomically(const std::vector<std::pair<std::string, std::string>>& files, std::string& error) {
    std::vector<HostOutput> outputs(files.size());
    auto fail = [&](const HostOutput& output) {
        error = "cannot write '" + output.path + "': " + host_file_error_text(output.error);
        for (HostOutput& other : outputs) host_output_abandon(other);
        return false;
    };
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string& content = files[i].second;
        if (!host_output_open(outputs[i], files[i].first) ||
            !host_output_write(outputs[i], content.data(), content.size())) {
            return fail(outputs[i]);
        }
    }
    for (HostOutput& output : outputs) {
        if (!host_output_finish(output)) return fail(output);
    }
    return true;
}

bool read_whole_file(const std::string& path, std::string& content) {
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(path, ignored)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) return false;
    content = buffer.str();
    return true;
}

bool parse_number(std::string_view text, int64_t& value) {
    bool negative = text.starts_with("-");
    if (negative) text.remove_prefix(1);
    int radix = 10;
    if (text.starts_with("$")) {
        radix = 16;
        text.remove_prefix(1);
    } else if (text.starts_with("0x") || text.starts_with("0X")) {
        radix = 16;
        text.remove_prefix(2);
    } else if (text.starts_with("%")) {
        radix = 2;
        text.remove_prefix(1);
    }
    if (text.empty() || text.size() > 16) return false;
    uint64_t result = 0;
    for (char c : text) {
        int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : 99;
        if (digit >= radix) return false;
        result = result * static_cast<uint64_t>(radix) + static_cast<uint64_t>(digit);
    }
    if (result > 0x7FFFFFFFFFFFFFFFULL) return false;
    value = negative ? -static_cast<int64_t>(result) : static_cast<int64_t>(result);
    return true;
}
