// Helpers for the assembler and disassembler tests: assembling a snippet,
// a scratch directory, and running the real veska-asm and veska-dis.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "asm.h"

namespace veska {

// One source line and the bytes that the Motorola 6809 opcode map gives it.
struct EncodingCase {
    const char* source;
    std::vector<uint8_t> bytes;
};

// Assembles `source` (a whole program) with default options.
AsmResult assemble_snippet(const std::string& source, const AsmOptions& options = {});

// The bytes of `line` assembled at `origin`; empty with the errors in
// `errors` when assembly fails.
std::vector<uint8_t> assemble_line_at(const std::string& line, uint16_t origin, std::string* errors = nullptr);

// "86 12 34": bytes as text, for readable failure messages.
std::string hex_bytes(const std::vector<uint8_t>& bytes);

// A directory under the system's temporary directory, removed with its
// contents when the object goes away.
struct ScratchDirectory {
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    std::string path;
    std::string file(const std::string& name) const { return path + "/" + name; }
};

void write_text_file(const std::string& path, const std::string& text);
std::string read_text_file(const std::string& path);
bool file_exists(const std::string& path);

struct ToolRun {
    int exit_code = -1;
    std::string out;
    std::string err;
};

// Runs `program` with `arguments` (each quoted for the shell) in `directory`.
ToolRun run_tool(const std::string& program, const std::vector<std::string>& arguments, const std::string& directory);
// The same with `input` on its standard input and, unless `output` is
// empty, its standard output sent to `output` (such as /dev/full), not kept.
ToolRun run_tool_redirected(const std::string& program, const std::vector<std::string>& arguments,
                            const std::string& directory, const std::string& input, const std::string& output);

}  // namespace veska
