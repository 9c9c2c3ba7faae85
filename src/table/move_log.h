#pragma once
// The table's move log: the current bout and the bouts before it as Russian lines, built only from
// the notifications the game connection receives and the moves the own player makes (the server
// tells a mover's own card to the others only), so it reads the same against any server that
// speaks the protocol. Pure: no engine, no clock; the table feeds it and a panel shows it.

#include "core/cards.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace durak::table {

class MoveLog {
public:
    explicit MoveLog(core::DeckSize deck = core::DeckSize::Cards36) : m_deck(deck) {}

    // Seat names, in seat order; a seat without one is "Игрок N" (N from 1).
    void set_names(std::vector<std::string> names) { m_names = std::move(names); }
    // A new game at the table: the log starts again.
    void restart(core::DeckSize deck);

    // A notification of the table ("KinulCarts:", "SomeTakeCarts:", "AnimationVzyat:",
    // "CartsBito", "GiveCartsFor:"); any other text, or a malformed one, is left out.
    void on_notice(std::string_view text);
    // A card the own player put down: onto the table, or covering a card.
    void on_own_card(int seat, int card_index, bool cover);
    // The seat defending as of the last snapshot (−1 for none). The server tells a move before the
    // snapshot that follows it, so a card the defender lays onto the table is a transfer.
    void set_defender(int seat) { m_defender = seat; }

    // The bouts, oldest first; the last is the current one while it has not ended.
    const std::vector<std::vector<std::string>>& bouts() const { return m_bouts; }
    // Every line, the newest bout first and, inside a bout, in the order of play; bouts after the
    // first are headed by their number ("Ход 3").
    std::vector<std::string> lines() const;

private:
    void card_line(int seat, int card_index, bool cover);
    void add(std::string line);
    void end_bout();
    std::string name(int seat) const;

    core::DeckSize m_deck;
    std::vector<std::string> m_names;
    std::vector<std::vector<std::string>> m_bouts;
    bool m_bout_open = false;
    int m_defender = -1;
};

// "7♠", "В♥", "Т♣": a card as the log writes it; "?" for an index outside the deck.
std::string card_text(core::DeckSize deck, int card_index);

} // namespace durak::table
