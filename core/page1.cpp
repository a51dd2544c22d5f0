// 6809 instruction step and the unprefixed opcodes (page 1), laid out as the
// opcode map. Undefined opcodes are returned to the caller, not executed.
#include "cpu.h"
#include "instruction.h"
#include "pages23.h"

namespace veska {

namespace {

struct InstructionStep : PrefixedStep {
    // Read-modify-write on memory: one read, then one write of the result.
    // The operation is a template argument, so that each case has it inline.
    template <AddressMode M, uint8_t (*OPERATION)(uint8_t&, uint8_t)>
    VESKA_INLINE void modify() {
        const uint16_t address = effective_address<M>();
        store8(address, OPERATION(cc, bus_read8(address)));
    }

    template <uint8_t (*OPERATION)(uint8_t&, uint8_t)>
    VESKA_INLINE void modify_a() { set_a(OPERATION(cc, reg_a())); }
    template <uint8_t (*OPERATION)(uint8_t&, uint8_t)>
    VESKA_INLINE void modify_b() { set_b(OPERATION(cc, reg_b())); }

    // TST reads its operand once and writes nothing.
    template <AddressMode M>
    VESKA_INLINE void tst() { flags_nz8_in(cc, operand8<M>()); }
    VESKA_INLINE void tsta() { flags_nz8_in(cc, reg_a()); }
    VESKA_INLINE void tstb() { flags_nz8_in(cc, reg_b()); }

    // CLR writes 0 without reading the target.
    template <AddressMode M>
    VESKA_INLINE void clr() {
        const uint8_t zero = alu_clr_in(cc);
        store8(effective_address<M>(), zero);
    }
    VESKA_INLINE void clra() { set_a(alu_clr_in(cc)); }
    VESKA_INLINE void clrb() { set_b(alu_clr_in(cc)); }

    VESKA_INLINE void jmp_direct() { pc = fetch_direct_ea_at(pc); }
    VESKA_INLINE void jmp_indexed() { pc = effective_address<INDEXED>(); }
    VESKA_INLINE void jmp_extended() { pc = bus_read16(pc); }

    // 0x01 and BRN: the byte after the opcode is skipped without being read.
    VESKA_INLINE void skip_operand_byte() { advance_pc(1); }

    VESKA_INLINE void nop() {}

    // SYNC does not wait for an interrupt: the next instruction runs at once.
    VESKA_INLINE void sync() {}

    VESKA_INLINE void lbra() {
        const uint16_t offset = bus_read16(pc);
        pc = static_cast<uint16_t>(pc + 2 + offset);
    }

    // The offset is read before the return address (PC past it) is pushed.
    VESKA_INLINE void lbsr() {
        const uint16_t offset = fetch_extended_ea_at(pc);
        push_s_at(0x80, pc, cc, d);
        pc = static_cast<uint16_t>(pc + offset);
    }

    VESKA_INLINE void daa() { set_a(alu_daa_in(cc, reg_a())); }
    VESKA_INLINE void orcc() { cc |= fetch_immediate8(); }
    VESKA_INLINE void andcc() { cc &= fetch_immediate8(); }

    // V is cleared (a real 6809 leaves it unchanged).
    VESKA_INLINE void sex() {
        set_a((reg_b() & 0x80) ? 0xFF : 0x00);
        flags_nz16_in(cc, d);
    }

    // LEAX and LEAY set Z from the result; LEAS and LEAU change no flag.
    VESKA_INLINE void set_zero_flag(uint16_t value) {
        cc &= static_cast<uint8_t>(~CC_Z);
        cc |= (value == 0) ? CC_Z : 0;
    }
    VESKA_INLINE void leax() {
        cpu.X = effective_address<INDEXED>();
        set_zero_flag(cpu.X);
    }
    VESKA_INLINE void leay() {
        cpu.Y = effective_address<INDEXED>();
        set_zero_flag(cpu.Y);
    }
    VESKA_INLINE void leas() { cpu.S = effective_address<INDEXED>(); }
    VESKA_INLINE void leau() { cpu.U = effective_address<INDEXED>(); }

    VESKA_INLINE void rts() { pull_s_at(0x80, pc, cc, d); }

    // B is added unsigned; no flag changes.
    VESKA_INLINE void abx() { cpu.X = static_cast<uint16_t>(cpu.X + reg_b()); }

    // The E bit of the pulled CC tells whether the entire state was stacked.
    VESKA_INLINE void rti() {
        pull_s_at(0x01, pc, cc, d);
        if (cc & CC_E) add_cycles(RTI_ENTIRE_STATE_CYCLES);
        pull_s_at((cc & CC_E) ? 0xFE : 0x80, pc, cc, d);
    }

    // CWAI masks CC and sets E, and does not wait: nothing is stacked here; the
    // next interrupt stacks the entire state itself.
    VESKA_INLINE void cwai() { cc = static_cast<uint8_t>((cc & fetch_immediate8()) | CC_E); }

    template <Accumulator R, AddressMode M>
    VESKA_INLINE void sub8() {
        const uint8_t m = operand8<M>();
        set_accumulator<R>(alu_sub8_in(cc, accumulator<R>(), m));
    }

    template <Accumulator R, AddressMode M>
    VESKA_INLINE void cmp8() {
        const uint8_t m = operand8<M>();
        alu_cmp8_in(cc, accumulator<R>(), m);
    }

    template <Accumulator R, AddressMode M>
    VESKA_INLINE void sbc8() {
        const uint8_t m = operand8<M>();
        set_accumulator<R>(alu_sbc8_in(cc, accumulator<R>(), m));
    }

    template <Accumulator R, AddressMode M>
    VESKA_INLINE void add8() {
        const uint8_t m = operand8<M>();
        set_accumulator<R>(alu_add8_in(cc, accumulator<R>(), m));
    }

    template <Accumulator R, AddressMode M>
    VESKA_INLINE void adc8() {
        const uint8_t m = operand8<M>();
        set_accumulator<R>(alu_adc8_in(cc, accumulator<R>(), m));
    }

    template <Accumulator R, AddressMode M>
    VESKA_INLINE void and8() {
        const uint8_t m = operand8<M>();
        set_accumulator<R>(accumulator<R>() & m);
        flags_nz8_in(cc, accumulator<R>());
    }

    template <Accumulator R, AddressMode M>
    VESKA_INLINE void bit8() {
        const uint8_t m = operand8<M>();
        flags_nz8_in(cc, accumulator<R>() & m);
    }

    template <Accumulator R, AddressMode M>
    VESKA_INLINE void eor8() {
        const uint8_t m = operand8<M>();
        set_accumulator<R>(accumulator<R>() ^ m);
        flags_nz8_in(cc, accumulator<R>());
    }

    template <Accumulator R, AddressMode M>
    VESKA_INLINE void or8() {
        const uint8_t m = operand8<M>();
        set_accumulator<R>(accumulator<R>() | m);
        flags_nz8_in(cc, accumulator<R>());
    }

    template <Accumulator R, AddressMode M>
    VESKA_INLINE void ld8() {
        set_accumulator<R>(operand8<M>());
        flags_nz8_in(cc, accumulator<R>());
    }

    template <Accumulator R, AddressMode M>
    VESKA_INLINE void st8() {
        const uint8_t value = accumulator<R>();
        const uint16_t address = effective_address<M>();
        store8(address, value);
        flags_nz8_in(cc, accumulator<R>());
    }

    template <AddressMode M>
    VESKA_INLINE void subd() { alu_sub16_in(cc, d, operand16<M>()); }

    template <AddressMode M>
    VESKA_INLINE void addd() { alu_add16_in(cc, d, operand16<M>()); }

    // JSR computes its EA (with any index side effect) before pushing the return
    // address, which is PC past the whole instruction.
    template <AddressMode M>
    VESKA_INLINE void jsr() {
        const uint16_t target = effective_address<M>();
        push_s_at(0x80, pc, cc, d);
        pc = target;
    }

    // BSR pushes the address past its offset byte before reading that byte.
    VESKA_INLINE void bsr() {
        const uint16_t offset_address = advance_pc(1);
        push_s_at(0x80, pc, cc, d);
        const int8_t offset = static_cast<int8_t>(bus_read8(offset_address));
        pc = static_cast<uint16_t>(pc + offset);
    }

    // The transfers read their postbyte, then work on cpu.PC (TFR X,PC, TFR PC,X).
    VESKA_INLINE void exg_postbyte() {
        const uint8_t postbyte = fetch_immediate8();
        with_cpu_pc([postbyte] { exg(postbyte); });
    }
    VESKA_INLINE void tfr_postbyte() {
        const uint8_t postbyte = fetch_immediate8();
        with_cpu_pc([postbyte] { tfr(postbyte); });
    }

    // The stack instructions read their postbyte, then move the registers it names.
    VESKA_INLINE void pshs() {
        const uint8_t mask = fetch_immediate8();
        add_cycles(stack_extra_cycles(mask));
        push_s_at(mask, pc, cc, d);
    }
    VESKA_INLINE void puls() {
        const uint8_t mask = fetch_immediate8();
        add_cycles(stack_extra_cycles(mask));
        pull_s_at(mask, pc, cc, d);
    }
    VESKA_INLINE void pshu() {
        const uint8_t mask = fetch_immediate8();
        add_cycles(stack_extra_cycles(mask));
        push_u_at(mask, pc, cc, d);
    }
    VESKA_INLINE void pulu() {
        const uint8_t mask = fetch_immediate8();
        add_cycles(stack_extra_cycles(mask));
        pull_u_at(mask, pc, cc, d);
    }

    // The step: one instruction, the one at pc. Every case ends with `break`
    // (executed, EXEC_OK) or returns the undefined opcode.
    VESKA_INLINE ExecStatus run() {
        const uint8_t opcode = bus_read8(advance_pc(1));
        add_cycles(PAGE1_STEP_CYCLES[opcode]);
        switch (opcode) {
        case 0x00: modify<DIRECT, alu_neg_in>(); break;     // 0x00 NEG direct
        case 0x01: skip_operand_byte(); break;         // 0x01 no-op that skips one byte
        case 0x02: return 0x02;                        // 0x02 undefined
        case 0x03: modify<DIRECT, alu_com_in>(); break;     // 0x03 COM direct
        case 0x04: modify<DIRECT, alu_lsr_in>(); break;     // 0x04 LSR direct
        case 0x05: return 0x05;                        // 0x05 undefined
        case 0x06: modify<DIRECT, alu_ror_in>(); break;     // 0x06 ROR direct
        case 0x07: modify<DIRECT, alu_asr_in>(); break;     // 0x07 ASR direct
        case 0x08: modify<DIRECT, alu_asl_in>(); break;     // 0x08 ASL direct
        case 0x09: modify<DIRECT, alu_rol_in>(); break;     // 0x09 ROL direct
        case 0x0A: modify<DIRECT, alu_dec_in>(); break;     // 0x0A DEC direct
        case 0x0B: return 0x0B;                        // 0x0B undefined
        case 0x0C: modify<DIRECT, alu_inc_in>(); break;     // 0x0C INC direct
        case 0x0D: tst<DIRECT>(); break;               // 0x0D TST direct
        case 0x0E: jmp_direct(); break;                // 0x0E JMP direct
        case 0x0F: clr<DIRECT>(); break;               // 0x0F CLR direct
        case 0x10: return page2();             // 0x10 page 2 prefix
        case 0x11: return page3();             // 0x11 page 3 prefix
        case 0x12: nop(); break;                       // 0x12 NOP
        case 0x13: sync(); break;                      // 0x13 SYNC
        case 0x14: return 0x14;                        // 0x14 undefined
        case 0x15: return 0x15;                        // 0x15 undefined
        case 0x16: lbra(); break;                      // 0x16 LBRA
        case 0x17: lbsr(); break;                      // 0x17 LBSR
        case 0x18: return 0x18;                        // 0x18 undefined
        case 0x19: daa(); break;                       // 0x19 DAA
        case 0x1A: orcc(); break;                      // 0x1A ORCC immediate
        case 0x1B: return 0x1B;                        // 0x1B undefined
        case 0x1C: andcc(); break;                     // 0x1C ANDCC immediate
        case 0x1D: sex(); break;                       // 0x1D SEX
        case 0x1E: exg_postbyte(); break;              // 0x1E EXG
        case 0x1F: tfr_postbyte(); break;              // 0x1F TFR
        case 0x20: branch_if(true); break;             // 0x20 BRA
        case 0x21: skip_operand_byte(); break;         // 0x21 BRN
        case 0x22: branch_if(condition_hi()); break;   // 0x22 BHI
        case 0x23: branch_if(condition_ls()); break;   // 0x23 BLS
        case 0x24: branch_if(condition_cc()); break;   // 0x24 BCC
        case 0x25: branch_if(condition_cs()); break;   // 0x25 BCS
        case 0x26: branch_if(condition_ne()); break;   // 0x26 BNE
        case 0x27: branch_if(condition_eq()); break;   // 0x27 BEQ
        case 0x28: branch_if(condition_vc()); break;   // 0x28 BVC
        case 0x29: branch_if(condition_vs()); break;   // 0x29 BVS
        case 0x2A: branch_if(condition_pl()); break;   // 0x2A BPL
        case 0x2B: branch_if(condition_mi()); break;   // 0x2B BMI
        case 0x2C: branch_if(condition_ge()); break;   // 0x2C BGE
        case 0x2D: branch_if(condition_lt()); break;   // 0x2D BLT
        case 0x2E: branch_if(condition_gt()); break;   // 0x2E BGT
        case 0x2F: branch_if(condition_le()); break;   // 0x2F BLE
        case 0x30: leax(); break;                      // 0x30 LEAX indexed
        case 0x31: leay(); break;                      // 0x31 LEAY indexed
        case 0x32: leas(); break;                      // 0x32 LEAS indexed
        case 0x33: leau(); break;                      // 0x33 LEAU indexed
        case 0x34: pshs(); break;                      // 0x34 PSHS
        case 0x35: puls(); break;                      // 0x35 PULS
        case 0x36: pshu(); break;                      // 0x36 PSHU
        case 0x37: pulu(); break;                      // 0x37 PULU
        case 0x38: return 0x38;                        // 0x38 undefined
        case 0x39: rts(); break;                       // 0x39 RTS
        case 0x3A: abx(); break;                       // 0x3A ABX
        case 0x3B: rti(); break;                       // 0x3B RTI
        case 0x3C: cwai(); break;                      // 0x3C CWAI immediate
        case 0x3D: alu_mul_in(cc, d); break;                   // 0x3D MUL
        case 0x3E: return 0x3E;                        // 0x3E undefined
        case 0x3F: with_cpu_pc(do_swi); break;         // 0x3F SWI
        case 0x40: modify_a<alu_neg_in>(); break;           // 0x40 NEGA
        case 0x41: return 0x41;                        // 0x41 undefined
        case 0x42: return 0x42;                        // 0x42 undefined
        case 0x43: modify_a<alu_com_in>(); break;           // 0x43 COMA
        case 0x44: modify_a<alu_lsr_in>(); break;           // 0x44 LSRA
        case 0x45: return 0x45;                        // 0x45 undefined
        case 0x46: modify_a<alu_ror_in>(); break;           // 0x46 RORA
        case 0x47: modify_a<alu_asr_in>(); break;           // 0x47 ASRA
        case 0x48: modify_a<alu_asl_in>(); break;           // 0x48 ASLA
        case 0x49: modify_a<alu_rol_in>(); break;           // 0x49 ROLA
        case 0x4A: modify_a<alu_dec_in>(); break;           // 0x4A DECA
        case 0x4B: return 0x4B;                        // 0x4B undefined
        case 0x4C: modify_a<alu_inc_in>(); break;           // 0x4C INCA
        case 0x4D: tsta(); break;                      // 0x4D TSTA
        case 0x4E: return 0x4E;                        // 0x4E undefined
        case 0x4F: clra(); break;                      // 0x4F CLRA
        case 0x50: modify_b<alu_neg_in>(); break;           // 0x50 NEGB
        case 0x51: return 0x51;                        // 0x51 undefined
        case 0x52: return 0x52;                        // 0x52 undefined
        case 0x53: modify_b<alu_com_in>(); break;           // 0x53 COMB
        case 0x54: modify_b<alu_lsr_in>(); break;           // 0x54 LSRB
        case 0x55: return 0x55;                        // 0x55 undefined
        case 0x56: modify_b<alu_ror_in>(); break;           // 0x56 RORB
        case 0x57: modify_b<alu_asr_in>(); break;           // 0x57 ASRB
        case 0x58: modify_b<alu_asl_in>(); break;           // 0x58 ASLB
        case 0x59: modify_b<alu_rol_in>(); break;           // 0x59 ROLB
        case 0x5A: modify_b<alu_dec_in>(); break;           // 0x5A DECB
        case 0x5B: return 0x5B;                        // 0x5B undefined
        case 0x5C: modify_b<alu_inc_in>(); break;           // 0x5C INCB
        case 0x5D: tstb(); break;                      // 0x5D TSTB
        case 0x5E: return 0x5E;                        // 0x5E undefined
        case 0x5F: clrb(); break;                      // 0x5F CLRB
        case 0x60: modify<INDEXED, alu_neg_in>(); break;    // 0x60 NEG indexed
        case 0x61: return 0x61;                        // 0x61 undefined
        case 0x62: return 0x62;                        // 0x62 undefined
        case 0x63: modify<INDEXED, alu_com_in>(); break;    // 0x63 COM indexed
        case 0x64: modify<INDEXED, alu_lsr_in>(); break;    // 0x64 LSR indexed
        case 0x65: return 0x65;                        // 0x65 undefined
        case 0x66: modify<INDEXED, alu_ror_in>(); break;    // 0x66 ROR indexed
        case 0x67: modify<INDEXED, alu_asr_in>(); break;    // 0x67 ASR indexed
        case 0x68: modify<INDEXED, alu_asl_in>(); break;    // 0x68 ASL indexed
        case 0x69: modify<INDEXED, alu_rol_in>(); break;    // 0x69 ROL indexed
        case 0x6A: modify<INDEXED, alu_dec_in>(); break;    // 0x6A DEC indexed
        case 0x6B: return 0x6B;                        // 0x6B undefined
        case 0x6C: modify<INDEXED, alu_inc_in>(); break;    // 0x6C INC indexed
        case 0x6D: tst<INDEXED>(); break;              // 0x6D TST indexed
        case 0x6E: jmp_indexed(); break;               // 0x6E JMP indexed
        case 0x6F: clr<INDEXED>(); break;              // 0x6F CLR indexed
        case 0x70: modify<EXTENDED, alu_neg_in>(); break;   // 0x70 NEG extended
        case 0x71: return 0x71;                        // 0x71 undefined
        case 0x72: return 0x72;                        // 0x72 undefined
        case 0x73: modify<EXTENDED, alu_com_in>(); break;   // 0x73 COM extended
        case 0x74: modify<EXTENDED, alu_lsr_in>(); break;   // 0x74 LSR extended
        case 0x75: return 0x75;                        // 0x75 undefined
        case 0x76: modify<EXTENDED, alu_ror_in>(); break;   // 0x76 ROR extended
        case 0x77: modify<EXTENDED, alu_asr_in>(); break;   // 0x77 ASR extended
        case 0x78: modify<EXTENDED, alu_asl_in>(); break;   // 0x78 ASL extended
        case 0x79: modify<EXTENDED, alu_rol_in>(); break;   // 0x79 ROL extended
        case 0x7A: modify<EXTENDED, alu_dec_in>(); break;   // 0x7A DEC extended
        case 0x7B: return 0x7B;                        // 0x7B undefined
        case 0x7C: modify<EXTENDED, alu_inc_in>(); break;   // 0x7C INC extended
        case 0x7D: tst<EXTENDED>(); break;             // 0x7D TST extended
        case 0x7E: jmp_extended(); break;              // 0x7E JMP extended
        case 0x7F: clr<EXTENDED>(); break;             // 0x7F CLR extended
        case 0x80: sub8<ACC_A, IMMEDIATE>(); break;    // 0x80 SUBA immediate
        case 0x81: cmp8<ACC_A, IMMEDIATE>(); break;    // 0x81 CMPA immediate
        case 0x82: sbc8<ACC_A, IMMEDIATE>(); break;    // 0x82 SBCA immediate
        case 0x83: subd<IMMEDIATE>(); break;           // 0x83 SUBD immediate
        case 0x84: and8<ACC_A, IMMEDIATE>(); break;    // 0x84 ANDA immediate
        case 0x85: bit8<ACC_A, IMMEDIATE>(); break;    // 0x85 BITA immediate
        case 0x86: ld8<ACC_A, IMMEDIATE>(); break;     // 0x86 LDA immediate
        case 0x87: return 0x87;                        // 0x87 undefined
        case 0x88: eor8<ACC_A, IMMEDIATE>(); break;    // 0x88 EORA immediate
        case 0x89: adc8<ACC_A, IMMEDIATE>(); break;    // 0x89 ADCA immediate
        case 0x8A: or8<ACC_A, IMMEDIATE>(); break;     // 0x8A ORA immediate
        case 0x8B: add8<ACC_A, IMMEDIATE>(); break;    // 0x8B ADDA immediate
        case 0x8C: cmp16<REG_X, IMMEDIATE>(); break;   // 0x8C CMPX immediate
        case 0x8D: bsr(); break;                       // 0x8D BSR
        case 0x8E: ld16<REG_X, IMMEDIATE>(); break;    // 0x8E LDX immediate
        case 0x8F: return 0x8F;                        // 0x8F undefined
        case 0x90: sub8<ACC_A, DIRECT>(); break;       // 0x90 SUBA direct
        case 0x91: cmp8<ACC_A, DIRECT>(); break;       // 0x91 CMPA direct
        case 0x92: sbc8<ACC_A, DIRECT>(); break;       // 0x92 SBCA direct
        case 0x93: subd<DIRECT>(); break;              // 0x93 SUBD direct
        case 0x94: and8<ACC_A, DIRECT>(); break;       // 0x94 ANDA direct
        case 0x95: bit8<ACC_A, DIRECT>(); break;       // 0x95 BITA direct
        case 0x96: ld8<ACC_A, DIRECT>(); break;        // 0x96 LDA direct
        case 0x97: st8<ACC_A, DIRECT>(); break;        // 0x97 STA direct
        case 0x98: eor8<ACC_A, DIRECT>(); break;       // 0x98 EORA direct
        case 0x99: adc8<ACC_A, DIRECT>(); break;       // 0x99 ADCA direct
        case 0x9A: or8<ACC_A, DIRECT>(); break;        // 0x9A ORA direct
        case 0x9B: add8<ACC_A, DIRECT>(); break;       // 0x9B ADDA direct
        case 0x9C: cmp16<REG_X, DIRECT>(); break;      // 0x9C CMPX direct
        case 0x9D: jsr<DIRECT>(); break;               // 0x9D JSR direct
        case 0x9E: ld16<REG_X, DIRECT>(); break;       // 0x9E LDX direct
        case 0x9F: st16<REG_X, DIRECT>(); break;       // 0x9F STX direct
        case 0xA0: sub8<ACC_A, INDEXED>(); break;      // 0xA0 SUBA indexed
        case 0xA1: cmp8<ACC_A, INDEXED>(); break;      // 0xA1 CMPA indexed
        case 0xA2: sbc8<ACC_A, INDEXED>(); break;      // 0xA2 SBCA indexed
        case 0xA3: subd<INDEXED>(); break;             // 0xA3 SUBD indexed
        case 0xA4: and8<ACC_A, INDEXED>(); break;      // 0xA4 ANDA indexed
        case 0xA5: bit8<ACC_A, INDEXED>(); break;      // 0xA5 BITA indexed
        case 0xA6: ld8<ACC_A, INDEXED>(); break;       // 0xA6 LDA indexed
        case 0xA7: st8<ACC_A, INDEXED>(); break;       // 0xA7 STA indexed
        case 0xA8: eor8<ACC_A, INDEXED>(); break;      // 0xA8 EORA indexed
        case 0xA9: adc8<ACC_A, INDEXED>(); break;      // 0xA9 ADCA indexed
        case 0xAA: or8<ACC_A, INDEXED>(); break;       // 0xAA ORA indexed
        case 0xAB: add8<ACC_A, INDEXED>(); break;      // 0xAB ADDA indexed
        case 0xAC: cmp16<REG_X, INDEXED>(); break;     // 0xAC CMPX indexed
        case 0xAD: jsr<INDEXED>(); break;              // 0xAD JSR indexed
        case 0xAE: ld16<REG_X, INDEXED>(); break;      // 0xAE LDX indexed
        case 0xAF: st16<REG_X, INDEXED>(); break;      // 0xAF STX indexed
        case 0xB0: sub8<ACC_A, EXTENDED>(); break;     // 0xB0 SUBA extended
        case 0xB1: cmp8<ACC_A, EXTENDED>(); break;     // 0xB1 CMPA extended
        case 0xB2: sbc8<ACC_A, EXTENDED>(); break;     // 0xB2 SBCA extended
        case 0xB3: subd<EXTENDED>(); break;            // 0xB3 SUBD extended
        case 0xB4: and8<ACC_A, EXTENDED>(); break;     // 0xB4 ANDA extended
        case 0xB5: bit8<ACC_A, EXTENDED>(); break;     // 0xB5 BITA extended
        case 0xB6: ld8<ACC_A, EXTENDED>(); break;      // 0xB6 LDA extended
        case 0xB7: st8<ACC_A, EXTENDED>(); break;      // 0xB7 STA extended
        case 0xB8: eor8<ACC_A, EXTENDED>(); break;     // 0xB8 EORA extended
        case 0xB9: adc8<ACC_A, EXTENDED>(); break;     // 0xB9 ADCA extended
        case 0xBA: or8<ACC_A, EXTENDED>(); break;      // 0xBA ORA extended
        case 0xBB: add8<ACC_A, EXTENDED>(); break;     // 0xBB ADDA extended
        case 0xBC: cmp16<REG_X, EXTENDED>(); break;    // 0xBC CMPX extended
        case 0xBD: jsr<EXTENDED>(); break;             // 0xBD JSR extended
        case 0xBE: ld16<REG_X, EXTENDED>(); break;     // 0xBE LDX extended
        case 0xBF: st16<REG_X, EXTENDED>(); break;     // 0xBF STX extended
        case 0xC0: sub8<ACC_B, IMMEDIATE>(); break;    // 0xC0 SUBB immediate
        case 0xC1: cmp8<ACC_B, IMMEDIATE>(); break;    // 0xC1 CMPB immediate
        case 0xC2: sbc8<ACC_B, IMMEDIATE>(); break;    // 0xC2 SBCB immediate
        case 0xC3: addd<IMMEDIATE>(); break;           // 0xC3 ADDD immediate
        case 0xC4: and8<ACC_B, IMMEDIATE>(); break;    // 0xC4 ANDB immediate
        case 0xC5: bit8<ACC_B, IMMEDIATE>(); break;    // 0xC5 BITB immediate
        case 0xC6: ld8<ACC_B, IMMEDIATE>(); break;     // 0xC6 LDB immediate
        case 0xC7: return 0xC7;                        // 0xC7 undefined
        case 0xC8: eor8<ACC_B, IMMEDIATE>(); break;    // 0xC8 EORB immediate
        case 0xC9: adc8<ACC_B, IMMEDIATE>(); break;    // 0xC9 ADCB immediate
        case 0xCA: or8<ACC_B, IMMEDIATE>(); break;     // 0xCA ORB immediate
        case 0xCB: add8<ACC_B, IMMEDIATE>(); break;    // 0xCB ADDB immediate
        case 0xCC: ld16<REG_D, IMMEDIATE>(); break;    // 0xCC LDD immediate
        case 0xCD: return 0xCD;                        // 0xCD undefined
        case 0xCE: ld16<REG_U, IMMEDIATE>(); break;    // 0xCE LDU immediate
        case 0xCF: return 0xCF;                        // 0xCF undefined
        case 0xD0: sub8<ACC_B, DIRECT>(); break;       // 0xD0 SUBB direct
        case 0xD1: cmp8<ACC_B, DIRECT>(); break;       // 0xD1 CMPB direct
        case 0xD2: sbc8<ACC_B, DIRECT>(); break;       // 0xD2 SBCB direct
        case 0xD3: addd<DIRECT>(); break;              // 0xD3 ADDD direct
        case 0xD4: and8<ACC_B, DIRECT>(); break;       // 0xD4 ANDB direct
        case 0xD5: bit8<ACC_B, DIRECT>(); break;       // 0xD5 BITB direct
        case 0xD6: ld8<ACC_B, DIRECT>(); break;        // 0xD6 LDB direct
        case 0xD7: st8<ACC_B, DIRECT>(); break;        // 0xD7 STB direct
        case 0xD8: eor8<ACC_B, DIRECT>(); break;       // 0xD8 EORB direct
        case 0xD9: adc8<ACC_B, DIRECT>(); break;       // 0xD9 ADCB direct
        case 0xDA: or8<ACC_B, DIRECT>(); break;        // 0xDA ORB direct
        case 0xDB: add8<ACC_B, DIRECT>(); break;       // 0xDB ADDB direct
        case 0xDC: ld16<REG_D, DIRECT>(); break;       // 0xDC LDD direct
        case 0xDD: st16<REG_D, DIRECT>(); break;       // 0xDD STD direct
        case 0xDE: ld16<REG_U, DIRECT>(); break;       // 0xDE LDU direct
        case 0xDF: st16<REG_U, DIRECT>(); break;       // 0xDF STU direct
        case 0xE0: sub8<ACC_B, INDEXED>(); break;      // 0xE0 SUBB indexed
        case 0xE1: cmp8<ACC_B, INDEXED>(); break;      // 0xE1 CMPB indexed
        case 0xE2: sbc8<ACC_B, INDEXED>(); break;      // 0xE2 SBCB indexed
        case 0xE3: addd<INDEXED>(); break;             // 0xE3 ADDD indexed
        case 0xE4: and8<ACC_B, INDEXED>(); break;      // 0xE4 ANDB indexed
        case 0xE5: bit8<ACC_B, INDEXED>(); break;      // 0xE5 BITB indexed
        case 0xE6: ld8<ACC_B, INDEXED>(); break;       // 0xE6 LDB indexed
        case 0xE7: st8<ACC_B, INDEXED>(); break;       // 0xE7 STB indexed
        case 0xE8: eor8<ACC_B, INDEXED>(); break;      // 0xE8 EORB indexed
        case 0xE9: adc8<ACC_B, INDEXED>(); break;      // 0xE9 ADCB indexed
        case 0xEA: or8<ACC_B, INDEXED>(); break;       // 0xEA ORB indexed
        case 0xEB: add8<ACC_B, INDEXED>(); break;      // 0xEB ADDB indexed
        case 0xEC: ld16<REG_D, INDEXED>(); break;      // 0xEC LDD indexed
        case 0xED: st16<REG_D, INDEXED>(); break;      // 0xED STD indexed
        case 0xEE: ld16<REG_U, INDEXED>(); break;      // 0xEE LDU indexed
        case 0xEF: st16<REG_U, INDEXED>(); break;      // 0xEF STU indexed
        case 0xF0: sub8<ACC_B, EXTENDED>(); break;     // 0xF0 SUBB extended
        case 0xF1: cmp8<ACC_B, EXTENDED>(); break;     // 0xF1 CMPB extended
        case 0xF2: sbc8<ACC_B, EXTENDED>(); break;     // 0xF2 SBCB extended
        case 0xF3: addd<EXTENDED>(); break;            // 0xF3 ADDD extended
        case 0xF4: and8<ACC_B, EXTENDED>(); break;     // 0xF4 ANDB extended
        case 0xF5: bit8<ACC_B, EXTENDED>(); break;     // 0xF5 BITB extended
        case 0xF6: ld8<ACC_B, EXTENDED>(); break;      // 0xF6 LDB extended
        case 0xF7: st8<ACC_B, EXTENDED>(); break;      // 0xF7 STB extended
        case 0xF8: eor8<ACC_B, EXTENDED>(); break;     // 0xF8 EORB extended
        case 0xF9: adc8<ACC_B, EXTENDED>(); break;     // 0xF9 ADCB extended
        case 0xFA: or8<ACC_B, EXTENDED>(); break;      // 0xFA ORB extended
        case 0xFB: add8<ACC_B, EXTENDED>(); break;     // 0xFB ADDB extended
        case 0xFC: ld16<REG_D, EXTENDED>(); break;     // 0xFC LDD extended
        case 0xFD: st16<REG_D, EXTENDED>(); break;     // 0xFD STD extended
        case 0xFE: ld16<REG_U, EXTENDED>(); break;     // 0xFE LDU extended
        case 0xFF: st16<REG_U, EXTENDED>(); break;     // 0xFF STU extended
        }
        return EXEC_OK;
    }
};

}  // namespace

// The one copy of the step: execute_instruction is a batch of one. PC, CC
// and D live in `step` for the whole batch and go back to cpu at its end. The count
// left is kept in a local: only `counter` is read by the bus (the MO5 status
// register), so only it is stored before every instruction.
//
// flatten compiles the bus operations into every case (the compiler's own
// growth limits would leave them as calls); the operations marked noinline
// in cpu.h, and the bus's own out-of-line paths, stay calls. `step.cycles`
// stays null: this batch counts no cycles, and its add_cycles compile to
// nothing.
[[gnu::flatten]] ExecStatus execute_instructions(uint32_t& remaining, int32_t& counter) {
    uint32_t left = remaining;
    InstructionStep step{};
    step.pc = cpu.PC;
    step.cc = cpu.CC;
    step.d = cpu.D;
    ExecStatus status = EXEC_OK;
    while (left != 0) {
        --left;
        ++counter;
        status = step.run();
        if (status != EXEC_OK) break;
    }
    cpu.PC = step.pc;
    cpu.CC = step.cc;
    cpu.D = step.d;
    remaining = left;
    return status;
}

// The counted batch: the same step with `cycles` pointing at the caller's
// count, which the instructions raise as they run (the status register reads
// it). Runs until the count reaches `limit`; every instruction costs at
// least 2 cycles, so a limit of the count plus 1 runs exactly one.
[[gnu::flatten]] ExecStatus execute_cycles(int32_t limit, int32_t& cycles, int32_t& counter) {
    InstructionStep step{};
    step.pc = cpu.PC;
    step.cc = cpu.CC;
    step.d = cpu.D;
    step.cycles = &cycles;
    ExecStatus status = EXEC_OK;
    while (cycles < limit) {
        ++counter;
        status = step.run();
        if (status != EXEC_OK) break;
    }
    cpu.PC = step.pc;
    cpu.CC = step.cc;
    cpu.D = step.d;
    return status;
}

ExecStatus execute_instruction() {
    uint32_t one = 1;
    int32_t uncounted = 0;
    return execute_instructions(one, uncounted);
}

}  // namespace veska
