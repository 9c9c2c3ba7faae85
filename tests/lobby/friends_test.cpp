// The friends panel: the items built from each friends list, the search and add requests with the
// panel's messages, the remove control and its "admin" rule, and the list's scroll limits.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu_fixture.h"

namespace durak::lobby_test {

// Every test starts with the panel open and one frame already run. Friend lists and search answers
// are then handed straight to friends_list, without a message from the connection.
class Friends : public MenuFixture {
protected:
    void SetUp() override
    {
        MenuFixture::SetUp();
        // A fatal assertion inside the base SetUp only leaves that function, so without this check
        // the lines below would go on using a menu that may not have been built.
        if (HasFatalFailure())
            return;
        // As the main menu's button opens it: the strip moves to the panels' page.
        menu->OpenFriendList(1);
        engine.step(0.02);
        // A fatal failure in SetUp also keeps the test body from running against a closed panel.
        ASSERT_TRUE(menu->Friend_Panel->active_in_hierarchy());
    }

    // Only the name and the level are set; the other fields of each record keep their defaults.
    static std::vector<core::Friend> people(std::initializer_list<std::pair<const char*, int>> list)
    {
        std::vector<core::Friend> out;
        for (auto [name, level] : list) {
            core::Friend f;
            f.Name = name;
            f.Llv = level;
            out.push_back(f);
        }
        return out;
    }

    void receive_friends(std::vector<core::Friend> list)
    {
        friends_list->Friends(std::move(list));
        engine.step(0.02);  // the items wake, and the old ones go
    }

    std::string info() const { return friends_list->InfoAb->text()->text; }
    void type(std::string_view text) { friends_list->Saame->text_input()->set_text(text); }
};

TEST_F(Friends, EachListRebuildsNumberedItemsWithLevels)
{
    receive_friends(people({{"anna", 3}, {"boris", 12}, {"vera", 1}}));
    ASSERT_EQ(friends_list->list.size(), 3u);
    // Each item is 120 high with a gap of 100, so the three are expected at kFirstY, kFirstY - 220
    // and kFirstY - 440.
    float y = lobby::FriendsList::kFirstY;
    for (std::size_t i = 0; i < 3; ++i) {
        Node& item = *friends_list->list[i];
        EXPECT_EQ(item.name(), friends_list->Frinds[i].Name);
        EXPECT_EQ(item.child(1)->text()->text, std::to_string(i + 1));
        EXPECT_EQ(item.child(2)->text()->text, friends_list->Frinds[i].Name);
        EXPECT_EQ(item.child(4)->child(0)->text()->text, std::to_string(friends_list->Frinds[i].Llv));
        EXPECT_FLOAT_EQ(item.local_position().y, y) << i;
        y -= 120 + 100;
    }
    receive_friends({});
    EXPECT_TRUE(friends_list->list.empty());
    EXPECT_EQ(friends_list->Content->child_count(), 0u) << "an empty list removes every item";
}

TEST_F(Friends, ASearchSendsTheTextAsTypedAndTheAddSendsItLowerCased)
{
    // The argument picks the action: 0 opens the search panel, 2 sends the search, 3 sends the add
    // request and 1 closes the panel.
    friends_list->SearchFrinds(0);
    EXPECT_TRUE(friends_list->PanelSerch->active_self());
    type("Anna");
    friends_list->SearchFrinds(2);
    EXPECT_EQ(sent().back(), "SerchFriend:Anna");
    EXPECT_EQ(info(), "Ищем");
    EXPECT_FALSE(friends_list->SercBut->button()->interactable) << "one search at a time";
    // The button is blocked for a while after a search; just over two seconds of frames must be
    // enough to free it.
    engine.advance(2.1, 0.02);
    EXPECT_TRUE(friends_list->SercBut->button()->interactable);

    // The server's answer is played by starting the routine directly. It must come after the
    // search, because the add request uses the name kept from it.
    friends_list->start_routine(friends_list->whatWant(2, "yes"));
    EXPECT_EQ(info(), "Такой игрок есть, вы можете его добавить в друзья");
    EXPECT_TRUE(friends_list->addTo->button()->interactable);
    // The field is changed between the answer and the add, so a request built from the field would
    // name the wrong player.
    type("somebody else");
    friends_list->SearchFrinds(3);
    EXPECT_EQ(sent().back(), "AddToFriend:anna:vasya") << "the name searched for, whatever the field holds";
    EXPECT_EQ(info(), "Готово!");
    EXPECT_FALSE(friends_list->addTo->button()->interactable);
    engine.advance(1.1, 0.02);
    EXPECT_EQ(info(), "Здесь вы можете найти людей и добавить в список друзей");
    EXPECT_EQ(friends_list->Saame->text_input()->text(), "");
    friends_list->SearchFrinds(1);
    EXPECT_FALSE(friends_list->PanelSerch->active_self());
}

TEST_F(Friends, AnswersOtherThanYesMeanNobody)
{
    // The comparison is exact and case-sensitive: only "yes" in small letters counts as found.
    for (const char* answer : {"Yes", "YES", "no", ""}) {
        friends_list->start_routine(friends_list->whatWant(2, answer));
        EXPECT_EQ(info(), "Такого игрока нет =(") << '"' << answer << '"';
        EXPECT_FALSE(friends_list->addTo->button()->interactable) << '"' << answer << '"';
    }
}

TEST_F(Friends, TextWithAColonIsNeverSent)
{
    // A colon separates the fields of a message, so "SerchFriend:an:na" would read as a request
    // with one field too many.
    type("an:na");
    std::size_t before = sent().size();
    // A marker value shows that the text is refused before it can replace the name kept from an
    // earlier search.
    friends_list->Ipname = "earlier";
    friends_list->SearchFrinds(2);
    EXPECT_EQ(sent().size(), before);
    EXPECT_EQ(friends_list->Ipname, "earlier");
    EXPECT_EQ(info(), lobby::FriendsList::kIntro);
}

TEST_F(Friends, AdminCannotBeRemovedInAnyLetterCase)
{
    // The two spellings of the protected name come first and an ordinary friend last, so the loop
    // below covers just the protected pair.
    receive_friends(people({{"Admin", 99}, {"ADMIN", 99}, {"boris", 4}}));
    std::size_t before = sent().size();
    for (std::size_t i = 0; i < 2; ++i) {
        Node& item = *friends_list->list[i];
        item.get_component<lobby::FreidDelete>()->DeleteFriend();
        EXPECT_FALSE(item.child(3)->active_self()) << item.name() << ": its remove control goes";
    }
    EXPECT_EQ(sent().size(), before);
    Node& boris = *friends_list->list[2];
    // Here the control itself is clicked, which also checks that each copied item is wired to its
    // own friend.
    boris.child(3)->click();
    EXPECT_EQ(sent().back(), "DeleteFriend:vasya:boris") << "the copy's own control removes its friend";
    EXPECT_TRUE(boris.active_self()) << "the item stays until the next list";
}

TEST_F(Friends, TheListStaysWithinItsScrollLimits)
{
    Node& content = *friends_list->Content;
    ASSERT_NE(content.get_component<lobby::FriendScroll>(), nullptr) << "the scene holds the list within its limits";
    receive_friends(people({{"a", 1}, {"b", 1}, {"c", 1}, {"d", 1}, {"e", 1}, {"f", 1}, {"g", 1}}));
    // The seventh item lies at 964 - 1320 = -356, so the list may rise to 600 + 356 = 956 before
    // that item reaches 600.
    float last = friends_list->list.back()->local_position().y;  // 964 - 6 × 220
    content.set_local_position({0, -50, 0});
    engine.step(0.02);
    EXPECT_FLOAT_EQ(content.local_position().y, 0) << "never below its rest";
    content.set_local_position({0, 5000, 0});
    engine.advance(3, 0.02);
    EXPECT_NEAR(content.local_position().y, 600 - last, 1) << "the last item stops at 600";

    // With one item at 964 the upper limit would be 600 - 964 = -364, below the lower limit of 0.
    // The two limits then contradict each other, and the rest position has to win.
    receive_friends(people({{"a", 1}}));
    content.set_local_position({0, 300, 0});
    engine.advance(3, 0.02);
    EXPECT_NEAR(content.local_position().y, 0, 1) << "a short list comes to rest, without shaking";
}

} // namespace durak::lobby_test
