#pragma once
// Moves proposed for one seat of a game: every legal move, the move a plain bot would make, and
// the move a table forces on a seat whose time ran out. Bots and time-outs use it; it reads the
// game through the rules' own checks and never changes it.

#include "server/game/game_rules.h"

#include <optional>
#include <vector>

namespace durak::server {

// Every move the seat may make now, in a fixed order: plays, defences, transfers (each by hand
// order), then announcing or completing a take, then declaring done. Empty when the seat has
// nothing to do (the game is over, the seat is out, or it waits for others).
std::vector<Move> legal_moves(const GameRules& game, int seat);

// A sensible move, or nothing when the seat should wait:
// - opening a bout: the lowest card, trumps kept for last;
// - adding to the bout: the lowest matching card that is not a trump, else declare done; others
//   than the attacker wait until the attacker is done, and a seat that counts as done says nothing;
// - defending: pass the attack on with a card that is not a trump when that is allowed; else beat
//   every unbeaten card with the cheapest card that does it, and take instead when a card cannot
//   be beaten or beating would cost too much (a trump queen or higher, or two trumps or more, while
//   the stock still holds cards);
// - after announcing a take: complete it once the others are done.
std::optional<Move> suggest_move(const GameRules& game, int seat);

// The move forced on a seat whose time ran out, or nothing: an attacker on an empty table plays
// the lowest card; a defender facing an unbeaten card announces the take, and completes it once the
// others are done; any other seat that does not yet count as done declares done once cards lie on
// the table. Forced round by round over the seats, it ends every bout within three rounds (the
// opening card; the announcement and the others' declarations; the take).
std::optional<Move> timeout_move(const GameRules& game, int seat);

} // namespace durak::server
