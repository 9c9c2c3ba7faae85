// The quick game's choices: the stored last choice and its defaults, which waiting room it joins
// (fit, free seat, stake covered, fullest first), and the room it creates when none fits.

#include "lobby/quick_game.h"

#include "core/room_lines.h"

#include <gtest/gtest.h>

using namespace durak;

namespace {

core::RoomChoice choice(int seats, std::string deck, int a = 0, int b = 0, int c = 0)
{
    core::RoomChoice made;
    made.seats = seats;
    made.deck = std::move(deck);
    made.transfer = a;
    made.throw_in_all = b;
    made.two_trumps = c;
    return made;
}

// A waiting room as the room list carries it.
core::modelroom room(int code, int seats, int seated, std::string deck, std::string flags, std::string stake)
{
    core::modelroom made;
    made.code = code;
    made.MaxPLayers = seats;
    made.kolvoPlayers = seated;
    made.max_in_koloda = std::move(deck);
    made.Type = std::move(flags);
    made.Stol = std::move(stake);
    return made;
}

TEST(QuickChoice, DefaultsToTwoSeatsThirtySixCardsAndThePlainGameAndKeepsTheLastOne)
{
    platform::MemoryKeyValueStore store;
    core::RoomChoice first = lobby::load_quick_choice(store);
    EXPECT_EQ(first.seats, 2);
    EXPECT_EQ(first.deck, "36");
    EXPECT_EQ(first.transfer + first.throw_in_all + first.two_trumps, 0);

    lobby::save_quick_choice(store, choice(4, "52", 1, 0, 1));
    const core::RoomChoice kept = lobby::load_quick_choice(store);
    EXPECT_EQ(kept.seats, 4);
    EXPECT_EQ(kept.deck, "52");
    EXPECT_EQ(kept.transfer, 1);
    EXPECT_EQ(kept.throw_in_all, 0);
    EXPECT_EQ(kept.two_trumps, 1);

    // A stored value that is not a choice (an edited file, an older build) gives the defaults.
    for (const char* bad : {"", "7:36:0:0:0", "5:24:0:0:0", "2:40:0:0:0", "2:36:2:0:0", "2:36:0:0", "x"}) {
        store.set_string(lobby::kQuickChoiceKey, bad);
        EXPECT_EQ(lobby::load_quick_choice(store).seats, 2) << bad;
        EXPECT_EQ(lobby::load_quick_choice(store).deck, "36") << bad;
    }
}

TEST(QuickRoom, JoinsTheFullestFittingRoomWhoseStakeTheCoinsCover)
{
    const std::vector<core::modelroom> rooms = {
        room(1, 2, 1, "36", "0:0:0", "100"),
        room(2, 4, 3, "36", "0:0:0", "100"),    // other seats
        room(3, 2, 1, "52", "0:0:0", "100"),    // other deck
        room(4, 2, 1, "36", "1:0:0", "100"),    // other rules
        room(5, 2, 1, "36", "0:0:0", "5000"),   // above the coins
        room(6, 2, 2, "36", "0:0:0", "100"),    // full
        room(7, 2, 1, "36", "0:0:0", "250"),
        room(8, 2, 1, "36", "0:0:0", "bad"),    // a malformed stake
    };
    EXPECT_EQ(lobby::pick_quick_room(rooms, choice(2, "36"), 1000), 1) << "equals: the lower stake, then the older";
    EXPECT_EQ(lobby::pick_quick_room(rooms, choice(2, "36"), 99), std::nullopt);
    EXPECT_EQ(lobby::pick_quick_room(rooms, choice(4, "36"), 1000), 2);
    EXPECT_EQ(lobby::pick_quick_room(rooms, choice(2, "36", 1), 1000), 4);
    EXPECT_EQ(lobby::pick_quick_room(rooms, choice(3, "24"), 1000), std::nullopt);

    const std::vector<core::modelroom> crowd = {room(1, 6, 2, "36", "0:0:0", "100"), room(2, 6, 4, "36", "0:0:0", "1000"),
                                                room(3, 6, 5, "36", "0:0:0", "2500")};
    EXPECT_EQ(lobby::pick_quick_room(crowd, choice(6, "36"), 1000), 2) << "the fullest the coins cover";
    EXPECT_EQ(lobby::pick_quick_room(crowd, choice(6, "36"), 5000), 3);
}

TEST(QuickRoom, CreatesAtTheLowestStakeOrAFreeTable)
{
    EXPECT_EQ(lobby::quick_room_to_create(choice(3, "36", 0, 1), 1000).stake, 100);
    EXPECT_EQ(lobby::quick_room_to_create(choice(3, "36", 0, 1), 1000).seats, 3);
    EXPECT_EQ(lobby::quick_room_to_create(choice(3, "36", 0, 1), 1000).throw_in_all, 1);
    EXPECT_EQ(lobby::quick_room_to_create(choice(2, "36"), 40).stake, 0) << "too few coins for any stake";
}

} // namespace
