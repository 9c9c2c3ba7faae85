// The room browser: the list built from each room list (filters, item texts and markers, places),
// malformed lines, the filter controls, the refresh from all rooms, joining from an item, and the
// scroll limits.

#include "core/records.h"
#include "menu_fixture.h"

#include "lobby/quick_game.h"

using namespace durak;
using namespace durak::lobby_test;
using lobby::room_item::kBody;
using platform::Node;

namespace {

// A long room line: name, creator, the three flags, seats, seated, code, deck, stake.
std::string line(std::string creator, std::string flags, int seats, int seated, int code, std::string stake,
                 std::string deck = "36")
{
    // The flags are written with commas in the tests for readability and turned into three
    // separate fields here.
    auto f = flags;
    for (char& c : f)
        if (c == ',')
            c = ':';
    // The deck goes before the stake, the reverse of the parameter order. line("anna", "1,0,1", 2,
    // 1, 17, "500", "52") gives "Комната:anna:1:0:1:2:1:17:52:500".
    return "Комната:" + creator + ":" + f + ":" + std::to_string(seats) + ":" + std::to_string(seated) + ":" +
           std::to_string(code) + ":" + deck + ":" + stake;
}

class Browser : public MenuFixture {
protected:
    // The room list as the server sends it, through the game connection.
    void receive_roomlist(std::vector<std::string> lines)
    {
        // The lines are packed into a real record and delivered as bytes, so decoding and dispatch
        // are exercised along with the browser.
        core::roomlist record;
        record.arrrooms = std::move(lines);
        std::vector<std::uint8_t> payload;
        // A fatal assertion needs a function returning void, and it leaves only this helper; the
        // calling test goes on.
        ASSERT_TRUE(core::append_record(payload, record).ok());
        endpoint().deliver(payload);
        engine.step(0.02);
        engine.step(0.02);  // the old items go at the end of the frame they were replaced in
    }
    // Replaced items stay children of the list until the end of their frame, so those already
    // marked for destruction are left out of the count.
    std::vector<Node*> items()
    {
        std::vector<Node*> listed;
        Node& list = *rooms->Content;
        for (std::size_t i = 0; i < list.child_count(); ++i)
            if (!list.child(i)->destroy_requested())
                listed.push_back(list.child(i));
        return listed;
    }
    // Sets the balance directly on the menu, without a profile. Call it before a room list
    // arrives, since rooms with a higher stake are not listed.
    void coins(int amount) { menu->Monets = amount; }
};

std::string text(Node* body, std::size_t child) { return body->child(child)->text()->text; }

} // namespace

TEST_F(Browser, EachRoomListRebuildsTheItemsInOrder)
{
    // The balance sits on the boundary: a stake of 1000 is still listed and one of 1001 is not.
    coins(1000);
    receive_roomlist({line("full", "0,0,0", 2, 2, 1, "100"), line("anna", "1,0,1", 2, 1, 17, "500", "52"),
                      line("boris", "0,0,0", 2, 0, 18, "1000"), line("rich", "0,0,0", 2, 0, 19, "1001")});
    auto listed = items();
    ASSERT_EQ(listed.size(), 2u);
    // Slots follow the room lines, not the listed items, so an unlisted room leaves an empty slot
    // that must be checked before use.
    EXPECT_EQ(rooms->items.size(), 4u) << "one slot per room line";
    EXPECT_FALSE(rooms->items[0]) << "the full room is not listed";

    Node& first = *listed[0];
    EXPECT_EQ(first.name(), "17");
    EXPECT_EQ(first.child(1)->name(), "17");
    Node* body = first.child(kBody);
    EXPECT_EQ(text(body, 0), "500");
    EXPECT_EQ(text(body, 1), "1/2");
    EXPECT_EQ(text(body, 2), "anna");
    EXPECT_EQ(text(body, 9), "52");
    // Children 3 to 5 mark the three flags as off and children 6 to 8 mark them as on, so the
    // flags 1,0,1 show children 4, 6 and 8.
    const bool shown[6] = {false, true, false, true, false, true};  // a off? no; b off; c off? no; a, c on
    for (std::size_t k = 0; k < 6; ++k)
        EXPECT_EQ(body->child(3 + k)->active_self(), shown[k]) << "marker " << 3 + k;

    EXPECT_EQ(first.local_position().xy(), (platform::Vec2{0, 600})) << "the first listed item, though line 0 was not";
    // Places are counted over listed items only, each 130 high with a gap of 20, which puts the
    // second at 450.
    EXPECT_FLOAT_EQ(listed[1]->local_position().y, 600 - 130 - 20);
    EXPECT_EQ(rooms->LastPref.get(), listed[1]);

    // The same room comes back with one seat taken, which shows that its item is built anew from
    // the latest line.
    receive_roomlist({line("boris", "0,0,0", 2, 1, 18, "1000")});
    listed = items();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]->name(), "18");
    EXPECT_EQ(text(listed[0]->child(kBody), 1), "1/2");
}

TEST_F(Browser, MalformedRoomLinesAreSkipped)
{
    coins(1000);
    // The capture has to exist before the list arrives, or the message about the bad stake would
    // be missed.
    platform::LogCapture log;
    // The good line comes last, so a bad line that stopped the reading would leave the list empty.
    receive_roomlist({
        "Комната:anna:0:0:0:2:0",                 // fewer fields
        "Комната:anna:0:0:0:2:0:x1:36:100",       // a code that is no number
        "Комната:anna:0:0:0:два:0:5:36:100",      // seats that are no number
        line("anna", "0,0,0", 2, 0, 6, "сто"),    // a stake that is no number
        line("boris", "0,0,0", 2, 0, 7, "100"),
    });
    auto listed = items();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]->name(), "7");
    // A malformed line leaves no record at all, unlike a well-formed room that is filtered out,
    // which still has its slot in items.
    EXPECT_EQ(rooms->rooms.size(), 1u);
    EXPECT_TRUE(log.contains("\"сто\" is not a decimal number"));
}

TEST_F(Browser, TheFilterStakeNeedsTheCoins)
{
    Node& slider = *rooms->CostSl;
    // Slider position 1 stands for a stake of 100, so 99 coins are one short and the slider must
    // fall back to 0.
    coins(99);
    slider.slider()->set_value_without_notify(1);
    rooms->SetCost();
    EXPECT_FLOAT_EQ(slider.slider()->value(), 0);
    EXPECT_EQ(rooms->CostTExt->text()->text, "Ставка >= 0");
    EXPECT_EQ(rooms->cost, 0);

    coins(100);
    slider.slider()->set_value_without_notify(1);
    rooms->SetCost();
    EXPECT_EQ(rooms->CostTExt->text()->text, "Ставка >= 100");
    EXPECT_EQ(rooms->cost, 100);

    // Moving back to 0 does not lift the filter: the minimum of 100 set just before stays.
    slider.slider()->set_value_without_notify(0);
    rooms->SetCost();
    EXPECT_EQ(rooms->cost, 100) << "position 0 leaves the minimum in force";

    rooms->PlarSL->slider()->set_value_without_notify(4);
    rooms->SetPlayers();
    EXPECT_EQ(rooms->Players, 4);
    EXPECT_EQ(rooms->PlarText->text()->text, "Игроков - 4");
}

TEST_F(Browser, RuleButtonsSetTheirFlagAndMarker)
{
    // The rows run in order on one browser, each pair switching a flag on and then off. Buttons 1,
    // 3 and 4 switch on, while 0, 2 and 5 switch off, so the last pair is the other way round.
    const struct {
        int num;
        bool perevoda, podkita, kozurs;
        // These are places in RejimiTogGam: child 0 of the first must be shown and child 0 of the
        // second hidden.
        int marked, unmarked;
    } cases[] = {
        {1, true, false, false, 1, 0},  {0, false, false, false, 0, 1}, {3, false, true, false, 3, 2},
        {2, false, false, false, 2, 3}, {4, false, false, true, 4, 5},  {5, false, false, false, 5, 4},
    };
    rooms->OpenSet();  // the rule buttons are on the filter panel
    for (const auto& c : cases) {
        rooms->RejimiTog[static_cast<std::size_t>(c.num)]->click();  // the buttons are wired when the browser wakes
        EXPECT_EQ(rooms->perevoda, c.perevoda) << c.num;
        EXPECT_EQ(rooms->podkita, c.podkita) << c.num;
        EXPECT_EQ(rooms->kozurs, c.kozurs) << c.num;
        EXPECT_TRUE(rooms->RejimiTogGam[static_cast<std::size_t>(c.marked)]->child(0)->active_self()) << c.num;
        EXPECT_FALSE(rooms->RejimiTogGam[static_cast<std::size_t>(c.unmarked)]->child(0)->active_self()) << c.num;
    }
    // A number past the six buttons must leave the flag off, as button 5 left it.
    rooms->SetRejim(6);
    EXPECT_FALSE(rooms->kozurs);
}

TEST_F(Browser, FiltersApplyWhenAppliedOrToggledAndToEveryRoomList)
{
    coins(1000);
    receive_roomlist({line("plain", "0,0,0", 2, 0, 1, "0"), line("transfer", "1,0,0", 2, 0, 2, "0")});
    ASSERT_EQ(items().size(), 2u);

    rooms->OpenSet();
    EXPECT_TRUE(rooms->PanelWithRejims->active_self());
    // Rule 1 asks for rooms whose first flag is set, which keeps "transfer" and drops "plain".
    rooms->SetRejim(1);
    rooms->Primenit();
    EXPECT_FALSE(rooms->PanelWithRejims->active_self());
    EXPECT_TRUE(rooms->OFON->button()->interactable);
    // The button names what a press will do, not the present state: it offers to switch off, in
    // red, while the filters are on, and to switch on, in green, while they are off.
    EXPECT_EQ(rooms->FUCKOFF->text()->text, "ВЫКЛЮЧИТЬ");
    EXPECT_EQ(rooms->FUCKOFF->color(), (platform::Color{1, 0.25f, 0.15f, 1}));
    engine.step(0.02);
    ASSERT_EQ(items().size(), 1u) << "applied at once, not at the next room list";
    EXPECT_EQ(items()[0]->name(), "2");

    // The same two lines arrive again to show that the filter also holds for a new list, not just
    // at the moment it was applied.
    receive_roomlist({line("plain", "0,0,0", 2, 0, 1, "0"), line("transfer", "1,0,0", 2, 0, 2, "0")});
    ASSERT_EQ(items().size(), 1u);
    EXPECT_EQ(items()[0]->name(), "2");

    rooms->OFFSORT();
    EXPECT_FALSE(rooms->SORTING);
    EXPECT_EQ(rooms->FUCKOFF->text()->text, "ВКЛЮЧИТЬ");
    EXPECT_EQ(rooms->FUCKOFF->color(), (platform::Color{0.14f, 1, 0.17f, 1}));
    engine.step(0.02);
    EXPECT_EQ(items().size(), 2u) << "the filters off at once";
    // The second press brings back the filter chosen earlier; switching off does not clear the
    // chosen rule.
    rooms->OFFSORT();
    EXPECT_TRUE(rooms->SORTING);
    engine.step(0.02);
    EXPECT_EQ(items().size(), 1u);
}

TEST_F(Browser, AllRoomsRefreshTheListedItems)
{
    coins(1000);
    receive_roomlist({line("anna", "0,0,0", 2, 0, 17, "100")});
    // The record shares code 17 with the listed item, and its stake and seated count differ, so
    // both texts have to change.
    core::modelroom now;
    now.code = 17;
    now.Stol = "250";
    now.MaxPLayers = 2;
    now.kolvoPlayers = 1;
    rooms->set_allrooms({now});
    // Storing the rooms and refreshing the items are separate calls, and the stored records must
    // be in place before the refresh.
    rooms->SynsRooms();
    Node* body = items()[0]->child(kBody);
    EXPECT_EQ(text(body, 0), "250");
    EXPECT_EQ(text(body, 1), "1/2");
    // The result points at the stored record itself, not at a copy, and is null for an unknown
    // code.
    EXPECT_EQ(rooms->find_in_allrooms(17), &rooms->allrooms[0]);
    EXPECT_EQ(rooms->find_in_allrooms(18), nullptr);
}

TEST_F(Browser, TouchingAnItemJoinsItsRoom)
{
    coins(1000);
    receive_roomlist({line("anna", "0,0,0", 2, 1, 17, "500")});
    items()[0]->child(kBody)->click();
    EXPECT_EQ(sent().back(), "TakeRoom:17:vasya");
    // Joining records the room, its stake and the balance in the session as well as sending the
    // request.
    EXPECT_EQ(session().room, 17);
    EXPECT_EQ(session().MineHowInRoom, 500);
    EXPECT_EQ(session().Monets, 1000);
}

TEST_F(Browser, TheQuickGameJoinsByTheLastChoiceThatJoiningKept)
{
    // Room 19 costs 5000, more than the coins cover, so it is neither listed nor a candidate for
    // the quick game.
    coins(1000);
    receive_roomlist({line("anna", "0,0,0", 2, 1, 17, "500"), line("boris", "1,0,0", 2, 1, 18, "250", "52"),
                      line("vera", "1,0,0", 2, 1, 19, "5000", "52"), line("gleb", "1,0,0", 2, 1, 20, "100", "52")});
    // The first time: 2 seats, 36 cards, the plain game.
    menu->QuickGame();
    // Room 17 is the only one with a deck of 36 and no rule set.
    EXPECT_EQ(sent().back(), "TakeRoom:17:vasya");
    EXPECT_EQ(session().MineHowInRoom, 500);

    // Joining a room from the list keeps its seats, deck and rules for the next quick game, which
    // then takes such a room the coins cover, the lowest stake of equally full ones.
    ASSERT_NE(items()[1], nullptr);
    // Item 1 is room 18, so the kept choice is 2 seats, deck 52 and the flags 1, 0, 0, joined by
    // colons.
    items()[1]->child(kBody)->click();
    EXPECT_EQ(store->get_string(lobby::kQuickChoiceKey), "2:52:1:0:0");
    // Rooms 18 and 20 both fit with one of two seats taken, so the stake decides: 100 beats 250.
    menu->QuickGame();
    EXPECT_EQ(sent().back(), "TakeRoom:20:vasya");
    EXPECT_EQ(session().MineHowInRoom, 100);
}

TEST_F(Browser, TheListIsHeldWithinItsScrollLimits)
{
    coins(1000);
    Node& list = *rooms->Content;
    // This place is outside the limits that apply once rooms are listed, so staying there shows
    // that an empty list is not pulled back.
    list.set_local_position({0, -300, 0});
    engine.step(0.02);
    EXPECT_FLOAT_EQ(list.local_position().y, -300) << "no limits while there is no room line";

    receive_roomlist({line("anna", "0,0,0", 2, 0, 17, "0"), line("boris", "0,0,0", 2, 0, 18, "0")});
    // The sideways offset is deliberate: the limits must also bring x back to 0.
    list.set_local_position({40, -300, 0});
    engine.advance(2.0, 0.02);
    EXPECT_NEAR(list.local_position().y, 0, 1);
    EXPECT_FLOAT_EQ(list.local_position().x, 0);

    // Past the bottom: the last item at 450 means the list may rise up to 150.
    list.set_local_position({0, 1000, 0});
    // One frame has to start the pull; the two seconds that follow give it time to finish.
    engine.step(0.02);
    EXPECT_LT(list.local_position().y, 1000);
    engine.advance(2.0, 0.02);
    EXPECT_LE(list.local_position().y, 150.5f);

    // Passing true suspends the limits. A whole second follows because any pull still acting would
    // have moved the list by then.
    rooms->Scrrooll(true);
    list.set_local_position({0, -300, 0});
    engine.advance(1.0, 0.02);
    EXPECT_FLOAT_EQ(list.local_position().y, -300) << "a drag holds the list where the finger is";
}
