// The menu's rules that need no scene: the coin abbreviation, the friends list, invitations, stake
// positions and their captions, and which room lines the browser lists.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lobby/menu_texts.h"

using namespace durak;
using namespace durak::lobby;

// Below 10000 the number stays whole. From there to 999999 it is thousands with one digit, cut and
// not rounded: 10999 is 10.999 thousand and gives 10.9K, while 10000 drops the empty decimal. From
// a million on only 1KK+ and 2KK+ exist, so even the largest int gives 2KK+.
TEST(CoinText, AbbreviatesByTheTable)
{
    const struct {
        int coins;
        const char* text;
    } cases[] = {
        {-5, "-5"},        {0, "0"},           {9999, "9999"},        {10000, "10K"},     {10500, "10.5K"},
        {10999, "10.9K"},  {99999, "99.9K"},   {100000, "100K"},      {123456, "123.4K"}, {999999, "999.9K"},
        {1000000, "1KK+"}, {1999999, "1KK+"},  {2000000, "2KK+"},     {2147483647, "2KK+"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(coin_text(c.coins), c.text) << c.coins;
}

// Only the outer separators are trimmed; an empty entry in the middle stays. An empty list gives
// one empty entry and not none, so the size alone cannot tell "no friends" from one friend. The
// entries are string_views, so the list's text must outlive them.
TEST(ProfileFields, ListEntriesTrimTheSeparatorsAtBothEnds)
{
    const struct {
        const char* list;
        std::vector<std::string_view> entries;
    } cases[] = {
        {":anna:boris:", {"anna", "boris"}},
        {"anna:boris", {"anna", "boris"}},
        {"", {""}},
        {":::", {""}},
        {"anna::boris", {"anna", "", "boris"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(list_entries(c.list), c.entries) << c.list;
}

// The match is exact: one space means no frame, but two spaces or "-2" count as a frame id.
TEST(ProfileFields, NoFrameValues)
{
    for (const char* none : {"-1", "", " "})
        EXPECT_TRUE(is_no_frame(none)) << '"' << none << '"';
    for (const char* frame : {"1", "0", "-2", "  "})
        EXPECT_FALSE(is_no_frame(frame)) << '"' << frame << '"';
}

TEST(Stakes, APositionStandsOnlyWhenTheCoinsCoverIt)
{
    // The slider's value is cut to a whole position, so 7.5 is 7, whose 10000 coins are just
    // covered. Too few coins give 0 and not the next lower stake: 249 coins at position 2 would
    // pay for position 1, yet the result is 0. Values outside 1 to 13 give 0 however many coins
    // there are.
    const struct {
        float value;
        int coins;
        int position;
    } cases[] = {
        {1, 99, 0},     {1, 100, 1},          {1.9f, 100, 1},  {2, 249, 0},   {13, 999999, 0},
        {13, 1000000, 13}, {0, 1000000, 0},   {14, 5000000, 0}, {-1, 100, 0}, {7.5f, 10000, 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(affordable_position(c.value, c.coins), c.position) << c.value << " with " << c.coins << " coins";
}

TEST(Stakes, CaptionsOfEveryPosition)
{
    // Ordered by position, with position 1 at index 0. Thousands are shortened only from 10K, and
    // the top stake reads 1KK without the plus that coin_text adds.
    const char* amounts[] = {"100", "250", "500", "1000", "2500", "5000", "10K",
                             "25K", "50K", "100K", "250K", "500K", "1KK"};
    for (int position = 1; position <= 13; ++position) {
        std::string amount = amounts[position - 1];
        EXPECT_EQ(filter_stake_text(position), "Ставка >= " + amount);
        EXPECT_EQ(create_stake_text(position), "Ставка - " + amount);
    }
    EXPECT_EQ(players_text(4), "Игроков - 4");
    // A fraction is printed as it is, while a whole number shows no decimals.
    EXPECT_EQ(players_text(2.5f), "Игроков - 2.5");
}

namespace {

// Fills only what the cases vary; the code is the same for all, since each line is judged by
// itself.
core::modelroom room(std::string type, int seats, int seated, std::string stake)
{
    core::modelroom r;
    r.code = 1;
    r.Type = std::move(type);
    r.MaxPLayers = seats;
    r.kolvoPlayers = seated;
    r.Stol = std::move(stake);
    return r;
}

} // namespace

TEST(RoomFilter, WhichLinesAreListedAndWhichRunningOnesAreOfferedToWatch)
{
    RoomFilter off;                    // filters off, 2 seats
    RoomFilter on;
    on.sorting = true;
    on.perevoda = true;                // wanted flags (on, off, off)
    // Copied after the flags are set, so this filter asks for them as well as for the least stake.
    RoomFilter least = on;
    least.cost = 1000;
    // Being listed asks for everything that watching does, plus a free seat and enough coins. So a
    // full table or one with a stake of 501 against 500 coins can only be watched, while wrong
    // seats, wrong flags or an unreadable stake rule out both.
    const struct {
        const char* what;
        core::modelroom line;
        RoomFilter filter;
        int coins;
        bool listed;
        bool watched;  // were its game running: watching costs nothing, so coins and full seats do not matter
    } cases[] = {
        {"two seats, free, affordable", room("0:0:0", 2, 1, "100"), off, 100, true, true},
        {"a stake of exactly the coins", room("0:0:0", 2, 0, "500"), off, 500, true, true},
        {"a stake above the coins", room("0:0:0", 2, 0, "501"), off, 500, false, true},
        {"no coins yet: only a stake of 0", room("0:0:0", 2, 0, "0"), off, 0, true, true},
        {"no coins yet: a stake of 100", room("0:0:0", 2, 0, "100"), off, 0, false, true},
        {"three seats against the initial 2", room("0:0:0", 3, 1, "0"), off, 100, false, false},
        {"full", room("0:0:0", 2, 2, "0"), off, 100, false, true},
        {"filters off ignore the flags", room("1:1:1", 2, 0, "0"), off, 100, true, true},
        {"wanted flags match", room("1:0:0", 2, 0, "0"), on, 100, true, true},
        {"any part but 0 is on", room("yes:0:0", 2, 0, "0"), on, 100, true, true},
        {"a wanted flag is off", room("0:0:0", 2, 0, "0"), on, 100, false, false},
        {"an unwanted flag is on", room("1:0:1", 2, 0, "0"), on, 100, false, false},
        {"below the least stake", room("1:0:0", 2, 0, "999"), least, 5000, false, false},
        {"at the least stake", room("1:0:0", 2, 0, "1000"), least, 5000, true, true},
        {"a stake that is no number", room("0:0:0", 2, 0, "10K"), off, 100000, false, false},
    };
    // Both rules judge the same line and filter; only room_listed is given the coins.
    for (const auto& c : cases) {
        EXPECT_EQ(room_listed(c.line, c.filter, c.coins), c.listed) << c.what;
        EXPECT_EQ(watch_listed(c.line, c.filter), c.watched) << c.what;
    }
}
