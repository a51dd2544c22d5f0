// veska-asm's assembler on any source: the input, up to its first zero byte,
// is main.asm; what follows is part.asm beside it, so that INCLUDE and
// INCLUDEBIN of either file, the source including itself, are reached. The
// budgets (the line and text ones at a twentieth, so that a run reaches
// them soon) must hold: however the source repeats itself (INCLUDE,
// macros, FILL, nesting), the assembly ends with errors that name a file
// and a line, in bounded time and memory (libFuzzer's -timeout and
// -rss_limit_mb judge). What it assembles must fit the 6809's memory, and
// every output format and the disassembler take it.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "asm.h"
#include "private_directory.h"

using namespace veska;

namespace {

void fail(const char* what, const std::string& detail = "") {
    std::fprintf(stderr, "assembler: %s %s\n", what, detail.c_str());
    std::abort();
}

// main.asm and part.asm go in the process's own directory.
const std::string& directory() {
    static PrivateDirectory home("asm");
    return home.directory;
}

void write_file(const std::string& path, const char* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data, static_cast<std::streamsize>(size));
    if (!out) fail("cannot write", path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    const auto split = static_cast<size_t>(std::find(text, text + size, '\0') - text);
    const std::string main_path = directory() + "/main.asm";
    write_file(main_path, text, split);
    write_file(directory() + "/part.asm", text + std::min(split + 1, size), size - std::min(split + 1, size));

    // Budgets of a twentieth, that runs reach them in milliseconds rather
    // than seconds: the ways of running out are the same.
    AsmOptions options;
    options.budgets.pass_source_lines = ASM_PASS_MAX_SOURCE_LINES / 20;
    options.budgets.pass_source_bytes = ASM_PASS_MAX_SOURCE_BYTES / 20;
    options.budgets.pass_expanded_lines = ASM_PASS_MAX_EXPANDED_LINES / 20;
    options.budgets.pass_expanded_bytes = ASM_PASS_MAX_EXPANDED_BYTES / 20;
    options.budgets.lines_in_all_passes = ASM_MAX_LINES_IN_ALL_PASSES / 20;
    options.budgets.bytes_in_all_passes = ASM_MAX_BYTES_IN_ALL_PASSES / 20;
    if (split < size && split + 1 < size && (data[split + 1] & 1)) {
        options.fixed_image = true;
        options.base = 0xC000;
        options.size = 0x4000;
    }
    const AsmResult result = assemble_text(std::string_view(text, split), main_path, options);
    if (result.ok != result.errors.empty()) fail("ok and errors disagree");
    for (const std::string& error : result.errors) {
        if (error.find(": error: ") == std::string::npos) fail("an error names no file", error);
    }
    // 100 listed, then the budget that stopped it, the count of the others
    // and the passes that did not settle at most.
    if (result.errors.size() > 103) fail("too many errors listed", std::to_string(result.errors.size()));
    if (!result.ok) return 0;

    if (result.image.size() > 0x10000 || result.origin + result.image.size() > 0x10000) fail("image beyond 64 KiB");
    for (const auto& [address, length] : result.segments) {
        if (address < result.origin || address + length > result.origin + result.image.size()) fail("segment outside");
    }
    for (OutputFormat format : {FORMAT_RAW, FORMAT_BIN, FORMAT_SREC, FORMAT_IHEX, FORMAT_K7, FORMAT_CARTRIDGE}) {
        std::string content;
        std::string error;
        if (!format_output(format, result, options.fill, content, error) && error.empty()) fail("a format refused silently");
    }
    for (size_t at = 0; at < result.image.size();) {
        std::string line;
        const int length = disassemble(result.image.data() + at, result.image.size() - at,
                                       static_cast<uint16_t>(result.origin + at), line);
        if (length < 1) fail("the disassembler made no progress");
        at += static_cast<size_t>(length);
    }
    return 0;
}
