// A self-checking 6809 program run to completion on the flat memory: it
// fills and sums a table through a subroutine, then checks MUL, DAA, ADDD
// overflow, an indirect load, EXG and a call through a vector, and stores
// 0xAA at 0x6000 when every check passes (0xFF when one fails).
#include <gtest/gtest.h>

#include "cpu_test_support.h"

using namespace veska;

namespace {

constexpr uint16_t START = 0x4000;
constexpr uint16_t DONE = 0x405D;
constexpr uint16_t FAIL = 0x405F;
constexpr uint16_t RESULT = 0x6000;

const std::vector<uint8_t> PROGRAM = {
    /* 4000 */ 0x10, 0xCE, 0x80, 0x00,    // start:    LDS  #$8000
    /* 4004 */ 0x8E, 0x50, 0x00,          //           LDX  #$5000
    /* 4007 */ 0xC6, 0x0A,                //           LDB  #10
    /* 4009 */ 0x4F,                      //           CLRA
    /* 400A */ 0x4C,                      // fill:     INCA
    /* 400B */ 0xA7, 0x80,                //           STA  ,X+
    /* 400D */ 0x5A,                      //           DECB
    /* 400E */ 0x26, 0xFA,                //           BNE  fill
    /* 4010 */ 0x8E, 0x50, 0x00,          //           LDX  #$5000
    /* 4013 */ 0xC6, 0x0A,                //           LDB  #10
    /* 4015 */ 0x8D, 0x4F,                //           BSR  sum
    /* 4017 */ 0x81, 0x37,                //           CMPA #55
    /* 4019 */ 0x10, 0x26, 0x00, 0x42,    //           LBNE fail
    /* 401D */ 0x86, 0x0C,                //           LDA  #12
    /* 401F */ 0xC6, 0x0B,                //           LDB  #11
    /* 4021 */ 0x3D,                      //           MUL
    /* 4022 */ 0x10, 0x83, 0x00, 0x84,    //           CMPD #$0084
    /* 4026 */ 0x26, 0x37,                //           BNE  fail
    /* 4028 */ 0x86, 0x19,                //           LDA  #$19
    /* 402A */ 0x8B, 0x28,                //           ADDA #$28
    /* 402C */ 0x19,                      //           DAA
    /* 402D */ 0x81, 0x47,                //           CMPA #$47
    /* 402F */ 0x26, 0x2E,                //           BNE  fail
    /* 4031 */ 0xCC, 0x7F, 0xFF,          //           LDD  #$7FFF
    /* 4034 */ 0xC3, 0x00, 0x01,          //           ADDD #1
    /* 4037 */ 0x28, 0x26,                //           BVC  fail
    /* 4039 */ 0x10, 0x8E, 0x40, 0x7A,    //           LDY  #pointer
    /* 403D */ 0xA6, 0xB4,                //           LDA  [,Y]
    /* 403F */ 0x81, 0x01,                //           CMPA #1
    /* 4041 */ 0x26, 0x1C,                //           BNE  fail
    /* 4043 */ 0x8E, 0x12, 0x34,          //           LDX  #$1234
    /* 4046 */ 0x1E, 0x10,                //           EXG  X,D
    /* 4048 */ 0x10, 0x83, 0x12, 0x34,    //           CMPD #$1234
    /* 404C */ 0x26, 0x11,                //           BNE  fail
    /* 404E */ 0xAD, 0x9F, 0x40, 0x7C,    //           JSR  [vector]
    /* 4052 */ 0x11, 0x83, 0x00, 0x37,    //           CMPU #$0037
    /* 4056 */ 0x26, 0x07,                //           BNE  fail
    /* 4058 */ 0x86, 0xAA,                //           LDA  #$AA
    /* 405A */ 0xB7, 0x60, 0x00,          //           STA  $6000
    /* 405D */ 0x20, 0xFE,                // done:     BRA  done
    /* 405F */ 0x86, 0xFF,                // fail:     LDA  #$FF
    /* 4061 */ 0xB7, 0x60, 0x00,          //           STA  $6000
    /* 4064 */ 0x20, 0xFE,                //           BRA  *
    /* 4066 */ 0x34, 0x04,                // sum:      PSHS B
    /* 4068 */ 0x4F,                      //           CLRA
    /* 4069 */ 0xAB, 0x80,                // sumloop:  ADDA ,X+
    /* 406B */ 0x6A, 0xE4,                //           DEC  ,S
    /* 406D */ 0x26, 0xFA,                //           BNE  sumloop
    /* 406F */ 0x35, 0x84,                //           PULS B,PC
    /* 4071 */ 0x48,                      // fold:     ASLA
    /* 4072 */ 0x8B, 0x13,                //           ADDA #$13
    /* 4074 */ 0x1F, 0x89,                //           TFR  A,B
    /* 4076 */ 0x4F,                      //           CLRA
    /* 4077 */ 0x1F, 0x03,                //           TFR  D,U
    /* 4079 */ 0x39,                      //           RTS
    /* 407A */ 0x50, 0x00,                // pointer:  FDB  $5000
    /* 407C */ 0x40, 0x71,                // vector:   FDB  fold
};

TEST(Program, SelfCheckingProgramPasses) {
    prepare({.PC = START}, {{START, PROGRAM}});
    int steps = 0;
    while (cpu.PC != DONE && cpu.PC != FAIL && steps < 10000) {
        ASSERT_EQ(execute_instruction(), EXEC_OK) << "at step " << steps;
        ++steps;
    }
    EXPECT_EQ(cpu.PC, DONE);
    EXPECT_EQ(flat_bus.memory[RESULT], 0xAA);
    EXPECT_EQ(cpu.S, 0x8000);   // every call returned
    EXPECT_EQ(cpu.U, 0x0037);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(flat_bus.memory[0x5000 + i], i + 1);
    }
    // 4 to set up, 10 x 4 to fill, 3 to call, 2 + 10 x 3 + 1 in the sum, 26 in
    // the checks, 6 in the vectored routine, 2 for the final store.
    EXPECT_EQ(steps, 4 + 40 + 3 + 33 + 26 + 6 + 2);
    // The end is a BRA to itself.
    ASSERT_EQ(execute_instruction(), EXEC_OK);
    EXPECT_EQ(cpu.PC, DONE);
}

}  // namespace
