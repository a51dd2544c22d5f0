// The number syntax every command-line tool takes, and how they print text.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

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

// Messages quote file names and source text as they are; what reaches the
// terminal is valid UTF-8 without control characters but its line ends.
TEST(CliText, MessagesArePrintable) {
    struct {
        std::string text;
        const char* printed;
    } cases[] = {
        {"plain 'text' $1234 ~", "plain 'text' $1234 ~"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"tab\there\nnew\rline", "tab\\there\nnew\\rline"},
        {"bell\x07 escape\x1B[2J del\x7F", "bell\\x07 escape\\x1B[2J del\\x7F"},
        {std::string("nul\0end", 7), "nul\\x00end"},
        {"lone \xC3 byte", "lone \\xC3 byte"},
        {"cut at the end \xE2\x82", "cut at the end \\xE2\\x82"},
        {"continuation \x80 alone", "continuation \\x80 alone"},
        {"overlong \xC0\xAF \xE0\x80\xAF", "overlong \\xC0\\xAF \\xE0\\x80\\xAF"},
        {"surrogate \xED\xA0\x80", "surrogate \\xED\\xA0\\x80"},
        {"beyond \xF4\x90\x80\x80 \xF5\x80", "beyond \\xF4\\x90\\x80\\x80 \\xF5\\x80"},
        {"C1 \xC2\x9B" "31m", "C1 \\xC2\\x9B31m"},
        {"no-break \xC2\xA0 space", "no-break \xC2\xA0 space"},
    };
    for (const auto& c : cases) EXPECT_EQ(printable_text(c.text), c.printed) << c.printed;
}

}  // namespace
