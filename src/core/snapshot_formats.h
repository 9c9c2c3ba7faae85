#pragma once
// The texts inside a `Tables` snapshot, as the game server writes them and the table reads them:
// the hands (`playerKarts`), the attacking cards (`carts_onStol`), the covered pairs (`bito`) and
// the rule flags (`Type`) and the notice of a game's end (`InfoAboutWinner`). This is the one definition of those formats: the server's snapshot and
// room code write with it and the table's synchronisation reads with it.
//
// Writers give exactly the bytes the server sends. Readers stay as forgiving as the table always
// was, because older servers sent a hand with a leading or trailing ':', a single space for an
// empty hand and rule flags other than "0" and "1"; where a text cannot be read they say so and
// the caller logs. Everything here is a pure function: no I/O, no clock, no engine.

#include "core/cards.h"
#include "platform/result.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace durak::core {

// --- Cards on the table ---------------------------------------------------------------------------

// An attacking card and the card that covers it, once the defender has beaten it.
struct TablePair {
    Card attack{};
    std::optional<Card> cover;

    friend bool operator==(const TablePair&, const TablePair&) = default;
};

// --- Card lists: hands and the attacking cards ----------------------------------------------------

// The entry that stands for one hidden card in another seat's `playerKarts` text. It reads as an
// integer, so a reader that checks every entry still accepts it, but it indexes no card.
inline constexpr std::string_view kHiddenCard = "-1";

// The index a snapshot writes for a card of its deck (`kozr`, and every list entry). A card the
// deck does not hold is written as -1, never as some other card.
int snapshot_index(DeckSize deck, Card card);

// A hand as its card indices joined by ':' ("12:3:30"); "" for no card.
std::string hand_text(const std::vector<Card>& cards, DeckSize deck);
// `count` placeholders joined by ':' ("-1:-1"); "" for none.
std::string hidden_hand_text(std::size_t count);
// The attacking cards' indices joined by ':' in the order played (`carts_onStol`); "" for none.
std::string table_text(const std::vector<TablePair>& table, DeckSize deck);

// One entry of a card list as a card index: a decimal integer, a sign allowed.
std::optional<int> read_card_index(std::string_view entry);
// The text without the ':' characters at its start and end.
std::string_view trim_colons(std::string_view text);
// Whether a hand text holds no card: empty, or a single space.
bool is_empty_hand(std::string_view text);
// The number of ':'-separated parts of a hand text once trimmed (an empty text counts as one).
int hand_part_count(std::string_view text);
// The number of cards a hand text shows: none for an empty hand, else its parts. All the table
// reads of another seat's hand.
int hand_card_count(std::string_view text);
// The card indices of a hand or table text (trimmed, split at ':'); nothing for an empty text.
// Pieces that are not whole numbers are left out and reported in `bad` when given.
std::vector<int> card_indices(std::string_view text, bool* bad = nullptr);
// The entries of `carts_onStol`, one per attacking card; a single empty entry for an empty table.
std::vector<std::string_view> table_entries(std::string_view text);
// Whether `carts_onStol` holds no card.
bool is_empty_table(std::string_view text);

// --- Covered pairs --------------------------------------------------------------------------------

// One covered pair as `bito` carries it: the attacking card by name, the covering card by index.
struct CoveredEntry {
    std::string_view attack_name; // as sent; the table looks the card up by it
    int cover_index = 0;

    friend bool operator==(const CoveredEntry&, const CoveredEntry&) = default;
};

// The covered pairs in table order, each the attacking card's name, '!' and the covering card's
// index, joined by ':' ("10h!20:7p!9"); "" when nothing is covered.
std::string covered_text(const std::vector<TablePair>& table, DeckSize deck);
// The entries of a `bito` text that may name a pair: none for an empty text or a single character.
std::vector<std::string_view> covered_entries(std::string_view text);
// One entry as name and index; nothing unless it is a name (taken as it stands), '!' and a whole
// number.
std::optional<CoveredEntry> parse_covered_entry(std::string_view entry);
// The covering cards' indices of a `bito` text in order; entries that are no pair are left out.
std::vector<int> cover_indices(std::string_view text);

// --- Rule flags -----------------------------------------------------------------------------------

// The three rule flags of a table, in their order in `Type`.
struct RuleFlags {
    bool transfer = false;        // `Perevodnoi`: the defender may pass the attack on
    bool throw_in_by_all = false; // `AllPodkit`: every player may throw in
    bool two_trumps = false;      // `Jylik`: the two-trump variant

    // Flag k in `Type` order: 0 transfer, 1 throw-in by all, 2 two trumps.
    bool on(int part) const { return part == 0 ? transfer : part == 1 ? throw_in_by_all : two_trumps; }

    friend bool operator==(const RuleFlags&, const RuleFlags&) = default;
};

// The flags as "0"/"1" joined by `separator`: "1:0:1" in `Type`, "101" in a short room line.
std::string rule_flags_text(const RuleFlags& flags, std::string_view separator = ":");

// Exactly three parts joined by ':', each "0" (off) or anything else (on).
platform::Result<RuleFlags> parse_rule_flags(std::string_view text);
// Exactly three parts joined by ':', each "0" or "1": what a new room's settings must say.
platform::Result<RuleFlags> parse_rule_flag_digits(std::string_view text);

// The table's reading of any `Type` text: part k "0" is off and anything else on, a missing part
// reads off, and `complete` tells whether all three were there.
struct RuleFlagsReading {
    RuleFlags flags;
    bool complete = true;
};
RuleFlagsReading read_rule_flags(std::string_view text);

// --- The end of a game ----------------------------------------------------------------------------

// `InfoAboutWinner` of a game that ended normally; the table takes any text that holds it so.
inline constexpr std::string_view kGameOverText = "GAMEOVER!";
// Whether an `InfoAboutWinner` text tells a normal end.
bool is_game_over_text(std::string_view text);

// `InfoAboutWinner` of a broken-off game: the text, "yes" (show the text as it stands) and the
// seat that lost its stake, -1 for none ("…:yes:2"). The text must hold no ':'.
std::string broken_off_notice(std::string_view text, int seat);

// A broken-off game's notice as the table reads it: the first part, whether the second is "yes",
// and the third as a seat when it is a whole number.
struct EndNotice {
    std::string_view text;
    bool as_is = false;
    std::optional<int> seat;

    friend bool operator==(const EndNotice&, const EndNotice&) = default;
};
EndNotice read_end_notice(std::string_view text);

// --- The refill after a bout ----------------------------------------------------------------------

// The cards a seat drew from the stock once a bout ended, as the hand-out notice after the snapshot
// tells them ("GiveCartsFor:1!4-3!3", in the order they are dealt).
struct Refill {
    int seat = 0;
    int count = 0;

    friend bool operator==(const Refill&, const Refill&) = default;
};
// The notice's list: "seat!count" joined by '-'; entries of no card are left out, since the table
// would fly a card that does not exist. "" when nobody draws.
std::string refill_list(const std::vector<Refill>& refill);
// One entry of that list: two decimal numbers around '!', the count not negative.
std::optional<Refill> read_refill(std::string_view entry);

} // namespace durak::core
