// The debugger's stops: breakpoints with their conditions, watchpoints on
// the bus, stepping (one instruction, over a call, out of a routine, to an
// address) and the pause, as the frame runner checks them between two
// instructions. The front ends set them and act on the stop.
#include <algorithm>

#include "cpu.h"
#include "debugger_checks.h"
#include "driver.h"
#include "machine.h"
#include "program.h"

namespace veska {

Debugger debugger{};

namespace {

void update_checking() {
    Debugger& d = debugger;
    d.checking = !d.breakpoints.empty() || !d.watchpoints.empty() || d.step != StepMode::NONE || d.pause_requested ||
                 program_watch_active();
}

// The breakpoints' addresses, and those that veska-run's program watch
// looks at (program.h), which go through the same check.
void rebuild_breakpoint_marks() {
    std::fill(std::begin(debugger.has_breakpoint_at), std::end(debugger.has_breakpoint_at), false);
    for (const Breakpoint& breakpoint : debugger.breakpoints) debugger.has_breakpoint_at[breakpoint.address] = true;
    const ProgramWatch& w = program_watch;
    for (uint16_t address : {w.swi_entry, w.entry, w.return_pc}) {
        if (program_watch_marks(address)) debugger.has_breakpoint_at[address] = true;
    }
}

void rebuild_watch_kinds() {
    std::fill(std::begin(bus_watch.kinds), std::end(bus_watch.kinds), uint8_t{0});
    for (const Watchpoint& watchpoint : debugger.watchpoints) {
        for (uint32_t address = watchpoint.first; address <= watchpoint.last; ++address) {
            bus_watch.kinds[address] |= watchpoint.kinds;
        }
    }
    bus_watch_changed();
}

uint16_t operand_value(ConditionOperand operand, uint16_t address) {
    switch (operand) {
    case ConditionOperand::NONE: return 0;
    case ConditionOperand::A: return reg_a();
    case ConditionOperand::B: return reg_b();
    case ConditionOperand::D: return cpu.D;
    case ConditionOperand::X: return cpu.X;
    case ConditionOperand::Y: return cpu.Y;
    case ConditionOperand::U: return cpu.U;
    case ConditionOperand::S: return cpu.S;
    case ConditionOperand::PC: return cpu.PC;
    case ConditionOperand::DP: return reg_dp();
    case ConditionOperand::CC: return cpu.CC;
    case ConditionOperand::MEMORY: return bus_peek8(address);
    }
    return 0;
}

// A return from the current routine: RTS, RTI, or PULS with PC.
bool is_return(uint16_t address) {
    const uint8_t opcode = bus_peek8(address);
    if (opcode == 0x39 || opcode == 0x3B) return true;
    return opcode == 0x35 && (bus_peek8(static_cast<uint16_t>(address + 1)) & 0x80) != 0;
}

// Bytes after an indexed postbyte.
int indexed_extra_bytes(uint8_t postbyte) {
    if ((postbyte & 0x80) == 0) return 0;
    switch (postbyte & 0x0F) {
    case 0x08: case 0x0C: return 1;
    case 0x09: case 0x0D: return 2;
    case 0x0F: return (postbyte & 0x10) ? 2 : 0;  // [n]
    default: return 0;
    }
}

void stop_at(StopReason reason) {
    Debugger& d = debugger;
    d.stopped = true;
    d.stop = DebuggerStop{};
    d.stop.reason = reason;
    d.stop.pc = cpu.PC;
    d.step = StepMode::NONE;
    d.pause_requested = false;
    update_checking();
}

}  // namespace

bool condition_holds(const BreakCondition& condition) {
    if (condition.operand == ConditionOperand::NONE) return true;
    const uint16_t value = operand_value(condition.operand, condition.address);
    switch (condition.test) {
    case ConditionTest::EQUAL: return value == condition.value;
    case ConditionTest::NOT_EQUAL: return value != condition.value;
    case ConditionTest::LESS: return value < condition.value;
    case ConditionTest::LESS_EQUAL: return value <= condition.value;
    case ConditionTest::GREATER: return value > condition.value;
    case ConditionTest::GREATER_EQUAL: return value >= condition.value;
    }
    return false;
}

uint32_t debugger_add_breakpoint(uint16_t address, const BreakCondition& condition) {
    const uint32_t number = ++debugger.last_breakpoint_number;
    debugger.breakpoints.push_back(Breakpoint{address, condition, 0, number});
    rebuild_breakpoint_marks();
    update_checking();
    return number;
}

bool debugger_delete_breakpoint(size_t index) {
    if (index >= debugger.breakpoints.size()) return false;
    debugger.breakpoints.erase(debugger.breakpoints.begin() + static_cast<std::ptrdiff_t>(index));
    rebuild_breakpoint_marks();
    update_checking();
    return true;
}

uint32_t debugger_add_watchpoint(const Watchpoint& watchpoint) {
    Watchpoint added = watchpoint;
    added.hits = 0;
    added.number = ++debugger.last_watchpoint_number;
    debugger.watchpoints.push_back(added);
    // Only the new range is marked: setting N watchpoints takes time in
    // proportion to N, not N².
    for (uint32_t address = added.first; address <= added.last; ++address) {
        bus_watch.kinds[address] |= added.kinds;
    }
    bus_watch_changed();
    update_checking();
    return added.number;
}

bool debugger_delete_watchpoint(size_t index) {
    if (index >= debugger.watchpoints.size()) return false;
    debugger.watchpoints.erase(debugger.watchpoints.begin() + static_cast<std::ptrdiff_t>(index));
    rebuild_watch_kinds();
    update_checking();
    return true;
}

int debugger_breakpoint_index(uint32_t number) {
    for (size_t i = 0; i < debugger.breakpoints.size(); ++i) {
        if (debugger.breakpoints[i].number == number) return static_cast<int>(i);
    }
    return -1;
}

int debugger_watchpoint_index(uint32_t number) {
    for (size_t i = 0; i < debugger.watchpoints.size(); ++i) {
        if (debugger.watchpoints[i].number == number) return static_cast<int>(i);
    }
    return -1;
}

void debugger_clear() {
    const bool stop_on_undefined = debugger.stop_on_undefined;
    debugger.breakpoints.clear();
    debugger.watchpoints.clear();
    debugger.last_breakpoint_number = 0;
    debugger.last_watchpoint_number = 0;
    debugger.stopped = false;
    debugger.stop = DebuggerStop{};
    debugger.step = StepMode::NONE;
    debugger.pause_requested = false;
    debugger.after_return = false;
    debugger.executed = 0;
    debugger.went_on = false;
    debugger.stop_on_undefined = stop_on_undefined;
    rebuild_breakpoint_marks();
    rebuild_watch_kinds();
    update_checking();
}

void debugger_resume(StepMode mode, uint16_t target) {
    Debugger& d = debugger;
    d.stopped = false;
    d.executed = 0;
    d.went_on = true;
    d.after_return = false;
    d.step = mode;
    d.step_stack = cpu.S;
    d.step_target = target;
    if (mode == StepMode::OVER) {
        const int length = call_instruction_length(cpu.PC);
        if (length == 0) {
            d.step = StepMode::INSTRUCTION;
        } else {
            d.step_target = static_cast<uint16_t>(cpu.PC + length);
        }
    }
    update_checking();
}

void debugger_pause() {
    debugger.pause_requested = true;
    update_checking();
}

void debugger_let_go() {
    Debugger& d = debugger;
    if (d.stopped) {
        debugger_resume(StepMode::NONE);
    } else {
        d.step = StepMode::NONE;
    }
    d.pause_requested = false;
    update_checking();
}

int call_instruction_length(uint16_t address) {
    const uint8_t opcode = bus_peek8(address);
    const uint8_t next = bus_peek8(static_cast<uint16_t>(address + 1));
    switch (opcode) {
    case 0x3F: return 1;                         // SWI
    case 0x8D: case 0x9D: return 2;              // BSR, JSR direct
    case 0x17: case 0xBD: return 3;              // LBSR, JSR extended
    case 0xAD: return 2 + indexed_extra_bytes(next);  // JSR indexed
    case 0x10: case 0x11: return next == 0x3F ? 2 : 0;  // SWI2, SWI3
    default: return 0;
    }
}

void debugger_marks_changed() {
    rebuild_breakpoint_marks();
    update_checking();
}

bool debugger_check_before_slow() {
    Debugger& d = debugger;
    // Once for each instruction: not again when the machine goes on from a
    // stop before it.
    if (program_watch_marks(cpu.PC) && !(d.executed == 0 && d.went_on)) program_watch_at_pc();
    if (d.pause_requested) {
        stop_at(StopReason::PAUSE);
        return true;
    }
    // A step ends only after an instruction has run.
    if (d.executed != 0) {
        switch (d.step) {
        case StepMode::NONE: break;
        case StepMode::INSTRUCTION: stop_at(StopReason::STEP); return true;
        case StepMode::OVER:
            if (cpu.PC == d.step_target && cpu.S >= d.step_stack) {
                stop_at(StopReason::STEP);
                return true;
            }
            break;
        case StepMode::OUT:
            if (d.after_return && cpu.S > d.step_stack) {
                stop_at(StopReason::STEP);
                return true;
            }
            break;
        case StepMode::RUN_TO:
            if (cpu.PC == d.step_target) {
                stop_at(StopReason::STEP);
                return true;
            }
            break;
        }
    }
    // Not again at the breakpoint that the machine went on from.
    if (d.has_breakpoint_at[cpu.PC] && !(d.executed == 0 && d.went_on)) {
        for (size_t i = 0; i < d.breakpoints.size(); ++i) {
            Breakpoint& breakpoint = d.breakpoints[i];
            if (breakpoint.address != cpu.PC || !condition_holds(breakpoint.condition)) continue;
            ++breakpoint.hits;
            stop_at(StopReason::BREAKPOINT);
            d.stop.breakpoint = static_cast<int>(i);
            d.stop.number = breakpoint.number;
            return true;
        }
    }
    if (d.step == StepMode::OUT) d.after_return = is_return(cpu.PC);
    return false;
}

void debugger_watch_stop(uint16_t instruction) {
    // Every watchpoint that the access hit counts it; the first names the stop.
    uint32_t number = 0;
    for (Watchpoint& watchpoint : debugger.watchpoints) {
        if (bus_watch.hit_address < watchpoint.first || bus_watch.hit_address > watchpoint.last) continue;
        if ((watchpoint.kinds & bus_watch.hit_kind) == 0) continue;
        ++watchpoint.hits;
        if (number == 0) number = watchpoint.number;
    }
    stop_at(StopReason::WATCHPOINT);
    debugger.stop.number = number;
    debugger.stop.watch_address = bus_watch.hit_address;
    debugger.stop.watch_value = bus_watch.hit_value;
    debugger.stop.watch_kind = bus_watch.hit_kind;
    debugger.stop.instruction = instruction;
    bus_watch.hit = false;
}

void debugger_undefined_stop(uint32_t status) {
    stop_at(StopReason::UNDEFINED_OPCODE);
    debugger.stop.status = status;
    // PC is past the opcode: one byte, two after a prefix.
    debugger.stop.pc = static_cast<uint16_t>(cpu.PC - (status > 0xFF ? 2 : 1));
}

void debugger_records_reset() {
    debugger_clear();
    debugger.stop_on_undefined = false;
}

}  // namespace veska
