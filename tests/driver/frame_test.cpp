// The frame runner: budgets, sample periods, hooks, illegal opcodes and the
// frame interrupt, running small ROM programs on the MO5 bus.
#include <gtest/gtest.h>

#include "cpu.h"
#include "driver.h"
#include "harness.h"
#include "machine.h"
#include "platform_headless.h"

using namespace veska;

namespace {

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_emulator_state();
        rom.set_vector(0xFFFE, 0xF000);
        rom.set_vector(0xFFF8, 0xF100);
        // IRQ handler: count the interrupts in RAM.
        rom.put(0xF100, {
                            0x7C, 0x21, 0x00,  // INC $2100
                            0x3B,              // RTI
                        });
    }
    void boot_with(std::initializer_list<uint8_t> program) {
        rom.put(0xF000, program);
        boot(directory, rom);
        headless_reset();
    }
    ScratchDirectory directory;
    RomImage rom;
};

TEST_F(FrameTest, OneInterruptPerFrame) {
    boot_with({
        0x10, 0xCE, 0x90, 0x00,  // LDS #$9000
        0x1C, 0xEF,              // ANDCC #$EF: IRQ on
        0x20, 0xFE,              // BRA *
    });
    for (int frame = 0; frame < 50; ++frame) run_frame(FRAME_INSTRUCTIONS);
    // The 50th interrupt was just taken; its handler runs in the next frame.
    EXPECT_EQ(cpu.PC, 0xF100);
    EXPECT_EQ(machine_memory.main[0x2100], 49);
    EXPECT_TRUE(headless_platform.messages.empty());
}

TEST_F(FrameTest, InstructionsAndSamplesPerFrameBySpeed) {
    struct Case {
        uint32_t speed;
        uint32_t per_sample;
        int32_t samples;
        int32_t instructions;
    };
    const Case cases[] = {
        {10, 1, 7400, 7400}, {50, 8, 925, 7400}, {100, 17, 436, 7412},
        {150, 25, 296, 7400}, {200, 34, 218, 7412}, {999, 169, 44, 7436},
    };
    for (const Case& c : cases) {
        reset_emulator_state();
        boot_with({0x20, 0xFE});  // BRA *
        set_speed(c.speed, SpeedSettings{}.display_fps);
        EXPECT_EQ(instructions_per_sample, c.per_sample) << c.speed;
        run_frame(FRAME_INSTRUCTIONS);
        EXPECT_EQ(frame_instruction_count, c.instructions) << c.speed;
        EXPECT_EQ(audio_stream.write_index, std::min<int32_t>(c.samples, AUDIO_BUFFER_BYTES)) << c.speed;
    }
}

TEST_F(FrameTest, EmptyBudgetStillInterrupts) {
    boot_with({0x20, 0xFE});
    for (int32_t budget : {0, -5}) {
        cpu.CC = 0x00;
        cpu.S = 0x9000;
        cpu.PC = 0xF000;
        frame_instruction_count = 99;
        run_frame(budget);
        EXPECT_EQ(frame_instruction_count, 0);
        EXPECT_EQ(audio_stream.write_index, 0) << "no sample";
        EXPECT_EQ(cpu.PC, 0xF100) << "the interrupt was taken";
    }
}

TEST_F(FrameTest, SpeakerSamples) {
    boot_with({
        0x86, 0x01,              // LDA #1
        0xB7, 0xA7, 0xC1,        // STA $A7C1: speaker high
        0x20, 0xFE,              // BRA *
    });
    run_frame(FRAME_INSTRUCTIONS);
    ASSERT_EQ(audio_stream.write_index, 436);
    const uint8_t* samples = audio_stream.buffers[0];
    EXPECT_EQ(samples[0], 0x00) << "position 0 is never written";
    EXPECT_EQ(samples[1], 0x00) << "taken before the period's instructions";
    for (int i = 2; i <= 436; ++i) ASSERT_EQ(samples[i], 0x80) << i;
    EXPECT_EQ(audio_stream.level, 0x80);

    // Only bit 0 counts.
    machine_memory.main[SYSTEM_PORT_B] = 0xFE;
    cpu.PC = 0xF005;
    run_frame(FRAME_INSTRUCTIONS);
    EXPECT_EQ(samples[437], 0x00);
    EXPECT_EQ(audio_stream.level, 0x00);

    // Disconnected: silence whatever the port holds.
    device_settings.speaker = false;
    machine_memory.main[SYSTEM_PORT_B] = 0x01;
    run_frame(FRAME_INSTRUCTIONS);
    for (int i = 873; i <= 1308; ++i) ASSERT_EQ(samples[i], 0x00) << i;
}

TEST_F(FrameTest, SamplesPastTheBufferAreDropped) {
    boot_with({0x86, 0x01, 0xB7, 0xA7, 0xC1, 0x20, 0xFE});
    for (int frame = 0; frame < 25; ++frame) run_frame(FRAME_INSTRUCTIONS);
    EXPECT_EQ(audio_stream.buffers[0][8191], 0x80);
    EXPECT_GE(audio_stream.write_index, AUDIO_BUFFER_BYTES);
    machine_memory.main[SYSTEM_PORT_B] = 0x00;
    run_frame(FRAME_INSTRUCTIONS);
    EXPECT_EQ(audio_stream.level, 0x80) << "a dropped sample leaves the level";
    EXPECT_EQ(audio_stream.buffers[1][0], 0x00) << "nothing spills into the other buffer";
    for (int frame = 0; frame < 10000; ++frame) run_frame(FRAME_INSTRUCTIONS);
    EXPECT_EQ(audio_stream.write_index, AUDIO_BUFFER_BYTES) << "the index does not grow without bound";
    audio_buffer_returned(1);
    run_frame(FRAME_INSTRUCTIONS);
    EXPECT_EQ(audio_stream.write_index, 436);
    EXPECT_EQ(audio_stream.buffers[1][1], 0x00);
}

TEST_F(FrameTest, IllegalOpcodeStopsTheFrameWithoutInterrupt) {
    boot_with({
        0x10, 0xCE, 0x90, 0x00,  // LDS #$9000
        0x1C, 0xEF,              // ANDCC #$EF
        0x12,                    // NOP
        0x02,                    // undefined
        0x20, 0xFE,              // BRA *
    });
    run_frame(FRAME_INSTRUCTIONS);
    ASSERT_EQ(headless_platform.messages.size(), 1u);
    const MessageBoxRequest& message = headless_platform.messages[0];
    EXPECT_EQ(message.text, "Illegal 6809 operation code\nCode = 02 at PC = f008");
    EXPECT_EQ(message.caption, "VESKA error");
    EXPECT_EQ(message.owner, nullptr);
    EXPECT_TRUE(message.system_modal);
    EXPECT_EQ(frame_instruction_count, 4);
    EXPECT_EQ(machine_memory.main[0x2100], 0) << "no interrupt";
    EXPECT_EQ(cpu.PC, 0xF008);
    // The next frame goes on after the undefined opcode.
    run_frame(FRAME_INSTRUCTIONS);
    EXPECT_EQ(headless_platform.messages.size(), 1u);
    EXPECT_EQ(cpu.PC, 0xF100) << "this frame ends with the interrupt";
}

TEST_F(FrameTest, IllegalMessagesForEachPage) {
    struct Case {
        std::vector<uint8_t> code;
        const char* text;
    };
    const Case cases[] = {
        {{0x87}, "Illegal 6809 operation code\nCode = 87 at PC = f001"},
        {{0x10, 0x00}, "Illegal 6809 operation code\nCode = 1010 at PC = f002"},
        {{0x10, 0x20}, "Illegal 6809 operation code\nCode = 1010 at PC = f002"},
        {{0x11, 0x8E}, "Illegal 6809 operation code\nCode = 1111 at PC = f002"},
        {{0xCD}, "Illegal 6809 operation code\nCode = cd at PC = f001"},
    };
    for (const Case& c : cases) {
        reset_emulator_state();
        rom.put(0xF000, c.code);
        boot(directory, rom);
        headless_reset();
        run_frame(FRAME_INSTRUCTIONS);
        ASSERT_EQ(headless_platform.messages.size(), 1u) << c.text;
        EXPECT_EQ(headless_platform.messages[0].text, c.text);
        EXPECT_EQ(frame_instruction_count, 1);
    }
}

TEST_F(FrameTest, HookCarryRules) {
    // Each hooked routine is called with C set and with C clear; the CC after
    // the call is saved.
    boot_with({
        0x10, 0xCE, 0x90, 0x00,  // F000 LDS #$9000
        0x1A, 0x01,              // F004 ORCC #$01
        0xBD, 0xF1, 0x81,        // F006 JSR $F181 (tape byte, no file)
        0x1F, 0xA8,              // F009 TFR CC,A
        0xB7, 0x30, 0x00,        // F00B STA $3000
        0x1A, 0x01,              // F00E ORCC #$01
        0xBD, 0xF5, 0x48,        // F010 JSR $F548 (light-pen position)
        0x1F, 0xA8,              // F013 TFR CC,A
        0xB7, 0x30, 0x01,        // F015 STA $3001
        0x1C, 0xFE,              // F018 ANDCC #$FE
        0xBD, 0xF1, 0x68,        // F01A JSR $F168 (tape bit)
        0x1F, 0xA8,              // F01D TFR CC,A
        0xB7, 0x30, 0x02,        // F01F STA $3002
        0x20, 0xFE,              // F022 BRA *
    });
    run_frame(FRAME_INSTRUCTIONS);
    EXPECT_TRUE(headless_platform.messages.empty());
    EXPECT_EQ(machine_memory.main[0x3000] & CC_C, CC_C) << "tape hooks keep C";
    EXPECT_EQ(machine_memory.main[0x3001] & CC_C, 0) << "the position hook clears C";
    EXPECT_EQ(machine_memory.main[0x3002] & CC_C, 0);
    EXPECT_EQ(cpu.PC, 0xF022);
}

TEST_F(FrameTest, KeyboardProbeSeesKeyEvents) {
    boot_with({
        0x10, 0xCE, 0x90, 0x00,  // F000 LDS #$9000
        0x86, 0x5A,              // F004 LDA #$5A: probe key 45 (MO5 "A")
        0xB7, 0xA7, 0xC1,        // F006 STA $A7C1
        0xB6, 0xA7, 0xC1,        // F009 LDA $A7C1
        0xB7, 0x30, 0x00,        // F00C STA $3000
        0xB6, 0xA7, 0xCC,        // F00F LDA $A7CC
        0xB7, 0x30, 0x01,        // F012 STA $3001
        0xB6, 0xA7, 0xCD,        // F015 LDA $A7CD
        0xB7, 0x30, 0x02,        // F018 STA $3002
        0x20, 0xEC,              // F01B BRA $F009
    });
    run_frame(FRAME_INSTRUCTIONS);
    EXPECT_EQ(machine_memory.main[0x3000], 0xDA);
    key_event(0x010, true);  // PC Q is MO5 A
    run_frame(FRAME_INSTRUCTIONS);
    EXPECT_EQ(machine_memory.main[0x3000], 0x5A);
    key_event(0x010, false);
    key_event(0x04C, true);  // keypad 5: first joystick up
    key_event(0x11C, true);  // keypad Enter: first joystick fire
    run_frame(FRAME_INSTRUCTIONS);
    EXPECT_EQ(machine_memory.main[0x3000], 0xDA);
    EXPECT_EQ(machine_memory.main[0x3001], 0xFE);
    EXPECT_EQ(machine_memory.main[0x3002], 0x80);
}

}  // namespace
