#pragma once
// The table's quick phrases and emoji: a fixed set, so only a number travels and nothing a player
// says needs moderation. The client sends "QuickPhrase:" number ":" room ":" seat; the server
// relays "QuickPhrase:" seat ":" number to everybody who watches the table. Numbers below
// kPhraseCount are phrases, the next kEmojiCount are emoji.

#include <array>
#include <optional>
#include <string_view>

namespace durak::core {

inline constexpr int kPhraseCount = 10;
inline constexpr int kEmojiCount = 8;
inline constexpr int kQuickPhraseCount = kPhraseCount + kEmojiCount;

// The phrases' texts, in their numbers' order.
inline constexpr std::array<std::string_view, kPhraseCount> kPhrases = {
    "Привет!",      "Удачи!",         "Хороший ход!", "Ой!",      "Быстрее, пожалуйста",
    "Спасибо за игру!", "Ну ты даёшь!", "Сейчас отобьюсь", "Повезло!", "Ещё партию?",
};

// The emoji's sprite names (src/render/paint_emoji.cpp paints them), in their numbers' order.
inline constexpr std::array<std::string_view, kEmojiCount> kEmojiSprites = {
    "emoji_smile", "emoji_laugh", "emoji_wink", "emoji_sad",
    "emoji_angry", "emoji_wow",   "emoji_cool", "emoji_thumb",
};

// Numbers the bots use: after a take, after a win.
inline constexpr int kPhraseOops = 3;
inline constexpr int kPhraseThanks = 5;
inline constexpr int kPhraseLucky = 8;

inline constexpr std::string_view kQuickPhraseNotice = "QuickPhrase:";

constexpr bool valid_quick_phrase(int number) { return number >= 0 && number < kQuickPhraseCount; }
constexpr bool is_emoji(int number) { return number >= kPhraseCount && number < kQuickPhraseCount; }
// The text of a phrase; empty for an emoji or a number outside the set.
std::string_view phrase_text(int number);
// The sprite of an emoji; empty for a phrase or a number outside the set.
std::string_view emoji_sprite(int number);

// A relayed phrase: who said which.
struct QuickPhraseNotice {
    int seat = 0;
    int number = 0;
};
std::string quick_phrase_notice(int seat, int number);
// Nothing for a text that is not such a notice, or whose number is outside the set.
std::optional<QuickPhraseNotice> parse_quick_phrase_notice(std::string_view text);

} // namespace durak::core
