/*
 * Maps the shared number range of phrases and emoji to texts and sprites, and writes and reads the
 * relayed notice, whose prefix and field order both directions share.
 */
#include "core/quick_phrases.h"

#include "core/text_fields.h"

#include <string>

namespace durak::core {

std::string_view phrase_text(int number)
{
    return number >= 0 && number < kPhraseCount ? kPhrases[static_cast<std::size_t>(number)] : std::string_view{};
}

std::string_view emoji_sprite(int number)
{
    // Emoji follow the phrases, so number 12 reads sprite 12 − 10 = 2, "emoji_wink".
    return is_emoji(number) ? kEmojiSprites[static_cast<std::size_t>(number - kPhraseCount)] : std::string_view{};
}

std::string quick_phrase_notice(int seat, int number)
{
    return std::string(kQuickPhraseNotice) + std::to_string(seat) + ":" + std::to_string(number);
}

std::optional<QuickPhraseNotice> parse_quick_phrase_notice(std::string_view text)
{
    if (!text.starts_with(kQuickPhraseNotice))
        return std::nullopt;
    const auto fields = split_fields(text.substr(kQuickPhraseNotice.size()), ':');
    if (fields.size() != 2)
        return std::nullopt;
    const auto seat = parse_decimal(fields[0]);
    const auto number = parse_decimal(fields[1]);
    // A notice does not carry the number of seats, so the seat is only checked for being negative.
    if (!seat || !number || *seat < 0 || !valid_quick_phrase(*number))
        return std::nullopt;
    return QuickPhraseNotice{*seat, *number};
}

} // namespace durak::core
