// The batch entry, execute_instructions: it runs exactly what the same number
// of execute_instruction calls would, with the same bus accesses in the same
// order and the same register file at its end, and counts as it goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cpu.h"
#include "flat_bus.h"

using namespace veska;

namespace {

// Every field of the register file but the register table.
struct RegisterFile {
    uint16_t dp_word, X, Y, U, S, ea, D, PC, dummy;
    uint8_t CC, hidden_a, hidden_cc, hidden_dp;

    bool operator==(const RegisterFile&) const = default;
};

RegisterFile register_file() {
    return {cpu.dp_word, cpu.X,  cpu.Y,        cpu.U,         cpu.S,        cpu.ea, cpu.D,
            cpu.PC,      cpu.dummy, cpu.CC, cpu.hidden_a, cpu.hidden_cc, cpu.hidden_dp};
}

void PrintTo(const RegisterFile& r, std::ostream* out) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "PC=%04X D=%04X X=%04X Y=%04X U=%04X S=%04X CC=%02X DPword=%04X ea=%04X dummy=%04X "
                  "hidden=%02X/%02X/%02X",
                  r.PC, r.D, r.X, r.Y, r.U, r.S, r.CC, r.dp_word, r.ea, r.dummy, r.hidden_a, r.hidden_cc,
                  r.hidden_dp);
    *out << text;
}

// A small deterministic generator for memory, registers and batch sizes.
struct Lcg {
    uint32_t state;
    uint32_t next() {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    }
};

// Random memory (so every opcode, postbyte and prefix comes up, undefined
// ones included) and random registers; the reset vector decides the start.
void load_random_machine(uint32_t seed) {
    Lcg lcg{seed};
    flat_bus_clear();
    for (uint8_t& byte : flat_bus.memory) byte = static_cast<uint8_t>(lcg.next());
    cpu_reset();
    cpu.D = static_cast<uint16_t>(lcg.next());
    cpu.X = static_cast<uint16_t>(lcg.next());
    cpu.Y = static_cast<uint16_t>(lcg.next());
    cpu.U = static_cast<uint16_t>(lcg.next());
    cpu.S = static_cast<uint16_t>(lcg.next());
    cpu.dp_word = static_cast<uint16_t>(lcg.next());
    cpu.CC = static_cast<uint8_t>(lcg.next());
    cpu.ea = 0;
    cpu.dummy = 0;
    cpu.hidden_a = cpu.hidden_cc = cpu.hidden_dp = 0;
}

// After each stop of a batch: the status, the register file, the memory and
// every bus access so far equal those of the single steps.
struct Stop {
    ExecStatus status;
    RegisterFile registers;
    size_t accesses;
};

TEST(BatchTest, RunsWhatSingleStepsRun) {
    constexpr size_t STEPS = 4000;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        // Single steps: the state after each one.
        load_random_machine(seed);
        flat_bus_start_recording();
        std::vector<ExecStatus> statuses;
        std::vector<RegisterFile> states;
        std::vector<size_t> access_counts;
        for (size_t i = 0; i < STEPS; ++i) {
            statuses.push_back(execute_instruction());
            states.push_back(register_file());
            access_counts.push_back(flat_bus.accesses.size());
        }
        const std::vector<BusAccess> stepped_accesses = flat_bus.accesses;
        std::vector<uint8_t> stepped_memory(flat_bus.memory, flat_bus.memory + 0x10000);

        // Batches of random sizes over the same machine.
        load_random_machine(seed);
        flat_bus_start_recording();
        Lcg sizes{seed * 7919u};
        size_t done = 0;
        while (done < STEPS) {
            const uint32_t count = static_cast<uint32_t>(std::min<size_t>(1 + sizes.next() % 40, STEPS - done));
            uint32_t remaining = count;
            int32_t counter = 1000;
            const ExecStatus status = execute_instructions(remaining, counter);
            const uint32_t ran = count - remaining;
            ASSERT_GE(ran, 1u);
            ASSERT_EQ(counter, 1000 + static_cast<int32_t>(ran));
            done += ran;
            const size_t last = done - 1;
            ASSERT_EQ(status, statuses[last]) << "instruction " << last;
            // A batch stops early exactly at an undefined opcode.
            if (remaining != 0) {
                ASSERT_NE(status, EXEC_OK);
            }
            for (size_t i = done - ran; i < last; ++i) ASSERT_EQ(statuses[i], EXEC_OK);
            ASSERT_EQ(register_file(), states[last]) << "instruction " << last;
            ASSERT_EQ(flat_bus.accesses.size(), access_counts[last]) << "instruction " << last;
        }
        EXPECT_TRUE(flat_bus.accesses == stepped_accesses);
        EXPECT_EQ(0, std::memcmp(flat_bus.memory, stepped_memory.data(), 0x10000));
        flat_bus_stop_recording();
    }
}

struct CountCase {
    const char* name;
    std::vector<uint8_t> code;  // at 0x1000
    uint32_t count;
    ExecStatus status;
    uint32_t remaining;  // afterwards
    uint16_t pc;         // afterwards
};

TEST(BatchTest, CountsAndStops) {
    const std::vector<CountCase> cases = {
        {"nothing to run", {0x12, 0x12}, 0, EXEC_OK, 0, 0x1000},
        {"three NOPs of five", {0x12, 0x12, 0x12, 0x12, 0x12}, 3, EXEC_OK, 0, 0x1003},
        {"stops after the undefined opcode", {0x12, 0x12, 0x02, 0x12}, 5, 0x02, 2, 0x1003},
        {"a hook as the last instruction", {0x12, 0x41}, 2, 0x41, 0, 0x1002},
        {"undefined page-2 opcode", {0x12, 0x10, 0x00, 0x12}, 4, EXEC_UNDEFINED_PAGE2, 2, 0x1003},
        {"undefined page-3 opcode", {0x11, 0x11, 0x12}, 4, EXEC_UNDEFINED_PAGE3, 3, 0x1002},
        {"branch to itself", {0x20, 0xFE}, 100, EXEC_OK, 0, 0x1000},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.name);
        flat_bus_clear();
        flat_bus_load(0x1000, c.code);
        flat_bus_set_word(0xFFFE, 0x1000);
        cpu_reset();
        const uint8_t cc = cpu.CC;
        uint32_t remaining = c.count;
        int32_t counter = -5;
        EXPECT_EQ(execute_instructions(remaining, counter), c.status);
        EXPECT_EQ(remaining, c.remaining);
        EXPECT_EQ(counter, -5 + static_cast<int32_t>(c.count - c.remaining));
        EXPECT_EQ(cpu.PC, c.pc);
        EXPECT_EQ(cpu.CC, cc);
    }
}

}  // namespace
