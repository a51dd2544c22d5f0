// 6809 operands: parsing the operand field of an instruction and encoding
// it in the addressing mode that it names, indexed postbytes included.
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "asm_internal.h"

namespace veska {

namespace {

// ---- bytes and ranges -------------------------------------------------------

void emit_byte(Assembly& assembly, int64_t value) {
    // Masking keeps the low eight bits, so a negative value comes out in two's complement: -2
    // gives $FE. Nothing is checked here; callers report a value out of range first and then still
    // emit its low bits.
    assembly.line_bytes.push_back(static_cast<uint8_t>(value & 0xFF));
}

// High byte first, as the 6809 stores words. The shift of a negative value keeps its sign, so -2
// gives $FF $FE.
void emit_word(Assembly& assembly, int64_t value) {
    emit_byte(assembly, value >> 8);
    emit_byte(assembly, value);
}

// A 16-bit opcode carries its page prefix in the high byte: 0x108E goes out as $10 $8E, while 0x8E
// is one byte. The length computations below rest on opcode_length agreeing with the count emitted
// here.
void emit_opcode(Assembly& assembly, uint16_t opcode) {
    if (opcode >> 8) emit_byte(assembly, opcode >> 8);
    emit_byte(assembly, opcode);
}

std::string number_text(int64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    return text;
}

// The range is the union of signed and unsigned bytes, since an immediate may be meant either way.
// An unknown value passes, because its number is just a placeholder until a later pass defines it.
void check_8bit(Assembly& assembly, ExprValue value) {
    if (value.known && (value.value < -128 || value.value > 255)) {
        report_error(assembly, "8-bit value out of range (-128..255): " + number_text(value.value));
    }
}

void check_16bit(Assembly& assembly, ExprValue value) {
    if (value.known && (value.value < -32768 || value.value > 65535)) {
        report_error(assembly, "16-bit value out of range (-32768..65535): " + number_text(value.value));
    }
}

// An unknown value counts as fitting, so a statement starts out in its shortest form and grows
// once the value is known.
bool in_range(ExprValue value, int64_t low, int64_t high) {
    return !value.known || (value.value >= low && value.value <= high);
}

// A 16-bit address difference read as signed, as the 6809 adds it; any
// 64-bit target (one out of range is reported apart) gives its low bits.
int64_t wrapped_offset(int64_t target, int64_t next) {
    // The subtraction is done unsigned because a signed one could overflow on extreme targets.
    // Taking the low 16 bits as signed wraps around the address space: target $0010 with next
    // $FFF0 gives +32.
    const uint64_t difference = static_cast<uint64_t>(target) - static_cast<uint64_t>(next);
    return static_cast<int16_t>(static_cast<uint16_t>(difference & 0xFFFF));
}

// The success flag can be dropped: after a failed evaluation the result is zero and not known, so
// the range checks stay quiet and callers still emit bytes for the operand.
ExprValue evaluate(Assembly& assembly, std::string_view text) {
    ExprValue value;
    evaluate_expression(assembly, text, value);
    return value;
}

// ---- choosing between a short and a long form ---------------------------------

// `lengths` ascend; `fits` says which forms can hold the value. Returns the
// index of the shortest form that fits and is not shorter than what this
// statement took in an earlier pass; records the length taken.
size_t choose_form(Assembly& assembly, std::initializer_list<int> lengths, std::initializer_list<bool> fits) {
    // The table is indexed by statement number, so a statement must keep the same number in every
    // pass. A new slot holds 0, which means that no length has been taken yet.
    if (assembly.lengths.size() <= assembly.statement) assembly.lengths.resize(assembly.statement + 1, 0);
    int& taken = assembly.lengths[assembly.statement];
    const int* length = lengths.begin();
    const bool* fit = fits.begin();
    // The last, longest form is the fallback when no form passes the test below, so callers list
    // last a form that can hold everything.
    size_t chosen = lengths.size() - 1;
    for (size_t i = 0; i < lengths.size(); ++i) {
        // Refusing anything shorter than the earlier length makes sizes move in one direction. If
        // a statement could shrink again, the addresses after it could swing back and forth
        // between passes and never settle. With lengths 2 and 3 and 3 already taken, index 1 is
        // chosen even if the value now fits the short form.
        if (length[i] >= taken && fit[i]) {
            chosen = i;
            break;
        }
    }
    if (length[chosen] > taken) {
        // The first length recorded is no growth. A later increase is, because addresses worked
        // out with the shorter length no longer hold for what follows this statement.
        if (taken != 0) assembly.lengths_grew = true;
        taken = length[chosen];
    }
    return chosen;
}

// ---- registers ------------------------------------------------------------------

struct RegisterName {
    const char* name;
    int number;  // TFR/EXG register number
    int width;   // 8 or 16
};

// CCR and DPR are second spellings with the same numbers as CC and DP. The 8-bit registers have
// bit 3 of the number set, but the size check relies on the width column.
constexpr RegisterName TRANSFER_REGISTERS[] = {
    {"D", 0x0, 16}, {"X", 0x1, 16}, {"Y", 0x2, 16},  {"U", 0x3, 16},  {"S", 0x4, 16},   {"PC", 0x5, 16},
    {"A", 0x8, 8},  {"B", 0x9, 8},  {"CC", 0xA, 8},  {"DP", 0xB, 8},  {"CCR", 0xA, 8},  {"DPR", 0xB, 8},
};

// Accepts either letter case and surrounding blanks. The result points into the constant table, or
// is null for an unknown name.
const RegisterName* find_transfer_register(std::string_view name) {
    std::string wanted = upper(trim(name));
    for (const RegisterName& reg : TRANSFER_REGISTERS) {
        if (wanted == reg.name) return &reg;
    }
    return nullptr;
}

// Index register number in postbyte bits 6-5, or -1.
int index_register(std::string_view name) {
    // Blanks are not removed here; parse_indexed passes a name that it has already trimmed.
    std::string wanted = upper(name);
    if (wanted == "X") return 0;
    if (wanted == "Y") return 1;
    if (wanted == "U") return 2;
    if (wanted == "S") return 3;
    return -1;
}

void assemble_register_pair(Assembly& assembly, const OpcodeEntry& entry, std::string_view operand) {
    emit_opcode(assembly, entry.opcode);
    std::vector<std::string_view> names = split_operands(operand);
    // On a bad pair a zero postbyte is still emitted, so the instruction keeps its full length and
    // the addresses after it do not shift because of the error.
    if (names.size() != 2) {
        report_error(assembly, std::string("bad register pair for ") + entry.mnemonic + ": expected two registers");
        emit_byte(assembly, 0);
        return;
    }
    const RegisterName* source = find_transfer_register(names[0]);
    const RegisterName* destination = find_transfer_register(names[1]);
    if (source == nullptr || destination == nullptr) {
        std::string_view bad = trim(source == nullptr ? names[0] : names[1]);
        report_error(assembly, std::string("bad register pair for ") + entry.mnemonic + ": unknown register '" +
                                   std::string(bad) + "'");
        emit_byte(assembly, 0);
        return;
    }
    // Both registers are valid here, so the mismatch is reported and the pair is encoded all the
    // same.
    if (source->width != destination->width) {
        report_error(assembly, std::string("bad register pair for ") + entry.mnemonic + ": " + source->name + " and " +
                                   destination->name + " differ in size");
    }
    // The source goes in the high nibble and the destination in the low one: X,Y gives $12 and A,B
    // gives $89.
    emit_byte(assembly, source->number << 4 | destination->number);
}

void assemble_register_list(Assembly& assembly, const OpcodeEntry& entry, std::string_view operand) {
    emit_opcode(assembly, entry.opcode);
    // Bit 6 of the postbyte stands for the stack pointer that is not in use: U in a list for the S
    // stack, S in a list for the U stack. The instruction's own stack pointer has no bit and is
    // rejected.
    bool system_stack = entry.mode == MODE_REGISTER_LIST_S;
    const char* other_stack = system_stack ? "U" : "S";
    const char* own_stack = system_stack ? "S" : "U";
    int postbyte = 0;
    std::string problem;
    std::vector<std::string_view> names = split_operands(operand);
    // split_operands returns one empty part for empty text, so without this test the loop would
    // complain of an unknown register with no name.
    if (trim(operand).empty()) problem = "no register named";
    for (std::string_view raw : names) {
        if (!problem.empty()) break;
        std::string name = upper(trim(raw));
        int bits = 0;
        if (name == "PC") bits = 0x80;
        else if (name == other_stack) bits = 0x40;
        else if (name == "Y") bits = 0x20;
        else if (name == "X") bits = 0x10;
        else if (name == "DP" || name == "DPR") bits = 0x08;
        else if (name == "B") bits = 0x04;
        else if (name == "A") bits = 0x02;
        else if (name == "D") bits = 0x06;
        else if (name == "CC" || name == "CCR") bits = 0x01;
        else if (name == own_stack) problem = std::string(entry.mnemonic) + " cannot name " + own_stack;
        else problem = "unknown register '" + std::string(trim(raw)) + "'";
        // D is the bits of A and B together (0x06), so the overlap test also catches A,D: 0x02 is
        // already set when 0x06 arrives.
        if (problem.empty() && (postbyte & bits) != 0) problem = name + " named twice";
        postbyte |= bits;
    }
    if (!problem.empty()) report_error(assembly, "bad register list: " + problem);
    // The order in which registers are written does not matter, since bits are merged: A,X,PC
    // gives 0x02 | 0x10 | 0x80 = $92.
    emit_byte(assembly, postbyte);
}

// ---- branches -----------------------------------------------------------------------

void assemble_branch(Assembly& assembly, const OpcodeEntry& entry, std::string_view operand) {
    emit_opcode(assembly, entry.opcode);
    if (trim(operand).empty()) {
        report_error(assembly, std::string("missing branch target for ") + entry.mnemonic);
    }
    ExprValue target = evaluate(assembly, operand);
    bool is_long = entry.mode == MODE_RELATIVE16;
    // The processor adds the offset to the address after the instruction. A short branch with a
    // one-byte opcode at $1000 has next = $1002, so a branch to itself needs -2, emitted as $FE.
    int64_t next = assembly.line_start + opcode_length(entry.opcode) + (is_long ? 2 : 1);
    if (target.known && (target.value < 0 || target.value > 0xFFFF)) {
        report_error(assembly, "branch target out of range: " + number_text(target.value));
    }
    int64_t offset = wrapped_offset(target.value, next);
    if (is_long) {
        emit_word(assembly, offset);
        return;
    }
    // The limit applies to the wrapped offset, so a short branch may cross from $FFFF to $0000. An
    // unknown target is skipped, as its placeholder of 0 could look far away in an early pass.
    if (target.known && (offset < -128 || offset > 127)) {
        report_error(assembly, "branch out of range (" + number_text(offset) + " bytes, limit -128..127)");
    }
    emit_byte(assembly, offset);
}

// ---- memory operands -------------------------------------------------------------

enum IndexedForm {
    INDEXED_OFFSET,       // n,R with the size chosen or forced
    INDEXED_NO_OFFSET,    // ,R
    INDEXED_INCREMENT1,   // ,R+
    INDEXED_INCREMENT2,   // ,R++
    INDEXED_DECREMENT1,   // ,-R
    INDEXED_DECREMENT2,   // ,--R
    INDEXED_ACCUMULATOR,  // A,R  B,R  D,R
    INDEXED_PCR,          // n,PCR: n is the target address
    INDEXED_PC,           // n,PC: n is the offset itself
    INDEXED_EXTENDED,     // [n]
};

// Filled in two steps: assemble_memory sets the indirect flag, then parse_indexed or the [n] case
// sets the form and the fields which that form uses. The offset is a view into the operand text,
// so that text must outlive this struct.
struct IndexedOperand {
    IndexedForm form = INDEXED_OFFSET;
    int reg = 0;            // 0 X, 1 Y, 2 U, 3 S
    int accumulator = 0;    // postbyte low bits: 0x86 A, 0x85 B, 0x8B D
    bool indirect = false;
    int forced_bits = 0;    // 0 chosen by value; 5, 8 or 16 forced by <<, < or >
    std::string_view offset;
};

// Strips a leading <<, < or > from an offset; the bits it forces.
int take_size_prefix(std::string_view& text) {
    // Changes the caller's view in place, leaving just the expression. The two-character prefix
    // has to be tested first, or << would be read as < followed by a stray <.
    text = trim(text);
    if (text.starts_with("<<")) {
        text = trim(text.substr(2));
        return 5;
    }
    if (text.starts_with("<")) {
        text = trim(text.substr(1));
        return 8;
    }
    if (text.starts_with(">")) {
        text = trim(text.substr(1));
        return 16;
    }
    return 0;
}

// Parses "offset,register" (the brackets already removed); false with an
// error reported.
bool parse_indexed(Assembly& assembly, std::string_view left, std::string_view right, IndexedOperand& operand) {
    // The indirect flag must already be set in the operand, because some forms accepted without
    // brackets are refused with them. Signs are counted without limit here and judged further
    // down, so that ,---X is reported as a bad mode and not as a bad register name.
    left = trim(left);
    right = trim(right);
    int decrement = 0;
    int increment = 0;
    while (right.starts_with("-")) {
        ++decrement;
        right = trim(right.substr(1));
    }
    while (right.ends_with("+")) {
        ++increment;
        right = trim(right.substr(0, right.size() - 1));
    }
    // PC and PCR have to be handled before index_register, which knows the four index registers
    // and returns -1 for anything else.
    std::string reg_name = upper(right);
    if (reg_name == "PCR" || reg_name == "PC") {
        if (decrement || increment) {
            report_error(assembly, "bad addressing mode: PC cannot be incremented or decremented");
            return false;
        }
        if (left.empty()) {
            report_error(assembly, "bad addressing mode: missing offset before ," + reg_name);
            return false;
        }
        operand.form = reg_name == "PCR" ? INDEXED_PCR : INDEXED_PC;
        operand.forced_bits = take_size_prefix(left);
        if (operand.forced_bits == 5) {
            report_error(assembly, "bad addressing mode: no 5-bit offset from PC");
            return false;
        }
        operand.offset = left;
        return true;
    }
    operand.reg = index_register(reg_name);
    if (operand.reg < 0) {
        report_error(assembly, "bad index register '" + std::string(right) + "'");
        return false;
    }
    if (decrement || increment) {
        // Past this test exactly one of the two counts is nonzero, and it is 1 or 2. The choice of
        // form below depends on that: its last branch can be nothing but a double decrement.
        if ((decrement && increment) || decrement > 2 || increment > 2 || !left.empty()) {
            report_error(assembly, "bad addressing mode: auto-increment and auto-decrement take no offset");
            return false;
        }
        if (operand.indirect && (decrement == 1 || increment == 1)) {
            report_error(assembly, "bad addressing mode: [,R+] and [,-R] do not exist (use [,R++] or [,--R])");
            return false;
        }
        operand.form = increment == 1   ? INDEXED_INCREMENT1
                       : increment == 2 ? INDEXED_INCREMENT2
                       : decrement == 1 ? INDEXED_DECREMENT1
                                        : INDEXED_DECREMENT2;
        return true;
    }
    if (left.empty()) {
        operand.form = INDEXED_NO_OFFSET;
        return true;
    }
    // Register names win over symbols called A, B or D. Such a symbol can still serve as an offset
    // if it is written differently, for instance with a size prefix as in >A,X, since the whole
    // text is compared.
    std::string accumulator = upper(left);
    if (accumulator == "A" || accumulator == "B" || accumulator == "D") {
        operand.form = INDEXED_ACCUMULATOR;
        // These are the low bits alone; emit_indexed merges in 0x80, the register and the indirect
        // bit, so A,X becomes $86 and D,Y becomes $AB.
        operand.accumulator = accumulator == "A" ? 0x06 : accumulator == "B" ? 0x05 : 0x0B;
        return true;
    }
    operand.form = INDEXED_OFFSET;
    operand.forced_bits = take_size_prefix(left);
    if (operand.forced_bits == 5 && operand.indirect) {
        report_error(assembly, "bad addressing mode: no 5-bit offset in indirect mode");
        return false;
    }
    operand.offset = left;
    return true;
}

// The base holds bit 7, the register in bits 6-5 and the indirect bit 4. A forced size is used as
// written and bypasses choose_form, so its length is the same in every pass; otherwise the value
// decides.
void emit_offset_form(Assembly& assembly, const IndexedOperand& operand, int opcode_bytes, int base) {
    ExprValue value = evaluate(assembly, operand.offset);
    int64_t v = value.value;
    auto emit8 = [&] {
        // The range is signed, narrower than that of check_8bit, because the processor
        // sign-extends this offset: 200 would be added as -56.
        if (value.known && (v < -128 || v > 127)) {
            report_error(assembly, "8-bit offset out of range (-128..127): " + number_text(v));
        }
        emit_byte(assembly, base | 0x08);
        emit_byte(assembly, v);
    };
    auto emit16 = [&] {
        check_16bit(assembly, value);
        emit_byte(assembly, base | 0x09);
        emit_word(assembly, v);
    };
    switch (operand.forced_bits) {
    case 5:
        if (value.known && (v < -16 || v > 15)) {
            report_error(assembly, "5-bit offset out of range (-16..15): " + number_text(v));
        }
        // The 5-bit form is marked by a clear bit 7, so just the register bits of the base are
        // kept. For -1,Y that is 0x20 | 0x1F = $3F.
        emit_byte(assembly, (base & 0x60) | (v & 0x1F));
        return;
    case 8: emit8(); return;
    case 16: emit16(); return;
    default: break;
    }
    bool zero = !value.known || v == 0;
    // Bit 4 is part of the offset in the 5-bit form, which leaves no room for the indirect flag.
    // With brackets the one-byte form is therefore open to a zero offset alone: [5,X] takes the
    // 8-bit form, $98 $05.
    bool short_fits = operand.indirect ? zero : in_range(value, -16, 15);
    // The three lengths stand for a postbyte alone, with one offset byte and with two. With a
    // one-byte opcode, 100,X misses -16..15 and takes length 3, postbyte $88 and offset $64. A
    // zero offset in a statement that has already grown keeps the longer form.
    size_t form = choose_form(assembly, {opcode_bytes + 1, opcode_bytes + 2, opcode_bytes + 3},
                              {short_fits, in_range(value, -128, 127), true});
    if (form == 0) {
        // A zero offset takes the no-offset form ,R, as Motorola's assembler does.
        if (zero) emit_byte(assembly, base | 0x04);
        else emit_byte(assembly, (base & 0x60) | (v & 0x1F));
    } else if (form == 1) {
        emit8();
    } else {
        emit16();
    }
}

void emit_pc_form(Assembly& assembly, const IndexedOperand& operand, int opcode_bytes, int base) {
    ExprValue value = evaluate(assembly, operand.offset);
    check_16bit(assembly, value);
    bool relative = operand.form == INDEXED_PCR;
    // The offset counts from the end of the instruction, which depends on its size.
    auto offset_for = [&](int total_length) {
        return relative ? wrapped_offset(value.value, assembly.line_start + total_length) : value.value;
    };
    // This assumes the short layout: opcode, postbyte and one offset byte. With a one-byte opcode
    // at $1000 and the target $1010, the short offset is $1010 - $1003 = 13.
    int64_t short_offset = offset_for(opcode_bytes + 2);
    bool short_fits = !value.known || (short_offset >= -128 && short_offset <= 127);
    size_t form = 0;
    // A forced size does not go through choose_form; an offset that does not fit is reported and
    // the short form is emitted anyway.
    if (operand.forced_bits == 8) {
        if (!short_fits) {
            report_error(assembly, "8-bit PC offset out of range (-128..127): " + number_text(short_offset));
        }
    } else if (operand.forced_bits == 16) {
        form = 1;
    } else {
        form = choose_form(assembly, {opcode_bytes + 2, opcode_bytes + 3}, {short_fits, true});
    }
    if (form == 0) {
        emit_byte(assembly, base | 0x0C);
        emit_byte(assembly, short_offset);
    } else {
        emit_byte(assembly, base | 0x0D);
        // The offset is computed again because the instruction is one byte longer: the target that
        // was 13 bytes ahead in the short form is 12 ahead here. Reusing the short offset would
        // miss a PCR target by one.
        emit_word(assembly, offset_for(opcode_bytes + 3));
    }
}

void emit_indexed(Assembly& assembly, const OpcodeEntry& entry, const IndexedOperand& operand) {
    emit_opcode(assembly, entry.opcode);
    int opcode_bytes = opcode_length(entry.opcode);
    int indirect = operand.indirect ? 0x10 : 0x00;
    // For [,Y] this gives 0x80 | 0x20 | 0x10 = $B0, and the no-offset form then makes it $B4. The
    // opcode must be out before any of these bytes, as line_bytes is filled in order.
    int base = 0x80 | operand.reg << 5 | indirect;
    switch (operand.form) {
    case INDEXED_INCREMENT1: emit_byte(assembly, base | 0x00); break;
    case INDEXED_INCREMENT2: emit_byte(assembly, base | 0x01); break;
    case INDEXED_DECREMENT1: emit_byte(assembly, base | 0x02); break;
    case INDEXED_DECREMENT2: emit_byte(assembly, base | 0x03); break;
    case INDEXED_NO_OFFSET: emit_byte(assembly, base | 0x04); break;
    case INDEXED_ACCUMULATOR: emit_byte(assembly, base | operand.accumulator); break;
    case INDEXED_OFFSET: emit_offset_form(assembly, operand, opcode_bytes, base); break;
    // The PC-relative forms ignore the register bits; Motorola writes them as 0.
    case INDEXED_PCR:
    case INDEXED_PC: emit_pc_form(assembly, operand, opcode_bytes, 0x80 | indirect); break;
    case INDEXED_EXTENDED: {
        ExprValue address = evaluate(assembly, operand.offset);
        check_16bit(assembly, address);
        // Extended indirect has one fixed postbyte with the indirect bit included, so neither the
        // base nor the register takes part.
        emit_byte(assembly, 0x9F);
        emit_word(assembly, address.value);
        break;
    }
    }
}

// Null means that the mnemonic lacks the mode; callers turn that into an error or pick another
// form.
const OpcodeEntry* entry_with_mode(const std::vector<const OpcodeEntry*>& entries, AddressingMode mode) {
    for (const OpcodeEntry* entry : entries) {
        if (entry->mode == mode) return entry;
    }
    return nullptr;
}

void bad_mode(Assembly& assembly, std::string_view mnemonic, const char* mode) {
    report_error(assembly, "bad addressing mode: " + upper(mnemonic) + " has no " + mode + " form");
}

// The high byte of the address must equal the current direct page: with page $20, $2040 fits and
// $2140 does not. An unknown address counts as fitting, so the short form is tried first.
bool fits_direct_page(const Assembly& assembly, ExprValue address) {
    return !address.known ||
           (address.value >= 0 && address.value <= 0xFFFF && (address.value >> 8) == assembly.direct_page);
}

void emit_direct(Assembly& assembly, const OpcodeEntry& entry, ExprValue address) {
    // <n takes either an offset into the page (0-255) or an address in it.
    if (address.known && !(address.value >= 0 && address.value <= 0xFF) && !fits_direct_page(assembly, address)) {
        char text[80];
        std::snprintf(text, sizeof text, "address $%llX is not in the direct page $%02X00",
                      static_cast<unsigned long long>(address.value), assembly.direct_page);
        report_error(assembly, text);
    }
    emit_opcode(assembly, entry.opcode);
    // The page itself is not encoded, so with page $20 both <$2040 and <$40 emit $40.
    emit_byte(assembly, address.value);
}

void emit_extended(Assembly& assembly, const OpcodeEntry& entry, ExprValue address) {
    check_16bit(assembly, address);
    emit_opcode(assembly, entry.opcode);
    emit_word(assembly, address.value);
}

// The operand's shape picks the mode, and the order of the tests matters: # first, then brackets
// and commas, then a leading < or >, and last a bare address. An operand such as <5,X must reach
// the indexed branch, where the < forces an 8-bit offset, before < is taken to mean direct page.
void assemble_memory(Assembly& assembly, std::string_view mnemonic, const std::vector<const OpcodeEntry*>& entries,
                     std::string_view operand) {
    const OpcodeEntry* immediate8 = entry_with_mode(entries, MODE_IMMEDIATE8);
    const OpcodeEntry* immediate16 = entry_with_mode(entries, MODE_IMMEDIATE16);
    const OpcodeEntry* direct = entry_with_mode(entries, MODE_DIRECT);
    const OpcodeEntry* indexed = entry_with_mode(entries, MODE_INDEXED);
    const OpcodeEntry* extended = entry_with_mode(entries, MODE_EXTENDED);
    operand = trim(operand);
    if (operand.empty()) {
        report_error(assembly, "missing operand for " + upper(mnemonic));
        return;
    }
    if (operand[0] == '#') {
        const OpcodeEntry* entry = immediate8 ? immediate8 : immediate16;
        if (entry == nullptr) return bad_mode(assembly, mnemonic, "immediate");
        ExprValue value = evaluate(assembly, operand.substr(1));
        emit_opcode(assembly, entry->opcode);
        if (entry == immediate8) {
            check_8bit(assembly, value);
            emit_byte(assembly, value.value);
        } else {
            check_16bit(assembly, value);
            emit_word(assembly, value.value);
        }
        return;
    }
    IndexedOperand indexed_operand;
    std::string_view body = operand;
    if (operand[0] == '[') {
        // A lone [ fails here too, since its last character is not ], so the size - 2 below cannot
        // go under zero.
        if (operand.back() != ']') {
            report_error(assembly, "missing ']' in indirect operand");
            return;
        }
        indexed_operand.indirect = true;
        body = trim(operand.substr(1, operand.size() - 2));
    }
    std::vector<std::string_view> parts = split_operands(body);
    if (parts.size() > 2) {
        report_error(assembly, "bad operand '" + std::string(operand) + "'");
        return;
    }
    // Brackets lead here even without a comma, because [n] is encoded as an indexed postbyte under
    // the indexed opcode.
    if (parts.size() == 2 || indexed_operand.indirect) {
        if (indexed == nullptr) return bad_mode(assembly, mnemonic, "indexed");
        if (parts.size() == 2) {
            if (!parse_indexed(assembly, parts[0], parts[1], indexed_operand)) return;
        } else {
            // [n]: extended indirect; a '>' may stress that the address is 16-bit.
            std::string_view address = trim(body);
            if (address.starts_with("<")) {
                report_error(assembly, "bad addressing mode: no direct indirect form");
                return;
            }
            // The > is simply dropped, as this form has a 16-bit address in any case.
            if (address.starts_with(">")) address = address.substr(1);
            indexed_operand.form = INDEXED_EXTENDED;
            indexed_operand.offset = address;
        }
        emit_indexed(assembly, *indexed, indexed_operand);
        return;
    }
    if (operand.starts_with("<")) {
        if (direct == nullptr) return bad_mode(assembly, mnemonic, "direct");
        emit_direct(assembly, *direct, evaluate(assembly, operand.substr(1)));
        return;
    }
    if (operand.starts_with(">")) {
        if (extended == nullptr) return bad_mode(assembly, mnemonic, "extended");
        emit_extended(assembly, *extended, evaluate(assembly, operand.substr(1)));
        return;
    }
    if (extended == nullptr) return bad_mode(assembly, mnemonic, "extended");
    ExprValue address = evaluate(assembly, operand);
    int opcode_bytes = opcode_length(extended->opcode);
    // Form 1 is extended and stays the choice for mnemonics without a direct mode, whose length
    // then needs no record.
    size_t form = 1;
    if (direct != nullptr) {
        // Both lengths are built on the size of the extended opcode, so the direct opcode has to
        // be equally long. With direct page 0 and a one-byte opcode, $40 takes 2 bytes and $1234
        // takes 3.
        form = choose_form(assembly, {opcode_bytes + 1, opcode_bytes + 2}, {fits_direct_page(assembly, address), true});
    }
    if (form == 0) emit_direct(assembly, *direct, address);
    else emit_extended(assembly, *extended, address);
}

}  // namespace

std::string_view trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    // A blank that a string or character constant holds (' ) stays.
    size_t keep = 0;
    // Stepping with literal_end jumps over a whole constant at once, so a quote inside a string
    // does not start another one. After the loop, keep is the end of the last constant: 'A
    // followed by two blanks loses both, while a quote and a single blank stay whole.
    for (size_t i = 0; i < text.size(); i = literal_end(text, i)) {
        if (text[i] == '"' || text[i] == '\'') keep = literal_end(text, i);
    }
    while (text.size() > keep && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// Returns a copy, so the source text keeps its spelling for messages that quote it.
std::string upper(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

// The parts are untrimmed views into the text, and there is at least one, even for empty text. An
// empty part is kept: ,X gives an empty part and X, which is how parse_indexed recognises the
// no-offset form.
std::vector<std::string_view> split_operands(std::string_view text) {
    std::vector<std::string_view> parts;
    int depth = 0;
    size_t start = 0;
    // Constants are skipped whole, so the comma in #', is data and does not split the operand.
    // Commas inside parentheses or brackets are passed over by the depth count.
    for (size_t i = 0; i < text.size(); i = literal_end(text, i)) {
        char c = text[i];
        if (c == '(' || c == '[') {
            ++depth;
        } else if (c == ')' || c == ']') {
            --depth;
        } else if (c == ',' && depth == 0) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    parts.push_back(text.substr(std::min(start, text.size())));
    return parts;
}

void assemble_instruction(Assembly& assembly, std::string_view mnemonic,
                          const std::vector<const OpcodeEntry*>& entries, std::string_view operand) {
    // The entries must not be empty. The first one settles the kind of instruction, and the
    // inherent, branch and register kinds use no other; memory instructions hand over the full
    // list, as the operand decides between its modes.
    const OpcodeEntry& first = *entries.front();
    switch (first.mode) {
    case MODE_INHERENT:
        if (!trim(operand).empty()) report_error(assembly, upper(mnemonic) + " takes no operand");
        emit_opcode(assembly, first.opcode);
        return;
    case MODE_RELATIVE8:
    case MODE_RELATIVE16: assemble_branch(assembly, first, operand); return;
    case MODE_REGISTER_PAIR: assemble_register_pair(assembly, first, operand); return;
    case MODE_REGISTER_LIST_S:
    case MODE_REGISTER_LIST_U: assemble_register_list(assembly, first, operand); return;
    default: assemble_memory(assembly, mnemonic, entries, operand); return;
    }
}

}  // namespace veska
