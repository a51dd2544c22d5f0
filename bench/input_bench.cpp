// What hostile inputs cost: checking a state file padded with N empty
// sections of unknown tags (the check for a section given twice must stay
// n log n), and setting N watchpoints (each marks only its own range).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "crc32.h"
#include "driver.h"
#include "machine.h"
#include "state.h"

using namespace veska;

namespace {

uint32_t pixels[FRAMEBUFFER_WIDTH * FRAMEBUFFER_HEIGHT];

uint32_t le32(const std::vector<uint8_t>& bytes, size_t at) {
    return static_cast<uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16) |
           static_cast<uint32_t>(bytes[at + 3]) << 24;
}
void put_le32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A good state with `count` empty sections of distinct unknown tags before
// its last section.
std::vector<uint8_t> padded_state(uint32_t count) {
    emulation_records_reset();
    std::memset(&machine_memory, 0, sizeof machine_memory);
    framebuffer.pixels = pixels;
    hard_reset();
    std::vector<uint8_t> bytes = state_encode();
    size_t last = 32;
    for (uint32_t i = 0; i + 1 < le32(bytes, 28); ++i) last += 8 + le32(bytes, last + 4);
    std::vector<uint8_t> empties;
    for (uint32_t i = 0; i < count; ++i) {
        empties.insert(empties.end(), {'x', static_cast<uint8_t>(i >> 16), static_cast<uint8_t>(i >> 8),
                                       static_cast<uint8_t>(i), 0, 0, 0, 0});
    }
    bytes.insert(bytes.begin() + static_cast<long>(last), empties.begin(), empties.end());
    put_le32(bytes, 28, le32(bytes, 28) + count);
    put_le32(bytes, bytes.size() - 4, crc32_of(bytes.data(), bytes.size() - 4));
    return bytes;
}

void BM_state_with_unknown_sections(benchmark::State& state) {
    const std::vector<uint8_t> bytes = padded_state(static_cast<uint32_t>(state.range(0)));
    std::string reason;
    for (auto _ : state) {
        if (!state_check(bytes.data(), bytes.size(), reason)) state.SkipWithError(reason.c_str());
    }
}
BENCHMARK(BM_state_with_unknown_sections)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_set_watchpoints(benchmark::State& state) {
    emulation_records_reset();
    const auto count = static_cast<uint32_t>(state.range(0));
    for (auto _ : state) {
        debugger_clear();
        for (uint32_t i = 0; i < count; ++i) {
            const auto first = static_cast<uint16_t>((i * 61) % 0xFF00);
            debugger_add_watchpoint(Watchpoint{first, static_cast<uint16_t>(first + 0xFF), WATCH_WRITE});
        }
    }
    debugger_clear();
}
BENCHMARK(BM_set_watchpoints)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
