// The assembler's files: the output formats, symbol and dependency texts,
// whole-file reads, and writes that replace a file only once its new
// content is complete.
#include <algorithm>
#include <cstdio>

#include "asm_internal.h"
#include "host_file.h"
#include "whole_file.h"

namespace veska {

// Turns an AsmResult into the bytes of an output format, lays out symbol and dependency texts, and
// moves whole files between memory and disk. format_output picks the formatter, which builds its
// content in a string and touches no file; write_files_atomically takes finished contents. The
// S-record, Intel HEX and program file formats walk result.segments, pairs of address and length,
// so gaps are left out; the tape, cartridge and raw formats take the whole image, whose first byte
// belongs at result.origin. A formatter that refuses its input sets the error and returns false
// before changing its output string.
std::string format_value(int64_t value) {
    char text[40];
    if (value < 0) {
        // Subtracting as unsigned gives the magnitude even for INT64_MIN, whose signed negation
        // would overflow. -2 prints as "-$0002"; four digits is a minimum, so larger values simply
        // print longer.
        std::snprintf(text, sizeof text, "-$%04llX", 0ULL - static_cast<unsigned long long>(value));
    } else {
        std::snprintf(text, sizeof text, "$%04llX", static_cast<unsigned long long>(value));
    }
    return text;
}

std::string format_symbols(const std::vector<AsmSymbol>& symbols) {
    size_t width = 0;
    for (const AsmSymbol& symbol : symbols) width = std::max(width, symbol.name.size());
    std::string text;
    for (const AsmSymbol& symbol : symbols) {
        text += symbol.name;
        // width is the longest name, so the count is at least 1 and cannot wrap below zero. With
        // the names "A" and "LOOP", "A" gets four spaces and "LOOP" one.
        text.append(width + 1 - symbol.name.size(), ' ');
        text += format_value(symbol.value);
        text += '\n';
    }
    return text;
}

namespace {

// Make's escapes for a path in a dependency line.
std::string depfile_path(const std::string& path) {
    std::string escaped;
    for (char c : path) {
        if (c == ' ' || c == '#' || c == '\\') escaped += '\\';
        // Make reads a doubled dollar as a literal one, so "a$b" becomes "a$$b"; the dollar takes
        // no backslash.
        if (c == '$') escaped += '$';
        escaped += c;
    }
    return escaped;
}

}  // namespace

std::string format_depfile(const std::string& target, const std::vector<std::string>& files) {
    std::string text = depfile_path(target) + ":";
    for (const std::string& file : files) {
        // The continuation is written before each file, not after it, so the last line ends
        // without a backslash and the rule stops there.
        text += " \\\n  ";
        text += depfile_path(file);
    }
    text += '\n';
    return text;
}

namespace {

// The record's count byte also covers three bytes besides the data, so this may not exceed 252.
constexpr size_t SREC_BYTES_PER_RECORD = 32;
constexpr size_t IHEX_BYTES_PER_RECORD = 16;
constexpr uint32_t CARTRIDGE_BASE = 0xB000;
constexpr uint32_t CARTRIDGE_BYTES = 0x4000;
constexpr size_t K7_LEADER_BYTES = 32;
constexpr size_t K7_BLOCK_BYTES = 128;

void append_hex(std::string& text, uint32_t value, int digits) {
    static const char DIGITS[] = "0123456789ABCDEF";
    // Goes from the highest digit down, and bits above the requested digits are dropped: 0x1B000
    // in four digits gives "B000".
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) text += DIGITS[(value >> shift) & 0xF];
}

// One S-record: type, count, address, data, ones' complement checksum.
void append_srecord(std::string& text, char type, uint32_t address, const uint8_t* data, size_t size) {
    // The count includes two address bytes and the checksum byte as well as the data: 32 data
    // bytes give 35, written as 23.
    uint32_t count = static_cast<uint32_t>(size) + 3;
    uint32_t sum = count + (address >> 8) + (address & 0xFF);
    text += 'S';
    text += type;
    append_hex(text, count, 2);
    append_hex(text, address, 4);
    for (size_t i = 0; i < size; ++i) {
        append_hex(text, data[i], 2);
        sum += data[i];
    }
    // An end record with address 0 has count 3 and sum 3, so the checksum is FC and the line reads
    // "S9030000FC".
    append_hex(text, ~sum & 0xFF, 2);
    text += '\n';
}

// One Intel HEX record: count, address, type, data, two's complement checksum.
void append_ihex_record(std::string& text, uint32_t type, uint32_t address, const uint8_t* data, size_t size) {
    uint32_t sum = static_cast<uint32_t>(size) + (address >> 8) + (address & 0xFF) + type;
    text += ':';
    append_hex(text, static_cast<uint32_t>(size), 2);
    append_hex(text, address, 4);
    append_hex(text, type, 2);
    for (size_t i = 0; i < size; ++i) {
        append_hex(text, data[i], 2);
        sum += data[i];
    }
    // The end record sums to 1, which gives FF and the line ":00000001FF". When the sum's low byte
    // is 0, the outer mask turns 0x100 back into 0.
    append_hex(text, (0x100 - (sum & 0xFF)) & 0xFF, 2);
    text += '\n';
}

// Calls `record(address, data, size)` for the written bytes, `limit` at most each.
template <typename Record>
void for_each_record(const AsmResult& result, size_t limit, Record record) {
    for (const auto& [address, length] : result.segments) {
        for (uint32_t done = 0; done < length;) {
            size_t size = std::min<size_t>(limit, length - done);
            // Image offsets count from the origin, not from the segment. With origin $6000 and 40
            // bytes at $6100, a limit of 32 gives 32 bytes at $6100 from offset $100, then 8 at
            // $6120 from offset $120.
            record(address + done, result.image.data() + (address + done - result.origin), size);
            done += static_cast<uint32_t>(size);
        }
    }
}

std::string format_srec(const AsmResult& result) {
    std::string text;
    append_srecord(text, '0', 0, nullptr, 0);
    for_each_record(result, SREC_BYTES_PER_RECORD, [&text](uint32_t address, const uint8_t* data, size_t size) {
        append_srecord(text, '1', address, data, size);
    });
    // The closing record carries the start address, or 0 when the program names none.
    append_srecord(text, '9', result.has_entry ? result.entry : 0, nullptr, 0);
    return text;
}

std::string format_ihex(const AsmResult& result) {
    std::string text;
    for_each_record(result, IHEX_BYTES_PER_RECORD, [&text](uint32_t address, const uint8_t* data, size_t size) {
        append_ihex_record(text, 0, address, data, size);
    });
    // Type 1 ends the file. The entry address is not passed on in this format.
    append_ihex_record(text, 1, 0, nullptr, 0);
    return text;
}

// A block of the free ROM's tape: type letter, the bytes, and the checksum
// that makes the block's sum 0 modulo 256.
void append_k7_block(std::string& tape, char type, const std::vector<uint8_t>& bytes) {
    uint32_t sum = static_cast<unsigned char>(type);
    tape += type;
    for (uint8_t byte : bytes) {
        tape += static_cast<char>(byte);
        sum += byte;
    }
    // The type letter counts in the sum too: the empty 'E' block sums to 0x45, so its checksum is
    // 0xBB.
    tape += static_cast<char>((0x100 - (sum & 0xFF)) & 0xFF);
}

bool format_k7(const AsmResult& result, std::string& tape, std::string& error) {
    size_t length = result.image.size();
    // The header block stores the length in two bytes, which sets the upper bound.
    if (length == 0 || length > 0xFFFF) {
        error = "a tape file holds 1 to 65535 bytes, not " + std::to_string(length);
        return false;
    }
    tape.assign(K7_LEADER_BYTES, static_cast<char>(0xAA));
    tape += "VK";
    append_k7_block(tape, 'H',
                    {static_cast<uint8_t>(result.origin >> 8), static_cast<uint8_t>(result.origin & 0xFF),
                     static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length & 0xFF)});
    for (size_t done = 0; done < length; done += K7_BLOCK_BYTES) {
        size_t size = std::min(K7_BLOCK_BYTES, length - done);
        std::vector<uint8_t> block(size + 1);
        // The block's own size comes first, so the last one may be short: 300 bytes make blocks of
        // 128, 128 and 44. K7_BLOCK_BYTES must stay within 255 to fit this byte.
        block[0] = static_cast<uint8_t>(size);
        std::copy_n(result.image.begin() + static_cast<std::ptrdiff_t>(done), size, block.begin() + 1);
        append_k7_block(tape, 'D', block);
    }
    append_k7_block(tape, 'E', {});
    return true;
}

// The MO5's program file: a block of 0x00, length, address and the bytes
// for each run of written bytes (split at 65,535), then 0xFF, 0x0000 and the
// start: END's operand, else the first byte written.
bool format_bin(const AsmResult& result, std::string& file, std::string& error) {
    // The start address below falls back on segments.front(), which needs a segment to exist.
    if (result.segments.empty()) {
        error = "a program file needs at least one byte";
        return false;
    }
    // Appends 16 bits, high byte first.
    auto word = [&file](uint32_t value) {
        file += static_cast<char>((value >> 8) & 0xFF);
        file += static_cast<char>(value & 0xFF);
    };
    for (const auto& [address, length] : result.segments) {
        for (uint32_t done = 0; done < length;) {
            // The length field has 16 bits, so a longer run continues in another block at the next
            // address.
            const uint32_t size = std::min<uint32_t>(0xFFFF, length - done);
            file += '\0';
            word(size);
            word(address + done);
            file.append(reinterpret_cast<const char*>(result.image.data()) + (address + done - result.origin), size);
            done += size;
        }
    }
    file += static_cast<char>(0xFF);
    word(0);
    word(result.has_entry ? result.entry : result.segments.front().first);
    return true;
}

bool format_cartridge(const AsmResult& result, uint8_t fill, std::string& image, std::string& error) {
    // One past the last byte, so code that fills the cartridge to $EFFF has end $F000 and still
    // passes the check.
    uint32_t end = result.origin + static_cast<uint32_t>(result.image.size());
    if (result.image.empty() || result.origin < CARTRIDGE_BASE || end > CARTRIDGE_BASE + CARTRIDGE_BYTES) {
        error = "a cartridge holds $B000-$EFFF; the code covers " +
                (result.image.empty() ? std::string("nothing") : format_value(result.origin) + "-" + format_value(end - 1));
        return false;
    }
    // Fills from the cartridge's base up to the code: origin $B100 puts 256 fill bytes in front.
    // Nothing is padded after the code, so the result can be shorter than CARTRIDGE_BYTES.
    image.assign(result.origin - CARTRIDGE_BASE, static_cast<char>(fill));
    image.append(result.image.begin(), result.image.end());
    return true;
}

}  // namespace

// The name must match exactly, including case; otherwise format keeps its old value.
bool parse_output_format(std::string_view name, OutputFormat& format) {
    static const std::pair<const char*, OutputFormat> NAMES[] = {
        {"raw", FORMAT_RAW}, {"bin", FORMAT_BIN}, {"srec", FORMAT_SREC}, {"ihex", FORMAT_IHEX},
        {"k7", FORMAT_K7},   {"rom", FORMAT_CARTRIDGE}};
    for (const auto& [text, value] : NAMES) {
        if (name == text) {
            format = value;
            return true;
        }
    }
    return false;
}

const char* output_extension(OutputFormat format) {
    switch (format) {
    case FORMAT_SREC: return ".s19";
    case FORMAT_IHEX: return ".hex";
    case FORMAT_K7: return ".k7";
    case FORMAT_CARTRIDGE: return ".rom";
    // Raw and program files share the extension returned after the switch.
    case FORMAT_RAW: case FORMAT_BIN: break;
    }
    return ".bin";
}

bool format_output(OutputFormat format, const AsmResult& result, uint8_t fill, std::string& content,
                   std::string& error) {
    switch (format) {
    case FORMAT_SREC: content = format_srec(result); return true;
    case FORMAT_IHEX: content = format_ihex(result); return true;
    case FORMAT_K7: return format_k7(result, content, error);
    case FORMAT_CARTRIDGE: return format_cartridge(result, fill, content, error);
    case FORMAT_BIN: return format_bin(result, content, error);
    case FORMAT_RAW: break;
    }
    // Raw output is the image alone, without addresses or entry; an empty image gives empty
    // content and still succeeds.
    content.assign(result.image.begin(), result.image.end());
    return true;
}

// Every file is written in full before any is put in place, through the
// host's safe writer (an unpredictable temporary beside each target).
bool write_files_atomically(const std::vector<std::pair<std::string, std::string>>& files, std::string& error,
                            const std::atomic<bool>* stop) {
    std::vector<HostOutput> outputs(files.size());
    auto fail = [&](const HostOutput& output) {
        // The message is built before the loop abandons the outputs, because the failed output is
        // among them.
        error = "cannot write '" + output.path + "': " + host_file_error_text(output.error);
        for (HostOutput& other : outputs) host_output_abandon(other);
        return false;
    };
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string& content = files[i].second;
        if (!host_output_open(outputs[i], files[i].first) ||
            !host_output_write(outputs[i], content.data(), content.size())) {
            return fail(outputs[i]);
        }
    }
    // The stop flag is read once, after all contents are written and before the first output is
    // finished. A stop set later no longer interrupts the call.
    if (stop != nullptr && stop->load()) {
        outputs[0].error = HOST_FILE_INTERRUPTED;
        return fail(outputs[0]);
    }
    for (HostOutput& output : outputs) {
        if (!host_output_finish(output)) return fail(output);
    }
    return true;
}

bool read_whole_file(const std::string& path, size_t max_bytes, const char* kind, std::string& content,
                     std::string& reason) {
    std::vector<uint8_t> bytes;
    // On failure content stays as it was, and the reader is handed reason to fill in.
    if (!read_whole_file_of_kind(path, max_bytes, kind, bytes, reason)) return false;
    content.assign(bytes.begin(), bytes.end());
    return true;
}

}  // namespace veska
