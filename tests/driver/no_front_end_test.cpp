// The emulation links with no front end at all: the core, the machine and
// the driver make no platform call (no box, menu item or close request), so
// this program links without any definition of one. Its frames and
// operations report instead.
#include <gtest/gtest.h>

#include <cstring>

#include "cpu.h"
#include "driver.h"
#include "machine.h"
#include "reports.h"

using namespace veska;

namespace {

TEST(NoFrontEndTest, FramesAndOperationsOnlyReport) {
    std::memset(&machine_memory, 0, sizeof machine_memory);
    // Reset at 0xF000: a cassette write (refused: write-protected), then
    // an undefined opcode.
    const uint8_t program[] = {0x10, 0xCE, 0x90, 0x00,  // LDS #$9000
                               0xBD, 0xF1, 0xAF,        // JSR $F1AF
                               0x02,                    // undefined
                               0x20, 0xFE};             // BRA *
    std::memcpy(machine_memory.main + 0xF000, program, sizeof program);
    machine_memory.main[0xFFFE] = 0xF0;
    machine_memory.main[0xFFFF] = 0x00;
    hard_reset();
    run_frame(FRAME_INSTRUCTIONS);
    load_cartridge_file("/nonexistent/veska-no-such.rom");
    std::vector<EmulationReport> reports = take_reports();
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0].message.text, "K7 is write protected");
    EXPECT_EQ(reports[1].message.text, "Illegal 6809 operation code\nCode = 02 at PC = f008");
    EXPECT_EQ(reports[2].message.text, "Cartridge file opening error");
    EXPECT_EQ(reports[2].message.icon, MessageIcon::EXCLAMATION);
    for (const EmulationReport& report : reports) {
        EXPECT_EQ(report.kind, EmulationReport::MESSAGE);
        EXPECT_EQ(report.message.caption, "VESKA error");
    }
}

}  // namespace
