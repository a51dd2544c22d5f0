// veska-dis: prints address, bytes and 6809 disassembly of a raw binary.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "asm.h"

namespace {

const char USAGE[] =
    "usage: veska-dis [--base ADDR] [--start ADDR] [--count N] FILE\n"
    "  --base ADDR   address of the file's first byte (default 0)\n"
    "  --start ADDR  first address to disassemble (default: the base)\n"
    "  --count N     number of instructions (default: to the end of the file)\n"
    "Numbers may be decimal, $hex, 0xhex or %binary.\n";

constexpr int BYTES_COLUMN = 16;  // room for five bytes "10 AE 9F 12 34"

int usage_error(const std::string& message) {
    std::fprintf(stderr, "veska-dis: %s\n%s", message.c_str(), USAGE);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int64_t base = 0;
    int64_t start = -1;
    int64_t count = -1;
    std::string path;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::fputs(USAGE, stdout);
            return 0;
        }
        int64_t* target = arg == "--base" ? &base : arg == "--start" ? &start : arg == "--count" ? &count : nullptr;
        if (target != nullptr) {
            if (i + 1 >= argc) return usage_error("missing value after " + arg);
            int64_t limit = arg == "--count" ? INT32_MAX : 0xFFFF;
            if (!parse_number(argv[++i], *target) || *target < 0 || *target > limit) {
                return usage_error(std::string("bad value '") + argv[i] + "' for " + arg);
            }
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usage_error("unknown option " + arg);
        } else if (!path.empty()) {
            return usage_error("only one file may be given");
        } else {
            path = arg;
        }
    }
    if (path.empty()) return usage_error("no file");
    std::string content;
    if (!read_whole_file(path, content)) {
        std::fprintf(stderr, "veska-dis: cannot read '%s'\n", path.c_str());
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
        std::printf("%04X  %s%s\n", address, hex.c_str(), text.c_str());
        offset += static_cast<size_t>(length);
    }
    return 0;
}
