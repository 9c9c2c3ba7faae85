/*
 * Writes and reads the compact texts that carry hands, table cards, rule flags, end notices and
 * refills. Writers join their pieces through one helper or by hand, and readers split on the same
 * separators: ':' between entries, '!' inside a pair and '-' between refills. Cards travel as
 * indices into the game's deck, except the attacking card of a covered pair, which travels by
 * name. Both sides must therefore agree on the deck size. Most readers work entry by entry, so one
 * bad entry need not spoil the rest.
 */
#include "core/snapshot_formats.h"

#include "core/text_fields.h"

#include <charconv>

namespace durak::core {

using platform::Error;
using platform::Result;

namespace {

void append_joined(std::string& text, std::string_view piece, char separator)
{
    // The text so far decides whether a separator is due, so an empty first piece would leave no
    // trace and the next would follow without one.
    if (!text.empty())
        text.push_back(separator);
    text.append(piece);
}

} // namespace

// --- Card lists: hands and the attacking cards ----------------------------------------------------

int snapshot_index(DeckSize deck, Card card)
{
    // Every card of a game belongs to its deck, which the rules guarantee; an index that would not
    // exist is written as -1 rather than as a card the reader would show.
    auto index = card_index(deck, card);
    return index ? *index : -1;
}

std::string hand_text(const std::vector<Card>& cards, DeckSize deck)
{
    std::string text;
    for (Card card : cards)
        append_joined(text, std::to_string(snapshot_index(deck, card)), ':');
    return text;
}

std::string hidden_hand_text(std::size_t count)
{
    // Only the number of cards can be read from this text: three cards give three equal marks
    // joined by ':'.
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        append_joined(text, kHiddenCard, ':');
    return text;
}

std::string table_text(const std::vector<TablePair>& table, DeckSize deck)
{
    std::string text;
    // Covered attacks are listed too, so this text holds every attacking card; covered_text adds
    // what lies on them.
    for (const TablePair& pair : table)
        append_joined(text, std::to_string(snapshot_index(deck, pair.attack)), ':');
    return text;
}

std::optional<int> read_card_index(std::string_view entry)
{
    // Unlike a number of a command, an index inside a hand text may come padded ("04"): older
    // servers wrote them so, and the table has always read them.
    int value = 0;
    const char* end = entry.data() + entry.size();
    // from_chars stops at the first character that is no digit, hence the comparison with the end:
    // "04" reads as 4, while "4x" is refused. An overflowing number is refused through the error
    // code. A minus sign is accepted, so the -1 that snapshot_index may write reads back as -1.
    auto [stop, error] = std::from_chars(entry.data(), end, value);
    if (entry.empty() || error != std::errc{} || stop != end)
        return std::nullopt;
    return value;
}

std::string_view trim_colons(std::string_view text)
{
    // Only the ends are trimmed: ":4:7:" becomes "4:7", while a doubled colon in the middle stays
    // and still separates an empty part.
    while (!text.empty() && text.front() == ':')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ':')
        text.remove_suffix(1);
    return text;
}

// A single space counts as empty as well. Callers trim colons first, so " :" is also an empty
// hand.
bool is_empty_hand(std::string_view text) { return text.empty() || text == " "; }

int hand_part_count(std::string_view text)
{
    // Counts parts without reading them, so hidden cards and unreadable entries count like any
    // other.
    return static_cast<int>(split_fields(trim_colons(text), ':').size());
}

int hand_card_count(std::string_view text)
{
    // Counted as one part, an empty hand would make the table attack a defender who holds nothing.
    return is_empty_hand(trim_colons(text)) ? 0 : hand_part_count(text);
}

// `bad` may be null. It is only ever set to true, so the caller has to clear it beforehand, and
// one flag can collect the result of several calls.
std::vector<int> card_indices(std::string_view text, bool* bad)
{
    std::vector<int> indices;
    std::string_view trimmed = trim_colons(text);
    if (is_empty_hand(trimmed))
        return indices;
    for (std::string_view piece : split_fields(trimmed, ':')) {
        // An unreadable piece is left out, so the result can be shorter than the hand and
        // positions in it need not match the text.
        if (auto index = read_card_index(piece))
            indices.push_back(*index);
        else if (bad)
            *bad = true;
    }
    return indices;
}

// Unlike a hand, this text is not trimmed, so an entry's position stays as written.
std::vector<std::string_view> table_entries(std::string_view text) { return split_fields(text, ':'); }

bool is_empty_table(std::string_view text) { return text.empty(); }

// --- Covered pairs --------------------------------------------------------------------------------

std::string covered_text(const std::vector<TablePair>& table, DeckSize deck)
{
    // Pairs without a cover are skipped, so an entry's position here need not be its position in
    // table_text; the attacking card's name is what ties the two together.
    std::string text;
    for (const TablePair& pair : table)
        if (pair.cover)
            append_joined(text, card_name(pair.attack) + "!" + std::to_string(snapshot_index(deck, *pair.cover)), ':');
    return text;
}

std::vector<std::string_view> covered_entries(std::string_view text)
{
    std::vector<std::string_view> entries = split_fields(text, ':');
    // No card name is shorter than two characters, so a lone short entry names no pair.
    if (entries.size() == 1 && entries[0].size() <= 1)
        entries.clear();
    return entries;
}

std::optional<CoveredEntry> parse_covered_entry(std::string_view entry)
{
    // Exactly one '!' is required, with a card index after it. The name before it is taken as it
    // stands, without a check that such a card exists.
    auto pair = split_fields(entry, '!');
    if (pair.size() != 2)
        return std::nullopt;
    auto index = read_card_index(pair[1]);
    if (!index)
        return std::nullopt;
    return CoveredEntry{pair[0], *index};
}

std::vector<int> cover_indices(std::string_view text)
{
    std::vector<int> indices;
    // Entries that do not parse are passed over, so there may be fewer indices than entries.
    for (std::string_view entry : covered_entries(text))
        if (auto pair = parse_covered_entry(entry))
            indices.push_back(pair->cover_index);
    return indices;
}

// --- Rule flags -----------------------------------------------------------------------------------

std::string rule_flags_text(const RuleFlags& flags, std::string_view separator)
{
    std::string text;
    for (int part = 0; part < 3; ++part) {
        if (part > 0)
            text.append(separator);
        text.push_back(flags.on(part) ? '1' : '0');
    }
    return text;
}

RuleFlagsReading read_rule_flags(std::string_view text)
{
    auto parts = split_fields(text, ':');
    // Any part other than "0" switches its flag on, and a missing part leaves it off. "1:0" reads
    // as on, off, off and is marked incomplete because it has two parts.
    auto on = [&](std::size_t k) { return k < parts.size() && parts[k] != "0"; };
    return RuleFlagsReading{RuleFlags{on(0), on(1), on(2)}, parts.size() >= 3};
}

Result<RuleFlags> parse_rule_flags(std::string_view text)
{
    // The count is checked here because read_rule_flags accepts any number of parts and ignores
    // those after the third.
    if (split_fields(text, ':').size() != 3)
        return Error{"rule flags '" + std::string(text) + "': three parts joined by ':' expected"};
    return read_rule_flags(text).flags;
}

Result<RuleFlags> parse_rule_flag_digits(std::string_view text)
{
    auto flags = parse_rule_flags(text);
    if (!flags)
        return flags;
    // The lenient reading has already taken any other text as on, so the parts are looked at once
    // more: "1:2:0" passes parse_rule_flags but fails here.
    for (std::string_view part : split_fields(text, ':'))
        if (part != "0" && part != "1")
            return Error{"rule flags '" + std::string(text) + "': each flag must be 0 or 1"};
    return flags;
}

// --- The end of a game ----------------------------------------------------------------------------

bool is_game_over_text(std::string_view text) { return text.find(kGameOverText) != std::string_view::npos; }

std::string broken_off_notice(std::string_view text, int seat)
{
    // read_end_notice takes this apart by position, so a ':' inside `text` would shift the "yes"
    // and the seat out of their places.
    return std::string(text) + ":yes:" + std::to_string(seat);
}

EndNotice read_end_notice(std::string_view text)
{
    auto parts = split_fields(text, ':');
    EndNotice notice;
    // Relies on split_fields returning at least one part, whatever the text.
    notice.text = parts[0];
    notice.as_is = parts.size() > 1 && parts[1] == "yes";
    // The seat stays unset when the third part is absent or not a number; the notice is still
    // returned with its text.
    if (parts.size() > 2)
        notice.seat = parse_decimal(parts[2]);
    return notice;
}

// --- The refill after a bout ----------------------------------------------------------------------

std::string refill_list(const std::vector<Refill>& refill)
{
    std::string list;
    // Seats that drew nothing are left out: counts of 2, 0 and 1 for seats 0, 1 and 2 give
    // "0!2-2!1".
    for (const Refill& entry : refill)
        if (entry.count > 0)
            append_joined(list, std::to_string(entry.seat) + "!" + std::to_string(entry.count), '-');
    return list;
}

std::optional<Refill> read_refill(std::string_view entry)
{
    auto parts = split_fields(entry, '!');
    if (parts.size() != 2)
        return std::nullopt;
    auto seat = parse_decimal(parts[0]);
    auto count = parse_decimal(parts[1]);
    // A count of 0 is accepted although refill_list does not write one. The seat is not checked
    // against a table, whose size is unknown here.
    if (!seat || !count || *count < 0)
        return std::nullopt;
    return Refill{*seat, *count};
}

} // namespace durak::core
