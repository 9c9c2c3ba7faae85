#pragma once
// Bots: players the server seats in the empty places of a room after a wait, and plays for. A bot
// has a name a person can tell from people ("Бот Миша": nicknames hold no spaces), the look of a
// plain player in the table's people list, a moment of thought before each move, and the move
// advisor's sensible strategy. Bots are never stored as accounts and play for no stake.

#include "server/store/account_store.h"
#include "server/game/cards.h"
#include "server/game/game_rules.h"
#include "server/game/room.h"

#include <chrono>
#include <optional>
#include <string>

namespace durak::server {

// --- Seating --------------------------------------------------------------------------------------

// A bot for a free seat of `room`, named so that no other seat of the room has the same name.
Seat make_bot(const Room& room, SeededRandom& random);
// How the people list shows a bot: its name, level 1, a starting look, no friends.
FriendSummary bot_summary(const Seat& bot);

// --- Playing --------------------------------------------------------------------------------------

// The move a bot makes now, or nothing while it waits for others.
std::optional<Move> bot_move(const GameRules& game, int seat);
// How long a bot thinks before it moves: between 0.8 and 1.2 times `typical`, like a person.
std::chrono::milliseconds bot_think_time(std::chrono::milliseconds typical, SeededRandom& random);

} // namespace durak::server
