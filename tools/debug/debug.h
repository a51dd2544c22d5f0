// What the debugger's front ends share (veska-run's console and the
// desktop's debugger window): veska-asm's symbol files, addresses,
// conditions and watch ranges as text, and the views of the machine as
// text: registers, disassembly with names, memory, the call stack.
// Host-side tooling: it reads the machine without side effects.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "driver.h"

namespace veska {

// ---- symbols.cpp -------------------------------------------------------

// The names of a veska-asm --symbols file ("NAME $1234" lines). Only
// values 0 to $FFFF are addresses; others are kept out.
struct SymbolTable {
    std::unordered_map<std::string, uint16_t> by_name;
    std::unordered_map<uint16_t, std::string> by_address;  // the first name the file gives an address
    std::vector<std::pair<uint16_t, std::string>> sorted;  // by address, for "name+offset"
};

// The largest symbol file read, as large as the largest source.
constexpr size_t SYMBOL_FILE_MAX_BYTES = size_t{16} << 20;

// Reads a symbol file into `table` (replacing what it held); false with
// `error` ("FILE:LINE: ...") on a line that is no symbol, or a file that
// cannot be read or is larger than SYMBOL_FILE_MAX_BYTES (checked first).
bool load_symbol_file(const std::string& path, SymbolTable& table, std::string& error);
bool parse_symbol_text(std::string_view text, const std::string& file_name, SymbolTable& table, std::string& error);

// The name at exactly `address`, or "".
std::string symbol_at(const SymbolTable& table, uint16_t address);
// "name" or "name+N" for the nearest name at or below `address` within
// 0x100 bytes, or "".
std::string symbol_near(const SymbolTable& table, uint16_t address);

// An address as given: a number ($hex, 0xhex, decimal, %binary), a name,
// or a name with +N or -N.
bool parse_address(std::string_view text, const SymbolTable& table, uint16_t& address, std::string& error);
// A condition such as A==$20, X!=0, [$2010]>=3 or [counter]==0: a register
// (A B D X Y U S PC DP CC) or a memory byte in brackets, a test (== = !=
// < <= > >=) and a value (a number or a name).
bool parse_condition(std::string_view text, const SymbolTable& table, BreakCondition& condition, std::string& error);
// ADDR|NAME[,COND]
bool parse_breakpoint(std::string_view text, const SymbolTable& table, uint16_t& address, BreakCondition& condition,
                      std::string& error);
// ADDR[-END][:r|w|rw]; writes when no kind is given.
bool parse_watchpoint(std::string_view text, const SymbolTable& table, Watchpoint& watchpoint, std::string& error);

// ---- views.cpp ---------------------------------------------------------

// "EFHINZVC" with '-' for each clear bit.
std::string flags_text(uint8_t cc);
// A=20 B=00 X=... PC=F010 CC=D4 (EF-I-Z--)
std::string registers_text();
// Sets a register by name (A B D X Y U S PC DP CC, any case); false if
// there is none such or the value does not fit.
bool set_register(std::string_view name, uint16_t value);

// One instruction read from the machine (without side effects): its
// length, and a line "F010  loop  86 20        LDA   #$20" with names for
// the addresses it names.
struct DisassembledLine {
    uint16_t address = 0;
    int length = 1;
    std::string label;        // the name at the address, or ""
    std::string bytes;        // "86 20"
    std::string instruction;  // with names
};
DisassembledLine disassemble_at(uint16_t address, const SymbolTable& table);
std::string format_line(const DisassembledLine& line);
// `count` instructions from `address`.
std::vector<DisassembledLine> disassemble_range(uint16_t address, int count, const SymbolTable& table);
// Instructions around `address`: up to `before` before it (found by
// decoding from further back, and only from where every decoding from
// further still agrees, so that no line starts inside an instruction of
// the bytes before it), it, and `after` more.
std::vector<DisassembledLine> disassemble_around(uint16_t address, int before, int after, const SymbolTable& table);

// Stores a byte as the processor would (a video cell is drawn again, ROM
// keeps its byte), without hitting a watchpoint.
void debug_store8(uint16_t address, uint8_t value);

// `count` bytes from `address`, `per_line` a line: "2000  41 42 ...  AB..".
std::string memory_text(uint16_t address, uint32_t count, uint32_t per_line = 16);

// Return addresses that the words on S show, innermost first: each a word
// that follows a JSR, BSR or LBSR, up to `depth` of them within 64 bytes.
std::vector<uint16_t> call_stack(int depth);

// What the last stop was, in words: "breakpoint 1 at $F010 loop".
std::string stop_text(const DebuggerStop& stop, const SymbolTable& table);

// "$F010" with " name" when it has one.
std::string address_text(uint16_t address, const SymbolTable& table);

// A breakpoint's condition as it is typed: "A==$20", "[$2010]>=$3"; "" for none.
std::string condition_text(const BreakCondition& condition);
// A watchpoint's kinds: "r", "w" or "rw".
const char* watch_kinds_text(uint8_t kinds);
// The lines of a list of breakpoints and watchpoints, by their numbers:
// "2  $F014 bump  if A==$20  hits=3" and "w1  $2010 counter-$2011:rw  hits=1".
std::string breakpoint_line(const Breakpoint& breakpoint, const SymbolTable& table);
std::string watchpoint_line(const Watchpoint& watchpoint, const SymbolTable& table);

}  // namespace veska
