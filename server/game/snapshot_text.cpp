/*
 * Turns the rules' state into the strings and numbers of one viewer's snapshot, and a bout's
 * refills into the hand-out notice. Both functions only read what they are given. Cards are
 * written for the game's own deck, since a card's index depends on the deck size.
 */
#include "server/game/snapshot_text.h"

namespace durak::server {

// --- The snapshot ---------------------------------------------------------------------------------

SnapshotTexts render_snapshot(const GameRules& game, int viewer)
{
    const DeckSize deck = game.config().deck;
    SnapshotTexts out;
    out.max_in_koloda = std::string(deck_size_text(deck));
    out.MaxPlayersOnTable = game.seats();
    out.Type = rule_flags_text(game.config().flags);
    out.Who_Deffense = game.defender();
    out.cheyxos = game.attacker();
    for (int seat = 0; seat < game.seats(); ++seat) {
        const auto& cards = game.hand(seat);
        out.playerKarts.push_back(seat == viewer ? hand_text(cards, deck) : hidden_hand_text(cards.size()));
        out.bito_pl.push_back(game.counts_as_done(seat));
    }
    // The trump card is part of the stock but not counted: 24 cards give 23, the trump alone 0, an
    // empty stock -1. The cast comes first because size() is unsigned.
    out.kolvoVKolode = static_cast<int>(game.stock().size()) - 1;
    out.bito = covered_text(game.table(), deck);
    out.carts_onStol = table_text(game.table(), deck);
    out.kozr = snapshot_index(deck, game.trump_card());
    if (auto second = game.second_trump_card()) {
        out.kozr2 = snapshot_index(deck, *second);
    }
    out.Table_Win = game.finishers();
    if (game.game_over()) {
        out.GameOver = true;
        out.InfoAboutWinner = std::string(core::kGameOverText);
        // A draw is tested first: seats that came out earlier may still be listed, and the first
        // would otherwise be shown as the winner.
        if (game.draw()) {
            out.Who_Win = -2;
        } else if (!game.finishers().empty()) {
            out.Who_Win = game.finishers().front();
        }
    }
    return out;
}

// --- Notifications --------------------------------------------------------------------------------

std::string give_cards_text(const std::vector<Refill>& refill)
{
    std::string list = core::refill_list(refill);
    return list.empty() ? std::string() : "GiveCartsFor:" + list;
}

} // namespace durak::server
