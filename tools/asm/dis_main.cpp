// veska-dis: prints address, bytes and 6809 disassembly of a raw binary.
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>

#include "asm.h"
#include "cli.h"

namespace veska {

namespace {

// Hex for n bytes takes 3n-1 characters, 14 for five, so 16 leaves two blanks before the text.
constexpr int BYTES_COLUMN = 16;  // room for five bytes "10 AE 9F 12 34"

}  // namespace

}  // namespace veska

using namespace veska;

int main(int argc, char** argv) {
    int64_t base = 0;
    int64_t start = -1;
    int64_t count = -1;
    std::string path;

    CLI::App app("", "veska-dis");
    cli_begin(app, "[--base ADDR] [--start ADDR] [--count N] FILE");
    app.footer("Numbers may be decimal, $hex, 0xhex or %binary.");
    auto number = [&](const char* name, const char* value_name, const char* help, uint64_t limit, int64_t& target) {
        std::string option = name;
        cli_value(app, name, value_name, help, [option, limit, &target](const std::string& text) {
            uint64_t value = 0;
            if (!parse_number(text, value) || value > limit) throw CliError("bad value '" + text + "' for " + option);
            target = static_cast<int64_t>(value);
        });
    };
    number("--base", "ADDR", "address of the file's first byte (default 0)", 0xFFFF, base);
    number("--start", "ADDR", "first address to disassemble (default: the base)", 0xFFFF, start);
    number("--count", "N", "number of instructions (default: to the end of the file)", INT32_MAX, count);
    cli_value(app, "FILE", "", "", [&](const std::string& text) { path = text; });
    cli_end(app);

    CliChecks checks;
    checks.missing_value = [](const std::string& option) { throw CliError("missing value after " + option); };
    checks.extra_argument = [](const std::string& argument) {
        if (argument.size() > 1 && argument[0] == '-') throw CliError("unknown option " + argument);
        throw CliError("only one file may be given");
    };
    checks.finish = [&] {
        if (path.empty()) throw CliError("no file");
    };
    if (std::optional<int> status = cli_parse(app, argc, argv, checks)) return *status;

    std::string content;
    std::string reason;
    if (!read_whole_file(path, DISASSEMBLER_FILE_MAX_BYTES, "a binary to disassemble", content, reason)) {
        std::fprintf(stderr, "veska-dis: cannot read '%s': %s\n", printable_text(path).c_str(), reason.c_str());
        return 1;
    }
    if (start < 0) start = base;
    if (start < base || start - base > static_cast<int64_t>(content.size())) {
        std::fprintf(stderr, "veska-dis: start $%04llX is outside the file ($%04llX-$%04llX)\n",
                     static_cast<long long>(start), static_cast<long long>(base),
                     static_cast<long long>(base + static_cast<int64_t>(content.size()) - 1));
        return 1;
    }
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(content.data());
    size_t offset = static_cast<size_t>(start - base);
    for (int64_t done = 0; offset < content.size() && (count < 0 || done < count); ++done) {
        uint16_t address = static_cast<uint16_t>((base + static_cast<int64_t>(offset)) & 0xFFFF);
        std::string text;
        int length = disassemble(bytes + offset, content.size() - offset, address, text);
        std::string hex;
        for (int i = 0; i < length; ++i) {
            char byte[4];
            std::snprintf(byte, sizeof byte, "%s%02X", i ? " " : "", bytes[offset + static_cast<size_t>(i)]);
            hex += byte;
        }
        hex.resize(BYTES_COLUMN, ' ');
        // Nothing more is written once a line is lost (a full disk, a reader gone).
        errno = 0;
        if (std::printf("%04X  %s%s\n", address, hex.c_str(), text.c_str()) < 0) {
            return standard_output_status("veska-dis", 1, errno);
        }
        offset += static_cast<size_t>(length);
    }
    return standard_output_status("veska-dis", 0);
}
