// The 6809 disassembler: one instruction from bytes to Motorola syntax that
// the assembler turns back into the same bytes.
#include <cstdio>

#include "asm.h"

namespace veska {

namespace {

// Column where operands start, shared by FCB lines and instructions so that both line up.
constexpr int MNEMONIC_WIDTH = 6;

// Read cursor over the bytes of one instruction. The operand decoders need not check for the end:
// a read past it sets truncated, which stays set, and disassemble then discards the text they
// built.
struct Decoder {
    const uint8_t* bytes;
    size_t available;
    size_t pos = 0;
    bool truncated = false;
};

// Past the end this yields 0 and leaves pos alone, so pos never exceeds available.
int read8(Decoder& decoder) {
    if (decoder.pos >= decoder.available) {
        decoder.truncated = true;
        return 0;
    }
    return decoder.bytes[decoder.pos++];
}

int read16(Decoder& decoder) {
    // The high byte comes first. It needs its own statement because C++ does not fix the order in
    // which the operands of | are evaluated.
    int high = read8(decoder);
    return high << 8 | read8(decoder);
}

std::string hex8(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "$%02X", value & 0xFF);
    return text;
}

std::string hex16(int value) {
    char text[8];
    // The mask also wraps computed addresses: a branch at $FFFE with offset 5 gives 0x10005,
    // printed as $0005.
    std::snprintf(text, sizeof text, "$%04X", value & 0xFFFF);
    return text;
}

int signed8(int value) {
    // Two's complement by hand: 0xFE becomes 0xFE - 0x100 = -2.
    return value & 0x80 ? value - 0x100 : value;
}

std::string fcb(const uint8_t* bytes, size_t count) {
    std::string text = "FCB";
    text.append(MNEMONIC_WIDTH - 3, ' ');
    for (size_t i = 0; i < count; ++i) {
        if (i) text += ',';
        text += hex8(bytes[i]);
    }
    return text;
}

std::string instruction_text(const char* mnemonic, const std::string& operand) {
    std::string text = mnemonic;
    if (operand.empty()) return text;
    // Pads to the operand column, but would also cut a longer name, so mnemonics must stay under
    // six characters to keep a blank.
    text.resize(MNEMONIC_WIDTH, ' ');
    return text + operand;
}

// ---- operands ---------------------------------------------------------------

const char* const TRANSFER_NAMES[16] = {"D", "X", "Y", "U",  "S",  "PC", nullptr, nullptr,
                                        "A", "B", "CC", "DP", nullptr, nullptr, nullptr, nullptr};

// TFR/EXG: false when the pair mixes widths or names an undefined register,
// which the assembler does not accept.
bool register_pair(int postbyte, std::string& operand) {
    int source = postbyte >> 4;
    int destination = postbyte & 0x0F;
    const char* source_name = TRANSFER_NAMES[source];
    const char* destination_name = TRANSFER_NAMES[destination];
    // The operand is filled in even for a bad pair, because disassemble still shows it in a
    // comment after the FCB bytes.
    operand = std::string(source_name ? source_name : "?") + "," + (destination_name ? destination_name : "?");
    // Codes 0-7 are the 16-bit registers and 8-15 the 8-bit ones. 0x89 gives A,B and passes; 0x18
    // gives X,A and fails on width.
    return source_name && destination_name && (source < 8) == (destination < 8);
}

// Bit 0x40 names the other stack pointer: U when the list goes with S, and S when it goes with U.
// The operand must come in empty, since the comma test relies on it. Example: 0x86 sets bits 1, 2
// and 7 and gives A,B,PC.
bool register_list(int postbyte, bool system_stack, std::string& operand) {
    // Listed in pull order, the order of the bits from 0x01 up.
    const char* names[8] = {"CC", "A", "B", "DP", "X", "Y", system_stack ? "U" : "S", "PC"};
    for (int bit = 0; bit < 8; ++bit) {
        if (!(postbyte & (1 << bit))) continue;
        if (!operand.empty()) operand += ',';
        operand += names[bit];
    }
    if (postbyte == 0) operand = "(no registers)";
    return postbyte != 0;
}

// Indexed operand from the postbyte on; false for an undefined postbyte or
// one that the assembler would encode differently (register bits in a PC
// form, 0xBF-style extended indirect).
bool indexed_operand(Decoder& decoder, uint16_t address, std::string& operand) {
    int postbyte = read8(decoder);
    char reg = "XYUS"[(postbyte >> 5) & 3];
    std::string r(1, reg);
    // With bit 7 clear, the low five bits are a signed offset in the postbyte itself: 0x1F is 31 -
    // 32, shown as -1,X.
    if (!(postbyte & 0x80)) {
        int offset = postbyte & 0x1F;
        if (offset & 0x10) offset -= 0x20;
        // A zero offset written plainly would become ,R: force the 5-bit form.
        operand = offset == 0 ? "<<0" : std::to_string(offset);
        operand += "," + r;
        return true;
    }
    bool indirect = postbyte & 0x10;
    bool register_bits_clear = (postbyte & 0x60) == 0;
    std::string body;
    bool canonical = true;
    // The indirect bit 0x10 stays in the selector, so forms without an indirect version, such as
    // 0x10 for [,R+], reach the default case.
    switch (postbyte & 0x1F) {
    case 0x00: body = "," + r + "+"; break;
    case 0x01: case 0x11: body = "," + r + "++"; break;
    case 0x02: body = ",-" + r; break;
    case 0x03: case 0x13: body = ",--" + r; break;
    case 0x04: case 0x14: body = "," + r; break;
    case 0x05: case 0x15: body = "B," + r; break;
    case 0x06: case 0x16: body = "A," + r; break;
    case 0x0B: case 0x1B: body = "D," + r; break;
    case 0x08: case 0x18: {
        int offset = signed8(read8(decoder));
        // Mark the 8-bit size where the assembler would otherwise pick a shorter form.
        bool shorter = indirect ? offset == 0 : (offset >= -16 && offset <= 15);
        body = shorter ? "<" : "";
        body += std::to_string(offset) + "," + r;
        break;
    }
    case 0x09: case 0x19: {
        int offset = read16(decoder);
        // The offset is read unsigned, so only 0 to 127 gets the mark: 5 prints as >$0005, while
        // negative offsets such as $FFF0 stay plain.
        body = offset <= 127 ? ">" : "";
        body += hex16(offset) + "," + r;
        break;
    }
    case 0x0C: case 0x1C: {
        int offset = signed8(read8(decoder));
        // The offset counts from the end of the instruction, so it must be read before pos is
        // used. 30 8C 05 at $1000 ends at $1003 and points to $1008.
        body = hex16(address + static_cast<int>(decoder.pos) + offset) + ",PCR";
        canonical = register_bits_clear;
        break;
    }
    case 0x0D: case 0x1D: {
        int offset = read16(decoder);
        int target = (address + static_cast<int>(decoder.pos) + offset) & 0xFFFF;
        // Offset the one-byte form would need. That instruction is a byte shorter, so its base is
        // one lower: 30 8D 00 10 at $1000 targets $1014, and the short form would need $1014 -
        // $1003 = 17. It fits, so > is needed to keep two bytes.
        int short_offset =
            static_cast<int16_t>(static_cast<uint16_t>(target - (address + static_cast<int>(decoder.pos) - 1)));
        body = short_offset >= -128 && short_offset <= 127 ? ">" : "";
        body += hex16(target) + ",PCR";
        canonical = register_bits_clear;
        break;
    }
    case 0x1F:
        // Returns directly because the brackets are already in place; the code after the switch
        // would add a second pair.
        operand = "[" + hex16(read16(decoder)) + "]";
        return register_bits_clear;
    default:
        // 0x07, 0x0A, 0x0E, 0x0F and the indirect 0x10, 0x12, 0x17, 0x1A, 0x1E:
        // no 6809 form; the postbyte is the last byte of the instruction.
        operand = "(undefined indexed postbyte " + hex8(postbyte) + ")";
        return false;
    }
    operand = indirect ? "[" + body + "]" : body;
    return canonical;
}

}  // namespace

// Returns the number of bytes used, from 1 to available, or 0 only when nothing is available.
// Bytes that cannot be written as an instruction come out as FCB, so the caller can go on at the
// next offset. The address matters only for targets relative to the program counter.
int disassemble(const uint8_t* bytes, size_t available, uint16_t address, std::string& text) {
    text.clear();
    if (available == 0) return 0;
    Decoder decoder{bytes, available};
    uint16_t opcode = static_cast<uint16_t>(read8(decoder));
    if (opcode == 0x10 || opcode == 0x11) {
        if (available < 2) {
            text = fcb(bytes, 1);
            return 1;
        }
        // Prefix and second byte form one lookup key: 10 8E becomes 0x108E.
        opcode = static_cast<uint16_t>(opcode << 8 | read8(decoder));
    }
    const OpcodeEntry* entry = find_opcode(opcode);
    if (entry == nullptr) {
        // pos covers the prefix too, so an unknown prefixed opcode takes both bytes as data.
        text = fcb(bytes, decoder.pos);
        return static_cast<int>(decoder.pos);
    }
    std::string operand;
    bool canonical = true;
    switch (entry->mode) {
    case MODE_INHERENT: break;
    case MODE_IMMEDIATE8: operand = "#" + hex8(read8(decoder)); break;
    case MODE_IMMEDIATE16: operand = "#" + hex16(read16(decoder)); break;
    case MODE_DIRECT: operand = "<" + hex8(read8(decoder)); break;
    case MODE_EXTENDED: {
        int target = read16(decoder);
        // Below $0100 a plain address would be taken as direct.
        operand = target < 0x100 ? ">" : "";
        operand += hex16(target);
        break;
    }
    case MODE_INDEXED: canonical = indexed_operand(decoder, address, operand); break;
    case MODE_RELATIVE8: {
        int offset = signed8(read8(decoder));
        operand = hex16(address + static_cast<int>(decoder.pos) + offset);
        break;
    }
    case MODE_RELATIVE16: {
        // No sign extension is needed, as hex16 keeps 16 bits: 16 FF FD at $1000 gives $1000 + 3 +
        // $FFFD, printed as $1000.
        int offset = read16(decoder);
        operand = hex16(address + static_cast<int>(decoder.pos) + offset);
        break;
    }
    case MODE_REGISTER_PAIR: canonical = register_pair(read8(decoder), operand); break;
    case MODE_REGISTER_LIST_S: canonical = register_list(read8(decoder), true, operand); break;
    case MODE_REGISTER_LIST_U: canonical = register_list(read8(decoder), false, operand); break;
    }
    // This must come before the text is used, since missing operand bytes were read as zero. A
    // failed read means all input was consumed, so every remaining byte goes into the FCB.
    if (decoder.truncated) {
        text = fcb(bytes, available);
        return static_cast<int>(available);
    }
    text = instruction_text(entry->mnemonic, operand);
    // The bytes stay exact and the decoded form becomes a remark: 1F 18 gives FCB $1F,$18 followed
    // by ; and TFR X,A.
    if (!canonical) text = fcb(bytes, decoder.pos) + " ; " + text;
    return static_cast<int>(decoder.pos);
}

}  // namespace veska
