// Speed of the 6809 core alone on a CPU-bound program (flat_program.asm:
// sieve, CRC-16, 16-bit arithmetic, copies, a sort, subroutine calls and
// stack transfers) over a flat 64 KiB memory. A plain program with no
// benchmark library, so that it builds with nothing but the compiler:
//   bench_flat PROGRAM.bin [MILLION_INSTRUCTIONS]
// It prints the best of five runs in instructions per second, and fails when
// the program's results are wrong. Built with -DFLAT_BENCH_SINGLE_STEPS it
// calls execute_instruction once per instruction instead of the batch entry.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cpu.h"

namespace veska {

namespace {

struct FlatMemory {
    uint8_t bytes[0x10000];
};
FlatMemory flat_memory;

constexpr uint16_t PROGRAM_START = 0x1000;
constexpr uint16_t MAIN_LOOP = 0x1008;
constexpr uint16_t FLAGS = 0x2000;
constexpr uint16_t DATA = 0x4000;
constexpr uint16_t COPY_BUFFER = 0x4200;
constexpr uint16_t SORT_BUFFER = 0x4400;
constexpr uint16_t ROUNDS = 0x3000;
constexpr uint16_t PRIMES = 0x3001;
constexpr uint16_t CRC_VALUE = 0x3002;
constexpr uint16_t SUM = 0x3004;

uint16_t word_at(uint16_t address) {
    return static_cast<uint16_t>(flat_memory.bytes[address] << 8 | flat_memory.bytes[address + 1]);
}

bool load_program(const char* path) {
    std::memset(flat_memory.bytes, 0, sizeof flat_memory.bytes);
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    const size_t size = std::fread(&flat_memory.bytes[PROGRAM_START], 1, 0x1000, file);
    std::fclose(file);
    if (size == 0) return false;
    uint32_t seed = 12345;
    for (int i = 0; i < 256; ++i) {
        seed = seed * 1103515245u + 12345u;
        flat_memory.bytes[DATA + i] = static_cast<uint8_t>(seed >> 16);
    }
    flat_memory.bytes[0xFFFE] = PROGRAM_START >> 8;
    flat_memory.bytes[0xFFFF] = PROGRAM_START & 0xFF;
    cpu_reset();
    return true;
}

// Runs `count` instructions; false at an undefined opcode.
bool run(uint32_t count) {
#ifdef FLAT_BENCH_SINGLE_STEPS
    for (uint32_t i = 0; i < count; ++i) {
        if (execute_instruction() != EXEC_OK) return false;
    }
    return true;
#else
    int32_t counter = 0;
    uint32_t remaining = count;
    return execute_instructions(remaining, counter) == EXEC_OK;
#endif
}

uint16_t crc16_of_data() {
    uint16_t crc = 0xFFFF;
    for (int i = 0; i < 256; ++i) {
        crc = static_cast<uint16_t>(crc ^ (flat_memory.bytes[DATA + i] << 8));
        for (int bit = 0; bit < 8; ++bit) {
            crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
        }
    }
    return crc;
}

// Runs on to the top of the main loop, then checks what the program computed.
const char* program_error() {
    for (int i = 0; i < 10000000 && cpu.PC != MAIN_LOOP; ++i) {
        if (execute_instruction() != EXEC_OK) return "undefined opcode";
    }
    if (cpu.PC != MAIN_LOOP) return "main loop not reached";
    int primes = 0;
    for (int n = 2; n < 256; ++n) primes += flat_memory.bytes[FLAGS + n] == 0;
    if (primes != 54 || flat_memory.bytes[PRIMES] != 54) return "wrong sieve";
    if (word_at(CRC_VALUE) != crc16_of_data()) return "wrong CRC";
    uint16_t sum = 0;
    for (int i = 1; i <= 100; ++i) sum = static_cast<uint16_t>(sum + i * i);
    if (word_at(SUM) != sum) return "wrong sum";
    if (std::memcmp(&flat_memory.bytes[COPY_BUFFER], &flat_memory.bytes[DATA], 256) != 0) return "wrong copy";
    uint8_t sorted[64];
    std::memcpy(sorted, &flat_memory.bytes[DATA], 64);
    std::sort(sorted, sorted + 64);
    if (std::memcmp(&flat_memory.bytes[SORT_BUFFER], sorted, 64) != 0) return "wrong sort";
    if (flat_memory.bytes[ROUNDS] == 0) return "main loop never completed";
    return nullptr;
}

}  // namespace

uint8_t bus_read8(uint16_t address) { return flat_memory.bytes[address]; }

uint16_t bus_read16(uint16_t address) {
    return static_cast<uint16_t>((flat_memory.bytes[address] << 8) |
                                 flat_memory.bytes[static_cast<uint16_t>(address + 1)]);
}

void bus_write8(uint16_t address, uint8_t value) { flat_memory.bytes[address] = value; }

void bus_write16(uint16_t address, uint16_t value) {
    flat_memory.bytes[address] = static_cast<uint8_t>(value >> 8);
    flat_memory.bytes[static_cast<uint16_t>(address + 1)] = static_cast<uint8_t>(value);
}

}  // namespace veska

using namespace veska;

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: bench_flat PROGRAM.bin [MILLION_INSTRUCTIONS]\n");
        return 2;
    }
    const long millions = argc == 3 ? std::atol(argv[2]) : 200;
    if (millions <= 0 || millions > 4000) {
        std::fprintf(stderr, "bench_flat: MILLION_INSTRUCTIONS is 1 to 4000\n");
        return 2;
    }
    const uint32_t count = static_cast<uint32_t>(millions) * 1000000u;
    double best = 0;
    for (int repetition = 0; repetition < 5; ++repetition) {
        if (!load_program(argv[1])) {
            std::fprintf(stderr, "bench_flat: cannot read %s\n", argv[1]);
            return 1;
        }
        const auto start = std::chrono::steady_clock::now();
        const bool ran = run(count);
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
        const char* error = ran ? program_error() : "undefined opcode";
        if (error != nullptr) {
            std::fprintf(stderr, "bench_flat: %s\n", error);
            return 1;
        }
        best = std::max(best, count / seconds.count());
    }
    std::printf("instructions_per_second=%.0f\n", best);
    return 0;
}
