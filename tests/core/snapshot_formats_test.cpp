/*
 * Checks the text forms in which a game snapshot carries cards, the table, rule flags, the end of
 * a game and refills. Most tests write a value, compare the exact text, then read it back through
 * the matching parser. Tables of odd input fix how forgiving each reader is, and readers of the
 * same text may differ in that. Card indices depend on the deck size, so writing and reading must
 * use the same deck.
 */
#include "core/snapshot_formats.h"
#include "core/text_fields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace durak::core {
namespace {

// An ASSERT cannot be used in a function that returns a value, so a bad name is recorded as a
// failure and a default Card is returned to let the test go on.
Card named(std::string_view name)
{
    auto card = parse_card_name(name);
    EXPECT_TRUE(card.ok()) << name;
    return card.ok() ? *card : Card{};
}

std::vector<Card> named_cards(std::initializer_list<std::string_view> names)
{
    std::vector<Card> cards;
    for (std::string_view name : names)
        cards.push_back(named(name));
    return cards;
}

// --- Card lists -----------------------------------------------------------------------------------

TEST(CardLists, AHandReadsBackAsTheCardsWrittenInEveryDeck)
{
    struct Case {
        DeckSize deck;
        std::vector<Card> cards;
        const char* text;
    };
    // An index is the suit's position times the ranks per suit, plus the rank's distance from the
    // lowest card, with suits in the order p, h, b, k. In the 36-card deck 9h is 1 * 9 + 3 = 12;
    // in the 24-card deck it is 1 * 6 + 0 = 6. Cards keep the order of the hand and are not
    // sorted.
    const Case cases[] = {
        {DeckSize::Cards36, {}, ""},
        {DeckSize::Cards52, named_cards({"2p", "14k"}), "0:51"},
        {DeckSize::Cards52, named_cards({"10h"}), "21"},
        {DeckSize::Cards36, named_cards({"12p", "9h", "6b", "14k"}), "6:12:18:35"},
        {DeckSize::Cards24, named_cards({"9p", "14k", "9h"}), "0:23:6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(deck_size_text(c.deck)) + " cards, '" + c.text + "'");
        std::string text = hand_text(c.cards, c.deck);
        EXPECT_EQ(text, c.text);
        bool bad = false;
        std::vector<Card> back;
        // The whole path back is walked: text to indices, then each index to a card of the same
        // deck.
        for (int index : card_indices(text, &bad)) {
            auto card = card_at_index(c.deck, index);
            ASSERT_TRUE(card.ok()) << card.error();
            back.push_back(*card);
        }
        EXPECT_FALSE(bad);
        EXPECT_EQ(back, c.cards);
        EXPECT_EQ(hand_card_count(text), static_cast<int>(c.cards.size()));
    }
}

TEST(CardLists, ACardOutsideTheDeckIsWrittenAsNoCard)
{
    // 2p is in no 36-card deck; writing any real index for it would show the reader another card.
    EXPECT_EQ(snapshot_index(DeckSize::Cards36, named("2p")), -1);
    // The unknown card keeps its entry, so the hand still counts two cards.
    EXPECT_EQ(hand_text(named_cards({"6p", "2p"}), DeckSize::Cards36), "0:-1");
    EXPECT_EQ(snapshot_index(DeckSize::Cards24, named("14k")), 23);
}

TEST(CardLists, AnotherSeatsHiddenHandShowsOnlyHowManyCardsItHolds)
{
    for (std::size_t count : {0u, 1u, 3u, 6u, 20u}) {
        SCOPED_TRACE(count);
        std::string text = hidden_hand_text(count);
        EXPECT_EQ(hand_card_count(text), static_cast<int>(count));
        // An empty text still splits into one empty entry, which is not the placeholder, so a
        // count of zero has to stay out of this loop.
        if (count > 0) {
            for (std::string_view entry : table_entries(text))
                EXPECT_EQ(entry, kHiddenCard);
        }
        // The placeholder reads as an integer, so a strict reader of the whole text accepts it.
        bool bad = false;
        // Each hidden card reads as -1, the same index that a card outside the deck gets; it must
        // not be looked up as a real card.
        EXPECT_EQ(card_indices(text, &bad), std::vector<int>(count, -1));
        EXPECT_FALSE(bad);
    }
    EXPECT_EQ(hidden_hand_text(3), "-1:-1:-1");
}

TEST(CardLists, HandsAreReadAsOlderServersSentThem)
{
    struct Case {
        const char* text;
        std::vector<int> indices;
        bool bad;
        int parts;
        int cards;
    };
    // Colons at either end are ignored, but an empty part between two cards counts as a part and
    // sets bad. A bad part does not stop the reading: "3:x:5" still yields 3 and 5. Leading zeros
    // and negative numbers are accepted.
    const Case cases[] = {
        {":3:17:", {3, 17}, false, 2, 2},
        {"3:17", {3, 17}, false, 2, 2},
        {"::4::", {4}, false, 1, 1},
        {" ", {}, false, 1, 0},
        {"", {}, false, 1, 0},
        {": :", {}, false, 1, 0},
        {"3:x:5", {3, 5}, true, 3, 3},
        {"3::5", {3, 5}, true, 3, 3},
        {"04:-2", {4, -2}, false, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        bool bad = false;
        EXPECT_EQ(card_indices(c.text, &bad), c.indices);
        EXPECT_EQ(bad, c.bad);
        EXPECT_EQ(hand_part_count(c.text), c.parts) << "an empty text counts as one part";
        EXPECT_EQ(hand_card_count(c.text), c.cards) << "an empty hand holds no card";
    }
    // Exactly one space counts as empty, the same as no text at all; two spaces do not.
    EXPECT_TRUE(is_empty_hand(" "));
    EXPECT_TRUE(is_empty_hand(""));
    EXPECT_FALSE(is_empty_hand("0"));
    EXPECT_FALSE(is_empty_hand("  "));
}

// --- The table ------------------------------------------------------------------------------------

TEST(TableTexts, AttacksAndCoveredPairsReadBackAsTheTableWritten)
{
    const DeckSize deck = DeckSize::Cards36;
    // In this deck 10h is 9 + 4 = 13, 10b is 18 + 4 = 22 and 11b is 23. The covers 12h and 6p are
    // 15 and 0. The middle pair is uncovered, so it appears among the attacks but not in the
    // covered text.
    const std::vector<TablePair> table{
        {named("10h"), named("12h")}, {named("10b"), std::nullopt}, {named("11b"), named("6p")}};
    const std::string attacks = table_text(table, deck);
    const std::string covered = covered_text(table, deck);
    EXPECT_EQ(attacks, "13:22:23");
    EXPECT_EQ(covered, "10h!15:11b!0");

    // Neither text is enough alone: the attacks give the order and the cards laid, and the covered
    // pairs only add covers to them.
    std::vector<TablePair> back;
    for (std::string_view entry : table_entries(attacks)) {
        auto index = read_card_index(entry);
        ASSERT_TRUE(index.has_value()) << entry;
        auto card = card_at_index(deck, *index);
        ASSERT_TRUE(card.ok()) << card.error();
        back.push_back({*card, std::nullopt});
    }
    for (std::string_view entry : covered_entries(covered)) {
        auto pair = parse_covered_entry(entry);
        ASSERT_TRUE(pair.has_value()) << entry;
        auto attack = parse_card_name(pair->attack_name);
        auto cover = card_at_index(deck, pair->cover_index);
        ASSERT_TRUE(attack.ok() && cover.ok()) << entry;
        // Pairs are matched by the attacking card, not by position, because uncovered attacks are
        // missing from the covered text and shift the entries after them.
        for (TablePair& laid : back)
            if (laid.attack == *attack)
                laid.cover = *cover;
    }
    EXPECT_EQ(back, table);
}

TEST(TableTexts, AnEmptyTableIsOneEmptyEntryAndCoversNothing)
{
    EXPECT_EQ(table_text({}, DeckSize::Cards52), "");
    EXPECT_EQ(covered_text({}, DeckSize::Cards52), "");
    EXPECT_EQ(covered_text({{named("7p"), std::nullopt}}, DeckSize::Cards52), "");
    EXPECT_TRUE(is_empty_table(""));
    // The single empty entry means that the number of entries cannot be taken for the number of
    // cards; is_empty_table has to be asked first.
    EXPECT_EQ(table_entries(""), (std::vector<std::string_view>{""}));
    EXPECT_FALSE(is_empty_table("0"));
    EXPECT_EQ(table_entries("0"), (std::vector<std::string_view>{"0"}));
    EXPECT_EQ(table_entries("3::4"), (std::vector<std::string_view>{"3", "", "4"}));
}

TEST(TableTexts, CoveredEntriesAndTheirRefusals)
{
    struct EntriesCase {
        const char* text;
        std::vector<std::string_view> entries;
    };
    // Unlike table_entries, an empty text gives no entries here, and neither does a lone "x".
    // Splitting does not check the pieces: "a:b" gives two entries, and it is left to
    // parse_covered_entry to refuse them.
    const EntriesCase lists[] = {
        {"", {}},
        {"x", {}},
        {"9h!13", {"9h!13"}},
        {"9h!13:7p!0", {"9h!13", "7p!0"}},
        {"a:b", {"a", "b"}},
        {":", {"", ""}},
    };
    for (const EntriesCase& c : lists)
        EXPECT_EQ(covered_entries(c.text), c.entries) << "'" << c.text << "'";

    struct EntryCase {
        const char* entry;
        std::optional<CoveredEntry> pair;
    };
    // A pair needs exactly one "!" with a complete integer after it, so a second "!" or a trailing
    // space is refused. Index 0 is a valid cover and must not be mistaken for a missing one.
    const EntryCase entries[] = {
        {"9h!13", CoveredEntry{"9h", 13}},
        {"14k!0", CoveredEntry{"14k", 0}},
        {"9h", std::nullopt},
        {"9h!", std::nullopt},
        {"9h!x", std::nullopt},
        {"9h!1!2", std::nullopt},
        {"9h!13 ", std::nullopt},
        {"", std::nullopt},
    };
    for (const EntryCase& c : entries)
        EXPECT_EQ(parse_covered_entry(c.entry), c.pair) << "'" << c.entry << "'";

    // The covering cards alone, as the move log reads them; entries that are no pair drop out.
    EXPECT_EQ(cover_indices("9h!13:x:7p!0:8b!y"), (std::vector<int>{13, 0}));
    EXPECT_TRUE(cover_indices("").empty());
}

// --- Rule flags -----------------------------------------------------------------------------------

TEST(RuleFlagsText, EveryCombinationReadsBackAsWritten)
{
    // Bit 0 is the first flag, so bits = 5 gives "1:0:1" and bits = 2 gives "0:1:0".
    for (int bits = 0; bits < 8; ++bits) {
        RuleFlags flags{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
        std::string text = rule_flags_text(flags);
        SCOPED_TRACE(text);
        // Three digits and two colons.
        EXPECT_EQ(text.size(), 5u);
        auto parsed = parse_rule_flags(text);
        ASSERT_TRUE(parsed.ok());
        EXPECT_EQ(*parsed, flags);
        auto digits = parse_rule_flag_digits(text);
        ASSERT_TRUE(digits.ok());
        EXPECT_EQ(*digits, flags);
        RuleFlagsReading reading = read_rule_flags(text);
        EXPECT_TRUE(reading.complete);
        EXPECT_EQ(reading.flags, flags);
        for (int part = 0; part < 3; ++part)
            EXPECT_EQ(reading.flags.on(part), (bits >> part & 1) != 0) << part;
    }
    EXPECT_EQ(rule_flags_text({false, true, false}), "0:1:0");
    // An empty separator joins the digits into a single field.
    EXPECT_EQ(rule_flags_text({true, false, true}, ""), "101") << "the short room line's one field";
}

TEST(RuleFlagsText, ZeroIsOffAndAnythingElseIsOnAndOnlyTheTableForgivesMissingParts)
{
    struct Case {
        const char* text;
        RuleFlags flags; // as read, part by part
        bool complete;   // the table's reading found all three parts
        bool three;      // exactly three parts: the snapshot's form
        bool digits;     // and each "0" or "1": a new room's form
    };
    // An empty part is not "0" and so counts as on, which is why "" reads as the first flag on and
    // "::" as all three. Parts that are absent are off and clear complete. A fourth part is
    // ignored by read_rule_flags, even when it is "1", but makes both strict parsers fail.
    const Case cases[] = {
        {"0:0:0", {false, false, false}, true, true, true},
        {"1:0:1", {true, false, true}, true, true, true},
        {"0:1:0", {false, true, false}, true, true, true},
        {"2:yes:0", {true, true, false}, true, true, false},
        {"yes:2:x", {true, true, true}, true, true, false},
        {"::", {true, true, true}, true, true, false},
        {"1:1", {true, true, false}, false, false, false},
        {"0:0", {false, false, false}, false, false, false},
        {"1", {true, false, false}, false, false, false},
        {"0", {false, false, false}, false, false, false},
        {"", {true, false, false}, false, false, false},
        {"0:0:0:0", {false, false, false}, true, false, false},
        {"0:0:0:1", {false, false, false}, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        RuleFlagsReading reading = read_rule_flags(c.text);
        EXPECT_EQ(reading.flags, c.flags);
        EXPECT_EQ(reading.complete, c.complete);
        auto parsed = parse_rule_flags(c.text);
        // A mismatch ends the test here; the check below then keeps the value from being read when
        // a refusal was the expected result.
        ASSERT_EQ(parsed.ok(), c.three);
        if (parsed.ok()) {
            EXPECT_EQ(*parsed, c.flags);
        }
        auto digits = parse_rule_flag_digits(c.text);
        ASSERT_EQ(digits.ok(), c.digits);
        if (digits.ok()) {
            EXPECT_EQ(*digits, c.flags);
        }
    }
}

// --- The end of a game ----------------------------------------------------------------------------

TEST(EndNotice, ABrokenOffGameReadsBackAsWrittenAndANormalEndIsToldApart)
{
    struct Case {
        std::string_view text;
        int seat;
    };
    // Seat -1 has to come back as -1, which is not the same as no seat: std::nullopt stands for a
    // seat that was missing or unreadable.
    const Case written[] = {{"Игрок покинул игру", 4}, {"Сервер остановлен", -1}, {"", 0}};
    for (const Case& c : written) {
        std::string notice = broken_off_notice(c.text, c.seat);
        SCOPED_TRACE(notice);
        EXPECT_FALSE(is_game_over_text(notice));
        EXPECT_EQ(read_end_notice(notice), (EndNotice{c.text, true, c.seat}));
    }
    EXPECT_EQ(broken_off_notice("x", 2), "x:yes:2");

    struct ReadCase {
        const char* text;
        EndNotice notice;
    };
    // Only "yes" in lower case sets the flag; "no" and "YES" leave it false. A seat that is not a
    // number is dropped without affecting the text or the flag.
    const ReadCase read[] = {
        {"", {"", false, std::nullopt}},
        {"x", {"x", false, std::nullopt}},
        {"x:no:2", {"x", false, 2}},
        {"x:yes", {"x", true, std::nullopt}},
        {"x:yes:z", {"x", true, std::nullopt}},
        {"x:YES:1", {"x", false, 1}},
    };
    for (const ReadCase& c : read)
        EXPECT_EQ(read_end_notice(c.text), c.notice) << "'" << c.text << "'";

    // The fields of a broken-off notice may follow the text without hiding a normal end.
    for (std::string_view over : {kGameOverText, std::string_view("Игра окончена GAMEOVER!:yes:1")})
        EXPECT_TRUE(is_game_over_text(over)) << over;
    // The word without its exclamation mark is not enough.
    EXPECT_FALSE(is_game_over_text("GAMEOVER"));
}

} // namespace
} // namespace durak::core

namespace {

TEST(RefillList, WritesTheDealtSeatsAndReadsEachEntryBack)
{
    using durak::core::Refill;
    const std::vector<Refill> refill = {{1, 4}, {3, 0}, {0, 2}};
    const std::string list = durak::core::refill_list(refill);
    // Each entry is seat, "!", number of cards, and entries are joined by "-". Seat 3 draws 0 and
    // is skipped, so the list read back is shorter than the one written.
    EXPECT_EQ(list, "1!4-0!2") << "a seat that draws nothing is left out";
    std::vector<Refill> read;
    for (std::string_view entry : durak::core::split_fields(list, '-'))
        read.push_back(durak::core::read_refill(entry).value());
    EXPECT_EQ(read, (std::vector<Refill>{{1, 4}, {0, 2}}));
    EXPECT_EQ(durak::core::refill_list({}), "");

    // Both sides of a single "!" must be numbers. A negative count is refused too; its minus sign
    // would clash with the separator between entries.
    for (std::string_view bad : {"", "1", "1!", "!2", "x!2", "1!x", "1!-2", "1!2!3"})
        EXPECT_FALSE(durak::core::read_refill(bad)) << bad;
}

} // namespace
