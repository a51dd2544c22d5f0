// 6809 arithmetic, logic and condition codes: values in, values out; only CC
// changes. Each operation masks off the flags it defines, then ORs in each one.
// Defined here, inline, so that every instruction of the step compiles them
// into its own case. Included by cpu.h.
#pragma once

namespace alu_detail {

// Each flag is computed without a host branch: a condition becomes 0 or 1
// and is shifted into its bit.
VESKA_INLINE uint8_t flag_if(bool condition, uint8_t bit_position) {
    return static_cast<uint8_t>(static_cast<uint8_t>(condition) << bit_position);
}

constexpr uint8_t BIT_H = 5;
constexpr uint8_t BIT_Z = 2;
constexpr uint8_t BIT_V = 1;
constexpr uint8_t BIT_C = 0;

// N is bit 7 (bit 15) of the result, moved to bit 3.
VESKA_INLINE uint8_t negative8(uint8_t r) { return static_cast<uint8_t>((r >> 4) & CC_N); }
VESKA_INLINE uint8_t negative16(uint16_t r) { return static_cast<uint8_t>((r >> 12) & CC_N); }
VESKA_INLINE uint8_t zero8(uint8_t r) { return flag_if(r == 0, BIT_Z); }
VESKA_INLINE uint8_t zero16(uint16_t r) { return flag_if(r == 0, BIT_Z); }

// Signed overflow: both operands of an addition share a sign that the result
// lacks; the operands of a subtraction differ in sign and the result's sign
// differs from the minuend's. The sign bit is moved to bit 1.
VESKA_INLINE uint8_t overflow_add8(uint8_t a, uint8_t m, uint8_t r) {
    return static_cast<uint8_t>((((a ^ r) & (m ^ r)) >> 6) & CC_V);
}
VESKA_INLINE uint8_t overflow_sub8(uint8_t a, uint8_t m, uint8_t r) {
    return static_cast<uint8_t>((((a ^ m) & (a ^ r)) >> 6) & CC_V);
}
VESKA_INLINE uint8_t overflow_add16(uint16_t a, uint16_t m, uint16_t r) {
    return static_cast<uint8_t>((((a ^ r) & (m ^ r)) >> 14) & CC_V);
}
VESKA_INLINE uint8_t overflow_sub16(uint16_t a, uint16_t m, uint16_t r) {
    return static_cast<uint8_t>((((a ^ m) & (a ^ r)) >> 14) & CC_V);
}

// C from the carry out of bit 7 (bit 15) of an unbounded sum.
VESKA_INLINE uint8_t carry_out8(unsigned sum) { return static_cast<uint8_t>((sum >> 8) & CC_C); }
VESKA_INLINE uint8_t carry_out16(uint32_t sum) { return static_cast<uint8_t>((sum >> 16) & CC_C); }

// C from the bit that a shift pushes out.
VESKA_INLINE uint8_t low_bit_out(uint8_t m) { return static_cast<uint8_t>(m & CC_C); }
VESKA_INLINE uint8_t high_bit_out(uint8_t m) { return static_cast<uint8_t>(m >> 7); }

// V of a left shift: bits 7 and 6 of the operand differ.
VESKA_INLINE uint8_t shift_overflow(uint8_t m) {
    return static_cast<uint8_t>(((m ^ (m << 1)) >> 6) & CC_V);
}

VESKA_INLINE uint8_t carry_in() { return cpu.CC & CC_C; }

}  // namespace alu_detail

VESKA_INLINE uint8_t alu_neg(uint8_t m) {
    const uint8_t r = static_cast<uint8_t>(0 - m);
    cpu.CC &= 0xF0;
    cpu.CC |= alu_detail::negative8(r);
    cpu.CC |= alu_detail::zero8(r);
    cpu.CC |= alu_detail::flag_if(r == 0x80, alu_detail::BIT_V);
    cpu.CC |= alu_detail::flag_if(r != 0, alu_detail::BIT_C);
    return r;
}

VESKA_INLINE uint8_t alu_com(uint8_t m) {
    const uint8_t r = static_cast<uint8_t>(~m);
    cpu.CC &= 0xF0;
    cpu.CC |= alu_detail::negative8(r);
    cpu.CC |= alu_detail::zero8(r);
    cpu.CC |= CC_C;
    return r;
}

VESKA_INLINE uint8_t alu_clr() {
    cpu.CC &= 0xF0;
    cpu.CC |= CC_Z;
    return 0;
}

VESKA_INLINE uint8_t alu_inc(uint8_t m) {
    const uint8_t r = static_cast<uint8_t>(m + 1);
    cpu.CC &= 0xF1;
    cpu.CC |= alu_detail::negative8(r);
    cpu.CC |= alu_detail::zero8(r);
    cpu.CC |= alu_detail::flag_if(r == 0x80, alu_detail::BIT_V);
    return r;
}

VESKA_INLINE uint8_t alu_dec(uint8_t m) {
    const uint8_t r = static_cast<uint8_t>(m - 1);
    cpu.CC &= 0xF1;
    cpu.CC |= alu_detail::negative8(r);
    cpu.CC |= alu_detail::zero8(r);
    cpu.CC |= alu_detail::flag_if(r == 0x7F, alu_detail::BIT_V);
    return r;
}

// D = A x B unsigned. N is cleared (a real 6809 leaves it) and V kept; C is
// bit 7 of the product's low byte, for rounding.
VESKA_INLINE void alu_mul() {
    cpu.D = static_cast<uint16_t>(reg_a() * reg_b());
    cpu.CC &= 0xF2;
    cpu.CC |= alu_detail::zero16(cpu.D);
    cpu.CC |= alu_detail::high_bit_out(reg_b());
}

VESKA_INLINE uint8_t alu_add8(uint8_t a, uint8_t m) {
    const unsigned sum = a + m;
    const uint8_t r = static_cast<uint8_t>(sum);
    cpu.CC &= 0xD0;
    cpu.CC |= alu_detail::flag_if((a & 0x0F) + (m & 0x0F) > 0x0F, alu_detail::BIT_H);
    cpu.CC |= alu_detail::negative8(r);
    cpu.CC |= alu_detail::zero8(r);
    cpu.CC |= alu_detail::overflow_add8(a, m, r);
    cpu.CC |= alu_detail::carry_out8(sum);
    return r;
}

VESKA_INLINE uint8_t alu_adc8(uint8_t a, uint8_t m) {
    const unsigned cy = alu_detail::carry_in();
    const unsigned sum = a + m + cy;
    const uint8_t r = static_cast<uint8_t>(sum);
    cpu.CC &= 0xD0;
    cpu.CC |= alu_detail::flag_if((a & 0x0F) + (m & 0x0F) + cy > 0x0F, alu_detail::BIT_H);
    cpu.CC |= alu_detail::negative8(r);
    cpu.CC |= alu_detail::zero8(r);
    cpu.CC |= alu_detail::overflow_add8(a, m, r);
    cpu.CC |= alu_detail::carry_out8(sum);
    return r;
}

VESKA_INLINE void alu_add16(uint16_t m) {
    const uint16_t a = cpu.D;
    const uint32_t sum = static_cast<uint32_t>(a) + m;
    const uint16_t r = static_cast<uint16_t>(sum);
    cpu.D = r;
    cpu.CC &= 0xF0;
    cpu.CC |= alu_detail::negative16(r);
    cpu.CC |= alu_detail::zero16(r);
    cpu.CC |= alu_detail::overflow_add16(a, m, r);
    cpu.CC |= alu_detail::carry_out16(sum);
}

// Subtractions and compares keep H (a real 6809 leaves it undefined).
VESKA_INLINE uint8_t alu_sub8(uint8_t a, uint8_t m) {
    const uint8_t r = static_cast<uint8_t>(a - m);
    cpu.CC &= 0xF0;
    cpu.CC |= alu_detail::negative8(r);
    cpu.CC |= alu_detail::zero8(r);
    cpu.CC |= alu_detail::overflow_sub8(a, m, r);
    cpu.CC |= alu_detail::flag_if(a < m, alu_detail::BIT_C);
    return r;
}

VESKA_INLINE uint8_t alu_sbc8(uint8_t a, uint8_t m) {
    const unsigned cy = alu_detail::carry_in();
    const uint8_t r = static_cast<uint8_t>(a - m - cy);
    cpu.CC &= 0xF0;
    cpu.CC |= alu_detail::negative8(r);
    cpu.CC |= alu_detail::zero8(r);
    cpu.CC |= alu_detail::overflow_sub8(a, m, r);
    cpu.CC |= alu_detail::flag_if(a < m + cy, alu_detail::BIT_C);
    return r;
}

VESKA_INLINE void alu_cmp16(uint16_t a, uint16_t m);

// SUBD sets the flags of CMPD, then keeps the difference.
VESKA_INLINE void alu_sub16(uint16_t m) {
    const uint16_t a = cpu.D;
    alu_cmp16(a, m);
    cpu.D = static_cast<uint16_t>(a - m);
}

// Decimal adjust after a BCD addition. V is N XOR C of the new flags.
VESKA_INLINE uint8_t alu_daa(uint8_t a) {
    const unsigned cy = alu_detail::carry_in();
    unsigned t = a;
    if ((cpu.CC & CC_H) || (a & 0x0F) > 0x09) {
        t += 0x06;
    }
    // Tested after the low correction, which may carry into the high digit.
    if (cy || (t & 0x1F0) > 0x90) {
        t += 0x60;
    }
    const uint8_t r = static_cast<uint8_t>(t);
    const bool carry = cy || t > 0xFF;
    cpu.CC &= 0xF0;
    cpu.CC |= alu_detail::negative8(r);
    cpu.CC |= alu_detail::zero8(r);
    cpu.CC |= alu_detail::flag_if(((r & 0x80) != 0) != carry, alu_detail::BIT_V);
    cpu.CC |= alu_detail::flag_if(carry, alu_detail::BIT_C);
    return r;
}

VESKA_INLINE uint8_t alu_lsr(uint8_t m) {
    const uint8_t r = static_cast<uint8_t>(m >> 1);
    cpu.CC &= 0xF2;
    cpu.CC |= alu_detail::zero8(r);
    cpu.CC |= alu_detail::low_bit_out(m);
    return r;
}

VESKA_INLINE uint8_t alu_ror(uint8_t m) {
    const uint8_t r = static_cast<uint8_t>((m >> 1) | (alu_detail::carry_in() << 7));
    cpu.CC &= 0xF2;
    cpu.CC |= alu_detail::negative8(r);
    cpu.CC |= alu_detail::zero8(r);
    cpu.CC |= alu_detail::low_bit_out(m);
    return r;
}

VESKA_INLINE uint8_t alu_rol(uint8_t m) {
    const uint8_t r = static_cast<uint8_t>((m << 1) | alu_detail::carry_in());
    cpu.CC &= 0xF0;
    cpu.CC |= alu_detail::negative8(r);
    cpu.CC |= alu_detail::zero8(r);
    cpu.CC |= alu_detail::shift_overflow(m);
    cpu.CC |= alu_detail::high_bit_out(m);
    return r;
}

VESKA_INLINE uint8_t alu_asr(uint8_t m) {
    const uint8_t r = static_cast<uint8_t>((m >> 1) | (m & 0x80));
    cpu.CC &= 0xF2;
    cpu.CC |= alu_detail::negative8(r);
    cpu.CC |= alu_detail::zero8(r);
    cpu.CC |= alu_detail::low_bit_out(m);
    return r;
}

VESKA_INLINE uint8_t alu_asl(uint8_t m) {
    const uint8_t r = static_cast<uint8_t>(m << 1);
    cpu.CC &= 0xF0;
    cpu.CC |= alu_detail::negative8(r);
    cpu.CC |= alu_detail::zero8(r);
    cpu.CC |= alu_detail::shift_overflow(m);
    cpu.CC |= alu_detail::high_bit_out(m);
    return r;
}

// Loads, stores, logical operations, TST and SEX: V cleared, C kept.
VESKA_INLINE void flags_nz8(uint8_t v) {
    cpu.CC &= 0xF1;
    cpu.CC |= alu_detail::negative8(v);
    cpu.CC |= alu_detail::zero8(v);
}

VESKA_INLINE void flags_nz16(uint16_t v) {
    cpu.CC &= 0xF1;
    cpu.CC |= alu_detail::negative16(v);
    cpu.CC |= alu_detail::zero16(v);
}

// A compare is the subtraction with its result dropped.
VESKA_INLINE void alu_cmp8(uint8_t a, uint8_t m) { static_cast<void>(alu_sub8(a, m)); }

VESKA_INLINE void alu_cmp16(uint16_t a, uint16_t m) {
    const uint16_t r = static_cast<uint16_t>(a - m);
    cpu.CC &= 0xF0;
    cpu.CC |= alu_detail::negative16(r);
    cpu.CC |= alu_detail::zero16(r);
    cpu.CC |= alu_detail::overflow_sub16(a, m, r);
    cpu.CC |= alu_detail::flag_if(a < m, alu_detail::BIT_C);
}
