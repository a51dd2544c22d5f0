// The debugger on a small program assembled here: breakpoints by name and
// with conditions, watchpoints, stepping (one instruction, over a call, out
// of a routine) across the frame's end and the interrupt, the stop at an
// undefined opcode, and runs with stops that end as the same runs without.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "asm.h"
#include "cpu.h"
#include "debug.h"
#include "driver.h"
#include "harness.h"
#include "machine.h"
#include "events.h"

using namespace veska;

namespace {

// The debugger tests' program (tests/run/programs/debug_loop.asm, which the
// veska-run console test uses too): a loop that calls a subroutine storing
// A, an interrupt handler that counts frames, and an undefined opcode; in
// ROM at 0xF000.
std::string program_source() {
    // A file that cannot be opened gives an empty string, which SetUp turns into a failure naming
    // the path.
    std::ifstream file(DEBUG_LOOP_SOURCE);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// What a run decides: the registers, memory and the sound produced.
struct MachineSnapshot {
    CpuRegisters registers;
    std::vector<uint8_t> main;
    std::vector<uint8_t> samples;
    int32_t write_index;
    int32_t instructions;
    int32_t cycles;
};

MachineSnapshot snapshot() {
    MachineSnapshot s{};
    s.registers = cpu;
    s.main.assign(machine_memory.main, machine_memory.main + 0x10000);
    s.samples.assign(frame_samples.levels, frame_samples.levels + frame_samples.count);
    s.write_index = frame_samples.count;
    s.instructions = frame_instruction_count;
    s.cycles = frame_clock.cycle_count;
    return s;
}

// Y, U and DP are not compared, so a test that depends on them needs its own check. The two
// vectors are compared inside EXPECT_TRUE to keep a failure to a short message instead of a list
// of bytes.
void expect_same(const MachineSnapshot& a, const MachineSnapshot& b) {
    EXPECT_EQ(a.registers.PC, b.registers.PC);
    EXPECT_EQ(a.registers.D, b.registers.D);
    EXPECT_EQ(a.registers.X, b.registers.X);
    EXPECT_EQ(a.registers.S, b.registers.S);
    EXPECT_EQ(a.registers.CC, b.registers.CC);
    EXPECT_TRUE(a.main == b.main) << "memory differs";
    EXPECT_TRUE(a.samples == b.samples) << "samples differ";
    EXPECT_EQ(a.write_index, b.write_index);
    EXPECT_EQ(a.instructions, b.instructions);
    EXPECT_EQ(a.cycles, b.cycles);
}

class DebuggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_emulator_state();
        AsmOptions options;
        options.fixed_image = true;
        options.base = 0xC000;
        options.size = ROM_IMAGE_BYTES;
        const std::string source = program_source();
        ASSERT_FALSE(source.empty()) << DEBUG_LOOP_SOURCE;
        const AsmResult assembled = assemble_text(source, "debug_loop.asm", options);
        ASSERT_TRUE(assembled.ok) << (assembled.errors.empty() ? "" : assembled.errors[0]);
        rom.bytes = assembled.image;
        std::string error;
        // Through the symbol file's text, as veska-asm --symbols writes it.
        ASSERT_TRUE(parse_symbol_text(format_symbols(assembled.symbols), "program.sym", symbols, error)) << error;
        boot(directory, rom);
        forget_shown();
    }

    // Takes a label or a label with an offset, such as loop+2. It uses EXPECT because ASSERT
    // cannot be used in a function that returns a value.
    uint16_t address_of(const char* name) {
        uint16_t address = 0;
        std::string error;
        EXPECT_TRUE(parse_address(name, symbols, address, error)) << error;
        return address;
    }

    // Frames until the debugger stops, at most `limit` calls of run_frame.
    bool run_until_stop(int limit = 100) {
        // The limit keeps a missed stop from hanging the test. A debugger that is already stopped
        // returns true at once without running anything, so callers have to resume before they
        // wait for the next stop.
        for (int i = 0; i < limit && !debugger.stopped; ++i) run_frame(FRAME_INSTRUCTIONS);
        return debugger.stopped;
    }

    // Text is an address, optionally followed by a comma and a condition. If it does not parse,
    // the ASSERT leaves this helper with no breakpoint added.
    void add_breakpoint(const char* text) {
        uint16_t address = 0;
        BreakCondition condition;
        std::string error;
        ASSERT_TRUE(parse_breakpoint(text, symbols, address, condition, error)) << error;
        debugger_add_breakpoint(address, condition);
    }

    ScratchDirectory directory;
    RomImage rom;
    SymbolTable symbols;
};

TEST_F(DebuggerTest, BreakpointAtALabelStopsBeforeTheInstruction) {
    add_breakpoint("bump");
    ASSERT_TRUE(run_until_stop());
    EXPECT_EQ(debugger.stop.reason, StopReason::BREAKPOINT);
    EXPECT_EQ(debugger.stop.breakpoint, 0);
    EXPECT_EQ(cpu.PC, address_of("bump"));
    // The program sets S to 0x9000, and the BSR has pushed two bytes.
    EXPECT_EQ(cpu.S, 0x8FFE) << "the return address is stacked";
    EXPECT_EQ(reg_a(), 0x00);
    EXPECT_EQ(machine_memory.main[0x2010], 0x00) << "the store has not run";
    EXPECT_TRUE(frame_in_progress());
    EXPECT_EQ(frame_instruction_count, 5) << "LDS, CLR, ANDCC, CLRA, BSR";
    // Held: no frame runs while stopped.
    run_frame(FRAME_INSTRUCTIONS);
    EXPECT_EQ(frame_instruction_count, 5);
    // Going on stops at the next call, one turn of the loop later.
    debugger_resume(StepMode::NONE);
    ASSERT_TRUE(run_until_stop());
    EXPECT_EQ(reg_a(), 0x01);
    // Each arrival counts as a hit, and resuming from the breakpoint's own address neither stops
    // again on the spot nor adds one.
    EXPECT_EQ(debugger.breakpoints[0].hits, 2u);
    EXPECT_EQ(symbol_at(symbols, cpu.PC), "bump");
}

TEST_F(DebuggerTest, ConditionsChooseTheStop) {
    struct Case {
        const char* breakpoint;
        uint8_t a_at_stop;
    };
    // Names ignore case, numbers may be decimal, and = means the same as ==. The [counter] case
    // stops with A = 0x11 because the store at bump has not run yet: memory still holds 0x10 from
    // the turn before. A grows by one each turn, so >= $3F first holds at 0x3F, and != 0 lets the
    // first pass go by.
    const Case cases[] = {
        {"loop,A==$20", 0x20},
        {"loop,a=32", 0x20},
        {"bump,[counter]==$10", 0x11},
        {"bump+3,A>=$3F", 0x3F},
        {"loop,A!=0", 0x01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.breakpoint);
        // Without a fresh start, a breakpoint from an earlier case, such as A==$20, would stop the
        // $3F case too soon.
        SetUp();
        add_breakpoint(c.breakpoint);
        ASSERT_TRUE(run_until_stop());
        EXPECT_EQ(reg_a(), c.a_at_stop);
    }
}

TEST_F(DebuggerTest, StepNextAndFinishCountTheirInstructions) {
    struct Case {
        const char* from;
        StepMode mode;
        const char* to;
        uint64_t instructions;
    };
    // OVER on a call runs until the return address, on anything else it is a single step. OUT ends
    // when the current routine returns, so from the RTS itself it takes just one instruction.
    const Case cases[] = {
        {"loop", StepMode::INSTRUCTION, "bump", 1},
        {"loop", StepMode::OVER, "loop+2", 3},   // BSR, STA, RTS
        {"loop+2", StepMode::OVER, "loop+3", 1},  // INCA: no call
        {"bump", StepMode::OUT, "loop+2", 2},    // STA, RTS
        {"bump+3", StepMode::OUT, "loop+2", 1},  // RTS
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        SetUp();
        add_breakpoint(c.from);
        ASSERT_TRUE(run_until_stop());
        // Removed before going on, so that the next stop can only come from the step.
        debugger_delete_breakpoint(0);
        debugger_resume(c.mode);
        ASSERT_TRUE(run_until_stop());
        EXPECT_EQ(debugger.stop.reason, StopReason::STEP);
        EXPECT_EQ(cpu.PC, address_of(c.to));
        EXPECT_EQ(debugger.executed, c.instructions);
    }
}

// The first store writes 0 over a 0, so the watchpoint reacts to the write and not to a change of
// value. The stop comes once the instruction is complete: stop.instruction names the STA, while PC
// is already three bytes further on.
TEST_F(DebuggerTest, WatchpointStopsAfterTheStore) {
    Watchpoint watchpoint;
    std::string error;
    ASSERT_TRUE(parse_watchpoint("counter", symbols, watchpoint, error)) << error;
    debugger_add_watchpoint(watchpoint);
    ASSERT_TRUE(run_until_stop());
    EXPECT_EQ(debugger.stop.reason, StopReason::WATCHPOINT);
    EXPECT_EQ(debugger.stop.watch_address, 0x2010);
    EXPECT_EQ(debugger.stop.watch_kind, WATCH_WRITE);
    EXPECT_EQ(debugger.stop.instruction, address_of("bump"));
    EXPECT_EQ(cpu.PC, address_of("bump+3")) << "after the STA";
    debugger_resume(StepMode::NONE);
    ASSERT_TRUE(run_until_stop());
    EXPECT_EQ(debugger.stop.watch_value, 0x01);
    EXPECT_EQ(machine_memory.main[0x2010], 0x01) << "written before the stop";
}

TEST_F(DebuggerTest, ReadWatchpointAndARangeStopAtTheInterruptHandler) {
    // INC ticks reads before it writes; CLR ticks at the start only writes.
    Watchpoint watchpoint;
    std::string error;
    ASSERT_TRUE(parse_watchpoint("$2011-$2012:r", symbols, watchpoint, error)) << error;
    EXPECT_EQ(watchpoint.first, 0x2011);
    EXPECT_EQ(watchpoint.last, 0x2012);
    debugger_add_watchpoint(watchpoint);
    ASSERT_TRUE(run_until_stop());
    EXPECT_EQ(debugger.stop.watch_kind, WATCH_READ);
    EXPECT_EQ(debugger.stop.instruction, address_of("irq"));
    // The read triggers the stop, but the INC still finishes, so its result is in memory.
    EXPECT_EQ(machine_memory.main[0x2011], 1);
    // Without watchpoints the bus reads and writes straight again.
    debugger_delete_watchpoint(0);
    // Both flags must drop with the last watchpoint, or the bus and the run loop would go on
    // checking for nothing.
    EXPECT_FALSE(bus_watch.any);
    EXPECT_FALSE(debugger.checking);
}

TEST_F(DebuggerTest, StepsAcrossTheFrameEndEnterTheInterrupt) {
    run_frame(FRAME_INSTRUCTIONS);
    const MachineSnapshot plain = snapshot();
    SetUp();
    add_breakpoint("start");
    ASSERT_TRUE(run_until_stop());
    debugger_delete_breakpoint(0);
    // One step at a time for a frame and a half: the interrupt comes where
    // it comes in a run without steps.
    uint64_t steps = 0;
    bool entered = false;
    while (steps < 11000 && !entered) {
        debugger_resume(StepMode::INSTRUCTION);
        ASSERT_TRUE(run_until_stop(2));
        ++steps;
        entered = cpu.PC == address_of("irq");
    }
    ASSERT_TRUE(entered);
    EXPECT_EQ(steps, 7412u) << "the first frame's 436 periods of 17";
    EXPECT_TRUE(frame_in_progress()) << "a new frame, stopped before its first instruction";
    EXPECT_EQ(frame_instruction_count, 0);
    EXPECT_EQ(bus_peek8(cpu.S) & CC_E, CC_E) << "the whole state stacked";
    // The machine as the frame left it in a run without steps; the next
    // frame has only taken its first sample.
    MachineSnapshot stepped = snapshot();
    EXPECT_EQ(stepped.write_index, plain.write_index + 1);
    stepped.write_index = plain.write_index;
    stepped.instructions = plain.instructions;
    stepped.samples.resize(plain.samples.size());
    expect_same(plain, stepped);
}

TEST_F(DebuggerTest, UndefinedOpcodeStopsInsteadOfItsMessageWhenAsked) {
    for (bool stop : {false, true}) {
        SCOPED_TRACE(stop);
        SetUp();
        debugger.stop_on_undefined = stop;
        cpu.PC = address_of("undef");
        run_frame(FRAME_INSTRUCTIONS);
        const std::vector<MachineEvent> events = take_events();
        EXPECT_EQ(debugger.stopped, stop);
        EXPECT_EQ(events.size(), stop ? 0u : 1u);
        EXPECT_FALSE(frame_in_progress()) << "the frame ends there either way";
        EXPECT_EQ(cpu.PC, address_of("undef") + 1);
        if (stop) {
            EXPECT_EQ(debugger.stop.reason, StopReason::UNDEFINED_OPCODE);
            EXPECT_EQ(debugger.stop.pc, address_of("undef"));
            EXPECT_EQ(debugger.stop.status, 0x02u);
        }
    }
}

TEST_F(DebuggerTest, PauseStopsBeforeTheNextInstruction) {
    run_frame(FRAME_INSTRUCTIONS);
    const uint16_t pc = cpu.PC;
    debugger_pause();
    run_frame(FRAME_INSTRUCTIONS);
    EXPECT_TRUE(debugger.stopped);
    EXPECT_EQ(debugger.stop.reason, StopReason::PAUSE);
    EXPECT_EQ(cpu.PC, pc);
    // The frame before left its own count behind; 0 shows that a new frame was begun and held
    // before its first instruction.
    EXPECT_EQ(frame_instruction_count, 0);
}

// The same frames with and without stops, in both timings: breakpoints
// hit and gone on from, a watchpoint, steps and a pause.
class DebuggerTimingTest : public DebuggerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DebuggerTimingTest, StopsAndGoingOnGiveTheSameMachine) {
    timing_settings.cycle_timing = GetParam();
    constexpr int FRAMES = 12;
    for (int i = 0; i < FRAMES; ++i) run_frame(FRAME_INSTRUCTIONS);
    const MachineSnapshot plain = snapshot();
    const int32_t ticks = machine_memory.main[0x2011];
    // One less than the frames run, since the last frame can end with the interrupt entered but
    // the handler's INC still to come.
    EXPECT_GE(ticks, FRAMES - 1);

    SetUp();
    // Set again after the reset, so that both runs use the same timing.
    timing_settings.cycle_timing = GetParam();
    add_breakpoint("bump,A==$3F");
    add_breakpoint("irq");
    Watchpoint watchpoint;
    std::string error;
    ASSERT_TRUE(parse_watchpoint("ticks:rw", symbols, watchpoint, error));
    debugger_add_watchpoint(watchpoint);
    int frames = 0;
    int stops = 0;
    while (frames < FRAMES) {
        run_frame(FRAME_INSTRUCTIONS);
        if (debugger.stopped) {
            ++stops;
            // Every fifth stop goes on by steps, the others at once.
            debugger_resume(stops % 5 == 0 ? StepMode::OVER : (stops % 7 == 0 ? StepMode::INSTRUCTION : StepMode::NONE));
            // Asked for after the resume, so the run about to start is held again before its next
            // instruction.
            if (stops % 11 == 0) debugger_pause();
            // A frame interrupted by a stop is not counted until it has run to its end. Counting
            // every call would leave this run short of the plain one.
            if (frame_in_progress()) continue;
        }
        ++frames;
    }
    // Makes sure the comparison means something: more than 36 stops in 12 frames.
    EXPECT_GT(stops, 3 * FRAMES);
    debugger_clear();
    expect_same(plain, snapshot());
}

// The generator gives the two runs readable names in place of the indexes 0 and 1.
INSTANTIATE_TEST_SUITE_P(BothTimings, DebuggerTimingTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& timing) {
                             return timing.param ? std::string("CycleTiming") : std::string("InstructionTiming");
                         });

TEST_F(DebuggerTest, DisassemblyNamesTheAddresses) {
    struct Case {
        const char* at;
        const char* instruction;
    };
    const Case cases[] = {
        {"loop", "BSR   bump"},
        {"bump", "STA   counter"},
        {"loop+5", "BNE   loop"},
        {"start", "LDS   #$9000"},
    };
    for (const Case& c : cases) {
        const DisassembledLine line = disassemble_at(address_of(c.at), symbols);
        EXPECT_EQ(line.instruction, c.instruction) << c.at;
    }
    EXPECT_EQ(disassemble_at(address_of("loop"), symbols).label, "loop");
    // An address without a label of its own is named by the nearest label below it plus the
    // distance.
    EXPECT_EQ(symbol_near(symbols, address_of("loop") + 3), "loop+3");
    // Around PC: the lines before land on the real instructions.
    const std::vector<DisassembledLine> around = disassemble_around(address_of("bump"), 3, 2, symbols);
    // Three lines before, the line at PC and two after. Instructions differ in length, so the
    // lines before must be aligned to end exactly at PC; the BRA two bytes below bump shows that
    // they are.
    ASSERT_EQ(around.size(), 6u);
    EXPECT_EQ(around[3].address, address_of("bump"));
    EXPECT_EQ(around[2].instruction, "BRA   loop");
}

// The lines before PC start where every decoding from further back agrees:
// never inside an instruction of the bytes before, however they are read.
TEST_F(DebuggerTest, ListingNeverStartsInsideAnInstruction) {
    struct Case {
        const char* name;
        std::vector<uint8_t> code;      // at $3000, after zeros
        std::vector<uint16_t> starts;   // its instructions' addresses
        uint16_t pc;
    };
    const Case cases[] = {
        // LDA #$50 reads as NEGB from its second byte; decodings from the
        // zeros before come in at either.
        {"operand that decodes", {0x86, 0x50, 0x4C, 0x4C, 0x4C, 0x12}, {0x3000, 0x3002, 0x3003, 0x3004, 0x3005}, 0x3005},
        // LDX #$3A12 (ABX and NOP from its second byte), LDA $2010, a long branch.
        {"long instructions",
         {0x8E, 0x3A, 0x12, 0xB6, 0x20, 0x10, 0x10, 0x26, 0x00, 0x02, 0x12, 0x12, 0x4C, 0x4C},
         {0x3000, 0x3003, 0x3006, 0x300A, 0x300B, 0x300C, 0x300D},
         0x300D},
    };
    for (const Case& c : cases) {
        std::memset(machine_memory.main + 0x2F00, 0, 0x200);
        std::memcpy(machine_memory.main + 0x3000, c.code.data(), c.code.size());
        const std::vector<DisassembledLine> lines = disassemble_around(c.pc, 6, 2, SymbolTable{});
        ASSERT_FALSE(lines.empty()) << c.name;
        bool at_pc = false;
        for (const DisassembledLine& line : lines) {
            at_pc = at_pc || line.address == c.pc;
            if (line.address < 0x3000 || line.address > c.pc) continue;
            EXPECT_NE(std::find(c.starts.begin(), c.starts.end(), line.address), c.starts.end())
                << c.name << ": a line at $" << std::hex << line.address << " inside an instruction";
        }
        EXPECT_TRUE(at_pc) << c.name;
        EXPECT_LE(lines.front().address, c.pc) << c.name;
        // A name is a sure start: the listing may begin there.
        SymbolTable named;
        std::string error;
        ASSERT_TRUE(parse_symbol_text("code $3000\n", "named.sym", named, error)) << error;
        EXPECT_EQ(disassemble_around(c.pc, 6, 0, named).front().address, 0x3000) << c.name;
    }
}

// A breakpoint or watchpoint keeps its number whatever is deleted before it;
// a stop names it by that number; a watchpoint counts its hits.
TEST_F(DebuggerTest, NumbersStayAfterADeleteAndWatchpointsCountHits) {
    EXPECT_EQ(debugger_add_breakpoint(address_of("start"), BreakCondition{}), 1u);
    EXPECT_EQ(debugger_add_breakpoint(address_of("loop+2"), BreakCondition{}), 2u);
    EXPECT_EQ(debugger_add_breakpoint(address_of("bump"), BreakCondition{}), 3u);
    ASSERT_TRUE(debugger_delete_breakpoint(static_cast<size_t>(debugger_breakpoint_index(1))));
    EXPECT_EQ(debugger_breakpoint_index(1), -1);
    EXPECT_EQ(debugger_breakpoint_index(3), 1);
    EXPECT_EQ(debugger_add_breakpoint(address_of("irq"), BreakCondition{}), 4u) << "a number is never given twice";
    ASSERT_TRUE(debugger_delete_breakpoint(static_cast<size_t>(debugger_breakpoint_index(2))));
    ASSERT_TRUE(run_until_stop());
    EXPECT_EQ(debugger.stop.number, 3u);
    EXPECT_EQ(stop_text(debugger.stop, symbols), "breakpoint 3 at $F014 bump");
    EXPECT_EQ(breakpoint_line(debugger.breakpoints[0], symbols), "3  $F014 bump  hits=1");
    debugger_clear();

    Watchpoint watchpoint;
    std::string error;
    ASSERT_TRUE(parse_watchpoint("counter", symbols, watchpoint, error)) << error;
    EXPECT_EQ(debugger_add_watchpoint(watchpoint), 1u);
    ASSERT_TRUE(parse_watchpoint("$2000-$20FF:rw", symbols, watchpoint, error)) << error;
    EXPECT_EQ(debugger_add_watchpoint(watchpoint), 2u);
    for (int stop = 0; stop < 3; ++stop) {
        ASSERT_TRUE(run_until_stop());
        EXPECT_EQ(debugger.stop.number, 1u) << "the first one hit names the stop";
        debugger_resume(StepMode::NONE);
    }
    EXPECT_EQ(debugger.watchpoints[0].hits, 3u);
    EXPECT_EQ(debugger.watchpoints[1].hits, 3u);
    EXPECT_EQ(watchpoint_line(debugger.watchpoints[0], symbols), "w1  $2010 counter:w  hits=3");
    EXPECT_EQ(watchpoint_line(debugger.watchpoints[1], symbols), "w2  $2000-$20FF:rw  hits=3");
    BreakCondition condition;
    uint16_t address = 0;
    ASSERT_TRUE(parse_breakpoint("loop,[counter]>=3", symbols, address, condition, error)) << error;
    EXPECT_EQ(condition_text(condition), "[$2010]>=$3");
}

TEST_F(DebuggerTest, CallStackAndRegisterEdits) {
    add_breakpoint("bump");
    ASSERT_TRUE(run_until_stop());
    const std::vector<uint16_t> returns = call_stack(8);
    // Only one BSR is open at this point, so there is a single return address although up to eight
    // were asked for.
    ASSERT_EQ(returns.size(), 1u);
    EXPECT_EQ(returns[0], address_of("loop+2"));
    EXPECT_EQ(flags_text(CC_E | CC_I | CC_Z), "E--I-Z--");
    // Register names work in either case. A was 0 at this stop, so the 0x3F in memory after the
    // step can only come from the edit.
    ASSERT_TRUE(set_register("a", 0x3F));
    EXPECT_FALSE(set_register("A", 0x100)) << "A is a byte";
    EXPECT_FALSE(set_register("Q", 1));
    debugger_resume(StepMode::INSTRUCTION);
    ASSERT_TRUE(run_until_stop());
    EXPECT_EQ(machine_memory.main[0x2010], 0x3F) << "the store writes the edited A";
}

// Covers an unknown label, an unknown register, a condition without a comparison, an address over
// 16 bits, a range that runs backwards and an unknown access letter. Errors in symbol text give
// the file name and the line counted from 1, here the second.
TEST_F(DebuggerTest, TextThatNamesNothingIsRefused) {
    uint16_t address = 0;
    BreakCondition condition;
    Watchpoint watchpoint;
    std::string error;
    EXPECT_FALSE(parse_address("nowhere", symbols, address, error));
    EXPECT_EQ(error, "unknown name 'nowhere'");
    EXPECT_FALSE(parse_breakpoint("loop,Q==1", symbols, address, condition, error));
    EXPECT_FALSE(parse_breakpoint("loop,A", symbols, address, condition, error));
    EXPECT_FALSE(parse_address("$10000", symbols, address, error));
    EXPECT_FALSE(parse_watchpoint("$2010-$2000", symbols, watchpoint, error));
    EXPECT_FALSE(parse_watchpoint("$2010:x", symbols, watchpoint, error));
    SymbolTable table;
    EXPECT_FALSE(parse_symbol_text("loop $F000\nbroken\n", "x.sym", table, error));
    EXPECT_EQ(error, "x.sym:2: not a symbol line (NAME $1234)");
}

// Addresses are 0 to $FFFF whichever way they are written: NAME±N and
// N±M are summed without wrapping or overflow, as the console, --break,
// --watch and the desktop's fields read them.
TEST_F(DebuggerTest, OffsetsStayWithinTheAddressSpace) {
    struct {
        const char* text;
        int address;  // -1: refused with `error`
        const char* error;
    } cases[] = {
        {"bump+3", 0xF017, ""},
        {"bump-$14", 0xF000, ""},
        {"$FFFE+1", 0xFFFF, ""},
        {"1-1", 0, ""},
        {"$FFFF+1", -1, "'$FFFF+1' is beyond $FFFF"},
        {"bump+$FFFF", -1, "'bump+$FFFF' is beyond $FFFF"},
        {"1-2", -1, "'1-2' is below $0000"},
        {"1-9223372036854775808", -1, "'1-9223372036854775808' is below $0000"},
        {"1+9223372036854775808", -1, "'1+9223372036854775808' is beyond $FFFF"},
        {"bump-18446744073709551615", -1, "'bump-18446744073709551615' is below $0000"},
        {"bump+18446744073709551615", -1, "'bump+18446744073709551615' is beyond $FFFF"},
    };
    for (const auto& c : cases) {
        uint16_t address = 0;
        std::string error;
        const bool ok = parse_address(c.text, symbols, address, error);
        EXPECT_EQ(ok, c.address >= 0) << c.text << ": " << error;
        if (ok) {
            EXPECT_EQ(address, c.address) << c.text;
        } else {
            EXPECT_EQ(error, c.error) << c.text;
        }
        // The same in a breakpoint, its condition and a watch range.
        BreakCondition condition;
        Watchpoint watchpoint;
        EXPECT_EQ(parse_breakpoint(c.text, symbols, address, condition, error), ok) << c.text;
        EXPECT_EQ(parse_breakpoint(std::string("bump,A==") + c.text, symbols, address, condition, error), ok) << c.text;
        EXPECT_EQ(parse_watchpoint(std::string("0-") + c.text, symbols, watchpoint, error), ok) << c.text;
    }
}

// Watchpoints are marked one range at a time, each taking the time of its
// own range: a thousand of them are set at once, and deleting one leaves
// the others marked.
TEST_F(DebuggerTest, AThousandWatchpoints) {
    for (uint32_t i = 0; i < 1000; ++i) {
        debugger_add_watchpoint(Watchpoint{static_cast<uint16_t>(0x3000 + 2 * i), static_cast<uint16_t>(0x3000 + 2 * i),
                                           i % 2 == 0 ? WATCH_READ : WATCH_WRITE});
    }
    debugger_add_watchpoint(Watchpoint{0x0000, 0xFFFF, WATCH_WRITE});
    EXPECT_EQ(bus_watch.kinds[0x3000], WATCH_READ | WATCH_WRITE);
    EXPECT_EQ(bus_watch.kinds[0x3001], WATCH_WRITE);
    ASSERT_TRUE(debugger_delete_watchpoint(1000));
    EXPECT_EQ(bus_watch.kinds[0x3000], WATCH_READ);
    EXPECT_EQ(bus_watch.kinds[0x3002], WATCH_WRITE);
    EXPECT_EQ(bus_watch.kinds[0x3001], 0);
    ASSERT_TRUE(debugger_delete_watchpoint(0));
    EXPECT_EQ(bus_watch.kinds[0x3000], 0);
    EXPECT_EQ(bus_watch.kinds[0x3004], WATCH_READ);
    debugger_clear();
    EXPECT_EQ(bus_watch.kinds[0x3004], 0);
}

// A symbol file is read only up to its size limit, checked before reading.
TEST_F(DebuggerTest, AHugeSymbolFileIsRefusedUnread) {
    const std::string path = directory.file("huge.sym");
    write_file(path, {});
    ASSERT_EQ(truncate(path.c_str(), off_t{1} << 30), 0);  // sparse: no disk used
    SymbolTable table;
    std::string error;
    EXPECT_FALSE(load_symbol_file(path, table, error));
    EXPECT_EQ(error, path + ": cannot be read: too large for a symbol file (1073741824 bytes)");
    EXPECT_FALSE(load_symbol_file(directory.file("missing.sym"), table, error));
    EXPECT_EQ(error, directory.file("missing.sym") + ": cannot be read: cannot open: No such file or directory");
}

}  // namespace
