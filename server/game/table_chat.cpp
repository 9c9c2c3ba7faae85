/*
 * Relays quick phrases around a table and holds each seat to one per gap. A player's phrase enters
 * through quick_phrase and a bot's through bot_phrase; both must pass TableChat::admit before say
 * sends the notice to the listening seats and the spectators.
 */
#include "server/game/table_chat.h"

#include "core/quick_phrases.h"
#include "platform/log.h"
#include "server/game/table_game.h"
#include "server/game/table_texts.h"
#include "server/net/command.h"
#include "server/net/replies.h"

#include <string>

namespace durak::server {

// --- TableChat ------------------------------------------------------------------------------------

bool TableChat::admit(int seat, MonotonicTime now)
{
    if (seat < 0 || static_cast<std::size_t>(seat) >= m_last.size())
        return false;
    auto& last = m_last[static_cast<std::size_t>(seat)];
    // A phrase exactly at the gap passes: after one at 0 ms, 2999 is refused and 3000 admitted. A
    // refusal leaves the stored time alone, so repeated tries do not lengthen the wait.
    if (last && now - *last < kPhraseGap)
        return false;
    last = now;
    return true;
}

void TableChat::forget(int seat)
{
    if (seat >= 0 && static_cast<std::size_t>(seat) < m_last.size())
        m_last[static_cast<std::size_t>(seat)].reset();
}

void TableChat::log_refusal(int room_code, std::string_view who, int seat, std::string_view why, MonotonicTime now)
{
    // Counted per table, so a flood from one seat costs a few lines per window however long it runs.
    const std::string source = "table " + std::to_string(room_code);
    m_log.report(now, [](std::string_view line) { platform::log(line); });
    if (auto admitted = m_log.admit(source, why, now))
        platform::log("table ", room_code, ": ", log_text(who), " at seat ", seat, ": refused \"QuickPhrase\": ", why,
                      admitted->suffix());
}

std::optional<int> TableChat::bot_after_take()
{
    // Two draws: about one take in three gets a phrase, so each of the two comes after about one
    // in six.
    if (m_random.below(3) != 0)
        return std::nullopt;
    return m_random.below(2) == 0 ? core::kPhraseOops : core::kPhraseCount + 3; // "Ой!" or the sad face
}

std::optional<int> TableChat::bot_after_win()
{
    if (m_random.below(2) != 0)
        return std::nullopt;
    return m_random.below(2) == 0 ? core::kPhraseThanks : core::kPhraseLucky;
}

// --- The session's relay --------------------------------------------------------------------------

void TableSession::quick_phrase(Room& room, int seat, int number)
{
    const Seat* person = room.seat_at(seat);
    const std::string_view who = person ? std::string_view(person->name) : std::string_view("nobody");
    // Checked before admit, so that an invalid number does not start the seat's gap.
    if (!core::valid_quick_phrase(number)) {
        m_chat.log_refusal(room.code(), who, seat, "a number outside the phrase set", m_now);
        return;
    }
    if (!m_chat.admit(seat, m_now)) {
        m_chat.log_refusal(room.code(), who, seat, "another phrase within 3 s", m_now);
        return;
    }
    say(room, seat, number);
}

void TableSession::say(const Room& room, int seat, int number)
{
    std::vector<std::uint8_t> payload;
    if (!append_notice(payload, core::quick_phrase_notice(seat, number)))
        return;
    // The speaker is not skipped and gets the notice too. listening() is true only for an occupied
    // seat, which the dereference relies on.
    for (int listener = 0; listener < static_cast<int>(m_seats.size()); ++listener)
        if (listening(room, listener))
            m_host.send_to(room.seats()[static_cast<std::size_t>(listener)]->peer, payload);
    send_to_spectators(payload);
}

void TableSession::bot_phrase(const Room& room, int seat, std::optional<int> number)
{
    const auto& person = room.seats()[static_cast<std::size_t>(seat)];
    // The seat may be a person's, for whom the table plays or who won; nothing is said then. admit
    // comes last because it starts the gap, which a silent turn must not do.
    if (!number || !person || !person->bot || !m_chat.admit(seat, m_now))
        return;
    say(room, seat, *number);
}

} // namespace durak::server
