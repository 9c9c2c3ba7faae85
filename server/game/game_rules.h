#pragma once
// The rules of one game of Durak at one table, as the game server decides them: the deal, the
// trump, whose turn it is, every move a seat may make, the end of each bout (discard or take) with
// the refill from the stock, players coming out of the game, and the result.
//
// A `GameRules` value is the whole state of one game; it owns its cards. It is deterministic: the
// same configuration and seed give the same deal, and the same moves give the same states. It has
// no clock and does no I/O; time-outs are the table's, which asks the move advisor for the move to
// force. Every move is checked in full first (whose turn, card in hand, legal target); a refused
// move returns the reason and changes nothing. Refusals are not logged here: bots probe many moves
// that are refused, and the table that received a player's command logs its reason once.
//
// The rules in brief:
// - Six cards to each seat (fewer when the deck cannot give six to everybody: 24 cards at 5 or 6
//   seats deal four each), round by round from the top of the stock. The trump card is the bottom
//   card of the stock, face up and drawn last; with two trumps the second trump card lies just above
//   it, and its suit is the trump while the stock holds more than the trump card.
// - The holder of the lowest trump attacks first (a seeded random seat when nobody holds one); the
//   defender is the next seat in the game.
// - Attack and throw-in: any card opens a bout, later cards match a rank on the table; at most six
//   attacking cards and never more unbeaten cards than the defender holds. Others than the attacker
//   throw in once the attacker is done, everybody at tables of two or three seats or when throw-in
//   by all is on, otherwise only the defender's two neighbours: its nearest seats on either side
//   that are still in the game (`core/seats.h`, which the client's move rules call too).
// - A seat's declaration "done" holds for the rest of the bout. A seat with no cards in hand, or
//   without the right to throw in on this defender, has nothing to add and counts as done.
// - A bout ends as a discard once every attacking card is beaten and every other seat counts as
//   done, or as a take once the defender has announced it and every other seat counts as done.
// - Next attacker: the defender after a discard (the next seat when the defender came out), the
//   seat after the taker after a take.
// - Seats that are out of the game are skipped everywhere: turns, refill, transfers, neighbours.
// - The refill after a bout: the bout's first attacker draws first (also when a transfer made
//   another seat the attacker), then the others round the table from it, the defender last.

#include "core/move_legality.h"
#include "core/snapshot_formats.h"
#include "platform/result.h"
#include "server/game/cards.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace durak::server {

// --- Table configuration --------------------------------------------------------------------------

inline constexpr int kMinSeats = 2;
inline constexpr int kMaxSeats = 6;
inline constexpr int kHandSize = 6;
using core::kMaxAttackCards;

// The three rule flags of `Tables.Type` and their reading: the game's vocabulary.
using core::parse_rule_flags;
using core::RuleFlags;

struct TableConfig {
    int seats = 2; // 2 to 6
    DeckSize deck = DeckSize::Cards36;
    RuleFlags flags;

    friend bool operator==(const TableConfig&, const TableConfig&) = default;
};

// --- Moves ----------------------------------------------------------------------------------------

enum class MoveKind {
    Play,         // attack or throw-in ("AddKartInRoom:"): `card`
    Defend,       // beat one attacking card ("BitoCarts:"): `card` covers `target`
    Transfer,     // pass the attack on ("PerevodKart:"): `card`
    AnnounceTake, // "TakeMB:": the defender will take; others may still throw in
    CompleteTake, // "TakeCarts:": the defender takes the table
    DeclareDone,  // "IAmBito:": the seat has nothing more to add
};

struct Move {
    MoveKind kind = MoveKind::Play;
    Card card{};   // the card from the hand, for Play, Defend and Transfer
    Card target{}; // the attacking card beaten, for Defend

    friend bool operator==(const Move&, const Move&) = default;
};

// --- What a move brought about --------------------------------------------------------------------

enum class BoutEnd { None, Discard, Take };

using core::Refill;

struct MoveOutcome {
    BoutEnd bout_end = BoutEnd::None;
    int taker = -1;             // the seat that took the table, for a take
    std::vector<Refill> refill; // after a bout, in drawing order; seats that drew nothing are left out
    std::vector<int> finished;  // seats that came out of the game at this bout's end, in order
    bool game_over = false;
};

// One attacking card on the table and the card covering it, if any.
using core::TablePair;

// --- A laid-out position --------------------------------------------------------------------------

// A game position given card by card, for tests and tools. Cards of the deck that are in no hand
// and not in the stock count as discarded earlier.
struct Arrangement {
    std::vector<std::vector<Card>> hands; // one per seat
    std::vector<Card> stock;              // bottom first: the trump card, then the second trump card
    Card trump{};                         // `kozr`: the stock's bottom card while the stock lasts
    std::optional<Card> second_trump;     // `kozr2`: exactly when the table plays two trumps
    int attacker = 0;                     // the seat that opens the first bout
    std::vector<int> finished;            // seats already out of the game, in order; stock empty
};

// --- The game -------------------------------------------------------------------------------------

class GameRules {
public:
    // Deals a new game; refused for a seat count outside 2..6.
    static platform::Result<GameRules> start(const TableConfig& config, std::uint64_t seed);
    // Sets up a position; refused when cards are repeated or missing from the deck, the trump cards
    // do not lie where the stock says, or fewer than two seats are still in the game.
    static platform::Result<GameRules> arrange(const TableConfig& config, const Arrangement& position);

    // Reading the state ------------------------------------------------------------------------------
    const TableConfig& config() const { return m_config; }
    int seats() const { return m_config.seats; }
    bool game_over() const { return m_over; }
    int attacker() const { return m_attacker; } // -1 once the game is over
    int defender() const { return m_defender; } // -1 once the game is over

    // A seat's cards in the order received. Seat must lie in 0 .. seats() − 1 for all per-seat calls.
    const std::vector<Card>& hand(int seat) const { return m_hands[static_cast<std::size_t>(seat)]; }
    // The bout's attacking cards in the order played, with their covers.
    const std::vector<TablePair>& table() const { return m_table; }
    int unbeaten_count() const;
    // The stock, bottom first; it includes the face-up trump card (and second trump card).
    const std::vector<Card>& stock() const { return m_stock; }
    // Cards discarded after the bouts that held, in order.
    const std::vector<Card>& discard() const { return m_discard; }

    Card trump_card() const { return m_trump; }
    std::optional<Card> second_trump_card() const { return m_second_trump; }
    // The suit in force now: the second trump's while the stock holds more than the trump card.
    Suit trump_suit() const;

    bool take_announced() const { return m_take_announced; }
    bool declared_done(int seat) const { return m_declared_done[static_cast<std::size_t>(seat)]; }
    // Declared done, holding no card, out of the game, or without the right to throw in on this
    // defender; never the defender. This is what `bito_pl` shows.
    bool counts_as_done(int seat) const;
    bool in_game(int seat) const { return !m_out[static_cast<std::size_t>(seat)]; }

    // Seats in the order they came out of the game (`Table_Win`).
    const std::vector<int>& finishers() const { return m_finishers; }
    // Only once the game is over: nobody was left holding cards.
    bool draw() const { return m_over && m_loser < 0; }
    // Only once the game is over: the seat left holding cards, -1 for a draw.
    int loser() const { return m_loser; }
    // Only for a draw: the seats that ran out of cards together at the last bout's end, who share
    // the draw; the seats that came out earlier keep their places.
    const std::vector<int>& drawn_seats() const { return m_drawn; }

    // Moves -----------------------------------------------------------------------------------------
    // Whether the seat may make the move now; the reason when not.
    platform::Status check(int seat, const Move& move) const;
    // The same verdict without the reason, for callers that probe many moves.
    bool allows(int seat, const Move& move) const;
    // Checks and makes the move; refused moves change nothing.
    platform::Result<MoveOutcome> apply(int seat, const Move& move);

    platform::Result<MoveOutcome> play(int seat, Card card);
    platform::Result<MoveOutcome> defend(int seat, Card attack, Card cover);
    platform::Result<MoveOutcome> transfer(int seat, Card card);
    platform::Result<MoveOutcome> announce_take(int seat);
    platform::Result<MoveOutcome> complete_take(int seat);
    platform::Result<MoveOutcome> declare_done(int seat);

    // The seat that would defend after a transfer now: the next seat in the game after the defender.
    int transfer_target() const;

    friend bool operator==(const GameRules&, const GameRules&) = default;

private:
    explicit GameRules(const TableConfig& config);

    // The checks, one per kind of move; `why`, when given, receives the reason of a refusal.
    bool verdict(int seat, const Move& move, std::string* why) const;
    bool check_seat(int seat, std::string* why) const;
    bool check_play(int seat, Card card, std::string* why) const;
    bool check_defend(int seat, Card attack, Card cover, std::string* why) const;
    bool check_transfer(int seat, Card card, std::string* why) const;
    bool check_announce_take(int seat, std::string* why) const;
    bool check_complete_take(int seat, std::string* why) const;
    bool check_declare_done(int seat, std::string* why) const;

    bool holds(int seat, Card card) const;
    bool may_throw_in_on_defender(int seat) const;
    int next_in_game(int seat) const;
    void take_from_hand(int seat, Card card);
    void end_bout_if_discarded(MoveOutcome& outcome);
    void end_bout(BoutEnd kind, MoveOutcome& outcome);

    TableConfig m_config;
    std::vector<std::vector<Card>> m_hands;
    std::vector<Card> m_stock; // bottom first; cards are drawn from the back
    std::vector<Card> m_discard;
    std::vector<TablePair> m_table;
    Card m_trump{};
    std::optional<Card> m_second_trump;
    int m_attacker = 0;
    int m_bout_opener = 0; // the attacker who opened this bout; a transfer does not change it
    int m_defender = 1;
    bool m_take_announced = false;
    std::vector<bool> m_declared_done;
    std::vector<bool> m_out;
    std::vector<int> m_finishers;
    // When each hand last became empty, counted in moves, so that seats coming out at the same
    // bout's end are listed in the order they ran out of cards.
    std::vector<std::uint64_t> m_emptied_at;
    std::uint64_t m_moves = 0;
    bool m_over = false;
    int m_loser = -1;
    std::vector<int> m_drawn; // a draw's last finishers
};

} // namespace durak::server
