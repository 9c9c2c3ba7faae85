#pragma once
// The game rules' state as the texts and numbers of a `Tables` snapshot, in the inner formats the
// client reads, plus the hand-out notification sent after a bout. The table layer copies a
// `SnapshotTexts` into the `Tables` record it sends and fills the fields that are not the rules'
// (seated players, readiness, the move timer, a broken-off game).
//
// Hands depend on who looks: the viewer's own seat lists its card indices, every other seat only
// as many placeholder entries as it holds cards, which is all the client reads of an opponent.

#include "core/snapshot_formats.h"
#include "server/game/cards.h"
#include "server/game/game_rules.h"

#include <string>
#include <string_view>
#include <vector>

namespace durak::server {

// --- The snapshot ---------------------------------------------------------------------------------

// A viewer that sits at no seat (an onlooker, a log): every hand is shown as placeholders.
inline constexpr int kNoViewer = -1;

// The fields of `Tables` that the rules decide, under the record's own names.
struct SnapshotTexts {
    std::string max_in_koloda;            // "52", "36", "24"
    int MaxPlayersOnTable = 0;
    std::string Type;                     // "1:0:1": transfer, throw-in by all, two trumps
    int Who_Deffense = -1;                // the defender; -1 once the game is over
    std::vector<std::string> playerKarts; // per seat: "12:3:30", placeholders, or "" for no card
    int kolvoVKolode = -1;                // face-down stock without the trump card; -1 once drawn
    int cheyxos = -1;                     // the attacker; -1 once the game is over
    std::string bito;                     // "10h!20:7p!9": covered name, '!', covering index
    std::string carts_onStol;             // attacking indices in the order played
    std::vector<bool> bito_pl;            // per seat: counts as done
    int kozr = -1;                        // index of the trump card
    int kozr2 = -1;                       // index of the second trump card; -1 without two trumps
    int Who_Win = -1;                     // -1 while playing, -2 for a draw, else the first finisher
    std::vector<int> Table_Win;           // seats in the order they came out
    bool GameOver = false;
    std::string InfoAboutWinner;          // "GAMEOVER!" once the game has ended normally, else ""
};

// The snapshot as the seat `viewer` sees it (kNoViewer for nobody's).
SnapshotTexts render_snapshot(const GameRules& game, int viewer);

// --- Pieces ---------------------------------------------------------------------------------------

// The inner formats of the snapshot's texts are the game's vocabulary (core/snapshot_formats.h).
using core::covered_text;
using core::hand_text;
using core::hidden_hand_text;
using core::kHiddenCard;
using core::rule_flags_text;
using core::snapshot_index;
using core::table_text;

// --- Notifications --------------------------------------------------------------------------------

// "GiveCartsFor:" then seat "!" count per recipient joined by '-' ("GiveCartsFor:2!3-0!1"), in
// drawing order. Empty when nobody drew a card: the client cannot play a hand-out without an entry,
// so then nothing is to be sent.
std::string give_cards_text(const std::vector<Refill>& refill);

} // namespace durak::server
