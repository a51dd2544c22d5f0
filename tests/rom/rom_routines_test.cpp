// The free ROM's routines at the five addresses that the emulator patches,
// run as they stand on a flat memory: a machine without a cassette interface
// or a light pen would reach them, so they must keep the calling conventions.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "cpu.h"
#include "flat_bus.h"

using namespace veska;

namespace {

constexpr uint16_t RETURN_ADDRESS = 0x8000;
constexpr uint16_t STACK = 0x9000;
constexpr uint16_t TAPE_BYTE = 0x2045;

class RomRoutinesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::ifstream in(FREE_ROM_IMAGE, std::ios::binary);
        std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_EQ(image.size(), 16384u);
        flat_bus_clear();
        flat_bus_load(0xC000, image);
        cpu = CpuRegisters{};
        cpu_reset();
    }

    // Calls the routine as JSR would, with S = STACK - 2 inside it, and runs
    // until it returns.
    void call(uint16_t routine) {
        cpu.S = STACK - 2;
        flat_bus_set_word(cpu.S, RETURN_ADDRESS);
        cpu.PC = routine;
        for (int i = 0; i < 1000 && cpu.PC != RETURN_ADDRESS; ++i) ASSERT_EQ(execute_instruction(), 0);
        ASSERT_EQ(cpu.PC, RETURN_ADDRESS) << "no return";
        EXPECT_EQ(cpu.S, STACK);
    }
};

TEST_F(RomRoutinesTest, ResetVectorAndEntries) {
    EXPECT_EQ(flat_bus_word(VECTOR_RESET), 0xF000);
    EXPECT_EQ(cpu.PC, 0xF000);
    // The signature that the build looks for.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&flat_bus.memory[0xC000]), 14), "VESKA FREE ROM");
}

TEST_F(RomRoutinesTest, ReadBitGivesAZeroBit) {
    flat_bus.memory[TAPE_BYTE] = 0xB5;
    cpu.D = 0x1234;
    call(0xF168);
    EXPECT_EQ(reg_a(), 0x00);
    EXPECT_EQ(flat_bus.memory[TAPE_BYTE], 0x6A);  // shifted left, bit 0 the new bit
}

TEST_F(RomRoutinesTest, ReadByteGathersEightBits) {
    flat_bus.memory[TAPE_BYTE] = 0xB5;
    cpu.D = 0x1234;
    call(0xF181);
    EXPECT_EQ(reg_a(), 0x00);
    EXPECT_EQ(reg_b(), 0x34);
    EXPECT_EQ(flat_bus.memory[TAPE_BYTE], 0x00);
}

TEST_F(RomRoutinesTest, WriteByteKeepsTheRegistersAndEmptiesTheTapeByte) {
    cpu.D = 0x5A77;
    cpu.X = 0x1111;
    call(0xF1AF);
    EXPECT_EQ(cpu.D, 0x5A77);
    EXPECT_EQ(cpu.X, 0x1111);
    EXPECT_EQ(flat_bus.memory[TAPE_BYTE], 0x00);
}

TEST_F(RomRoutinesTest, PenButtonIsNeverPressed) {
    for (uint8_t cc : {uint8_t{0x01}, uint8_t{0x00}, uint8_t{0x0F}}) {
        cpu.CC = cc;
        cpu.D = 0xABCD;
        call(0xF531);
        EXPECT_EQ(cpu.CC & CC_C, 0) << int(cc);
        EXPECT_EQ(cpu.D, 0xABCD);
    }
}

TEST_F(RomRoutinesTest, PenPositionReportsNothingSeen) {
    // The caller's 8 bytes of room: the words land at S + 6 and S + 8 of
    // the routine's S, that is STACK + 4 and STACK + 6.
    for (uint16_t at = STACK; at < STACK + 8; ++at) flat_bus.memory[at] = 0x11;
    cpu.CC = 0x01;
    cpu.D = 0x2468;
    call(0xF548);
    EXPECT_EQ(flat_bus_word(STACK + 4), 0xFFFF);
    EXPECT_EQ(flat_bus_word(STACK + 6), 0xFFFF);
    EXPECT_EQ(flat_bus_word(STACK), 0x1111);
    EXPECT_EQ(flat_bus_word(STACK + 2), 0x1111);
    EXPECT_EQ(cpu.D, 0x2468);
    EXPECT_EQ(cpu.CC & CC_C, 0);
}

}  // namespace
