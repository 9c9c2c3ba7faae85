/*
 * Runs the same texts through both integer parsers, which refuse padding, signs other than a
 * minus, stray characters and overflow by returning no value.
 */
#include "core/text_fields.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace durak::core {
namespace {

TEST(TextFields, NumbersAreWholeUnpaddedDecimals)
{
    struct Case {
        std::string_view text;
        std::optional<int> value;       // parse_decimal
        std::optional<int> plain_value; // parse_plain_decimal, the server's stricter form
    };
    // Only "-1" separates the two parsers: the plain one takes no sign at all. "0" is valid but
    // "00" counts as padded, and 99999999999 does not fit a 32-bit int.
    const Case cases[] = {
        {"75200", 75200, 75200},
        {"0", 0, 0},
        {"-1", -1, std::nullopt},
        {"075200", std::nullopt, std::nullopt},
        {"00", std::nullopt, std::nullopt},
        {"-07", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"-", std::nullopt, std::nullopt},
        {"+5", std::nullopt, std::nullopt},
        {"12a", std::nullopt, std::nullopt},
        {" 12", std::nullopt, std::nullopt},
        {"99999999999", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse_decimal(c.text), c.value) << '"' << c.text << '"';
        EXPECT_EQ(parse_plain_decimal(c.text), c.plain_value) << '"' << c.text << '"';
    }
}

} // namespace
} // namespace durak::core
