// The three 6809 opcode pages as a whole, checked code by code against the
// assembler's opcode table, a statement of the Motorola map written apart
// from the core: the core refuses a code exactly when the table has no entry
// for it, and it takes as many bytes for each code as the disassembler
// gives. A refused code is returned with PC past its opcode bytes, no
// operand read and nothing else changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "asm.h"
#include "cpu_test_support.h"

using namespace veska;

namespace {

// Code runs high in memory, where the MO5's monitor ROM sits.
constexpr uint16_t CODE = 0xF000;

// The core's own two-byte instruction that does nothing; the 6809's map
// leaves it undefined, so the assembler has no mnemonic for it.
constexpr uint8_t SKIP_BYTE_OPCODE = 0x01;
constexpr uint8_t PAGE2_PREFIX = 0x10;
constexpr uint8_t PAGE3_PREFIX = 0x11;

// Operand bytes put after the opcode bytes. The first byte is an indexed
// postbyte without (0x84, ",X") and with (0x89, "nn,X") offset bytes. With
// these registers and operands every effective address, stack and jump
// target lies far from CODE, so the only code bytes an instruction reads
// are its own.
const std::vector<uint8_t> OPERAND_BYTES[] = {{0x84, 0x12, 0x34, 0x56, 0x78}, {0x89, 0x12, 0x34, 0x56, 0x78}};

const Registers BUSY = {.D = 0x1234, .X = 0x2345, .Y = 0x3456, .U = 0x4567, .S = 0x5678, .PC = CODE, .DP = 0x9A,
                        .CC = 0x5A};

// The assembler's table code of the opcode bytes: 0x00nn, 0x10nn or 0x11nn.
uint16_t table_code(const std::vector<uint8_t>& opcode) {
    return opcode.size() == 1 ? opcode[0] : static_cast<uint16_t>(opcode[0] << 8 | opcode[1]);
}

bool in_table(const std::vector<uint8_t>& opcode) { return find_opcode(table_code(opcode)) != nullptr; }

std::vector<uint8_t> concat(const std::vector<uint8_t>& opcode, const std::vector<uint8_t>& operands) {
    std::vector<uint8_t> bytes = opcode;
    bytes.insert(bytes.end(), operands.begin(), operands.end());
    return bytes;
}

int disassembled_length(const std::vector<uint8_t>& bytes) {
    std::string text;
    return disassemble(bytes.data(), bytes.size(), CODE, text);
}

// Runs `bytes` at CODE and gives the instruction's length as the core saw
// it: how far PC moved when it stayed within the bytes, else (a jump,
// branch, return or interrupt) up to the last code byte read.
int executed_length(const std::vector<uint8_t>& bytes, ExecStatus& status) {
    prepare(BUSY, {{CODE, bytes}});
    flat_bus_start_recording();
    status = execute_instruction();
    flat_bus_stop_recording();
    const int moved = static_cast<uint16_t>(cpu.PC - CODE);
    if (moved >= 1 && moved <= static_cast<int>(bytes.size())) return moved;
    int end = 0;
    for (const BusAccess& access : flat_bus.accesses) {
        const int offset = static_cast<uint16_t>(access.address - CODE);
        const int width = access.kind == AccessKind::READ16 ? 2 : access.kind == AccessKind::READ8 ? 1 : 0;
        if (width > 0 && offset < static_cast<int>(bytes.size())) end = std::max(end, offset + width);
    }
    return end;
}

// A code of the table: the core runs it, in as many bytes as the
// disassembler takes, whatever the operand bytes.
void check_defined(const std::vector<uint8_t>& opcode) {
    for (const std::vector<uint8_t>& operands : OPERAND_BYTES) {
        const std::vector<uint8_t> bytes = concat(opcode, operands);
        SCOPED_TRACE(testing::Message() << "operand bytes from " << std::hex << int(operands[0]));
        ExecStatus status = 0;
        const int length = executed_length(bytes, status);
        EXPECT_EQ(status, EXEC_OK);
        EXPECT_EQ(length, disassembled_length(bytes));
    }
}

struct Snapshot {
    Registers registers;
    uint16_t dp_word, ea, dummy;
    uint8_t hidden_a, hidden_cc, hidden_dp;
};

Snapshot snapshot() {
    return {current_registers(), cpu.dp_word, cpu.ea, cpu.dummy, cpu.hidden_a, cpu.hidden_cc, cpu.hidden_dp};
}

// A code the table lacks: runs the opcode bytes at CODE (the bytes after
// them all 0x77) and checks that only they were read and only PC moved past
// them, as far as the disassembler's FCB of them reaches.
void check_undefined(const std::vector<uint8_t>& opcode, ExecStatus status) {
    prepare(BUSY, {{CODE, opcode}});
    std::memset(&flat_bus.memory[CODE + opcode.size()], 0x77, 8);
    cpu.ea = 0xEAEA;
    cpu.dummy = 0xD0D0;
    cpu.hidden_a = 0xA1;
    cpu.hidden_cc = 0xC1;
    cpu.hidden_dp = 0xD1;
    Snapshot expected = snapshot();
    expected.registers.PC = static_cast<uint16_t>(CODE + opcode.size());
    flat_bus_start_recording();
    EXPECT_EQ(execute_instruction(), status);
    flat_bus_stop_recording();
    const Snapshot after = snapshot();
    EXPECT_EQ(after.registers, expected.registers);
    EXPECT_EQ(after.dp_word, expected.dp_word);
    EXPECT_EQ(after.ea, expected.ea);
    EXPECT_EQ(after.dummy, expected.dummy);
    EXPECT_EQ(after.hidden_a, expected.hidden_a);
    EXPECT_EQ(after.hidden_cc, expected.hidden_cc);
    EXPECT_EQ(after.hidden_dp, expected.hidden_dp);
    EXPECT_EQ(flat_bus.accesses, code_reads(CODE, opcode));
    EXPECT_EQ(disassembled_length(concat(opcode, {0x77, 0x77, 0x77, 0x77})), static_cast<int>(opcode.size()));
}

bool is_prefix(int opcode) { return opcode == PAGE2_PREFIX || opcode == PAGE3_PREFIX; }

TEST(OpcodeMap, EveryUndefinedPage1OpcodeIsReturned) {
    int undefined = 0;
    for (int opcode = 0; opcode < 256; ++opcode) {
        const std::vector<uint8_t> bytes = {static_cast<uint8_t>(opcode)};
        if (is_prefix(opcode) || opcode == SKIP_BYTE_OPCODE || in_table(bytes)) continue;
        SCOPED_TRACE(opcode);
        check_undefined(bytes, static_cast<ExecStatus>(opcode));
        ++undefined;
    }
    EXPECT_EQ(undefined, 32);
}

TEST(OpcodeMap, EveryUndefinedPage2And3SecondByteIsReturned) {
    int undefined = 0;
    for (uint8_t prefix : {PAGE2_PREFIX, PAGE3_PREFIX}) {
        for (int second = 0; second < 256; ++second) {
            const std::vector<uint8_t> bytes = {prefix, static_cast<uint8_t>(second)};
            if (in_table(bytes)) continue;
            SCOPED_TRACE(prefix * 256 + second);
            check_undefined(bytes, prefix == PAGE2_PREFIX ? EXEC_UNDEFINED_PAGE2 : EXEC_UNDEFINED_PAGE3);
            ++undefined;
        }
    }
    EXPECT_EQ(undefined, (256 - 38) + (256 - 9));
}

TEST(OpcodeMap, EveryDocumentedPage1OpcodeExecutes) {
    int defined = 0;
    for (int opcode = 0; opcode < 256; ++opcode) {
        const std::vector<uint8_t> bytes = {static_cast<uint8_t>(opcode)};
        if (is_prefix(opcode) || !in_table(bytes)) continue;
        SCOPED_TRACE(opcode);
        check_defined(bytes);
        ++defined;
    }
    EXPECT_EQ(defined, 256 - 32 - 2 - 1);
}

TEST(OpcodeMap, SkipByteOpcodeIsTheCoresOwn) {
    EXPECT_FALSE(in_table({SKIP_BYTE_OPCODE}));
    ExecStatus status = 0;
    EXPECT_EQ(executed_length({SKIP_BYTE_OPCODE, 0x84, 0x12}, status), 2);
    EXPECT_EQ(status, EXEC_OK);
}

TEST(OpcodeMap, EveryDocumentedPage2And3OpcodeExecutes) {
    int defined = 0;
    for (uint8_t prefix : {PAGE2_PREFIX, PAGE3_PREFIX}) {
        for (int second = 0; second < 256; ++second) {
            const std::vector<uint8_t> bytes = {prefix, static_cast<uint8_t>(second)};
            if (!in_table(bytes)) continue;
            SCOPED_TRACE(prefix * 256 + second);
            check_defined(bytes);
            ++defined;
        }
    }
    EXPECT_EQ(defined, 38 + 9);
}

}  // namespace
