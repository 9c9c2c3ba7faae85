#pragma once
// The rules of the main menu and the room browser that need no scene: how coins are abbreviated,
// how the friends list and an invitation are read, which stake position a player may choose and
// which rooms the browser lists. The controllers apply them to their view elements.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/alerts.h"
#include "core/records.h"

namespace durak::lobby {

// ---- Texts ---------------------------------------------------------------------------------------

// Coins as the header shows them: digits up to 9999, "10.5K" and "123.4K" (the digit after the
// point cut, not rounded, and left out when it is 0), "1KK+" from a million, "2KK+" from two.
std::string coin_text(int coins);

// A slider's value as decimal text: "4" for a whole number, "2.5" otherwise.
std::string number_text(float value);

// ---- Profile fields -----------------------------------------------------------------------------

// The entries of a list joined by ':' with ':' trimmed from both ends; an empty text gives one
// empty entry, as the friends count expects.
std::vector<std::string_view> list_entries(std::string_view list);

// The identifiers of one owned list of `WhatBot`: the entries as above, and none at all when the
// first entry is empty or a single blank.
std::vector<std::string> owned_items(std::string_view list);

// The four owned lists of a profile's `WhatBot`; a text that is not the record owns nothing.
struct OwnedItems {
    std::vector<std::string> kolods, avatars, stols, ramki;
};
OwnedItems owned_items_of(const core::Player& profile);

// Invitations among the alerts: core/alerts.h.
using core::is_invitation;

// The frame identifiers that mean "no frame": "-1", "" and " ".
bool is_no_frame(std::string_view ramka);

// ---- Stakes --------------------------------------------------------------------------------------

// The stake position a slider at `value` stands for (the fraction cut) when it is 1 to 13 and the
// player's coins cover its stake; otherwise 0, and the slider goes back to 0.
int affordable_position(float value, int coins);

// "Ставка >= 10K" for the filter and "Ставка - 10K" for the create-room panel.
std::string filter_stake_text(int position);
std::string create_stake_text(int position);

// "Игроков - 4".
std::string players_text(float value);

// ---- The room browser's filters -------------------------------------------------------------------

struct RoomFilter {
    bool sorting = false;   // the optional filters below are on
    int cost = 0;           // with sorting: the least stake
    int players = 2;        // always: the exact number of seats
    bool perevoda = false;  // with sorting: the wanted rule flags
    bool podkita = false;
    bool kozurs = false;
};

// The stake of a room line, which the browser takes only in decimal.
std::optional<int> room_stake(const core::modelroom& room);

// Whether the browser lists the room for a player with `coins`: always the exact seat count, a stake
// the player can pay and a free seat; with sorting also the rule flags and the least stake. A room
// whose stake is not decimal is never listed.
bool room_listed(const core::modelroom& room, const RoomFilter& filter, int coins);
// Whether the browser offers a running room to watch: the same seat count and, with sorting, the
// same rules and least stake; watching costs nothing, so neither the coins nor full seats matter.
bool watch_listed(const core::modelroom& room, const RoomFilter& filter);

} // namespace durak::lobby
