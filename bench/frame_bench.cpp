// One frame at 100 % (436 periods of 17 instructions) of a CPU-bound
// program on the MO5 bus, and one frame of the same in cycle timing.
#include <benchmark/benchmark.h>

#include <cstring>

#include "cpu.h"
#include "driver.h"
#include "machine.h"
#include "platform_headless.h"
#include "programs.h"

using namespace veska;

namespace {

uint32_t pixels[FRAMEBUFFER_WIDTH * FRAMEBUFFER_HEIGHT];

void BM_run_frame(benchmark::State& state) {
    headless_reset();
    std::memset(&machine_memory, 0, sizeof machine_memory);
    framebuffer.pixels = pixels;
    place_busy_program(machine_memory.main + 0xC000);
    hard_reset();
    set_speed(100, SpeedSettings{}.display_fps);
    int64_t instructions = 0;
    for (auto _ : state) {
        run_frame(FRAME_INSTRUCTIONS);
        instructions += frame_instruction_count;
        if (audio_stream.write_index > 8000) audio_buffer_returned(1 - audio_stream.fill_buffer);
    }
    if (!headless().messages.empty()) state.SkipWithError("the program stopped");
    state.counters["instructions/s"] =
        benchmark::Counter(static_cast<double>(instructions), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_run_frame)->Unit(benchmark::kMicrosecond);

// The same program in cycle timing: frames of 20,000 cycles.
void BM_run_frame_cycle_timing(benchmark::State& state) {
    headless_reset();
    std::memset(&machine_memory, 0, sizeof machine_memory);
    framebuffer.pixels = pixels;
    place_busy_program(machine_memory.main + 0xC000);
    hard_reset();
    timing_settings.cycle_timing = true;
    int64_t instructions = 0;
    for (auto _ : state) {
        run_frame(FRAME_INSTRUCTIONS);
        instructions += frame_instruction_count;
        if (audio_stream.write_index > 8000) audio_buffer_returned(1 - audio_stream.fill_buffer);
    }
    timing_settings.cycle_timing = false;
    if (!headless().messages.empty()) state.SkipWithError("the program stopped");
    state.counters["instructions/s"] =
        benchmark::Counter(static_cast<double>(instructions), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_run_frame_cycle_timing)->Unit(benchmark::kMicrosecond);

}  // namespace
