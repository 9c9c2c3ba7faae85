/*
 * Checks the rules that decide whether a card may join a bout: rank matching against the table,
 * the defender's capacity, the limit of six attacks and passing the attack on. The matching rules
 * get positions written as text, which the helpers turn into attacks with an optional cover. The
 * capacity rules take bare counts, so unbeaten attacks have to be counted before they are asked.
 */
#include "core/move_legality.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

namespace durak::core {
namespace {

// The name must be one that parse_card_name accepts, because the result is dereferenced unchecked.
Card card(std::string_view name)
{
    return *parse_card_name(name);
}

// "9h" attacks, "9h/10h" is beaten by 10h.
std::vector<TablePair> table_of(std::vector<std::string> pairs)
{
    std::vector<TablePair> table;
    for (const std::string& pair : pairs) {
        // Without a slash, find gives npos and substr(0, npos) takes the whole text, so the attack
        // stays uncovered.
        auto slash = pair.find('/');
        TablePair entry{card(pair.substr(0, slash)), std::nullopt};
        if (slash != std::string::npos)
            entry.cover = card(pair.substr(slash + 1));
        table.push_back(entry);
    }
    return table;
}

// The two rules that read a card against the table: what a throw-in must match, and what passes
// the attack on.
TEST(MoveLegality, AThrowInMatchesARankOnTheTableAndATransferTheRankOfEveryUncoveredAttack)
{
    using Rule = bool (*)(std::span<const TablePair>, Card);
    struct Case {
        Rule rule;
        std::vector<std::string> table;
        const char* card;
        bool holds;
    };
    // Both rules share one signature, so a single case table can drive either through a pointer.
    const Rule throw_in = rank_on_table, transfer = transfer_matches;
    // A throw-in may match a cover as well as an attack: 6h joins "14b/6k" through the 6. A
    // transfer fails as soon as one attack is covered, even when the ranks match, and an empty
    // table refuses both.
    const Case cases[] = {
        {throw_in, {"9h/12h"}, "9k", true},       {throw_in, {"9h/12h"}, "12p", true},
        {throw_in, {"9h/12h"}, "10p", false},     {throw_in, {"9h", "7p/7h"}, "7b", true},
        {throw_in, {}, "9k", false},              {throw_in, {"14b/6k"}, "6h", true},
        {transfer, {"9h"}, "9k", true},           {transfer, {"9h", "9k"}, "9p", true},
        {transfer, {"9h", "9k", "9p"}, "9b", true}, {transfer, {"9h", "10k"}, "9p", false},
        {transfer, {"9h/10h"}, "9k", false},      {transfer, {"9h", "9k/14k"}, "9p", false},
        {transfer, {}, "9k", false},              {transfer, {"9h"}, "10h", false},
    };
    for (const Case& c : cases) {
        const auto table = table_of(c.table);
        EXPECT_EQ(c.rule(table, card(c.card)), c.holds)
            << (c.rule == throw_in ? "throw-in " : "transfer ") << c.card << " on " << c.table.size() << " pairs";
    }
}

TEST(MoveLegality, TheDefenderNeverFacesMoreUnbeatenCardsThanItHoldsAndABoutHoldsSixAttacks)
{
    EXPECT_EQ(unbeaten_count(table_of({"9h", "9k/10k", "9p"})), 2);
    EXPECT_EQ(unbeaten_count(table_of({})), 0);
    struct Case {
        int unbeaten, defender_cards;
        bool another;
    };
    // The unbeaten count must be strictly below the cards held: 2 against 3 leaves room, 3 against
    // 3 does not.
    for (const Case& c : {Case{3, 3, false}, Case{2, 3, true}, Case{0, 1, true}, Case{0, 0, false}, Case{5, 9, true}})
        EXPECT_EQ(defender_can_face_another(c.unbeaten, c.defender_cards), c.another) << c.unbeaten << " of " << c.defender_cards;
    EXPECT_TRUE(room_for_another_attack(0));
    EXPECT_TRUE(room_for_another_attack(5));
    EXPECT_FALSE(room_for_another_attack(6)) << "a seventh attacking card never joins a bout";
    EXPECT_FALSE(room_for_another_attack(7));
}

TEST(MoveLegality, ATransferNeedsANextDefenderWhoCanHoldEveryCardOfTheBout)
{
    struct Hold {
        int attacking, next_cards;
        bool holds;
    };
    // The transferring card joins the bout, so the next defender needs one card more than are
    // attacking: 2 onto 2 fails, 2 onto 3 holds. Six onto 9 fails despite enough cards, since a
    // seventh attack is not allowed.
    for (const Hold& c : {Hold{1, 2, true}, Hold{2, 2, false}, Hold{2, 3, true}, Hold{3, 4, true}, Hold{5, 6, true},
                          Hold{6, 9, false}})
        EXPECT_EQ(next_defender_can_hold(c.attacking, c.next_cards), c.holds) << c.attacking << " onto " << c.next_cards;
}

} // namespace
} // namespace durak::core
