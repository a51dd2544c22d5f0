// The frame runner: a frame is a budget of whole 6809 instructions, cut into
// sample periods of instructions_per_sample instructions that each begin
// with one speaker sample, and ends with the frame interrupt. Undefined
// opcodes patched into the ROM are served here as hooks.
#include <cstdio>
#include <iterator>

#include "cpu.h"
#include "driver.h"
#include "machine.h"

namespace veska {

SpeedSettings speed_settings;
uint32_t instructions_per_sample = instructions_per_sample_for(100);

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
    MessageBoxRequest message;
    message.text = text;
    message.caption = "VESKA error";
    platform_message_box(message);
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

// The frame loop; the traced variant is a separate instantiation, so the
// plain one carries no trace test. After an undefined opcode that is no hook
// the rest of the budget is abandoned and no interrupt raised.
template <bool TRACED>
void run_frame_loop(int32_t budget, TraceFunction trace) {
    frame_instruction_count = 0;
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

void run_frame(int32_t budget) { run_frame_loop<false>(budget, nullptr); }

void run_frame_traced(int32_t budget, TraceFunction trace) { run_frame_loop<true>(budget, trace); }

}  // namespace veska
