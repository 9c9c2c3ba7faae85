#pragma once
// What a bout allows, as the client's move rules check it before they send a move and the
// server's rules decide it: the rank a throw-in must match, how many cards may lie against the
// defender, and when the attack may be passed on. One definition, so that the two sides never
// disagree on a position; who may throw in at all and who would defend after a transfer are
// questions of seats (core/seats.h). Pure functions over cards, no engine.

#include "core/cards.h"
#include "core/snapshot_formats.h"

#include <span>

namespace durak::core {

// A bout never holds more attacking cards than this, transfers included.
inline constexpr int kMaxAttackCards = 6;

// The attacking cards of the table that nothing covers yet.
int unbeaten_count(std::span<const TablePair> table);

// Whether the card's rank lies on the table, on an attacking or a covering card: what every card
// after the first of a bout must match.
bool rank_on_table(std::span<const TablePair> table, Card card);

// Whether the defender, holding `defender_cards`, can face one more unbeaten card: never more
// unbeaten cards on the table than the defender holds.
bool defender_can_face_another(int unbeaten, int defender_cards);

// Whether one more attacking card fits beside the `attacking` ones already on the table.
bool room_for_another_attack(int attacking);

// Whether `card` passes the attack on: something lies on the table, nothing of it is covered, and
// every attacking card has the card's rank.
bool transfer_matches(std::span<const TablePair> table, Card card);

// Whether the seat that would defend after a transfer, holding `next_defender_cards`, could take
// the `attacking` cards and the transferred one, and they still fit the bout.
bool next_defender_can_hold(int attacking, int next_defender_cards);

} // namespace durak::core
