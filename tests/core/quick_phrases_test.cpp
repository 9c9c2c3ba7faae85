// The quick phrases' notice as the client reads it: well-formed notices give seat and number,
// anything else (another notice, a number outside the set, a broken field) gives nothing.

#include "core/quick_phrases.h"

#include <gtest/gtest.h>

namespace durak::core {
namespace {

TEST(QuickPhrases, NoticesAreReadBackOnlyWhenWholeAndInsideTheSet)
{
    const struct {
        std::string_view text;
        std::optional<std::pair<int, int>> read;
    } cases[] = {
        {"QuickPhrase:0:0", std::pair{0, 0}},
        {"QuickPhrase:5:17", std::pair{5, 17}},
        {"QuickPhrase:2:18", std::nullopt},
        {"QuickPhrase:2:-1", std::nullopt},
        {"QuickPhrase:-1:3", std::nullopt},
        {"QuickPhrase:1", std::nullopt},
        {"QuickPhrase:1:2:3", std::nullopt},
        {"QuickPhrase:a:2", std::nullopt},
        {"KinulCarts:1:2:3", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto read = parse_quick_phrase_notice(c.text);
        ASSERT_EQ(read.has_value(), c.read.has_value()) << c.text;
        if (read) {
            EXPECT_EQ(read->seat, c.read->first) << c.text;
            EXPECT_EQ(read->number, c.read->second) << c.text;
            EXPECT_EQ(quick_phrase_notice(read->seat, read->number), c.text);
        }
    }
}

TEST(QuickPhrases, EveryNumberIsEitherAPhraseWithTextOrAnEmojiWithASprite)
{
    for (int number = 0; number < kQuickPhraseCount; ++number)
        EXPECT_NE(phrase_text(number).empty(), emoji_sprite(number).empty()) << number;
    EXPECT_EQ(phrase_text(0), "Привет!");
    EXPECT_TRUE(phrase_text(kQuickPhraseCount).empty() && emoji_sprite(kQuickPhraseCount).empty());
}

} // namespace
} // namespace durak::core
