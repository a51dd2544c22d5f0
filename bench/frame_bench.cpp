// One frame at 100 % (436 periods of 17 instructions) of a CPU-bound
// program on the MO5 bus: a loop that fills video memory from a table,
// mixes 8- and 16-bit arithmetic, and calls a subroutine.
#include <benchmark/benchmark.h>

#include <cstring>

#include "cpu.h"
#include "driver.h"
#include "machine.h"
#include "platform_headless.h"

namespace {

uint32_t pixels[FRAMEBUFFER_WIDTH * FRAMEBUFFER_HEIGHT];

const uint8_t PROGRAM[] = {
    0x10, 0xCE, 0x90, 0x00,  // F000 LDS #$9000
    0x8E, 0x00, 0x00,        // F004 LDX #$0000     video memory
    0xCE, 0x30, 0x00,        // F007 LDU #$3000     table in RAM
    0x10, 0x8E, 0x1F, 0x40,  // F00A LDY #8000      cells to write
    0xA6, 0xC0,              // F00E LDA ,U+        loop: a table byte
    0x8B, 0x11,              // F010 ADDA #$11
    0xA7, 0x80,              // F012 STA ,X+        into video memory
    0xBD, 0xF0, 0x40,        // F014 JSR $F040
    0x11, 0x83, 0x31, 0x00,  // F017 CMPU #$3100
    0x26, 0x03,              // F01B BNE $F020
    0xCE, 0x30, 0x00,        // F01D LDU #$3000
    0x31, 0x3F,              // F020 LEAY -1,Y
    0x26, 0xEA,              // F022 BNE $F00E
    0x20, 0xDE,              // F024 BRA $F004
};
const uint8_t SUBROUTINE[] = {
    0x34, 0x06,              // F040 PSHS A,B
    0xC3, 0x01, 0x23,        // F042 ADDD #$0123
    0x3D,                    // F045 MUL
    0xFD, 0x40, 0x00,        // F046 STD $4000
    0x35, 0x06,              // F049 PULS A,B
    0x39,                    // F04B RTS
};

void BM_run_frame(benchmark::State& state) {
    headless_reset();
    std::memset(&machine_memory, 0, sizeof machine_memory);
    framebuffer.pixels = pixels;
    std::memcpy(machine_memory.main + 0xF000, PROGRAM, sizeof PROGRAM);
    std::memcpy(machine_memory.main + 0xF040, SUBROUTINE, sizeof SUBROUTINE);
    machine_memory.main[0xFFFE] = 0xF0;
    machine_memory.main[0xFFFF] = 0x00;
    hard_reset();
    instructions_per_sample = instructions_per_sample_for(100);
    int64_t instructions = 0;
    for (auto _ : state) {
        run_frame(FRAME_INSTRUCTIONS);
        instructions += frame_instruction_count;
        if (audio_stream.write_index > 8000) audio_buffer_returned(1 - audio_stream.fill_buffer);
    }
    if (!headless_platform.messages.empty()) state.SkipWithError("the program stopped");
    state.counters["instructions/s"] =
        benchmark::Counter(static_cast<double>(instructions), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_run_frame)->Unit(benchmark::kMicrosecond);

}  // namespace
