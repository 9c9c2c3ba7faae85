// The inventory and the shop: which owned items are shown and where, the marks of the chosen
// items, the decks' names, the shop's captions and the buy lock, and the requests both panels send.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/cosmetics.h"
#include "lobby/menu_texts.h"
#include "menu_fixture.h"

namespace durak::lobby_test {

namespace {

// Builds the JSON text that a profile carries in WhatBot. The lists are pasted in without
// escaping, so they must not contain quotes or backslashes.
std::string what_bot(std::string_view avatars, std::string_view kolods, std::string_view stols, std::string_view ramki)
{
    return R"({"Avatars":")" + std::string(avatars) + R"(","Kolods":")" + std::string(kolods) + R"(","Stols":")" +
           std::string(stols) + R"(","Ramki":")" + std::string(ramki) + R"("})";
}

} // namespace

TEST(OwnedItems, ListsAreTrimmedOfColonsAndBlankListsHoldNothing)
{
    struct Case {
        const char* text;
        std::vector<std::string> owned;
    };
    // Colons separate items and are also trimmed from the ends, so "::12" gives one item and no
    // empty ones. A single space counts as blank, not as an item named " ".
    const Case cases[] = {
        {":3:7:", {"3", "7"}}, {"3:7", {"3", "7"}}, {"", {}},   {" ", {}},
        {":", {}},             {"::12", {"12"}},    {"def", {"def"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lobby::owned_items(c.text), c.owned) << '"' << c.text << '"';
}

// Opens both panels on a running menu and feeds them profiles through apply, the way a reply
// reaches the menu. Tests then read the resulting nodes, the session and the sent requests.
class Cosmetics : public MenuFixture {
protected:
    void SetUp() override
    {
        MenuFixture::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // test the code below would go on with a menu that may not exist.
        if (HasFatalFailure())
            return;
        // Both panels at once, opened as the main menu's buttons open them, so that each test can
        // look at either.
        menu->OpentInventory(1);
        menu->OpenShop(1);
        engine.step(0.02);
        ASSERT_TRUE(menu->Inventory->active_in_hierarchy());
        ASSERT_TRUE(menu->Shop->active_in_hierarchy());
    }

    // Takes the profile by value and overwrites its WhatBot, so a caller can set the chosen items
    // but not the owned ones through p.
    void apply(std::string_view avatars, std::string_view kolods, std::string_view stols, std::string_view ramki,
               core::Player p = profile())
    {
        p.WhatBot = what_bot(avatars, kolods, stols, ramki);
        menu->ApllyOtvet(p);
    }

    // Gives the positions of the shown entries in list order. Empty references and inactive nodes
    // are left out, so the result can be shorter than the list, and tests check its size before
    // indexing.
    static std::vector<platform::Vec2> places(const std::vector<platform::Ref<Node>>& owned)
    {
        std::vector<platform::Vec2> out;
        for (const auto& ref : owned)
            if (Node* n = ref.get(); n && n->active_self())
                out.push_back(n->local_position().xy());
        return out;
    }

    // The position of the buy button among an entry's children depends on the kind of item, so
    // callers pass the matching Shop constant.
    static Node* buy_of(const platform::Ref<Node>& entry, std::size_t child) { return entry->child(child); }
};

TEST_F(Cosmetics, OwnedItemsAreShownInRowsOfTheirKind)
{
    apply("1:2:3:4:5:6:7", "def", "1:2:3:4:5", "");
    // The spacings are the scene's layout; the rows are the rule.
    const float across = inventory->spaec, down = inventory->spaec2;
    std::vector<platform::Vec2> avatars = places(inventory->AwalbleAvatrs);
    ASSERT_EQ(avatars.size(), 7u);
    const float x0 = -450.95f, y0 = 977.19f;
    // Avatar i stands in column i % 3 and row i / 3, and rows go down by subtracting: i = 5 gives
    // column 2, row 1.
    const platform::Vec2 want[7] = {{x0, y0},
                                    {x0 + across, y0},
                                    {x0 + 2 * across, y0},
                                    {x0, y0 - down},
                                    {x0 + across, y0 - down},
                                    {x0 + 2 * across, y0 - down},
                                    {x0, y0 - 2 * down}};
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_NEAR(avatars[i].x, want[i].x, 0.01) << "avatar " << i << ": rows of 3, 3 and 1";
        EXPECT_NEAR(avatars[i].y, want[i].y, 0.01) << "avatar " << i;
    }

    // No frame owned: the divider stands 25 under the frames' heading, the tables 300 under it.
    const Node& heading = *inventory->NOT1;
    // The layout is a chain: heading, divider, tables. The divider's expected height is worked out
    // here once and reused for the tables, so a shift in the heading moves both expectations.
    float not2 = heading.local_position().y - heading.size().y - 25;
    EXPECT_FLOAT_EQ(inventory->NOT2->local_position().y, not2);
    std::vector<platform::Vec2> stols = places(inventory->AwalbleStols);
    ASSERT_EQ(stols.size(), 5u);
    const float sx = -342.7f, sy = not2 - 300;
    const float table_across = inventory->spaecSTx, table_down = inventory->spaecSTy;
    // Tables use two columns: index 3 falls in column 1 of row 1, index 4 starts row 2.
    const platform::Vec2 want_stols[5] = {{sx, sy},
                                          {sx + table_across, sy},
                                          {sx, sy - table_down},
                                          {sx + table_across, sy - table_down},
                                          {sx, sy - 2 * table_down}};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(stols[i].x, want_stols[i].x, 0.01) << "table " << i << ": rows of 2, 2 and 1";
        EXPECT_NEAR(stols[i].y, want_stols[i].y, 0.01) << "table " << i;
    }
    // This walks the whole catalogue of frames rather than the owned list, so a frame left visible
    // by mistake would be caught.
    for (const auto& entry : inventory->Ramki)
        EXPECT_FALSE(entry->active_self()) << entry->name();
}

TEST_F(Cosmetics, TheDividerFollowsTheLastOwnedFrame)
{
    apply("1", "def", "1", "1:2:3:4");
    std::vector<platform::Vec2> frames = places(inventory->AwalbleRamki);
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_FLOAT_EQ(frames[3].y, -212.8f - inventory->spaec23) << "the fourth frame opens the second row";
    // With frames owned, the divider hangs 450 below the last one instead of under the heading.
    // The tables keep their 300 below the divider, so a further row of frames pushes them down
    // too.
    EXPECT_FLOAT_EQ(inventory->NOT2->local_position().y, frames[3].y - 450);
    EXPECT_FLOAT_EQ(inventory->AwalbleStols[0]->local_position().y, frames[3].y - 450 - 300);
}

TEST_F(Cosmetics, BlankListsShowNothingAndUnknownIdentifiersLeaveEmptySlots)
{
    // Three spellings of a blank list are used at once: a space, an empty text and a lone colon.
    apply(" ", "def:zz", "", ":");
    EXPECT_TRUE(inventory->AwalbleAvatrs.empty());
    EXPECT_TRUE(inventory->AwalbleStols.empty());
    // The owned list has one slot for each identifier, found or not, so code that walks it must
    // check a reference before using it.
    ASSERT_EQ(inventory->AwalbleAnims.size(), 2u);
    EXPECT_EQ(inventory->AwalbleAnims[0]->name(), "def");
    EXPECT_FALSE(inventory->AwalbleAnims[1]) << "no entry for \"zz\": its slot stays empty at the end";
    for (const auto& entry : inventory->Avatars)
        EXPECT_FALSE(entry->active_self());
}

TEST_F(Cosmetics, TheChosenItemsAreMarkedAndCopiedIntoTheSession)
{
    core::Player p = profile();  // chooses deck "pk", avatar 5, frame 2, table 4
    apply("1:5:12", "def:pk", "1:4", "1:2", p);
    struct Case {
        platform::Ref<Node>* mark;
        const char* entry;
    };
    // The cases hold pointers to the fixture's references, hence the double dereference below.
    // Entry names differ by kind: avatar 5 is "5avatarka" and table 4 is "stol4", while a deck
    // goes by its bare code.
    for (const Case& c : {Case{&inventory->OK, "pk"}, Case{&inventory->OK2, "5avatarka"}, Case{&inventory->OK3, "2ramka"},
                          Case{&inventory->OK4, "stol4"}}) {
        // A mark is moved by giving it a new parent, so its offset is measured from the chosen
        // entry.
        Node& mark = **c.mark;
        ASSERT_NE(mark.parent(), nullptr);
        EXPECT_EQ(mark.parent()->name(), c.entry);
        EXPECT_FLOAT_EQ(mark.local_position().x, lobby::Inventory::kMarkOffset) << c.entry;
        EXPECT_TRUE(mark.active_self()) << c.entry;
    }
    auto& session = this->session();
    EXPECT_EQ(session.anim, "pk");
    EXPECT_EQ(session.avatarka, "5");
    EXPECT_EQ(session.Ramka, "2");
    EXPECT_EQ(session.Stol, "4");

    // The session copies the deck's name even when no entry bears it, so after an unknown name the
    // session and the mark disagree.
    p.Koloda = "nothing";
    apply("1:5:12", "def:pk", "1:4", "1:2", p);
    EXPECT_EQ(inventory->OK->parent()->name(), "pk") << "no entry named by Koloda: the mark stays";
    EXPECT_EQ(session.anim, "nothing");
}

TEST_F(Cosmetics, ChoicesAreRequestsThatChangeNothingLocally)
{
    apply("1:5", "def:pk", "1", "1");
    inventory->ChoseAnim("def");
    inventory->ChoseAvatar("1");
    inventory->ChoseRamka("1");
    inventory->ChoseStol("1");
    std::vector<std::string> texts = sent();
    // Other messages may have been sent before these, so only the last four are compared, in the
    // order of the calls.
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(texts.end() - 4, texts.end()),
              (std::vector<std::string>{"SetAccesss:koloda:def:vasya", "SetAccesss:avatar:1:vasya",
                                        "SetAccesss:ramka:1:vasya", "SetAccesss:stol:1:vasya"}));
    // The profile applied above chose "pk", and asking for "def" must not move the mark before the
    // server answers.
    EXPECT_EQ(inventory->OK->parent()->name(), "pk") << "the next profile moves the mark";
}

TEST_F(Cosmetics, PagesAndTabsFollowTheChosenPage)
{
    ASSERT_TRUE(inventory->AnimsP->active_self()) << "the panel opens on its first page";
    EXPECT_EQ(inventory->Buttons[0]->image()->sprite, "tab_current");
    // Pages and tab buttons share one numbering from zero, so page 2 lights Buttons[2] and returns
    // Buttons[0] to the plain sprite.
    inventory->OtherPAge(2);
    engine.step(0.02);
    EXPECT_FALSE(inventory->AnimsP->active_self());
    EXPECT_FALSE(inventory->AvatarsP->active_self());
    EXPECT_TRUE(inventory->acsseesP->active_self());
    EXPECT_EQ(inventory->Buttons[2]->image()->sprite, "tab_current");
    EXPECT_EQ(inventory->Buttons[0]->image()->sprite, "tab");
}

TEST_F(Cosmetics, EveryDeckGoesByANameOfItsOwnAndBothPanelsAgree)
{
    // A deck added to the catalogue without a name would show its bare code under its picture.
    auto name_of = [](const platform::Ref<Node>& entry) {
        Node* name = entry->find_child("Name");
        return name && name->text() ? name->text()->text : std::string();
    };
    std::vector<std::string> shown;
    ASSERT_FALSE(shop->Kolods.empty());
    // The loop uses one index for both panels, so their catalogues must have equal length and, as
    // the name comparison requires, the same order.
    ASSERT_EQ(shop->Kolods.size(), inventory->anims.size());
    for (std::size_t i = 0; i < shop->Kolods.size(); ++i) {
        const std::string code = shop->Kolods[i]->name();
        const std::string name = name_of(shop->Kolods[i]);
        EXPECT_FALSE(name.empty()) << code;
        EXPECT_NE(name, code);
        EXPECT_EQ(name_of(inventory->anims[i]), name) << code;
        // The count comes before the push, otherwise each name would be found once as its own
        // duplicate.
        EXPECT_EQ(std::count(shown.begin(), shown.end(), name), 0) << name << " names two decks";
        shown.push_back(name);
    }
}

TEST_F(Cosmetics, TheShopMarksWhatIsBoughtAndLeavesTheStartingAvatarsAlone)
{
    auto caption = [](Node* buy) { return buy->child(0)->text()->text; };
    // The starting avatars are every player's: the scene shows them bought, whatever a profile lists.
    std::vector<std::string> captions_before;
    for (const auto& entry : shop->Avatars)
        captions_before.push_back(caption(buy_of(entry, lobby::Shop::kAvatarBuy)));
    // The owned list deliberately leaves out 1 and 12, which must still read as bought and stay
    // locked.
    apply(":3:7:", "def:ay", "1:2", "1");
    for (std::size_t i = 0; i < shop->Avatars.size(); ++i) {
        Node* buy = buy_of(shop->Avatars[i], lobby::Shop::kAvatarBuy);
        std::string id = lobby::Shop::avatar_identifier(shop->Avatars[i]->name(), i);
        if (id == "1" || id == "12") {
            EXPECT_EQ(caption(buy), captions_before[i]) << "entry " << id << " is left untouched";
            EXPECT_EQ(caption(buy), "КУПЛЕНО") << "entry " << id;
            EXPECT_FALSE(buy->button()->interactable) << "entry " << id;
            continue;
        }
        // Caption and lock go together: a bought item reads "КУПЛЕНО" and its button is off, any
        // other reads "КУПИТЬ" and can be pressed.
        bool bought = id == "3" || id == "7";
        EXPECT_EQ(caption(buy), bought ? "КУПЛЕНО" : "КУПИТЬ") << "avatar " << id;
        EXPECT_EQ(buy->button()->interactable, !bought) << "avatar " << id;
    }
    for (const auto& entry : shop->Kolods)
        EXPECT_EQ(caption(buy_of(entry, lobby::Shop::kKolodaBuy)),
                  entry->name() == "def" || entry->name() == "ay" ? "КУПЛЕНО" : "КУПИТЬ")
            << entry->name();
    for (const auto& entry : shop->Stols)
        EXPECT_EQ(caption(buy_of(entry, lobby::Shop::kStolBuy)),
                  entry->name() == "1" || entry->name() == "2" ? "КУПЛЕНО" : "КУПИТЬ")
            << entry->name();

    // Identifiers of two characters are read whole: owning 12 and 21 does not buy 2.
    apply("12:21", "def", "1", "1");
    // Avatar n sits at index n - 1, so this is avatar 2. A plain search for "2" in "12:21" would
    // find it and wrongly show the avatar as bought.
    EXPECT_EQ(caption(buy_of(shop->Avatars[1], lobby::Shop::kAvatarBuy)), "КУПИТЬ");
    EXPECT_EQ(caption(buy_of(shop->Avatars[20 - 1], lobby::Shop::kAvatarBuy)), "КУПИТЬ") << "20";
}

TEST_F(Cosmetics, AfterABuyEveryButtonWaitsForTheNextProfile)
{
    apply("1:12", "def", "1", "1");
    // The purchase sends a request and locks the buttons at once. Nothing is marked as bought
    // until a profile lists it.
    shop->Buy_Somthink("ay");
    EXPECT_EQ(sent().back(), "IBuyWhat:ay:vasya");
    // Looks through all three kinds of goods, since buying a deck must also lock avatars and
    // tables. One button that can still be pressed makes it false.
    auto all_locked = [&] {
        for (const auto& e : shop->Kolods)
            if (buy_of(e, lobby::Shop::kKolodaBuy)->button()->interactable)
                return false;
        for (const auto& e : shop->Avatars)
            if (buy_of(e, lobby::Shop::kAvatarBuy)->button()->interactable)
                return false;
        for (const auto& e : shop->Stols)
            if (buy_of(e, lobby::Shop::kStolBuy)->button()->interactable)
                return false;
        return true;
    };
    EXPECT_TRUE(all_locked());
    engine.advance(5, 0.02);
    EXPECT_TRUE(all_locked()) << "time alone unlocks nothing";

    // The next profile both confirms the purchase and lifts the lock: each button is set again
    // from what is owned, so "ay" stays off while "kv", not owned, comes back.
    apply("1:12", "def:ay", "1", "1");
    EXPECT_FALSE(buy_of(shop->Kolods[1], lobby::Shop::kKolodaBuy)->button()->interactable) << "ay is bought";
    EXPECT_TRUE(buy_of(shop->Kolods[2], lobby::Shop::kKolodaBuy)->button()->interactable) << "kv is for sale again";
    EXPECT_FALSE(buy_of(shop->Avatars[0], lobby::Shop::kAvatarBuy)->button()->interactable)
        << "the starting avatar 1 stays locked";
    EXPECT_FALSE(buy_of(shop->Avatars[11], lobby::Shop::kAvatarBuy)->button()->interactable)
        << "the starting avatar 12 stays locked";
}

} // namespace durak::lobby_test
