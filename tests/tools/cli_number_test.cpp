// The number syntax every command-line tool takes.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "cli.h"

using namespace veska;

namespace {

TEST(CliNumber, EachSyntaxAndItsLimits) {
    struct {
        const char* text;
        std::optional<uint64_t> value;  // none: refused
    } cases[] = {
        {"0", 0},
        {"31", 31},
        {"$1F", 0x1F},
        {"$1f", 0x1F},
        {"0x1F", 0x1F},
        {"0X1f", 0x1F},
        {"%1010", 10},
        {"007", 7},
        {"18446744073709551615", UINT64_MAX},
        {"$FFFFFFFFFFFFFFFF", UINT64_MAX},
        {"0x000000000000000000FF", 0xFF},  // leading zeros are no overflow
        {"%1111111111111111111111111111111111111111111111111111111111111111", UINT64_MAX},
        // One past the largest, in each syntax.
        {"18446744073709551616", std::nullopt},
        {"$10000000000000000", std::nullopt},
        {"0x10000000000000000", std::nullopt},
        {"%10000000000000000000000000000000000000000000000000000000000000000", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        // Junk.
        {"", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"%", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"12a", std::nullopt},
        {"%102", std::nullopt},
        {"$1G", std::nullopt},
        {"0b101", std::nullopt},
        {"$$1", std::nullopt},
        {"1.5", std::nullopt},
        {"ten", std::nullopt},
    };
    for (const auto& c : cases) {
        uint64_t value = 12345;
        bool ok = parse_number(c.text, value);
        EXPECT_EQ(ok, c.value.has_value()) << "'" << c.text << "'";
        if (c.value) {
            EXPECT_EQ(value, *c.value) << c.text;
        } else {
            EXPECT_EQ(value, 12345u) << "a refused number leaves the value alone: " << c.text;
        }
    }
}

TEST(CliNumber, SignedNumbersAndTheirLimits) {
    struct {
        const char* text;
        std::optional<int64_t> value;
    } cases[] = {
        {"-3", -3},
        {"-$10", -16},
        {"-0x10", -16},
        {"-%11", -3},
        {"-0", 0},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"$7FFFFFFFFFFFFFFF", INT64_MAX},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"$8000000000000000", std::nullopt},
        {"--1", std::nullopt},
        {"-", std::nullopt},
        {"$-1", std::nullopt},
    };
    for (const auto& c : cases) {
        int64_t value = 12345;
        bool ok = parse_signed_number(c.text, value);
        EXPECT_EQ(ok, c.value.has_value()) << "'" << c.text << "'";
        if (c.value) {
            EXPECT_EQ(value, *c.value) << c.text;
        }
    }
}

}  // namespace
