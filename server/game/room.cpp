/*
 * Turns a client's room request into checked settings, keeps one room's seats and writes the
 * room's text lines. room_settings_from yields either complete settings or a single refusal, whose
 * value picks a log text and a Russian text for the player. A Room sizes its seat vector once from
 * those settings, so a seat's number is its index for the room's whole life, and both lines take
 * their seat counts and names straight from that vector.
 */
#include "server/game/room.h"

#include "core/snapshot_formats.h"
#include "core/text_fields.h"
#include "core/unicode_text.h"

#include <algorithm>

namespace durak::server {

namespace {

core::RuleFlags flags_of(const RoomRules& rules)
{
    // Filled by position: the order must match the fields of core::RuleFlags, and
    // room_settings_from copies them back in the same order.
    return core::RuleFlags{rules.transfer, rules.throw_in_all, rules.two_trumps};
}

} // namespace

std::string RoomRules::type_text() const
{
    return core::rule_flags_text(flags_of(*this));
}

std::string_view refusal_reason(RoomRefusal refusal)
{
    // There is no default case, so a compiler can warn when a new refusal has no text; the return
    // below serves only values outside the enum.
    switch (refusal) {
    case RoomRefusal::BadName: return "the room name holds ':', is not UTF-8 or is over 256 bytes";
    case RoomRefusal::BadSeats: return "seats are not 2 to 6";
    case RoomRefusal::BadDeck: return "the deck is not 24, 36 or 52 cards";
    case RoomRefusal::DeckTooSmall: return "a deck of 24 serves at most 4 seats";
    case RoomRefusal::BadRules: return "the rule flags are not three values of 0 or 1";
    case RoomRefusal::BadStake: return "the stake is not a decimal number of 0 or more";
    case RoomRefusal::StakeAboveCoins: return "the stake is above the creator's coins";
    case RoomRefusal::AlreadySeated: return "the player already sits at a table";
    case RoomRefusal::NoSuchRoom: return "no room has that code";
    case RoomRefusal::RoomFull: return "the room is full";
    case RoomRefusal::RoomRunning: return "a game is running in the room";
    case RoomRefusal::NotEnoughCoins: return "the player's coins do not cover the room's stake";
    case RoomRefusal::StoreFailed: return "the account store refused";
    }
    return "unknown refusal";
}

std::string_view refusal_alert(RoomRefusal refusal)
{
    // The bounds are spelled out in these texts and in refusal_reason, so a changed limit in
    // room_settings_from must be changed in both.
    switch (refusal) {
    case RoomRefusal::BadName: return "Комнату не создать: неверное название";
    case RoomRefusal::BadSeats: return "Комнату не создать: за столом бывает от 2 до 6 игроков";
    case RoomRefusal::BadDeck: return "Комнату не создать: колода бывает на 24, 36 или 52 карты";
    case RoomRefusal::DeckTooSmall: return "Колода на 24 карты подходит только для стола до 4 игроков";
    case RoomRefusal::BadRules: return "Комнату не создать: неверные правила";
    case RoomRefusal::BadStake: return "Комнату не создать: неверная ставка";
    case RoomRefusal::StakeAboveCoins: return "Недостаточно монет для такой ставки";
    case RoomRefusal::AlreadySeated: return "Вы уже сидите за другим столом";
    case RoomRefusal::NoSuchRoom: return "Такой комнаты больше нет";
    case RoomRefusal::RoomFull: return "В комнате нет свободных мест";
    case RoomRefusal::RoomRunning: return "В этой комнате уже идёт игра";
    case RoomRefusal::NotEnoughCoins: return "Недостаточно монет для ставки в этой комнате";
    case RoomRefusal::StoreFailed: return "Не получилось, попробуйте ещё раз";
    }
    return "Не получилось, попробуйте ещё раз";
}

// The checks run one after another and the first failure returns: 7 seats with a bad stake gives
// BadSeats only.
std::variant<RoomSettings, RoomRefusal> room_settings_from(const core::modelroom& record)
{
    RoomSettings settings;
    // An empty name is no error: the default name of RoomSettings stays.
    if (!record.NameRoom.empty()) {
        // The name travels inside ':'-separated room lines.
        if (record.NameRoom.size() > kMaxFieldBytes || record.NameRoom.find(':') != std::string::npos ||
            !core::decode_utf8(record.NameRoom))
            return RoomRefusal::BadName;
        settings.name = record.NameRoom;
    }

    // Checked before the deck, whose rule reads settings.seats, and before a Room casts the number
    // to an unsigned vector size.
    if (record.MaxPLayers < 2 || record.MaxPLayers > 6)
        return RoomRefusal::BadSeats;
    settings.seats = record.MaxPLayers;

    const auto deck = core::parse_deck_size(record.max_in_koloda);
    if (!deck)
        return RoomRefusal::BadDeck;
    // 24 cards pass with 4 seats and are refused with 5; the larger decks serve every allowed seat
    // count.
    if (*deck == core::DeckSize::Cards24 && settings.seats > 4)
        return RoomRefusal::DeckTooSmall;
    settings.deck = core::deck_card_count(*deck);

    const auto flags = core::parse_rule_flag_digits(record.Type);
    if (!flags)
        return RoomRefusal::BadRules;
    settings.rules = RoomRules{flags->transfer, flags->throw_in_by_all, flags->two_trumps};

    // A stake of 0 passes and means a free table.
    const auto stake = core::parse_decimal(record.Stol);
    if (!stake || *stake < 0)
        return RoomRefusal::BadStake;
    settings.stake = *stake;
    settings.fast = record.GoSpeed;
    return settings;
}

// m_seats reads m_settings, not the moved-from parameter; this works because m_settings is
// declared before m_seats and so is initialised first.
Room::Room(int code, RoomSettings settings, std::string creator)
    : m_code(code), m_settings(std::move(settings)), m_creator(std::move(creator)),
      m_seats(static_cast<std::size_t>(m_settings.seats))
{
}

// Bots count here, unlike in people(), so they also make a room full.
int Room::seated() const
{
    return static_cast<int>(std::count_if(m_seats.begin(), m_seats.end(), [](const auto& s) { return s.has_value(); }));
}

// The pointer leads into the room's own vector and holds only until stand_up frees the seat.
Seat* Room::seat_at(int seat)
{
    if (seat < 0 || seat >= static_cast<int>(m_seats.size()) || !m_seats[static_cast<std::size_t>(seat)])
        return nullptr;
    return &*m_seats[static_cast<std::size_t>(seat)];
}

// Bots and seats kept after a lost connection carry no peer, so ask only with the id of a real
// connection.
std::optional<int> Room::seat_of(platform::PeerId peer) const
{
    for (std::size_t i = 0; i < m_seats.size(); ++i)
        if (m_seats[i] && m_seats[i]->peer == peer)
            return static_cast<int>(i);
    return std::nullopt;
}

// With seats 0 and 2 taken the person gets 1. Whether they already sit somewhere is not checked
// here.
std::optional<int> Room::sit(Seat person)
{
    for (std::size_t i = 0; i < m_seats.size(); ++i) {
        if (!m_seats[i]) {
            m_seats[i] = std::move(person);
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

std::optional<Seat> Room::stand_up(int seat)
{
    // seat_at also checks the range, which makes the indexing below valid.
    if (!seat_at(seat))
        return std::nullopt;
    auto& slot = m_seats[static_cast<std::size_t>(seat)];
    std::optional<Seat> person = std::move(slot);
    // Moving out of an optional leaves it engaged with an emptied Seat; without the reset the seat
    // would still count as taken.
    slot.reset();
    // The stake is not touched here: stake_held in the returned Seat tells the caller whether one
    // is still held.
    return person;
}

std::string Room::long_line() const
{
    // The rule flags bring their own colons and fill three fields, so a line has ten:
    // "Room:ann:1:0:1:4:2:17:36:50".
    std::string line = m_settings.name + ':' + m_creator + ':';
    line += m_settings.rules.type_text() + ':';
    line += std::to_string(m_settings.seats) + ':' + std::to_string(seated()) + ':' + std::to_string(m_code) + ':' +
            std::to_string(m_settings.deck) + ':' + std::to_string(m_settings.stake);
    return line;
}

std::string Room::short_line() const
{
    // The short form has one field for the rule flags, so they go in as three digits; its unused
    // field carries the deck size, which the form otherwise lacks.
    std::string line = m_settings.name + ':' + m_creator + ':';
    // The empty separator gives "101" instead of "1:0:1", which keeps the flags to one field.
    line += core::rule_flags_text(flags_of(m_settings.rules), "") + ':';
    line += std::to_string(m_settings.seats) + ':' + std::to_string(seated()) + ':' + std::to_string(m_code) + ':' +
            std::to_string(m_settings.deck) + ':' + std::to_string(m_settings.stake);
    // Ours, after the eight fields every client reads: whether the game runs (a browser offers
    // such a table to watch) and who sits there (a friends panel finds a friend's table by it).
    // A nickname holds letters, digits, '_' and '-' only, so ',' parts them; bots are nobody's
    // friends and stay out.
    line += m_state == RoomState::Running ? ":1:" : ":0:";
    // Tracks names written, not seat numbers: a bot at seat 0 with ann and bob after it gives
    // "ann,bob", without a leading comma. With no people the last field is empty.
    bool first = true;
    for (const auto& seat : m_seats) {
        if (!seat || seat->bot)
            continue;
        if (!first)
            line += ',';
        line += seat->name;
        first = false;
    }
    return line;
}

} // namespace durak::server
