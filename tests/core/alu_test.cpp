// 6809 arithmetic and condition codes: every 8-bit operand pair, with the
// carry and half carry in both states, against flags worked out from the
// exact (unbounded) results, and a large sample of 16-bit pairs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "cpu.h"

using namespace veska;

namespace {

// Incoming CC values: each bit both set and clear, carry and half carry in
// all four combinations, so that kept bits are seen to be kept.
const uint8_t CC_INPUTS[] = {0x00, 0xFF, 0x01, 0x20, 0x21, 0xDE, 0x55, 0xAA};

// Reads a byte as two's complement: 0x7F stays 127, 0x80 becomes -128 and 0xFF becomes -1. The
// value must already be within 0-0xFF.
int signed8(unsigned value) { return value >= 0x80 ? static_cast<int>(value) - 0x100 : static_cast<int>(value); }
int signed16(unsigned value) {
    return value >= 0x8000 ? static_cast<int>(value) - 0x10000 : static_cast<int>(value);
}

// Flags of an 8-bit result from the exact unsigned and signed results.
uint8_t flags_of(int exact_unsigned, int exact_signed, bool carry_means_borrow) {
    // The mask wraps the exact result to a byte, also when it is negative: -1 gives 0xFF.
    const unsigned r = static_cast<unsigned>(exact_unsigned) & 0xFF;
    uint8_t flags = 0;
    if (r >= 0x80) flags |= CC_N;
    if (r == 0) flags |= CC_Z;
    // V looks at the signed result and C at the unsigned one, so they differ: 0x7F + 0x01 is 128
    // both ways, which sets V but not C, while 0xFF + 0x01 is 256 unsigned and 0 signed, which
    // sets C but not V.
    if (exact_signed < -128 || exact_signed > 127) flags |= CC_V;
    if (carry_means_borrow ? exact_unsigned < 0 : exact_unsigned > 0xFF) flags |= CC_C;
    return flags;
}

// The same rules as flags_of with 16-bit limits. The exact results must reach here unwrapped, or
// the range tests for V and C could not see an overflow.
uint8_t flags_of16(long exact_unsigned, long exact_signed, bool carry_means_borrow) {
    const unsigned long r = static_cast<unsigned long>(exact_unsigned) & 0xFFFF;
    uint8_t flags = 0;
    if (r >= 0x8000) flags |= CC_N;
    if (r == 0) flags |= CC_Z;
    if (exact_signed < -32768 || exact_signed > 32767) flags |= CC_V;
    if (carry_means_borrow ? exact_unsigned < 0 : exact_unsigned > 0xFFFF) flags |= CC_C;
    return flags;
}

// The mask names the CC bits that an operation must leave alone. Bits left out of it have to come
// from the other terms of the expected value.
uint8_t keep(uint8_t cc, uint8_t mask) { return static_cast<uint8_t>(cc & mask); }

// Counts mismatches instead of failing each one, so a broken flag reports once.
struct Mismatches {
    int count = 0;
    unsigned first_a = 0, first_m = 0, first_cc = 0;
    void note(unsigned a, unsigned m, unsigned cc) {
        // The count goes up on each call, but the operands are stored only on the first one.
        if (count++ == 0) {
            first_a = a;
            first_m = m;
            first_cc = cc;
        }
    }
};

// The one-operand tests note their operand as a and pass 0 for m, so read the message that way for
// them. The values are printed in hexadecimal.
void expect_no_mismatch(const Mismatches& mismatches, const char* operation) {
    EXPECT_EQ(mismatches.count, 0)
        << operation << ": first mismatch at a=" << std::hex << mismatches.first_a
        << " m=" << mismatches.first_m << " cc=" << mismatches.first_cc;
}

// The mask 0xD0 keeps E, F and I, since addition works out H afresh along with N, Z, V and C.
TEST(AluExhaustive, Add8AndAdc8) {
    Mismatches add, adc;
    for (uint8_t cc_in : CC_INPUTS) {
        // C is bit 0 of the condition codes, so cy is 0 or 1 and can be added as a number.
        const unsigned cy = cc_in & CC_C;
        for (unsigned a = 0; a < 256; ++a) {
            for (unsigned m = 0; m < 256; ++m) {
                // ADD: no carry in; H from the low nibbles.
                uint8_t expected_cc = keep(cc_in, 0xD0) |
                                      flags_of(static_cast<int>(a + m), signed8(a) + signed8(m), false) |
                                      ((a % 16 + m % 16 >= 16) ? CC_H : 0);
                // CC is loaded again before each operation because the previous one has
                // overwritten it.
                cpu.CC = cc_in;
                uint8_t r = alu_add8(static_cast<uint8_t>(a), static_cast<uint8_t>(m));
                // Comparing the whole of CC also catches a change to a bit that should have been
                // kept.
                if (r != (a + m) % 256 || cpu.CC != expected_cc) add.note(a, m, cc_in);

                // The carry takes part in the half carry as well: 0x0F + 0x00 with C set gives 15
                // + 0 + 1 = 16 in the low digit, so H is set and the result is 0x10.
                expected_cc = keep(cc_in, 0xD0) |
                              flags_of(static_cast<int>(a + m + cy), signed8(a) + signed8(m) + static_cast<int>(cy), false) |
                              ((a % 16 + m % 16 + cy >= 16) ? CC_H : 0);
                cpu.CC = cc_in;
                r = alu_adc8(static_cast<uint8_t>(a), static_cast<uint8_t>(m));
                if (r != (a + m + cy) % 256 || cpu.CC != expected_cc) adc.note(a, m, cc_in);
            }
        }
    }
    expect_no_mismatch(add, "add");
    expect_no_mismatch(adc, "adc");
}

TEST(AluExhaustive, Sub8Sbc8AndCmp8KeepH) {
    Mismatches sub, sbc, cmp;
    for (uint8_t cc_in : CC_INPUTS) {
        // cy is signed here, unlike in the addition test, because it is subtracted from a result
        // that may be negative.
        const int cy = cc_in & CC_C;
        for (unsigned a = 0; a < 256; ++a) {
            for (unsigned m = 0; m < 256; ++m) {
                const int exact = static_cast<int>(a) - static_cast<int>(m);
                // The mask 0xF0 keeps H on top of E, F and I: subtraction must hand H back as it
                // came in.
                uint8_t expected_cc =
                    keep(cc_in, 0xF0) | flags_of(exact, signed8(a) - signed8(m), true);
                cpu.CC = cc_in;
                uint8_t r = alu_sub8(static_cast<uint8_t>(a), static_cast<uint8_t>(m));
                if (r != static_cast<uint8_t>(exact & 0xFF) || cpu.CC != expected_cc) {
                    sub.note(a, m, cc_in);
                }
                cpu.CC = cc_in;
                alu_cmp8(static_cast<uint8_t>(a), static_cast<uint8_t>(m));
                // A compare must set the flags of the subtraction, so the expected value of SUB
                // serves again. It has to be checked before expected_cc is replaced for SBC.
                if (cpu.CC != expected_cc) cmp.note(a, m, cc_in);

                // The borrow can take the exact result down to -256: 0x00 - 0xFF - 1 wraps to 0,
                // so Z and C are both set. The signed sum is 0 + 1 - 1 = 0, so V stays clear.
                const int exact_sbc = exact - cy;
                expected_cc = keep(cc_in, 0xF0) |
                              flags_of(exact_sbc, signed8(a) - signed8(m) - cy, true);
                cpu.CC = cc_in;
                r = alu_sbc8(static_cast<uint8_t>(a), static_cast<uint8_t>(m));
                if (r != static_cast<uint8_t>(exact_sbc & 0xFF) || cpu.CC != expected_cc) {
                    sbc.note(a, m, cc_in);
                }
            }
        }
    }
    expect_no_mismatch(sub, "sub");
    expect_no_mismatch(sbc, "sbc");
    expect_no_mismatch(cmp, "cmp");
}

TEST(AluExhaustive, Mul) {
    Mismatches mul;
    for (uint8_t cc_in : CC_INPUTS) {
        for (unsigned a = 0; a < 256; ++a) {
            for (unsigned b = 0; b < 256; ++b) {
                // The largest product, 255 * 255 = 65025, fits in 16 bits, so no wrapping is
                // needed. For the carry, 12 * 11 = 132 and 132 / 128 = 1 is odd, so C is set.
                const unsigned product = a * b;
                // N cleared, V kept, C the rounding bit (bit 7 of the product).
                const uint8_t expected_cc = keep(cc_in, 0xF2) | (product == 0 ? CC_Z : 0) |
                                            ((product / 128) % 2 ? CC_C : 0);
                // MUL takes its operands from the two halves of D, A high and B low, and the
                // product replaces both. D must therefore be loaded again for each case.
                cpu.D = static_cast<uint16_t>(a << 8 | b);
                cpu.CC = cc_in;
                alu_mul();
                if (cpu.D != product || cpu.CC != expected_cc) mul.note(a, b, cc_in);
            }
        }
    }
    expect_no_mismatch(mul, "mul");
}

// One-operand operations over every byte and every incoming CC.
TEST(AluExhaustive, OneOperandOperations) {
    Mismatches neg, com, inc, dec, clr, nz8;
    for (uint8_t cc_in : CC_INPUTS) {
        for (unsigned m = 0; m < 256; ++m) {
            // NEG is 0 - m: borrow whenever m is not 0.
            cpu.CC = cc_in;
            uint8_t r = alu_neg(static_cast<uint8_t>(m));
            // For m = 0x80 the signed result is -(-128) = 128, which is out of range and sets V;
            // the byte stays 0x80.
            uint8_t expected = keep(cc_in, 0xF0) | flags_of(0 - static_cast<int>(m), -signed8(m), true);
            // The outer modulo matters for m = 0, where 256 - 0 has to come out as 0.
            if (r != (256 - m) % 256 || cpu.CC != expected) neg.note(m, 0, cc_in);

            cpu.CC = cc_in;
            r = alu_com(static_cast<uint8_t>(m));
            // COM sets C for every operand and clears V: the mask drops V and no other term puts
            // it back.
            expected = keep(cc_in, 0xF0) | CC_C | ((255 - m) >= 128 ? CC_N : 0) |
                       (m == 255 ? CC_Z : 0);
            if (r != 255 - m || cpu.CC != expected) com.note(m, 0, cc_in);

            // INC and DEC keep C.
            cpu.CC = cc_in;
            r = alu_inc(static_cast<uint8_t>(m));
            // flags_of would report a carry for 0xFF + 1, so its C is masked off, and the incoming
            // C is kept through bit 0 of 0xF1.
            expected = keep(cc_in, 0xF1) |
                       (flags_of(static_cast<int>(m) + 1, signed8(m) + 1, false) & (CC_N | CC_Z | CC_V));
            if (r != (m + 1) % 256 || cpu.CC != expected) inc.note(m, 0, cc_in);

            cpu.CC = cc_in;
            r = alu_dec(static_cast<uint8_t>(m));
            expected = keep(cc_in, 0xF1) |
                       (flags_of(static_cast<int>(m) - 1, signed8(m) - 1, true) & (CC_N | CC_Z | CC_V));
            // Adding 255 stands for subtracting 1 without going below zero in unsigned arithmetic:
            // m = 0 gives 255.
            if (r != (m + 255) % 256 || cpu.CC != expected) dec.note(m, 0, cc_in);

            cpu.CC = cc_in;
            flags_nz8(static_cast<uint8_t>(m));
            // V is in neither the mask nor the added terms, so it must come out clear, while C is
            // kept.
            expected = keep(cc_in, 0xF1) | (m >= 128 ? CC_N : 0) | (m == 0 ? CC_Z : 0);
            if (cpu.CC != expected) nz8.note(m, 0, cc_in);
        }
        cpu.CC = cc_in;
        // CLR has no operand, so one check for each incoming CC is enough. The call stands on the
        // left of || so that it has run before CC is read.
        if (alu_clr() != 0 || cpu.CC != (keep(cc_in, 0xF0) | CC_Z)) clr.note(0, 0, cc_in);
    }
    expect_no_mismatch(neg, "neg");
    expect_no_mismatch(com, "com");
    expect_no_mismatch(inc, "inc");
    expect_no_mismatch(dec, "dec");
    expect_no_mismatch(clr, "clr");
    expect_no_mismatch(nz8, "nz8");
}

// Shifts and rotates, worked out arithmetically (halving and doubling).
TEST(AluExhaustive, ShiftsAndRotates) {
    Mismatches lsr, ror, asr, asl, rol;
    for (uint8_t cc_in : CC_INPUTS) {
        const unsigned cy = cc_in & CC_C;
        for (unsigned m = 0; m < 256; ++m) {
            // The bit pushed out of the byte becomes C: the low bit for the right shifts, the high
            // bit for the left ones.
            const uint8_t low_bit_carry = (m % 2) ? CC_C : 0;
            const uint8_t high_bit_carry = (m >= 128) ? CC_C : 0;

            cpu.CC = cc_in;
            unsigned r = alu_lsr(static_cast<uint8_t>(m));
            unsigned want = m / 2;
            // N must come out clear, since halving leaves at most 127. V is kept through bit 1 of
            // 0xF2, as in the other right shifts.
            uint8_t expected = keep(cc_in, 0xF2) | (want == 0 ? CC_Z : 0) | low_bit_carry;
            if (r != want || cpu.CC != expected) lsr.note(m, 0, cc_in);

            cpu.CC = cc_in;
            r = alu_ror(static_cast<uint8_t>(m));
            // The incoming carry enters at the top bit, worth 128: m = 0 with C set gives 0x80,
            // while C itself comes out clear.
            want = m / 2 + 128 * cy;
            expected = keep(cc_in, 0xF2) | (want >= 128 ? CC_N : 0) | (want == 0 ? CC_Z : 0) |
                       low_bit_carry;
            if (r != want || cpu.CC != expected) ror.note(m, 0, cc_in);

            // ASR halves the signed value, rounding towards minus infinity.
            cpu.CC = cc_in;
            r = alu_asr(static_cast<uint8_t>(m));
            // Integer division would round towards zero and give 0 for 0xFF. The floor of -0.5 is
            // -1, which is 0xFF again, as a shift that copies the sign bit gives.
            const int halved = static_cast<int>(std::floor(signed8(m) / 2.0));
            want = static_cast<unsigned>(halved) & 0xFF;
            expected = keep(cc_in, 0xF2) | (want >= 128 ? CC_N : 0) | (want == 0 ? CC_Z : 0) |
                       low_bit_carry;
            if (r != want || cpu.CC != expected) asr.note(m, 0, cc_in);

            // ASL and ROL: V when the signed doubling leaves the signed range.
            cpu.CC = cc_in;
            r = alu_asl(static_cast<uint8_t>(m));
            want = (2 * m) % 256;
            // 0x40 is 64 and doubles to 128, so V is set and C is not. 0xC0 is -64 and doubles to
            // -128, still in range, so C is set and V is not.
            const int doubled = 2 * signed8(m);
            expected = keep(cc_in, 0xF0) | (want >= 128 ? CC_N : 0) | (want == 0 ? CC_Z : 0) |
                       ((doubled < -128 || doubled > 127) ? CC_V : 0) | high_bit_carry;
            if (r != want || cpu.CC != expected) asl.note(m, 0, cc_in);

            cpu.CC = cc_in;
            r = alu_rol(static_cast<uint8_t>(m));
            want = (2 * m + cy) % 256;
            // The carry cannot change V: the largest doubled value in range is 126, which becomes
            // 127, and the nearest one below the range is -130, which becomes -129.
            const int doubled_plus = 2 * signed8(m) + static_cast<int>(cy);
            expected = keep(cc_in, 0xF0) | (want >= 128 ? CC_N : 0) | (want == 0 ? CC_Z : 0) |
                       ((doubled_plus < -128 || doubled_plus > 127) ? CC_V : 0) | high_bit_carry;
            if (r != want || cpu.CC != expected) rol.note(m, 0, cc_in);
        }
    }
    expect_no_mismatch(lsr, "lsr");
    expect_no_mismatch(ror, "ror");
    expect_no_mismatch(asr, "asr");
    expect_no_mismatch(asl, "asl");
    expect_no_mismatch(rol, "rol");
}

// DAA over every A with H and C in all four states, from the digit rules:
// the low digit is corrected when H is set or it is above 9; the high one
// when C is set, it is above 9, or it is 9 below a low digit above 9.
TEST(AluExhaustive, Daa) {
    Mismatches daa;
    for (uint8_t cc_in : CC_INPUTS) {
        const bool h = cc_in & CC_H;
        const bool cy = cc_in & CC_C;
        for (unsigned a = 0; a < 256; ++a) {
            const unsigned high_digit = a / 16;
            const unsigned low_digit = a % 16;
            // Both corrections are decided from the original A, before either is added.
            const bool low_correction = h || low_digit > 9;
            const bool high_correction =
                cy || high_digit > 9 || (high_digit == 9 && low_digit > 9);
            // For 0x9A without H or C, the low digit 10 calls for 6, and the high digit 9 above it
            // calls for 0x60. The sum is 0x100, which wraps to 0 with C set.
            const unsigned want = (a + (low_correction ? 6 : 0) + (high_correction ? 0x60 : 0)) % 256;
            const bool n = want >= 128;
            // V is expected whenever N and the outgoing C differ, so the 0x9A case above, with N
            // clear and C set, has V set.
            const uint8_t expected = keep(cc_in, 0xF0) | (n ? CC_N : 0) | (want == 0 ? CC_Z : 0) |
                                     (n != high_correction ? CC_V : 0) |
                                     (high_correction ? CC_C : 0);
            cpu.CC = cc_in;
            const unsigned r = alu_daa(static_cast<uint8_t>(a));
            if (r != want || cpu.CC != expected) daa.note(a, 0, cc_in);
        }
    }
    expect_no_mismatch(daa, "daa");
}

// 16-bit pairs: every pair of a dense set of boundary values, plus random pairs.
std::vector<std::pair<unsigned, unsigned>> word_pairs() {
    std::vector<unsigned> edges;
    // Nine bases with seven offsets each give 63 values and so 3,969 ordered pairs. Neighbouring
    // bases overlap, as 0x00FF and 0x0100 do, so some pairs repeat.
    for (unsigned base : {0x0000u, 0x0080u, 0x00FFu, 0x0100u, 0x7F00u, 0x7FFFu, 0x8000u, 0xFF00u, 0xFFFFu}) {
        for (int delta = -3; delta <= 3; ++delta) {
            // The offset wraps at both ends of the range: 0x0000 - 3 becomes 0xFFFD, and 0xFFFF +
            // 3 becomes 0x0002.
            edges.push_back((base + static_cast<unsigned>(delta)) & 0xFFFF);
        }
    }
    std::vector<std::pair<unsigned, unsigned>> pairs;
    for (unsigned a : edges) {
        for (unsigned m : edges) pairs.emplace_back(a, m);
    }
    // The fixed seed gives the same sequence on each run, so a reported mismatch can be
    // reproduced.
    std::mt19937 random(6809);
    for (int i = 0; i < 2000000; ++i) {
        pairs.emplace_back(random() & 0xFFFF, random() & 0xFFFF);
    }
    return pairs;
}

TEST(AluSampled, Add16Sub16AndCmp16KeepH) {
    Mismatches add, sub, cmp, nz16;
    const uint8_t cc_inputs[] = {0x00, 0xFF, 0x20, 0xD1};
    for (auto [a, m] : word_pairs()) {
        for (uint8_t cc_in : cc_inputs) {
            uint8_t expected = keep(cc_in, 0xF0) |
                               flags_of16(static_cast<long>(a) + m, signed16(a) + signed16(m), false);
            cpu.D = static_cast<uint16_t>(a);
            cpu.CC = cc_in;
            alu_add16(static_cast<uint16_t>(m));
            if (cpu.D != (a + m) % 65536 || cpu.CC != expected) add.note(a, m, cc_in);

            // Both operands are widened before the subtraction, so the difference goes negative
            // when a is below m. That sign is how flags_of16 sees the borrow.
            const long difference = static_cast<long>(a) - static_cast<long>(m);
            expected = keep(cc_in, 0xF0) | flags_of16(difference, signed16(a) - signed16(m), true);
            cpu.D = static_cast<uint16_t>(a);
            cpu.CC = cc_in;
            alu_sub16(static_cast<uint16_t>(m));
            if (cpu.D != static_cast<uint16_t>(difference & 0xFFFF) || cpu.CC != expected) {
                sub.note(a, m, cc_in);
            }
            cpu.CC = cc_in;
            // A compare must not write to D. The marker replaces the result that SUB left there,
            // and the check below expects to find it untouched.
            cpu.D = 0x5A5A;
            alu_cmp16(static_cast<uint16_t>(a), static_cast<uint16_t>(m));
            if (cpu.CC != expected || cpu.D != 0x5A5A) cmp.note(a, m, cc_in);
        }
        // Starting with every bit set shows that V is cleared and that N and Z are cleared when
        // they do not apply.
        cpu.CC = 0xFF;
        flags_nz16(static_cast<uint16_t>(a));
        if (cpu.CC != (0xF1 | (a >= 0x8000 ? CC_N : 0) | (a == 0 ? CC_Z : 0))) nz16.note(a, 0, 0xFF);
    }
    expect_no_mismatch(add, "add");
    expect_no_mismatch(sub, "sub");
    expect_no_mismatch(cmp, "cmp");
    expect_no_mismatch(nz16, "nz16");
}

// The documented corner cases, one row each.
struct AluCase {
    const char* name;
    // One signature serves every row. One-operand operations are wrapped in lambdas without
    // captures, which convert to this pointer type and ignore the operand they do not need: DAA
    // reads a, the others read m.
    uint8_t (*operation)(uint8_t a, uint8_t m);
    uint8_t a, m, cc_in;
    uint8_t result, cc_out;
};

// Each row gives the operands, the incoming CC, the result and the whole outgoing CC. In "SUB
// 80-01", -128 - 1 = -129 leaves the signed range, so V is set, and 128 - 1 needs no borrow, so C
// is clear.
TEST(AluCorners, DocumentedCases) {
    const AluCase cases[] = {
        {"NEG 0x80", [](uint8_t, uint8_t m) { return alu_neg(m); }, 0, 0x80, 0x00, 0x80, CC_N | CC_V | CC_C},
        {"NEG 0x00", [](uint8_t, uint8_t m) { return alu_neg(m); }, 0, 0x00, 0x0F, 0x00, CC_Z},
        {"COM 0xFF", [](uint8_t, uint8_t m) { return alu_com(m); }, 0, 0xFF, 0x00, 0x00, CC_Z | CC_C},
        {"INC 0x7F keeps C", [](uint8_t, uint8_t m) { return alu_inc(m); }, 0, 0x7F, 0x01, 0x80, CC_N | CC_V | CC_C},
        {"INC 0xFF", [](uint8_t, uint8_t m) { return alu_inc(m); }, 0, 0xFF, 0x00, 0x00, CC_Z},
        {"DEC 0x80", [](uint8_t, uint8_t m) { return alu_dec(m); }, 0, 0x80, 0x00, 0x7F, CC_V},
        {"ADD 7F+01", alu_add8, 0x7F, 0x01, 0x00, 0x80, CC_H | CC_N | CC_V},
        {"ADD FF+01", alu_add8, 0xFF, 0x01, 0x00, 0x00, CC_H | CC_Z | CC_C},
        {"ADC 0F+00+1", alu_adc8, 0x0F, 0x00, CC_C, 0x10, CC_H},
        {"SUB 00-01 keeps H", alu_sub8, 0x00, 0x01, CC_H, 0xFF, CC_H | CC_N | CC_C},
        {"SUB 80-01", alu_sub8, 0x80, 0x01, 0x00, 0x7F, CC_V},
        {"SBC 00-FF-1", alu_sbc8, 0x00, 0xFF, CC_C, 0x00, CC_Z | CC_C},
        {"DAA 9A", [](uint8_t a, uint8_t) { return alu_daa(a); }, 0x9A, 0, 0x00, 0x00, CC_Z | CC_V | CC_C},
        {"DAA 11 with H", [](uint8_t a, uint8_t) { return alu_daa(a); }, 0x11, 0, CC_H, 0x17, CC_H},
        {"LSR 01 keeps V", [](uint8_t, uint8_t m) { return alu_lsr(m); }, 0, 0x01, CC_V, 0x00, CC_V | CC_Z | CC_C},
        {"ROR 00 with C", [](uint8_t, uint8_t m) { return alu_ror(m); }, 0, 0x00, CC_C, 0x80, CC_N},
        {"ROL 80 with C", [](uint8_t, uint8_t m) { return alu_rol(m); }, 0, 0x80, CC_C, 0x01, CC_V | CC_C},
        {"ASR 81", [](uint8_t, uint8_t m) { return alu_asr(m); }, 0, 0x81, 0x00, 0xC0, CC_N | CC_C},
        {"ASL 40", [](uint8_t, uint8_t m) { return alu_asl(m); }, 0, 0x40, 0x00, 0x80, CC_N | CC_V},
    };
    for (const AluCase& c : cases) {
        // All rows fail at the same two checks, so the trace adds the row's name to the failure
        // message.
        SCOPED_TRACE(c.name);
        cpu.CC = c.cc_in;
        EXPECT_EQ(c.operation(c.a, c.m), c.result);
        EXPECT_EQ(cpu.CC, c.cc_out);
    }
}

TEST(AluCorners, MulAddDSubDCmpAndFlags) {
    cpu.D = 0xFFFF;
    cpu.CC = CC_V;
    // 255 * 255 is 0xFE01, whose bit 7 is clear, so C stays clear. V was set beforehand to show
    // that it survives.
    alu_mul();
    EXPECT_EQ(cpu.D, 0xFE01);
    EXPECT_EQ(cpu.CC, CC_V);  // N, Z and C clear, V unchanged

    cpu.D = 0x0C0B;
    cpu.CC = CC_N;
    // N is set beforehand so that its clearing shows, although bit 7 of the product 0x84 is set.
    alu_mul();
    EXPECT_EQ(cpu.D, 0x0084);
    EXPECT_EQ(cpu.CC, CC_C);  // MUL clears N

    // A is 0 here, so the product is 0 whatever B holds.
    cpu.D = 0x0077;
    cpu.CC = 0;
    alu_mul();
    EXPECT_EQ(cpu.CC, CC_Z);

    cpu.D = 0x7FFF;
    cpu.CC = CC_H;
    // 32767 + 1 passes the signed limit, which sets V, but not the unsigned one, so C is clear. H
    // was set beforehand and has to survive.
    alu_add16(1);
    EXPECT_EQ(cpu.D, 0x8000);
    EXPECT_EQ(cpu.CC, CC_H | CC_N | CC_V);

    cpu.D = 0x0000;
    cpu.CC = 0;
    alu_sub16(1);
    EXPECT_EQ(cpu.D, 0xFFFF);
    EXPECT_EQ(cpu.CC, CC_N | CC_C);

    cpu.CC = 0;
    // 16 - 32 is -16: it borrows, and the wrapped byte 0xF0 has its top bit set. V stays clear
    // because -16 is in the signed range.
    alu_cmp8(0x10, 0x20);
    EXPECT_EQ(cpu.CC, CC_N | CC_C);

    cpu.CC = CC_H | CC_C | CC_V;
    // Of the three bits set beforehand only V may go; H and C have to stay.
    flags_nz8(0x80);
    EXPECT_EQ(cpu.CC, CC_H | CC_C | CC_N);
}

}  // namespace
