/*
 * Turns profile, slider and room values into the captions and decisions of the main menu and the
 * room browser. The functions keep no state and work only on their arguments. Lists pass from
 * list_entries through owned_items to owned_items_of, and both room checks rest on room_stake and
 * sorted_out, so a change to a shared step reaches every caller.
 */
#include "lobby/menu_texts.h"

#include <cmath>
#include <sstream>

#include "core/json_records.h"
#include "core/snapshot_formats.h"
#include "core/stakes.h"
#include "core/text_fields.h"
#include "core/unicode_text.h"

namespace durak::lobby {

std::string coin_text(int coins)
{
    if (coins <= 9999)
        return std::to_string(coins);
    if (coins >= 2000000)
        return "2KK+";
    if (coins >= 1000000)
        return "1KK+";
    std::string digits = std::to_string(coins);
    // Picks how many digits stand for the thousands: 12345 has five digits, so the head is "12"
    // and the tenth '3', giving "12.3K"; 123456 gives "123.4K" and 10000 just "10K".
    std::size_t head = coins <= 99999 ? 2 : 3;
    char tenth = digits[head];
    std::string text = digits.substr(0, head);
    if (tenth != '0')
        text += std::string(".") + tenth;
    return text + "K";
}

std::string number_text(float value)
{
    // The size limit keeps the cast within range. Other values use the stream's default format,
    // six significant digits at most.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e9f)
        return std::to_string(static_cast<long long>(value));
    std::ostringstream out;
    out << value;
    return out.str();
}

std::vector<std::string_view> list_entries(std::string_view list)
{
    // Only the ends are trimmed: ":a:b:" becomes "a:b", while an empty entry in the middle is left
    // for the split.
    while (!list.empty() && list.front() == ':')
        list.remove_prefix(1);
    while (!list.empty() && list.back() == ':')
        list.remove_suffix(1);
    return core::split_fields(list, ':');
}

std::vector<std::string> owned_items(std::string_view list)
{
    auto entries = list_entries(list);
    if (entries.empty() || entries.front().empty() || entries.front() == " ")
        return {};
    // Copies the views into strings, so the result outlives the text it was read from;
    // owned_items_of needs this because its parsed record is local.
    return {entries.begin(), entries.end()};
}

OwnedItems owned_items_of(const core::Player& profile)
{
    if (profile.WhatBot.empty())
        return {};  // a profile that carries no cosmetics at all
    auto bot = core::parse_what_bot(profile.WhatBot);
    if (!bot)
        return {};
    // Filled by position, and all four lists have the same type, so a swapped pair would still
    // compile.
    return {owned_items(bot->Kolods), owned_items(bot->Avatars), owned_items(bot->Stols), owned_items(bot->Ramki)};
}

bool is_no_frame(std::string_view ramka) { return ramka == "-1" || ramka.empty() || ramka == " "; }

int affordable_position(float value, int coins)
{
    // Rejects NaN, infinities and values out of range before the cast, which is undefined for
    // them. 13.9 becomes position 13; 0.5 and 14 give 0.
    if (!std::isfinite(value) || value < 1 || value >= 14)
        return 0;
    int position = static_cast<int>(value);
    return coins >= core::stake_of_position(position) ? position : 0;
}

std::string filter_stake_text(int position)
{
    return "Ставка >= " + core::stake_caption(core::stake_of_position(position));
}

std::string create_stake_text(int position)
{
    return "Ставка - " + core::stake_caption(core::stake_of_position(position));
}

std::string players_text(float value) { return "Игроков - " + number_text(value); }

std::optional<int> room_stake(const core::modelroom& room) { return core::parse_decimal(room.Stol); }

namespace {

// With sorting on, a room must have the wanted rule flags and at least the least stake.
bool sorted_out(const core::modelroom& room, const RoomFilter& filter, int stake)
{
    if (!filter.sorting)
        return false;
    const core::RuleFlags rules = core::read_rule_flags(room.Type).flags;
    // The flags must be equal, so a rule left off in the filter excludes rooms that have it.
    return rules.transfer != filter.perevoda || rules.throw_in_by_all != filter.podkita ||
           rules.two_trumps != filter.kozurs || stake < filter.cost;
}

} // namespace

bool room_listed(const core::modelroom& room, const RoomFilter& filter, int coins)
{
    auto stake = room_stake(room);
    // The empty case is tested first, which makes reading *stake valid here and below.
    if (!stake || sorted_out(room, filter, *stake))
        return false;
    return room.MaxPLayers == filter.players && *stake <= coins && room.kolvoPlayers != room.MaxPLayers;
}

bool watch_listed(const core::modelroom& room, const RoomFilter& filter)
{
    auto stake = room_stake(room);
    return stake && !sorted_out(room, filter, *stake) && room.MaxPLayers == filter.players;
}

} // namespace durak::lobby
