// The build's script that puts the free ROM beside the programs as
// veska.sys without ever replacing a ROM image that is not the free ROM.
#include <gtest/gtest.h>

#include "rom_test_support.h"

using namespace veska;

namespace {

ProcessResult install(const std::string& image, const std::string& destination) {
    return run_process({CMAKE_COMMAND_PATH, "-DIMAGE=" + image, "-DDESTINATION=" + destination, "-P",
                        INSTALL_SCRIPT});
}

TEST(FreeRomInstallTest, PlacesTheFreeRomUnlessAnotherRomIsThere) {
    const std::vector<uint8_t>& image = free_rom().image;
    std::vector<uint8_t> older = image;
    older[0x100] ^= 0xFF;  // a free ROM of another build: same signature
    std::vector<uint8_t> users(16384, 0x12);  // someone's ROM image
    users[0] = 'v';
    std::vector<uint8_t> near_miss = image;  // one signature letter off
    near_miss[13] = 'N';
    struct Case {
        const char* name;
        bool present;
        std::vector<uint8_t> before;
        std::vector<uint8_t> after;
        bool left_alone;  // and said so
    };
    const Case cases[] = {
        {"no veska.sys", false, {}, image, false},
        {"an older free ROM", true, older, image, false},
        {"the same free ROM", true, image, image, false},
        {"the user's ROM", true, users, users, true},
        {"almost the signature", true, near_miss, near_miss, true},
        {"an empty file", true, {}, {}, true},
    };
    for (const Case& c : cases) {
        ScratchDirectory directory(false);
        std::string destination = directory.file("veska.sys");
        if (c.present) write_file(destination, c.before);
        ProcessResult result = install(FREE_ROM_IMAGE, destination);
        EXPECT_EQ(result.exit_code, 0) << c.name << ": " << result.err;
        EXPECT_EQ(read_file(destination), c.after) << c.name;
        EXPECT_EQ(result.out.find("is not the free ROM: left as it is") != std::string::npos, c.left_alone)
            << c.name << ": " << result.out;
    }
}

TEST(FreeRomInstallTest, RefusesAnImageWithoutTheSignature) {
    ScratchDirectory directory(false);
    std::string bogus = directory.file("bogus.bin");
    write_file(bogus, std::vector<uint8_t>(16384, 0x12));
    std::string destination = directory.file("veska.sys");
    ProcessResult result = install(bogus, destination);
    EXPECT_NE(result.exit_code, 0);
    EXPECT_FALSE(std::filesystem::exists(destination));
}

TEST(FreeRomInstallTest, TheBuildInstalledIt) {
    // veska-run's own directory holds a veska.sys: the free ROM, unless a
    // user put another ROM image there.
    std::filesystem::path installed = std::filesystem::path(VESKA_RUN_PATH).parent_path() / "veska.sys";
    ASSERT_TRUE(std::filesystem::exists(installed));
    std::vector<uint8_t> bytes = read_file(installed.string());
    if (bytes.size() >= 14 && std::string(bytes.begin(), bytes.begin() + 14) == "VESKA FREE ROM") {
        EXPECT_EQ(bytes, free_rom().image);
    }
}

}  // namespace
