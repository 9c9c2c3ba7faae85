// Spectators at a table (ours): up to kMaxSpectators connections that sit at no seat watch the
// table as a player would, but no hand is ever sent to them: every snapshot they get is nobody's
// (kNoViewer), so each seat shows only as many placeholders as it holds cards. They hear every
// notice the players hear and the phrases; they send no table command (the lobby refuses them,
// since they sit at no table). Everybody at the table hears how many watch.

#include "server/game/table_game.h"

#include "core/snapshot_formats.h"
#include "core/spectators.h"
#include "platform/log.h"
#include "server/game/snapshot_text.h"
#include "server/game/table_texts.h"
#include "server/net/replies.h"

#include <algorithm>

namespace durak::server {

bool TableSession::on_watch(Room& room, platform::PeerId peer)
{
    // Asked again by one who watches already: the view goes out again, the count stays.
    const bool again = std::find(m_spectators.begin(), m_spectators.end(), peer) != m_spectators.end();
    if (!again && m_spectators.size() >= kMaxSpectators)
        return false;
    m_now = m_host.table_now();
    if (!again)
        m_spectators.push_back(peer);
    // The answer, then the whole table at once as a player who opens it gets it, with nobody's
    // hands.
    std::vector<std::uint8_t> payload;
    (void)append_notice(payload, std::string(core::kWatchingNotice) + std::to_string(room.code()));
    (void)core::append_record(payload, snapshot(room, kNoViewer));
    const auto profiles = seat_profiles(room);
    if (const std::string people = people_text(room, profiles); !people.empty())
        (void)append_notice(payload, people);
    if (auto design = table_design_json("def", "1"))
        (void)append_notice(payload, std::string(kDesignPrefix) + *design);
    (void)append_notice(payload, seated_count_text(room.seated(), room.settings().seats));
    if (again) {
        // The table scene that asks again has not heard the count the first answer brought.
        (void)append_notice(payload, std::string(core::kSpectatorsNotice) + std::to_string(m_spectators.size()));
        m_host.send_to(peer, payload);
    } else {
        m_host.send_to(peer, payload);
        tell_spectator_count(room);
    }
    return true;
}

void TableSession::on_unwatch(Room& room, platform::PeerId peer)
{
    const auto before = m_spectators.size();
    std::erase(m_spectators, peer);
    if (m_spectators.size() != before)
        tell_spectator_count(room);
}

void TableSession::tell_spectator_count(const Room& room)
{
    std::vector<std::uint8_t> payload;
    if (!append_notice(payload, std::string(core::kSpectatorsNotice) + std::to_string(m_spectators.size())))
        return;
    for (int seat = 0; seat < static_cast<int>(m_seats.size()); ++seat)
        if (listening(room, seat))
            m_host.send_to(room.seats()[static_cast<std::size_t>(seat)]->peer, payload);
    send_to_spectators(payload);
}

void TableSession::send_to_spectators(const std::vector<std::uint8_t>& payload)
{
    for (platform::PeerId peer : m_spectators)
        m_host.send_to(peer, payload);
}

std::vector<std::uint8_t> TableSession::spectator_payload(const Room&, const std::vector<Notice>& notices) const
{
    std::vector<std::uint8_t> payload;
    for (const Notice& notice : notices)
        (void)append_notice(payload, notice.text);
    return payload;
}

} // namespace durak::server
