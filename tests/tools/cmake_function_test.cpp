// The image that the veska_assemble CMake function built for this test
// program at build time, with its listing, symbols and dependency file.
#include <gtest/gtest.h>

#include "tool_test_support.h"

using namespace veska;

namespace {

TEST(VeskaAssembleFunction, BuiltTheFixedSizeImage) {
    std::string image = read_text_file(BUILD_CHECK_DIR "/build_check.bin");
    ASSERT_EQ(image.size(), 4096u);
    std::vector<uint8_t> bytes(image.begin(), image.end());
    const std::vector<uint8_t> code = {
        0x10, 0xCE, 0x20, 0x00,  // LDS #STACK_TOP
        0x8E, 0x00, 0x00,        // LDX #SCREEN
        0x86, 0x55,              // LDA #PATTERN
        0xA7, 0x80,              // loop STA ,X+
        0x8C, 0x00, 0x08,        // CMPX #SCREEN+8
        0x26, 0xF9,              // BNE loop
        0x20, 0xFE,              // BRA *
    };
    EXPECT_EQ(hex_bytes(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 18)), hex_bytes(code));
    for (size_t i = 18; i < 4094; ++i) ASSERT_EQ(bytes[i], 0xFF) << i;
    EXPECT_EQ(bytes[4094], 0xF0);  // reset vector
    EXPECT_EQ(bytes[4095], 0x00);
}

TEST(VeskaAssembleFunction, WroteListingSymbolsAndDependencies) {
    std::string listing = read_text_file(BUILD_CHECK_DIR "/build_check.lst");
    EXPECT_NE(listing.find("F009  A7 80           loop    STA ,X+             ; A7 80\n"), std::string::npos) << listing;
    EXPECT_EQ(read_text_file(BUILD_CHECK_DIR "/build_check.sym"),
              "PATTERN   $0055\n"
              "SCREEN    $0000\n"
              "STACK_TOP $2000\n"
              "loop      $F009\n"
              "reset     $F000\n");
    std::string depfile = read_text_file(BUILD_CHECK_DIR "/build_check.bin.d");
    EXPECT_NE(depfile.find("build_check_defs.asm"), std::string::npos) << depfile;
}

}  // namespace
