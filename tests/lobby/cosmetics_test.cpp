// The inventory and the shop: which owned items are shown and where, the marks of the chosen
// items, the shop's captions and the buy lock, and the requests both panels send.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cosmetics.h"
#include "lobby/menu_texts.h"
#include "menu_fixture.h"

namespace durak::lobby_test {

namespace {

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
    const Case cases[] = {
        {":3:7:", {"3", "7"}}, {"3:7", {"3", "7"}}, {"", {}},   {" ", {}},
        {":", {}},             {"::12", {"12"}},    {"def", {"def"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lobby::owned_items(c.text), c.owned) << '"' << c.text << '"';
}

class Cosmetics : public MenuFixture {
protected:
    void SetUp() override
    {
        MenuFixture::SetUp();
        inventory = menu->Inventory->get_component<lobby::Inventory>();
        shop = menu->Shop->get_component<lobby::Shop>();
        build_catalogues();
        menu->Inventory->set_active(true);
        menu->Shop->set_active(true);
        engine.step(0.02);
    }

    // Every item of the game, as the scene names them: the inventory by catalogue key, the shop's
    // deck cosmetics and tables by identifier, its avatars by key (identifier first).
    void build_catalogues()
    {
        Node& inv = *menu->Inventory;
        inventory->anims.clear();
        inventory->Avatars.clear();
        inventory->Ramki.clear();
        inventory->Stols.clear();
        Node& home = inv.create_child("Entries");
        for (const core::CatalogueItem& item : core::catalogue_items()) {
            Node& entry = home.create_child(core::item_key(item.kind, item.id));
            entry.set_size({200, 200});
            entry.add_image().sprite = core::item_key(item.kind, item.id);
            switch (item.kind) {
            case core::ItemKind::Koloda: inventory->anims.emplace_back(&entry); break;
            case core::ItemKind::Avatar: inventory->Avatars.emplace_back(&entry); break;
            case core::ItemKind::Ramka: inventory->Ramki.emplace_back(&entry); break;
            case core::ItemKind::Stol: inventory->Stols.emplace_back(&entry); break;
            }
        }
        menu->Images = inventory->Avatars;
        menu->Ranaki = inventory->Ramki;
        Node& not1 = home.create_child("NOT1");
        not1.set_local_position({0, -40, 0});
        not1.set_size({800, 60});
        inventory->NOT1 = &not1;
        inventory->NOT2 = &home.create_child("NOT2");
        for (auto* mark : {&inventory->OK, &inventory->OK2, &inventory->OK3, &inventory->OK4}) {
            *mark = &home.create_child("Mark");
            (*mark)->set_active(false);
        }

        Node& sh = *menu->Shop;
        auto buy_at = [](Node& entry, std::size_t index) {
            for (std::size_t i = 0; i <= index; ++i) {
                Node& child = entry.create_child(i == index ? "Buy" : "Other");
                if (i == index) {
                    child.add_button();
                    text_child(child, "Text", "КУПИТЬ");
                }
            }
        };
        for (const core::CatalogueItem& item : core::catalogue_items()) {
            switch (item.kind) {
            case core::ItemKind::Koloda: {
                Node& e = sh.create_child(item.id);
                buy_at(e, lobby::Shop::kKolodaBuy);
                shop->Kolods.emplace_back(&e);
                break;
            }
            case core::ItemKind::Avatar: {
                Node& e = sh.create_child(core::item_key(item.kind, item.id));
                buy_at(e, lobby::Shop::kAvatarBuy);
                shop->Avatars.emplace_back(&e);
                break;
            }
            case core::ItemKind::Stol: {
                Node& e = sh.create_child(item.id);
                buy_at(e, lobby::Shop::kStolBuy);
                shop->Stols.emplace_back(&e);
                break;
            }
            case core::ItemKind::Ramka: break;
            }
        }
    }

    void apply(std::string_view avatars, std::string_view kolods, std::string_view stols, std::string_view ramki,
               core::Player p = profile())
    {
        p.WhatBot = what_bot(avatars, kolods, stols, ramki);
        menu->ApllyOtvet(p);
    }

    static std::vector<platform::Vec2> places(const std::vector<platform::Ref<Node>>& owned)
    {
        std::vector<platform::Vec2> out;
        for (const auto& ref : owned)
            if (Node* n = ref.get(); n && n->active_self())
                out.push_back(n->local_position().xy());
        return out;
    }

    static Node* buy_of(const platform::Ref<Node>& entry, std::size_t child) { return entry->child(child); }

    lobby::Inventory* inventory = nullptr;
    lobby::Shop* shop = nullptr;
};

TEST_F(Cosmetics, OwnedItemsAreShownInRowsOfTheirKind)
{
    inventory->spaec = 500;
    inventory->spaec2 = 300;
    inventory->spaecSTx = 685.4f;
    inventory->spaecSTy = 300;
    apply("1:2:3:4:5:6:7", "def", "1:2:3:4:5", "");
    std::vector<platform::Vec2> avatars = places(inventory->AwalbleAvatrs);
    ASSERT_EQ(avatars.size(), 7u);
    const float x0 = -450.95f, y0 = 977.19f;
    const platform::Vec2 want[7] = {{x0, y0},       {x0 + 500, y0},       {x0 + 1000, y0},    {x0, y0 - 300},
                                    {x0 + 500, y0 - 300}, {x0 + 1000, y0 - 300}, {x0, y0 - 600}};
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_NEAR(avatars[i].x, want[i].x, 0.01) << "avatar " << i << ": rows of 3, 3 and 1";
        EXPECT_NEAR(avatars[i].y, want[i].y, 0.01) << "avatar " << i;
    }

    // No frame owned: the divider stands 25 under the frames' heading, the tables 300 under it.
    float not2 = -40 - 60 - 25;
    EXPECT_FLOAT_EQ(inventory->NOT2->local_position().y, not2);
    std::vector<platform::Vec2> stols = places(inventory->AwalbleStols);
    ASSERT_EQ(stols.size(), 5u);
    const float sx = -342.7f, sy = not2 - 300;
    const platform::Vec2 want_stols[5] = {{sx, sy}, {sx + 685.4f, sy}, {sx, sy - 300}, {sx + 685.4f, sy - 300},
                                          {sx, sy - 600}};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(stols[i].x, want_stols[i].x, 0.01) << "table " << i << ": rows of 2, 2 and 1";
        EXPECT_NEAR(stols[i].y, want_stols[i].y, 0.01) << "table " << i;
    }
    for (const auto& entry : inventory->Ramki)
        EXPECT_FALSE(entry->active_self()) << entry->name();
}

TEST_F(Cosmetics, TheDividerFollowsTheLastOwnedFrame)
{
    inventory->spaec23 = 280;
    apply("1", "def", "1", "1:2:3:4");
    std::vector<platform::Vec2> frames = places(inventory->AwalbleRamki);
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_FLOAT_EQ(frames[3].y, -212.8f - 280) << "the fourth frame opens the second row";
    EXPECT_FLOAT_EQ(inventory->NOT2->local_position().y, frames[3].y - 450);
    EXPECT_FLOAT_EQ(inventory->AwalbleStols[0]->local_position().y, frames[3].y - 450 - 300);
}

TEST_F(Cosmetics, BlankListsShowNothingAndUnknownIdentifiersLeaveEmptySlots)
{
    apply(" ", "def:zz", "", ":");
    EXPECT_TRUE(inventory->AwalbleAvatrs.empty());
    EXPECT_TRUE(inventory->AwalbleStols.empty());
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
    for (const Case& c : {Case{&inventory->OK, "pk"}, Case{&inventory->OK2, "5avatarka"}, Case{&inventory->OK3, "2ramka"},
                          Case{&inventory->OK4, "stol4"}}) {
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
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(texts.end() - 4, texts.end()),
              (std::vector<std::string>{"SetAccesss:koloda:def:vasya", "SetAccesss:avatar:1:vasya",
                                        "SetAccesss:ramka:1:vasya", "SetAccesss:stol:1:vasya"}));
    EXPECT_EQ(inventory->OK->parent()->name(), "pk") << "the next profile moves the mark";
}

TEST_F(Cosmetics, PagesAndTabsFollowTheChosenPage)
{
    for (std::size_t k = 0; k < 3; ++k) {
        Node& tab = menu->Inventory->create_child("Tab" + std::to_string(k));
        tab.add_image().sprite = "tab";
        inventory->Buttons[k] = &tab;
    }
    inventory->AnimsP = &menu->Inventory->create_child("AnimsP");
    inventory->AvatarsP = &menu->Inventory->create_child("AvatarsP");
    inventory->acsseesP = &menu->Inventory->create_child("acsseesP");
    inventory->OtherPAge(2);
    engine.step(0.02);
    EXPECT_FALSE(inventory->AnimsP->active_self());
    EXPECT_FALSE(inventory->AvatarsP->active_self());
    EXPECT_TRUE(inventory->acsseesP->active_self());
    EXPECT_EQ(inventory->Buttons[2]->image()->sprite, "tab_current");
    EXPECT_EQ(inventory->Buttons[0]->image()->sprite, "tab");
}

TEST_F(Cosmetics, TheShopMarksWhatIsBoughtAndLeavesTheStartingAvatarsAlone)
{
    apply(":3:7:", "def:ay", "1:2", "1");
    auto caption = [](Node* buy) { return buy->child(0)->text()->text; };
    for (std::size_t i = 0; i < shop->Avatars.size(); ++i) {
        Node* buy = buy_of(shop->Avatars[i], lobby::Shop::kAvatarBuy);
        std::string id = lobby::Shop::avatar_identifier(shop->Avatars[i]->name(), i);
        if (id == "1" || id == "12") {
            EXPECT_EQ(caption(buy), "КУПИТЬ") << "entry " << id << " is left untouched";
            continue;
        }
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
    EXPECT_EQ(caption(buy_of(shop->Avatars[1], lobby::Shop::kAvatarBuy)), "КУПИТЬ");
    EXPECT_EQ(caption(buy_of(shop->Avatars[20 - 1], lobby::Shop::kAvatarBuy)), "КУПИТЬ") << "20";
}

TEST_F(Cosmetics, AfterABuyEveryButtonWaitsForTheNextProfile)
{
    apply("1:12", "def", "1", "1");
    shop->Buy_Somthink("ay");
    EXPECT_EQ(sent().back(), "IBuyWhat:ay:vasya");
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

    apply("1:12", "def:ay", "1", "1");
    EXPECT_FALSE(buy_of(shop->Kolods[1], lobby::Shop::kKolodaBuy)->button()->interactable) << "ay is bought";
    EXPECT_TRUE(buy_of(shop->Kolods[2], lobby::Shop::kKolodaBuy)->button()->interactable) << "kv is for sale again";
    EXPECT_FALSE(buy_of(shop->Avatars[0], lobby::Shop::kAvatarBuy)->button()->interactable)
        << "the starting avatar 1 stays locked";
    EXPECT_FALSE(buy_of(shop->Avatars[11], lobby::Shop::kAvatarBuy)->button()->interactable)
        << "the starting avatar 12 stays locked";
}

} // namespace durak::lobby_test
