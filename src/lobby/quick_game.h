#pragma once
// The quick game of the menu's first page: one tap seats the player at a waiting room that fits its
// last choices (seats, deck and rule flags, kept per device) and whose stake its coins cover, the
// fullest first; with none, it creates such a room at the lowest stake, where the server's bots fill
// in after their wait. Pure choices here; MainScript sends what they decide.

#include "core/ClientSript.h"
#include "core/records.h"
#include "platform/engine.h"
#include "platform/key_value_store.h"

#include <optional>
#include <string_view>
#include <vector>

namespace durak::lobby {

// "seats:deck:transfer:throw-in:two-trumps", for example "2:36:0:0:0".
inline constexpr std::string_view kQuickChoiceKey = "QuickChoice";

// The choices a quick game looks for: those of the last room the player created or joined on this
// device; 2 seats, 36 cards and the plain game before any. The stake is not one of them.
core::RoomChoice load_quick_choice(const platform::KeyValueStore& store);
void save_quick_choice(platform::KeyValueStore& store, const core::RoomChoice& choice);

// Keeps the choice in the engine's key-value storage and saves it; logs when it cannot.
void remember_quick_choice(platform::Engine& engine, const core::RoomChoice& choice);

// The choice a room line stands for (its stake included), or nothing for a line out of bounds.
std::optional<core::RoomChoice> choice_of(const core::modelroom& room);

// The waiting room to join: seats, deck and flags as chosen, a free seat, a stake the coins cover;
// of those the fullest, then the lowest stake, then the oldest. Nothing: create one.
std::optional<int> pick_quick_room(const std::vector<core::modelroom>& rooms, const core::RoomChoice& choice,
                                   int coins);

// The room to create when none fits: the choice at the lowest stake the coins cover, or a free
// table when they cover none.
core::RoomChoice quick_room_to_create(core::RoomChoice choice, int coins);

} // namespace durak::lobby
