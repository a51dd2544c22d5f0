// The three 6809 opcode pages as a whole: every documented opcode executes,
// and every undefined one is returned with PC past its opcode bytes, no
// operand read and nothing else changed.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "cpu_test_support.h"

namespace {

// Code runs high in memory, where the MO5's monitor ROM sits.
constexpr uint16_t CODE = 0xF000;

const std::set<int> UNDEFINED_PAGE1 = {0x02, 0x05, 0x0B, 0x14, 0x15, 0x18, 0x1B, 0x38, 0x3E, 0x41, 0x42,
                                       0x45, 0x4B, 0x4E, 0x51, 0x52, 0x55, 0x5B, 0x5E, 0x61, 0x62, 0x65,
                                       0x6B, 0x71, 0x72, 0x75, 0x7B, 0x87, 0x8F, 0xC7, 0xCD, 0xCF};

// The Motorola 6809's page-2 and page-3 maps.
const std::set<int> DEFINED_PAGE2 = {0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D,
                                     0x2E, 0x2F, 0x3F, 0x83, 0x8C, 0x8E, 0x93, 0x9C, 0x9E, 0x9F, 0xA3, 0xAC, 0xAE,
                                     0xAF, 0xB3, 0xBC, 0xBE, 0xBF, 0xCE, 0xDE, 0xDF, 0xEE, 0xEF, 0xFE, 0xFF};
const std::set<int> DEFINED_PAGE3 = {0x3F, 0x83, 0x8C, 0x93, 0x9C, 0xA3, 0xAC, 0xB3, 0xBC};

// Opcodes that move PC elsewhere than past their own bytes.
const std::set<int> CONTROL_FLOW = {0x0E, 0x16, 0x17, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28,
                                    0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x39, 0x3B, 0x3F, 0x6E, 0x7E,
                                    0x8D, 0x9D, 0xAD, 0xBD};

// Length of a page-1 instruction whose operand bytes are all zero (an
// indexed postbyte of 0 is the 5-bit offset form, one byte).
int page1_length(int opcode) {
    const int high = opcode >> 4;
    const int low = opcode & 0x0F;
    if (high == 0x0 || high == 0x6) return 2;
    if (high == 0x7) return 3;
    if (high == 0x4 || high == 0x5) return 1;
    if (high == 0x1 || high == 0x3) {
        const std::set<int> two_bytes = {0x1A, 0x1C, 0x1E, 0x1F, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x3C};
        return two_bytes.count(opcode) ? 2 : 1;
    }
    const int mode = high & 0x3;  // 0 immediate, 1 direct, 2 indexed, 3 extended
    if (mode == 3) return 3;
    if (mode == 0 && (low == 0x3 || low == 0xC || low == 0xE)) return 3;
    return 2;
}

struct Snapshot {
    Registers registers;
    uint16_t dp_word, ea, dummy;
    uint8_t hidden_a, hidden_cc, hidden_dp;
};

Snapshot snapshot() {
    return {current_registers(), cpu.dp_word, cpu.ea, cpu.dummy, cpu.hidden_a, cpu.hidden_cc, cpu.hidden_dp};
}

const Registers BUSY = {.D = 0x1234, .X = 0x2345, .Y = 0x3456, .U = 0x4567, .S = 0x5678, .PC = CODE, .DP = 0x9A,
                        .CC = 0x5A};

// Runs the opcode bytes at CODE (the bytes after them all 0x77) and checks
// that only they were read and only PC moved past them.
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
    const Snapshot after = snapshot();
    EXPECT_EQ(after.registers, expected.registers);
    EXPECT_EQ(after.dp_word, expected.dp_word);
    EXPECT_EQ(after.ea, expected.ea);
    EXPECT_EQ(after.dummy, expected.dummy);
    EXPECT_EQ(after.hidden_a, expected.hidden_a);
    EXPECT_EQ(after.hidden_cc, expected.hidden_cc);
    EXPECT_EQ(after.hidden_dp, expected.hidden_dp);
    EXPECT_EQ(flat_bus.accesses, code_reads(CODE, opcode));
}

TEST(OpcodeMap, EveryUndefinedPage1OpcodeIsReturned) {
    for (int opcode : UNDEFINED_PAGE1) {
        SCOPED_TRACE(opcode);
        check_undefined({static_cast<uint8_t>(opcode)}, static_cast<ExecStatus>(opcode));
    }
    EXPECT_EQ(UNDEFINED_PAGE1.size(), 32u);
}

TEST(OpcodeMap, EveryUndefinedPage2And3SecondByteIsReturned) {
    int undefined = 0;
    for (int second = 0; second < 256; ++second) {
        SCOPED_TRACE(second);
        if (!DEFINED_PAGE2.count(second)) {
            check_undefined({0x10, static_cast<uint8_t>(second)}, EXEC_UNDEFINED_PAGE2);
            ++undefined;
        }
        if (!DEFINED_PAGE3.count(second)) {
            check_undefined({0x11, static_cast<uint8_t>(second)}, EXEC_UNDEFINED_PAGE3);
            ++undefined;
        }
    }
    EXPECT_EQ(undefined, (256 - 38) + (256 - 9));
}

TEST(OpcodeMap, EveryDocumentedPage1OpcodeExecutes) {
    int defined = 0;
    for (int opcode = 0; opcode < 256; ++opcode) {
        if (UNDEFINED_PAGE1.count(opcode) || opcode == 0x10 || opcode == 0x11) continue;
        SCOPED_TRACE(opcode);
        ++defined;
        prepare(BUSY, {{CODE, {static_cast<uint8_t>(opcode)}}});
        EXPECT_EQ(execute_instruction(), EXEC_OK);
        if (!CONTROL_FLOW.count(opcode)) {
            EXPECT_EQ(cpu.PC, CODE + page1_length(opcode));
        }
    }
    EXPECT_EQ(defined, 256 - 32 - 2);
}

TEST(OpcodeMap, EveryDocumentedPage2And3OpcodeExecutes) {
    for (int prefix : {0x10, 0x11}) {
        for (int second : prefix == 0x10 ? DEFINED_PAGE2 : DEFINED_PAGE3) {
            SCOPED_TRACE(prefix * 256 + second);
            prepare(BUSY, {{CODE, {static_cast<uint8_t>(prefix), static_cast<uint8_t>(second)}}});
            EXPECT_EQ(execute_instruction(), EXEC_OK);
            if (second >= 0x80) {
                // Immediates are two bytes, direct and indexed (postbyte 0) one,
                // extended two.
                const int mode = (second >> 4) & 0x3;
                const int operand_bytes = mode == 1 || mode == 2 ? 1 : 2;
                EXPECT_EQ(cpu.PC, CODE + 2 + operand_bytes);
            }
        }
    }
}

}  // namespace
