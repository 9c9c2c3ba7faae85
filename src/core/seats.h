#pragma once
// Seats round a table, as the client's move rules and the server's rules both count them: seat
// numbers 0 to seats − 1, turns passing to the next seat that is still in the game. A seat is out
// of the game once it is listed among the finishers (`Tables.Table_Win`, the seats in the order
// they came out). Pure functions, no engine.

#include <span>

namespace durak::core {

// Whether a seat of the table is still in the game: a seat number of the table, not a finisher.
bool seat_in_game(int seat, int seats, std::span<const int> finishers);

// The nearest seat after `seat` (round the table) that is still in the game; -1 when no other is.
int next_seat_in_game(int seat, int seats, std::span<const int> finishers);
// The nearest such seat before it.
int previous_seat_in_game(int seat, int seats, std::span<const int> finishers);

// Whether `seat` is one of the defender's neighbours for the neighbours-only throw-in: the
// nearest seats on either side of the defender that are still in the game. A seat that is out
// does not separate the seats beside it.
bool is_live_neighbour(int seat, int defender, int seats, std::span<const int> finishers);

// The seat that would defend after a transfer: the next seat still in the game after the
// defender, who is the next such seat after `attacker`. -1 when the attacker is no seat of the
// table or nobody else is in the game.
int next_defender(int attacker, int seats, std::span<const int> finishers);

// Whether `seat` may add cards against `defender` once the attacker is done: the attacker always,
// everybody when the table throws in by all or seats fewer than four, otherwise only the
// defender's live neighbours; never the defender.
bool may_throw_in(int seat, int attacker, int defender, int seats, bool throw_in_by_all,
                  std::span<const int> finishers);

} // namespace durak::core
