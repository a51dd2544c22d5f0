// 6809 arithmetic, logic and condition codes: values in, values out; only CC
// changes. Each operation masks off the flags it defines, then ORs in each one.
// Defined here, inline, so that every instruction of the step compiles them
// into its own case. Each `_in` form works on the CC that it is given. Included
// by cpu.h.
#pragma once

namespace veska {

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

VESKA_INLINE uint8_t carry_in(uint8_t cc) { return cc & CC_C; }

}  // namespace alu_detail

VESKA_INLINE uint8_t alu_neg_in(uint8_t& cc, uint8_t m) {
    const uint8_t r = static_cast<uint8_t>(0 - m);
    cc &= 0xF0;
    cc |= alu_detail::negative8(r);
    cc |= alu_detail::zero8(r);
    cc |= alu_detail::flag_if(r == 0x80, alu_detail::BIT_V);
    cc |= alu_detail::flag_if(r != 0, alu_detail::BIT_C);
    return r;
}

VESKA_INLINE uint8_t alu_com_in(uint8_t& cc, uint8_t m) {
    const uint8_t r = static_cast<uint8_t>(~m);
    cc &= 0xF0;
    cc |= alu_detail::negative8(r);
    cc |= alu_detail::zero8(r);
    cc |= CC_C;
    return r;
}

VESKA_INLINE uint8_t alu_clr_in(uint8_t& cc) {
    cc &= 0xF0;
    cc |= CC_Z;
    return 0;
}

VESKA_INLINE uint8_t alu_inc_in(uint8_t& cc, uint8_t m) {
    const uint8_t r = static_cast<uint8_t>(m + 1);
    cc &= 0xF1;
    cc |= alu_detail::negative8(r);
    cc |= alu_detail::zero8(r);
    cc |= alu_detail::flag_if(r == 0x80, alu_detail::BIT_V);
    return r;
}

VESKA_INLINE uint8_t alu_dec_in(uint8_t& cc, uint8_t m) {
    const uint8_t r = static_cast<uint8_t>(m - 1);
    cc &= 0xF1;
    cc |= alu_detail::negative8(r);
    cc |= alu_detail::zero8(r);
    cc |= alu_detail::flag_if(r == 0x7F, alu_detail::BIT_V);
    return r;
}

// D = A x B unsigned. N is cleared (a real 6809 leaves it) and V kept; C is
// bit 7 of the product's low byte, for rounding.
VESKA_INLINE void alu_mul_in(uint8_t& cc, uint16_t& d) {
    d = static_cast<uint16_t>((d >> 8) * (d & 0xFF));
    cc &= 0xF2;
    cc |= alu_detail::zero16(d);
    cc |= alu_detail::high_bit_out(static_cast<uint8_t>(d));
}

VESKA_INLINE uint8_t alu_add8_in(uint8_t& cc, uint8_t a, uint8_t m) {
    const unsigned sum = a + m;
    const uint8_t r = static_cast<uint8_t>(sum);
    cc &= 0xD0;
    cc |= alu_detail::flag_if((a & 0x0F) + (m & 0x0F) > 0x0F, alu_detail::BIT_H);
    cc |= alu_detail::negative8(r);
    cc |= alu_detail::zero8(r);
    cc |= alu_detail::overflow_add8(a, m, r);
    cc |= alu_detail::carry_out8(sum);
    return r;
}

VESKA_INLINE uint8_t alu_adc8_in(uint8_t& cc, uint8_t a, uint8_t m) {
    const unsigned cy = alu_detail::carry_in(cc);
    const unsigned sum = a + m + cy;
    const uint8_t r = static_cast<uint8_t>(sum);
    cc &= 0xD0;
    cc |= alu_detail::flag_if((a & 0x0F) + (m & 0x0F) + cy > 0x0F, alu_detail::BIT_H);
    cc |= alu_detail::negative8(r);
    cc |= alu_detail::zero8(r);
    cc |= alu_detail::overflow_add8(a, m, r);
    cc |= alu_detail::carry_out8(sum);
    return r;
}

VESKA_INLINE void alu_add16_in(uint8_t& cc, uint16_t& d, uint16_t m) {
    const uint16_t a = d;
    const uint32_t sum = static_cast<uint32_t>(a) + m;
    const uint16_t r = static_cast<uint16_t>(sum);
    d = r;
    cc &= 0xF0;
    cc |= alu_detail::negative16(r);
    cc |= alu_detail::zero16(r);
    cc |= alu_detail::overflow_add16(a, m, r);
    cc |= alu_detail::carry_out16(sum);
}

// Subtractions and compares keep H (a real 6809 leaves it undefined).
VESKA_INLINE uint8_t alu_sub8_in(uint8_t& cc, uint8_t a, uint8_t m) {
    const uint8_t r = static_cast<uint8_t>(a - m);
    cc &= 0xF0;
    cc |= alu_detail::negative8(r);
    cc |= alu_detail::zero8(r);
    cc |= alu_detail::overflow_sub8(a, m, r);
    cc |= alu_detail::flag_if(a < m, alu_detail::BIT_C);
    return r;
}

VESKA_INLINE uint8_t alu_sbc8_in(uint8_t& cc, uint8_t a, uint8_t m) {
    const unsigned cy = alu_detail::carry_in(cc);
    const uint8_t r = static_cast<uint8_t>(a - m - cy);
    cc &= 0xF0;
    cc |= alu_detail::negative8(r);
    cc |= alu_detail::zero8(r);
    cc |= alu_detail::overflow_sub8(a, m, r);
    cc |= alu_detail::flag_if(a < m + cy, alu_detail::BIT_C);
    return r;
}

VESKA_INLINE void alu_cmp16_in(uint8_t& cc, uint16_t a, uint16_t m);

// SUBD sets the flags of CMPD, then keeps the difference.
VESKA_INLINE void alu_sub16_in(uint8_t& cc, uint16_t& d, uint16_t m) {
    const uint16_t a = d;
    alu_cmp16_in(cc, a, m);
    d = static_cast<uint16_t>(a - m);
}

// Decimal adjust after a BCD addition. V is N XOR C of the new flags.
VESKA_INLINE uint8_t alu_daa_in(uint8_t& cc, uint8_t a) {
    const unsigned cy = alu_detail::carry_in(cc);
    unsigned t = a;
    if ((cc & CC_H) || (a & 0x0F) > 0x09) {
        t += 0x06;
    }
    // Tested after the low correction, which may carry into the high digit.
    if (cy || (t & 0x1F0) > 0x90) {
        t += 0x60;
    }
    const uint8_t r = static_cast<uint8_t>(t);
    const bool carry = cy || t > 0xFF;
    cc &= 0xF0;
    cc |= alu_detail::negative8(r);
    cc |= alu_detail::zero8(r);
    cc |= alu_detail::flag_if(((r & 0x80) != 0) != carry, alu_detail::BIT_V);
    cc |= alu_detail::flag_if(carry, alu_detail::BIT_C);
    return r;
}

VESKA_INLINE uint8_t alu_lsr_in(uint8_t& cc, uint8_t m) {
    const uint8_t r = static_cast<uint8_t>(m >> 1);
    cc &= 0xF2;
    cc |= alu_detail::zero8(r);
    cc |= alu_detail::low_bit_out(m);
    return r;
}

VESKA_INLINE uint8_t alu_ror_in(uint8_t& cc, uint8_t m) {
    const uint8_t r = static_cast<uint8_t>((m >> 1) | (alu_detail::carry_in(cc) << 7));
    cc &= 0xF2;
    cc |= alu_detail::negative8(r);
    cc |= alu_detail::zero8(r);
    cc |= alu_detail::low_bit_out(m);
    return r;
}

VESKA_INLINE uint8_t alu_rol_in(uint8_t& cc, uint8_t m) {
    const uint8_t r = static_cast<uint8_t>((m << 1) | alu_detail::carry_in(cc));
    cc &= 0xF0;
    cc |= alu_detail::negative8(r);
    cc |= alu_detail::zero8(r);
    cc |= alu_detail::shift_overflow(m);
    cc |= alu_detail::high_bit_out(m);
    return r;
}

VESKA_INLINE uint8_t alu_asr_in(uint8_t& cc, uint8_t m) {
    const uint8_t r = static_cast<uint8_t>((m >> 1) | (m & 0x80));
    cc &= 0xF2;
    cc |= alu_detail::negative8(r);
    cc |= alu_detail::zero8(r);
    cc |= alu_detail::low_bit_out(m);
    return r;
}

VESKA_INLINE uint8_t alu_asl_in(uint8_t& cc, uint8_t m) {
    const uint8_t r = static_cast<uint8_t>(m << 1);
    cc &= 0xF0;
    cc |= alu_detail::negative8(r);
    cc |= alu_detail::zero8(r);
    cc |= alu_detail::shift_overflow(m);
    cc |= alu_detail::high_bit_out(m);
    return r;
}

// Loads, stores, logical operations, TST and SEX: V cleared, C kept.
VESKA_INLINE void flags_nz8_in(uint8_t& cc, uint8_t v) {
    cc &= 0xF1;
    cc |= alu_detail::negative8(v);
    cc |= alu_detail::zero8(v);
}

VESKA_INLINE void flags_nz16_in(uint8_t& cc, uint16_t v) {
    cc &= 0xF1;
    cc |= alu_detail::negative16(v);
    cc |= alu_detail::zero16(v);
}

// A compare is the subtraction with its result dropped.
VESKA_INLINE void alu_cmp8_in(uint8_t& cc, uint8_t a, uint8_t m) { static_cast<void>(alu_sub8_in(cc, a, m)); }

VESKA_INLINE void alu_cmp16_in(uint8_t& cc, uint16_t a, uint16_t m) {
    const uint16_t r = static_cast<uint16_t>(a - m);
    cc &= 0xF0;
    cc |= alu_detail::negative16(r);
    cc |= alu_detail::zero16(r);
    cc |= alu_detail::overflow_sub16(a, m, r);
    cc |= alu_detail::flag_if(a < m, alu_detail::BIT_C);
}

// The operations on cpu.CC (and cpu.D); the instruction step calls the `_in`
// forms on its own copies.
VESKA_INLINE uint8_t alu_neg(uint8_t m) { return alu_neg_in(cpu.CC, m); }
VESKA_INLINE uint8_t alu_com(uint8_t m) { return alu_com_in(cpu.CC, m); }
VESKA_INLINE uint8_t alu_clr() { return alu_clr_in(cpu.CC); }
VESKA_INLINE uint8_t alu_inc(uint8_t m) { return alu_inc_in(cpu.CC, m); }
VESKA_INLINE uint8_t alu_dec(uint8_t m) { return alu_dec_in(cpu.CC, m); }
VESKA_INLINE void alu_mul() { alu_mul_in(cpu.CC, cpu.D); }
VESKA_INLINE uint8_t alu_add8(uint8_t a, uint8_t m) { return alu_add8_in(cpu.CC, a, m); }
VESKA_INLINE uint8_t alu_adc8(uint8_t a, uint8_t m) { return alu_adc8_in(cpu.CC, a, m); }
VESKA_INLINE void alu_add16(uint16_t m) { alu_add16_in(cpu.CC, cpu.D, m); }
VESKA_INLINE uint8_t alu_sub8(uint8_t a, uint8_t m) { return alu_sub8_in(cpu.CC, a, m); }
VESKA_INLINE uint8_t alu_sbc8(uint8_t a, uint8_t m) { return alu_sbc8_in(cpu.CC, a, m); }
VESKA_INLINE void alu_sub16(uint16_t m) { alu_sub16_in(cpu.CC, cpu.D, m); }
VESKA_INLINE uint8_t alu_daa(uint8_t a) { return alu_daa_in(cpu.CC, a); }
VESKA_INLINE uint8_t alu_lsr(uint8_t m) { return alu_lsr_in(cpu.CC, m); }
VESKA_INLINE uint8_t alu_ror(uint8_t m) { return alu_ror_in(cpu.CC, m); }
VESKA_INLINE uint8_t alu_rol(uint8_t m) { return alu_rol_in(cpu.CC, m); }
VESKA_INLINE uint8_t alu_asr(uint8_t m) { return alu_asr_in(cpu.CC, m); }
VESKA_INLINE uint8_t alu_asl(uint8_t m) { return alu_asl_in(cpu.CC, m); }
VESKA_INLINE void flags_nz8(uint8_t v) { flags_nz8_in(cpu.CC, v); }
VESKA_INLINE void flags_nz16(uint16_t v) { flags_nz16_in(cpu.CC, v); }
VESKA_INLINE void alu_cmp8(uint8_t a, uint8_t m) { alu_cmp8_in(cpu.CC, a, m); }
VESKA_INLINE void alu_cmp16(uint16_t a, uint16_t m) { alu_cmp16_in(cpu.CC, a, m); }

}  // namespace veska
