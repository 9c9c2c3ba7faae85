#include "core/unicode_text.h"

#include <gtest/gtest.h>

#include <string>

namespace durak::core {
namespace {

TEST(UnicodeTextTest, LowerCasesEveryScriptThatNicknamesUse)
{
    struct Case {
        const char* text;
        const char* lower;
    };
    const Case cases[] = {
        {"ABCXYZ_-09", "abcxyz_-09"},
        {"АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ", "абвгдеёжзийклмнопрстуфхцчшщъыьэюя"},
        {"ЄІЇҐЎЂЈЉЊЋЏ", "єіїґўђјљњћџ"},
        {"ѢѲҚӁӐ", "ѣѳқӂӑ"},                      // historic and non-Russian Cyrillic, in pairs
        {"ÀÉÎÕÜÞ", "àéîõüþ"},
        {"ĀĞŁŒŸ", "āğłœÿ"},
        {"ΑΒΓΣΩΆ", "αβγσωά"},
        {"İ", "i\xCC\x87"},                        // the one letter whose lower case is two
        {"уже маленькие", "уже маленькие"},
        {"ß中1", "ß中1"},
    };
    for (const Case& c : cases) {
        const auto lower = lower_utf8(c.text);
        ASSERT_TRUE(lower) << c.text;
        EXPECT_EQ(*lower, c.lower) << c.text;
    }
}

TEST(UnicodeTextTest, RefusesMalformedUtf8)
{
    const char* cases[] = {
        "\x80",             // a continuation byte first
        "\xD0",             // truncated
        "\xE2\x82",         // truncated
        "\xC0\x80",         // overlong NUL
        "\xE0\x80\xAF",     // overlong '/'
        "\xED\xA0\x80",     // a surrogate
        "\xF4\x90\x80\x80", // past U+10FFFF
        "\xFF",
    };
    for (const char* text : cases) {
        EXPECT_FALSE(decode_utf8(text)) << text;
        EXPECT_FALSE(lower_utf8(text)) << text;
    }
    const auto decoded = decode_utf8("a\xD0\xB6\xE2\x82\xAC\xF0\x9F\x98\x80");
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, (std::u32string{U'a', U'ж', U'€', U'\U0001F600'}));
}

TEST(UnicodeTextTest, ClassifiesLettersAndDigitsOfAnyScript)
{
    for (char32_t letter : {U'a', U'Z', U'ж', U'Ё', U'ω', U'中', U'ا', U'ß', U'ª'})
        EXPECT_TRUE(is_letter(letter)) << static_cast<unsigned>(letter);
    for (char32_t other : {U'0', U'_', U'-', U':', U' ', U'\u0306', U'\U0001F600', U'€'})
        EXPECT_FALSE(is_letter(other)) << static_cast<unsigned>(other);
    for (char32_t digit : {U'0', U'9', U'\u0660', U'\u0969'})
        EXPECT_TRUE(is_decimal_digit(digit)) << static_cast<unsigned>(digit);
    for (char32_t other : {U'a', U'\u00B2', U'Ⅻ'})
        EXPECT_FALSE(is_decimal_digit(other)) << static_cast<unsigned>(other);
}

TEST(UnicodeTextTest, TypedTextKeepsStrayBytesAndCountsCharacters)
{
    // What the player types is lower-cased character by character: a broken byte stays where it was
    // instead of refusing the whole text, and counts as one character.
    struct Case {
        const char* text;
        const char* lower;
        std::size_t characters;
    };
    const Case cases[] = {
        {"ТеСтЕр", "тестер", 6},
        {"A\xFF\xD0\x91", "a\xFF\xD0\xB1", 3},
        {"\xD0", "\xD0", 1},                   // a sequence cut off at the end
        {"", "", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lower_case(c.text), c.lower) << c.text;
        EXPECT_EQ(character_count(c.text), c.characters) << c.text;
    }
}

} // namespace
} // namespace durak::core
