// The frame runner: a frame is a budget of whole 6809 instructions, cut into
// sample periods of instructions_per_sample instructions that each begin
// with one speaker sample, and ends with the frame interrupt. Undefined
// opcodes patched into the ROM are served here as hooks. In cycle timing a
// frame is FRAME_CYCLES cycles instead, with the samples on a grid of cycles.
#include <algorithm>
#include <cstdio>
#include <iterator>

#include "cpu.h"
#include "cycles.h"
#include "driver.h"
#include "machine.h"
#include "reports.h"

namespace veska {

SpeedSettings speed_settings;
TimingSettings timing_settings;
uint32_t instructions_per_sample = instructions_per_sample_for(100);
CycleFrames cycle_frames;

namespace {

// The body that serves each hook of HOOK_PATCHES.
struct Hook {
    HookOpcode opcode;
    void (*serve)();
    bool clears_carry;  // C is cleared after the body
};

constexpr Hook HOOKS[] = {
    {HOOK_TAPE_READ_BIT, hook_tape_read_bit, false},
    {HOOK_TAPE_READ_BYTE, hook_tape_read_byte, false},
    {HOOK_TAPE_WRITE_BYTE, hook_tape_write_byte, false},
    {HOOK_LIGHT_PEN_BUTTON, hook_light_pen_button, false},
    {HOOK_LIGHT_PEN_POSITION, hook_light_pen_position, true},
};

// Every patched hook has exactly one body, and every body a patch.
constexpr bool every_hook_served_once() {
    if (std::size(HOOKS) != std::size(HOOK_PATCHES)) return false;
    for (const HookPatch& patch : HOOK_PATCHES) {
        int bodies = 0;
        for (const Hook& hook : HOOKS) bodies += hook.opcode == patch.opcode ? 1 : 0;
        if (bodies != 1) return false;
    }
    return true;
}
static_assert(every_hook_served_once());

// Stores the speaker sample of one period: bit 0 of the stored system port B
// byte as 0x80 or 0x00. Past position 8191 the sample is dropped; the index
// stops growing there so that it cannot overflow while no buffer comes back.
void take_sample() {
    AudioStream& audio = audio_stream;
    if (audio.write_index < AUDIO_BUFFER_BYTES) ++audio.write_index;
    if (audio.write_index > AUDIO_BUFFER_BYTES - 1) return;
    uint8_t sample = (machine_memory.main[SYSTEM_PORT_B] & 0x01) ? 0x80 : 0x00;
    if (!device_settings.speaker) sample = 0x00;
    audio.level = sample;
    audio.buffers[audio.fill_buffer][audio.write_index] = sample;
}

// Serves a hook opcode; false when `status` is no hook.
bool serve_hook(ExecStatus status) {
    for (const Hook& hook : HOOKS) {
        if (hook.opcode != status) continue;
        hook.serve();
        if (hook.clears_carry) cpu.CC &= static_cast<uint8_t>(~CC_C);
        return true;
    }
    return false;
}

void report_illegal_opcode(ExecStatus status) {
    char text[64];
    std::snprintf(text, sizeof text, "Illegal 6809 operation code\nCode = %02x at PC = %04x",
                  static_cast<unsigned>(status), static_cast<unsigned>(cpu.PC));
    report_error(text);
}

void capture_instruction(TracedInstruction& traced) {
    traced.address = cpu.PC;
    for (int i = 0; i < 5; ++i) traced.bytes[i] = bus_read8(static_cast<uint16_t>(cpu.PC + i));
}

void finish_trace(TracedInstruction& traced, ExecStatus status, TraceFunction trace) {
    traced.status = status;
    if (trace != nullptr) trace(traced);
}

// The instructions of one sample period, untraced: the core runs them as one
// batch, which stops early only at a hook or an undefined opcode. False when
// an undefined opcode that is no hook ended the frame.
bool run_period(uint32_t count) {
    uint32_t remaining = count;
    while (remaining != 0) {
        const ExecStatus status = execute_instructions(remaining, frame_instruction_count);
        if (status != EXEC_OK && !serve_hook(status)) {
            report_illegal_opcode(status);
            return false;
        }
    }
    return true;
}

// The same period one instruction at a time, with the trace after each.
bool run_period_traced(uint32_t count, TraceFunction trace) {
    for (uint32_t i = 0; i < count; ++i) {
        ++frame_instruction_count;
        TracedInstruction traced{};
        capture_instruction(traced);
        ExecStatus status = execute_instruction();
        if (status != EXEC_OK && !serve_hook(status)) {
            finish_trace(traced, status, trace);
            report_illegal_opcode(status);
            return false;
        }
        finish_trace(traced, status, trace);
    }
    return true;
}

// The instructions up to the cycle count `limit`, untraced: batches that
// stop early only at a hook or an undefined opcode. False when an undefined
// opcode that is no hook ended the frame.
bool run_cycles(int32_t limit) {
    while (frame_clock.cycle_count < limit) {
        const ExecStatus status = execute_cycles(limit, frame_clock.cycle_count, frame_instruction_count);
        if (status != EXEC_OK && !serve_hook(status)) {
            report_illegal_opcode(status);
            return false;
        }
    }
    return true;
}

// The same one instruction at a time, with the trace after each.
bool run_cycles_traced(int32_t limit, TraceFunction trace) {
    while (frame_clock.cycle_count < limit) {
        TracedInstruction traced{};
        capture_instruction(traced);
        const ExecStatus status =
            execute_cycles(frame_clock.cycle_count + 1, frame_clock.cycle_count, frame_instruction_count);
        if (status != EXEC_OK && !serve_hook(status)) {
            finish_trace(traced, status, trace);
            report_illegal_opcode(status);
            return false;
        }
        finish_trace(traced, status, trace);
    }
    return true;
}

// A frame in cycle timing: FRAME_CYCLES cycles from the carry of the last
// frame, each sample taken at the first instruction boundary at or past its
// point, then the frame interrupt, whose stacking counts into the next
// frame. The last instruction may run past the end: its overrun is carried,
// and so are the sample points past the end, so that nothing drifts.
template <bool TRACED>
void run_cycle_frame(int32_t budget, TraceFunction trace) {
    CycleFrames& frames = cycle_frames;
    frame_instruction_count = 0;
    frame_clock.counting_cycles = true;
    // A change of speed keeps the next point at the same place in cycles.
    const int64_t units = cycle_sample_units_for(speed_settings.speed_percent);
    if (!frames.running) {
        frames.carry = 0;
        frames.next_sample = 0;
    } else if (units != frames.units_per_cycle) {
        frames.next_sample = frames.next_sample * units / frames.units_per_cycle;
    }
    frames.units_per_cycle = units;
    frames.running = false;  // until the frame reaches its end
    int32_t& cycles = frame_clock.cycle_count;
    cycles = frames.carry;
    int32_t length = 0;
    if (budget > 0) {
        length = FRAME_CYCLES;
        const int64_t frame_end = int64_t{FRAME_CYCLES} * units;
        for (;;) {
            // The points passed, up to the frame's end; later ones are the next frame's.
            const int64_t now = int64_t{cycles} * units;
            while (frames.next_sample <= now && frames.next_sample < frame_end) {
                take_sample();
                frames.next_sample += CYCLE_SAMPLE_SPACING;
            }
            if (cycles >= FRAME_CYCLES) break;
            const int64_t point_cycle = (frames.next_sample + units - 1) / units;
            const auto limit = static_cast<int32_t>(std::min<int64_t>(point_cycle, FRAME_CYCLES));
            const bool went_on = TRACED ? run_cycles_traced(limit, trace) : run_cycles(limit);
            if (!went_on) return;
        }
        frames.next_sample -= frame_end;
    }
    const bool interrupt_taken = (cpu.CC & CC_I) == 0;
    raise_irq();
    frames.carry = cycles - length + (interrupt_taken ? IRQ_CYCLES : 0);
    frames.running = true;
}

// The frame loop; the traced variant is a separate instantiation, so the
// plain one carries no trace test. After an undefined opcode that is no hook
// the rest of the budget is abandoned and no interrupt raised.
template <bool TRACED>
void run_frame_loop(int32_t budget, TraceFunction trace) {
    frame_instruction_count = 0;
    frame_clock.counting_cycles = false;
    cycle_frames.running = false;
    if (budget > 0) {
        do {
            take_sample();
            const bool went_on = TRACED ? run_period_traced(instructions_per_sample, trace)
                                        : run_period(instructions_per_sample);
            if (!went_on) return;
        } while (frame_instruction_count < budget);
    }
    raise_irq();
}

}  // namespace

void restart_cycle_clock() { cycle_frames.running = false; }

void run_frame(int32_t budget) {
    if (timing_settings.cycle_timing) {
        run_cycle_frame<false>(budget, nullptr);
    } else {
        run_frame_loop<false>(budget, nullptr);
    }
}

void run_frame_traced(int32_t budget, TraceFunction trace) {
    if (timing_settings.cycle_timing) {
        run_cycle_frame<true>(budget, trace);
    } else {
        run_frame_loop<true>(budget, trace);
    }
}

}  // namespace veska
