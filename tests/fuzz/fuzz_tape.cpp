// The cassette against a model of the tape: random K7 contents, then random
// opens, bit and byte reads, writes, rewinds, winds to the end, closes and
// unit connections. Every result, every message and, at the end, the file
// on disk must be what the model says.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "cpu.h"
#include "driver.h"
#include "events.h"
#include "machine.h"
#include "private_directory.h"
#include "session.h"

using namespace veska;

namespace {

struct TapeModel {
    std::vector<uint8_t> content;
    size_t position = 0;
    bool open = false;
    bool write_protected = true;
    uint8_t bit_mask = 0;
    uint8_t current_byte = 0;
    bool unit = true;

    int read() {
        if (!unit) return 0;
        if (!open) return -1;
        if (position >= content.size()) return 0;
        return content[position++];
    }
    const char* write(uint8_t value) {
        if (!unit) return "K7 drive not selected";
        if (write_protected) return "K7 is write protected";
        if (!open) return "K7 not opened";
        if (position == content.size()) {
            content.push_back(value);
        } else {
            content[position] = value;
        }
        ++position;
        return nullptr;
    }
};

void fail(const char* what) {
    std::fprintf(stderr, "cassette differs from the model: %s\n", what);
    std::abort();
}

std::vector<uint8_t> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void expect_messages(const std::vector<const char*>& expected) {
    const std::vector<Message> messages = session_take_messages();
    if (messages.size() != expected.size()) fail("number of messages");
    for (size_t i = 0; i < expected.size(); ++i) {
        if (messages[i].text != expected[i] || messages[i].caption != "VESKA error") fail("message text");
    }
    take_events();
}

// The K7 file, in the process's own directory.
std::string k7_path() {
    static PrivateDirectory home("tape");
    static const std::string path = home.directory + "/tape.k7";
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    take_events();
    host_file_close(tape_drive.file);
    tape_drive = TapeDrive{};
    device_settings = DeviceSettings{};
    std::memset(&machine_memory, 0, sizeof machine_memory);

    // The K7 file: a length byte, then that many bytes.
    size_t at = 0;
    size_t length = std::min<size_t>(data[at++], size - 1);
    TapeModel model;
    model.content.assign(data + at, data + at + length);
    at += length;
    const std::string path = k7_path();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(model.content.data()), static_cast<std::streamsize>(length));
    }

    while (at < size) {
        uint8_t op = data[at++];
        uint8_t arg = at < size ? data[at] : 0;
        std::vector<const char*> expected;
        switch (op % 9) {
        case 0:  // "&Open k7", only offered while closed
            if (model.open) break;
            ++at;
            tape_insert(path, (arg & 1) != 0, true);
            model.open = true;
            model.position = 0;
            model.write_protected = (arg & 1) != 0;
            if (!host_file_is_open(tape_drive.file)) {
                // The system's reason, so that a failure that the input does
                // not reproduce can still be understood.
                std::fprintf(stderr, "cannot open %s: %s\n", path.c_str(),
                             host_file_error_text(tape_drive.file.error).c_str());
                fail("open");
            }
            break;
        case 1: {  // the ROM reads a bit
            uint8_t building = static_cast<uint8_t>(machine_memory.main[TAPE_BYTE_ADDRESS] << 1);
            uint8_t a_before = reg_a();
            bool fetched = true;
            if (model.bit_mask == 0) {
                model.bit_mask = 0x80;
                int next = model.read();
                if (next < 0) {
                    fetched = false;
                } else {
                    model.current_byte = static_cast<uint8_t>(next);
                }
            }
            uint8_t memory_before = machine_memory.main[TAPE_BYTE_ADDRESS];
            hook_tape_read_bit();
            if (!fetched) {
                if (reg_a() != a_before || machine_memory.main[TAPE_BYTE_ADDRESS] != memory_before) fail("bit without a byte");
                break;
            }
            bool one = (model.current_byte & model.bit_mask) != 0;
            if (reg_a() != (one ? 0xFF : 0x00)) fail("bit in A");
            if (machine_memory.main[TAPE_BYTE_ADDRESS] != (building | (one ? 1 : 0))) fail("byte being built");
            model.bit_mask >>= 1;
            break;
        }
        case 2: {  // the ROM reads a byte
            uint8_t a_before = reg_a();
            int next = model.read();
            hook_tape_read_byte();
            if (next < 0) {
                if (reg_a() != a_before) fail("byte without a file");
            } else {
                model.bit_mask = 0;
                model.current_byte = static_cast<uint8_t>(next);
                if (reg_a() != next || machine_memory.main[TAPE_BYTE_ADDRESS] != next) fail("byte in A");
            }
            break;
        }
        case 3: {  // the ROM writes a byte
            ++at;
            set_a(arg);
            machine_memory.main[TAPE_BYTE_ADDRESS] = 0x5A;
            const char* message = model.write(arg);
            hook_tape_write_byte();
            if (message != nullptr) expected.push_back(message);
            if (machine_memory.main[TAPE_BYTE_ADDRESS] != (message == nullptr ? 0x00 : 0x5A)) fail("0x2045 after write");
            break;
        }
        case 4:
            tape_rewind();
            if (model.open) model.position = 0;
            break;
        case 5:
            tape_seek_end();
            if (model.open) model.position = model.content.size();
            break;
        case 6:
            tape_close();
            model.open = false;
            break;
        case 7:
            device_settings.tape_unit = !device_settings.tape_unit;
            model.unit = device_settings.tape_unit;
            break;
        case 8:  // anything else in the ROM's byte
            ++at;
            machine_memory.main[TAPE_BYTE_ADDRESS] = arg;
            break;
        }
        expect_messages(expected);
        if (tape_drive.bit_mask != model.bit_mask || tape_drive.current_byte != model.current_byte) fail("bit state");
        if (host_file_is_open(tape_drive.file) != model.open) fail("open state");
    }
    tape_close();
    if (file_bytes(path) != model.content) fail("file on disk");
    return 0;
}
