/*
 * Answers each question of a bout from the table's pairs or from counts the caller passes in, and
 * keeps no state between calls.
 */
#include "core/move_legality.h"

#include <algorithm>

namespace durak::core {

int unbeaten_count(std::span<const TablePair> table)
{
    return static_cast<int>(std::count_if(table.begin(), table.end(), [](const TablePair& pair) { return !pair.cover; }));
}

bool rank_on_table(std::span<const TablePair> table, Card card)
{
    const int rank = card_rank(card);
    return std::any_of(table.begin(), table.end(), [&](const TablePair& pair) {
        return card_rank(pair.attack) == rank || (pair.cover && card_rank(*pair.cover) == rank);
    });
}

bool defender_can_face_another(int unbeaten, int defender_cards)
{
    return unbeaten + 1 <= defender_cards;
}

bool room_for_another_attack(int attacking)
{
    return attacking < kMaxAttackCards;
}

bool transfer_matches(std::span<const TablePair> table, Card card)
{
    const int rank = card_rank(card);
    // The empty test must stand apart, because all_of over no pairs is true and would let a
    // transfer open a bout.
    return !table.empty() && std::all_of(table.begin(), table.end(), [&](const TablePair& pair) {
        return !pair.cover && card_rank(pair.attack) == rank;
    });
}

bool next_defender_can_hold(int attacking, int next_defender_cards)
{
    // With 5 attacking cards this is 6, so the next hand needs 6 cards; with 6 it is 7, and no
    // hand is large enough.
    const int after = attacking + 1;
    return after <= kMaxAttackCards && next_defender_cards >= after;
}

} // namespace durak::core
