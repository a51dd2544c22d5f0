// veska-asm: assembles 6809 source into a raw binary, a fixed-size ROM
// image, S-records, Intel HEX, a tape file or a cartridge image, with an
// optional listing, symbol table and dependency file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "asm.h"

namespace {

const char USAGE[] =
    "usage: veska-asm [options] SOURCE.asm\n"
    "  -o, --output FILE      file to write (default: SOURCE with the format's extension)\n"
    "  --format FORMAT        bin (raw bytes, the default), srec (S1/S9), ihex (Intel HEX),\n"
    "                         k7 (tape file for the free ROM's LOAD), rom (cartridge from $B000)\n"
    "  --base ADDR --size N   write exactly N bytes from ADDR; bytes outside are an error\n"
    "  --fill BYTE            value of the bytes that no line writes (default $FF)\n"
    "  --listing FILE         write address, bytes and source of every line\n"
    "  --symbols FILE         write every symbol and its value, sorted by name\n"
    "  --depfile FILE         write a make-style list of the source files read\n"
    "  -I, --include-dir DIR  also look for INCLUDE and INCLUDEBIN files in DIR\n"
    "  -D, --define NAME=VAL  define a symbol before the first line\n"
    "  --global-dots          names starting with '.' are ordinary names, not local to a label\n"
    "Numbers may be decimal, $hex, 0xhex or %binary.\n";

struct CommandLine {
    std::string source;
    std::string output;
    std::string listing;
    std::string symbols;
    std::string depfile;
    bool base_given = false;
    bool size_given = false;
    OutputFormat format = FORMAT_BINARY;
    AsmOptions options;
};

bool fail(const std::string& message) {
    std::fprintf(stderr, "veska-asm: %s\n", message.c_str());
    return false;
}

bool number_argument(const char* option, const char* text, int64_t low, int64_t high, int64_t& value) {
    if (!parse_number(text, value) || value < low || value > high) {
        return fail(std::string("bad value '") + text + "' for " + option);
    }
    return true;
}

bool parse_command_line(int argc, char** argv, CommandLine& line) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](const char*& text) {
            if (i + 1 >= argc) return fail("missing value after " + arg);
            text = argv[++i];
            return true;
        };
        const char* text = nullptr;
        int64_t number = 0;
        if (arg == "-h" || arg == "--help") {
            std::fputs(USAGE, stdout);
            std::exit(0);
        } else if (arg == "-o" || arg == "--output") {
            if (!value(text)) return false;
            line.output = text;
        } else if (arg == "--format") {
            if (!value(text)) return false;
            if (!parse_output_format(text, line.format)) return fail(std::string("bad value '") + text + "' for --format");
        } else if (arg == "--global-dots") {
            line.options.dot_locals = false;
        } else if (arg == "--listing") {
            if (!value(text)) return false;
            line.listing = text;
        } else if (arg == "--symbols") {
            if (!value(text)) return false;
            line.symbols = text;
        } else if (arg == "--depfile") {
            if (!value(text)) return false;
            line.depfile = text;
        } else if (arg == "-I" || arg == "--include-dir") {
            if (!value(text)) return false;
            line.options.include_dirs.push_back(text);
        } else if (arg == "--base") {
            if (!value(text) || !number_argument("--base", text, 0, 0xFFFF, number)) return false;
            line.options.base = static_cast<uint32_t>(number);
            line.base_given = true;
        } else if (arg == "--size") {
            if (!value(text) || !number_argument("--size", text, 1, 0x10000, number)) return false;
            line.options.size = static_cast<uint32_t>(number);
            line.size_given = true;
        } else if (arg == "--fill") {
            if (!value(text) || !number_argument("--fill", text, 0, 0xFF, number)) return false;
            line.options.fill = static_cast<uint8_t>(number);
        } else if (arg == "-D" || arg == "--define") {
            if (!value(text)) return false;
            std::string definition = text;
            size_t equals = definition.find('=');
            std::string name = definition.substr(0, equals);
            number = 1;
            if (name.empty() || (equals != std::string::npos &&
                                 !number_argument("-D", definition.c_str() + equals + 1, INT64_MIN, INT64_MAX, number))) {
                return fail("bad definition '" + definition + "'");
            }
            line.options.defines.emplace_back(name, number);
        } else if (arg.size() > 1 && arg[0] == '-') {
            return fail("unknown option " + arg + "\n" + USAGE);
        } else if (!line.source.empty()) {
            return fail("only one source file may be given");
        } else {
            line.source = arg;
        }
    }
    if (line.source.empty()) return fail(std::string("no source file\n") + USAGE);
    if (line.base_given != line.size_given) return fail("--base and --size go together");
    if (line.base_given && line.options.base + static_cast<uint64_t>(line.options.size) > 0x10000) {
        return fail("--base + --size passes $FFFF");
    }
    line.options.fixed_image = line.base_given;
    if (line.output.empty()) {
        size_t dot = line.source.find_last_of('.');
        size_t slash = line.source.find_last_of('/');
        bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
        line.output = (has_extension ? line.source.substr(0, dot) : line.source) + output_extension(line.format);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    CommandLine line;
    if (!parse_command_line(argc, argv, line)) return 2;
    AsmResult result = assemble_file(line.source, line.options);
    for (const std::string& error : result.errors) std::fprintf(stderr, "%s\n", error.c_str());
    if (!result.ok) return 1;

    std::string content;
    std::string error;
    if (!format_output(line.format, result, line.options.fill, content, error)) {
        std::fprintf(stderr, "veska-asm: %s\n", error.c_str());
        return 1;
    }
    std::vector<std::pair<std::string, std::string>> outputs;
    outputs.emplace_back(line.output, std::move(content));
    if (!line.listing.empty()) outputs.emplace_back(line.listing, result.listing);
    if (!line.symbols.empty()) outputs.emplace_back(line.symbols, format_symbols(result.symbols));
    if (!line.depfile.empty()) outputs.emplace_back(line.depfile, format_depfile(line.output, result.files));
    if (!write_files_atomically(outputs, error)) {
        std::fprintf(stderr, "veska-asm: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
