// The 6809 cross-assembler and disassembler: one table of the Motorola 6809
// instruction set (mnemonic, addressing mode, opcode bytes) serves both.
// Everything here is host-side tooling; nothing of it runs in the emulator.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veska {

// ---- opcode_table.cpp ---------------------------------------------------

// How an instruction takes its operand. The mode fixes the operand bytes
// that follow the opcode, except for MODE_INDEXED, whose postbyte decides.
enum AddressingMode : uint8_t {
    MODE_INHERENT,        // no operand
    MODE_IMMEDIATE8,      // #n, one byte
    MODE_IMMEDIATE16,     // #nn, two bytes, high first
    MODE_DIRECT,          // <n, one byte: the low half of DP:n
    MODE_INDEXED,         // postbyte plus 0, 1 or 2 bytes
    MODE_EXTENDED,        // nn, two bytes
    MODE_RELATIVE8,       // short branch: signed byte from the next instruction
    MODE_RELATIVE16,      // long branch: 16-bit offset from the next instruction
    MODE_REGISTER_PAIR,   // TFR, EXG: postbyte source<<4 | destination
    MODE_REGISTER_LIST_S, // PSHS, PULS: postbyte bit 0x40 is U
    MODE_REGISTER_LIST_U, // PSHU, PULU: postbyte bit 0x40 is S
};

// One instruction in one addressing mode. `opcode` is 0x00nn on page 1,
// 0x10nn on page 2 and 0x11nn on page 3. An alias (LSL for ASL, BHS for
// BCC...) is accepted by the assembler; the disassembler prints the main name.
struct OpcodeEntry {
    uint16_t opcode;
    const char* mnemonic;
    AddressingMode mode;
    bool alias = false;
};

// The whole documented 6809 instruction set, in opcode order.
std::span<const OpcodeEntry> opcode_table();

// The main (non-alias) entry of an opcode, or nullptr for an undefined one.
const OpcodeEntry* find_opcode(uint16_t opcode);

// Every entry, aliases included, whose mnemonic is `mnemonic` (any case).
std::vector<const OpcodeEntry*> find_mnemonic(std::string_view mnemonic);

// 1 for page 1, 2 for the prefixed pages.
int opcode_length(uint16_t opcode);

// ---- assembler.cpp ------------------------------------------------------

// What one assembly may take. Past a budget the pass stops where it
// stands, with an error naming the file and line where the budget ran out;
// the budgets of a pass count afresh in each pass.
constexpr size_t ASM_SOURCE_FILE_MAX_BYTES = size_t{16} << 20;  // a source or INCLUDE file
constexpr size_t ASM_BINARY_FILE_MAX_BYTES = 0x10000;            // an INCLUDEBIN file: all of memory
constexpr int64_t ASM_PASS_MAX_SOURCE_LINES = 250000;            // lines read, each INCLUDE anew
constexpr int64_t ASM_PASS_MAX_SOURCE_BYTES = int64_t{32} << 20; // the text of those lines
constexpr int64_t ASM_PASS_MAX_EXPANDED_LINES = 200000;          // body lines that macros expand to
constexpr int64_t ASM_PASS_MAX_EXPANDED_BYTES = int64_t{16} << 20;  // their text, arguments in
constexpr size_t ASM_MACRO_MAX_TEXT = 4096;     // a macro argument, and a body line with its arguments in
constexpr int ASM_MAX_EXPRESSION_DEPTH = 256;   // parentheses and unary operators, nested
constexpr int64_t ASM_PASS_MAX_OUTPUT_BYTES = 4 * 0x10000;  // bytes the lines emit: memory holds 65536
// No pass starts once the passes before it have taken this many lines or
// bytes of text (source and expanded): values that do not settle stop the
// assembly as surely as the 64 passes do, and as soon with a long source.
constexpr int64_t ASM_MAX_LINES_IN_ALL_PASSES = 2000000;
constexpr int64_t ASM_MAX_BYTES_IN_ALL_PASSES = int64_t{128} << 20;

// The budgets of one assembly, the defaults above unless a caller (a test,
// the fuzzer) asks for smaller ones.
struct AsmBudgets {
    size_t source_file_bytes = ASM_SOURCE_FILE_MAX_BYTES;
    size_t binary_file_bytes = ASM_BINARY_FILE_MAX_BYTES;
    int64_t pass_source_lines = ASM_PASS_MAX_SOURCE_LINES;
    int64_t pass_source_bytes = ASM_PASS_MAX_SOURCE_BYTES;
    int64_t pass_expanded_lines = ASM_PASS_MAX_EXPANDED_LINES;
    int64_t pass_expanded_bytes = ASM_PASS_MAX_EXPANDED_BYTES;
    size_t macro_text = ASM_MACRO_MAX_TEXT;
    int expression_depth = ASM_MAX_EXPRESSION_DEPTH;
    int64_t pass_output_bytes = ASM_PASS_MAX_OUTPUT_BYTES;
    int64_t lines_in_all_passes = ASM_MAX_LINES_IN_ALL_PASSES;
    int64_t bytes_in_all_passes = ASM_MAX_BYTES_IN_ALL_PASSES;
};

struct AsmOptions {
    std::vector<std::string> include_dirs;  // searched after the including file's directory
    std::vector<std::pair<std::string, int64_t>> defines;  // symbols set before the first line
    bool fixed_image = false;  // true: the image is exactly [base, base + size)
    uint32_t base = 0;
    uint32_t size = 0;
    uint8_t fill = 0xFF;  // gaps between written bytes
    bool dot_locals = true;  // `.x` after label `outer` is `outer.x`; false: an ordinary name
    AsmBudgets budgets;
};

struct AsmSymbol {
    std::string name;
    int64_t value;
};

// A section as the final pass placed it.
struct AsmSection {
    std::string name;
    bool bss = false;     // reserves space, holds no bytes
    uint32_t start = 0;   // its first byte written or reserved (where it was placed, when empty)
    uint32_t size = 0;    // up to its last byte written or reserved
};

struct AsmResult {
    bool ok = false;
    std::vector<std::string> errors;  // "file:line: error: text", in source order
    uint32_t origin = 0;              // address of image[0]
    std::vector<uint8_t> image;       // lowest to highest written byte, or the fixed image
    std::string listing;              // address, bytes and source of every line
    std::vector<AsmSymbol> symbols;   // sorted by name
    std::vector<std::string> files;   // the source file and every file it includes
    int passes = 0;                   // passes run, the final one included
    bool has_entry = false;           // END named an address
    uint32_t entry = 0;
    // The runs of bytes the source wrote (the whole image when it is fixed),
    // as (address, length), ascending.
    std::vector<std::pair<uint32_t, uint32_t>> segments;
    // The sections in memory order, when the source names any (SECTION,
    // CODE, DATA, BSS); empty otherwise.
    std::vector<AsmSection> sections;
};

// Assembles `text` as if it were the file `file_name` (INCLUDE paths are
// relative to its directory). Never throws; problems are in `errors`.
AsmResult assemble_text(std::string_view text, const std::string& file_name, const AsmOptions& options);
AsmResult assemble_file(const std::string& path, const AsmOptions& options);

// ---- output.cpp ---------------------------------------------------------

// "NAME $1234" lines, one per symbol, in the order given.
std::string format_symbols(const std::vector<AsmSymbol>& symbols);

// A make-style dependency line: target: each file.
std::string format_depfile(const std::string& target, const std::vector<std::string>& files);

// What veska-asm writes: the raw image, a program file in the MO5's binary
// format (LOADM's, which CMOC and lwlink write too), Motorola S-records (S1
// and S9), Intel HEX, a tape file for the free ROM's LOAD, or a cartridge
// image for 0xB000.
enum OutputFormat : uint8_t { FORMAT_RAW, FORMAT_BIN, FORMAT_SREC, FORMAT_IHEX, FORMAT_K7, FORMAT_CARTRIDGE };

// "raw", "bin", "srec", "ihex", "k7" or "rom"; false for another name.
bool parse_output_format(std::string_view name, OutputFormat& format);
// The usual file extension of a format, with its dot.
const char* output_extension(OutputFormat format);

// The content of the output file; false with `error` set when the result
// does not fit the format. `fill` is the byte for gaps the format must hold.
bool format_output(OutputFormat format, const AsmResult& result, uint8_t fill, std::string& content,
                   std::string& error);

// Writes each (path, content) to a temporary file beside its path, and
// only when all are written renames them over their paths: each path is
// either untouched or complete. False with `error` set.
// With `stop` set (by a signal) before the last file is in place, none is:
// every temporary is removed and `error` says so.
bool write_files_atomically(const std::vector<std::pair<std::string, std::string>>& files, std::string& error,
                            const std::atomic<bool>* stop = nullptr);

// Reads a whole regular file of at most `max_bytes` (checked before reading);
// false with `reason` if it cannot be opened or read, is no regular file or
// is larger. `kind` names it in the reason: "too large for a source file
// (N bytes)".
bool read_whole_file(const std::string& path, size_t max_bytes, const char* kind, std::string& content,
                     std::string& reason);

// The largest file veska-dis reads: sixteen times the 6809's memory.
constexpr size_t DISASSEMBLER_FILE_MAX_BYTES = size_t{1} << 20;

// ---- disassembler.cpp ---------------------------------------------------

// Disassembles the instruction at `bytes` (`available` bytes readable),
// located at `address`. Puts its text in `text` and returns its length in
// bytes (at least 1 when available > 0; 0 only when available is 0).
// Undefined opcodes, and encodings that the assembler would write
// differently, come out as FCB lines that reassemble to the same bytes.
int disassemble(const uint8_t* bytes, size_t available, uint16_t address, std::string& text);

}  // namespace veska
