// Invitations from the table: the friends list built from the session's friends text, an
// invitation sent and the 15-second lock, and the scroll limits of the list.

#include "table_fixture.h"

#include "table/ForButton.h"
#include "table/ScrollFriendInvite.h"

namespace durak::table::test {
namespace {

// Drives the invitation panel through the room's own open and close calls and reads the list back
// as plain rows.
class Invites : public TableFixture {
protected:
    // The base set-up must run first: it builds the room from which the panel and the list are
    // taken.
    void SetUp() override
    {
        TableFixture::SetUp();
        panel = room->ListFriendPanel.get();
        list = panel->get_component_in_children<ScrollFriendInvite>();
    }

    // One row of the list as a value, so a whole list can be compared at once and a failure prints
    // readable rows, such as anya/anya@-363.55 locked red. The height is compared exactly, without
    // tolerance.
    struct Entry {
        std::string name, caption;
        float y;
        bool pressable;
        bool red;
        friend bool operator==(const Entry&, const Entry&) = default;
        friend std::ostream& operator<<(std::ostream& os, const Entry& e)
        {
            return os << e.name << "/" << e.caption << "@" << e.y << (e.pressable ? "" : " locked") << (e.red ? " red" : "");
        }
    };

    std::vector<Entry> entries() const
    {
        std::vector<Entry> out;
        // The caption is the entry's first child, which also carries the colour; red is judged by
        // its red and green parts alone.
        for (Node* n : RoomPlay::present_nodes(list->prefs))
            out.push_back({n->name(), n->child(0)->text()->text, n->local_position().y, n->button()->interactable,
                           n->child(0)->color().r == 1 && n->child(0)->color().g == 0});
        return out;
    }

    Node* panel = nullptr;
    ScrollFriendInvite* list = nullptr;
};

TEST_F(Invites, ThreeNamesWithOrWithoutColonsAtTheEndsGiveThreeEntries)
{
    const float step = list->Pref->size().y + 100;  // an entry and the gap below it
    const std::vector<Entry> expected = {{"anya", "anya", -363.55f, true, false},
                                         {"boris", "boris", -363.55f - step, true, false},
                                         {"vera", "vera", -363.55f - 2 * step, true, false}};
    // The list is opened once for each spelling in the same room, so an entry left over from the
    // previous opening would show up as a surplus row.
    for (const char* friends : {"anya:boris:vera", ":anya:boris:vera:", ":anya:boris:vera", "anya:boris:vera:"}) {
        SCOPED_TRACE(friends);
        session().Friends = friends;
        room->InviteFriend();
        EXPECT_TRUE(panel->active_self());
        EXPECT_EQ(entries(), expected);
        EXPECT_EQ(list->first.get(), list->prefs.front().get());
        EXPECT_EQ(list->last.get(), list->prefs.back().get());
        EXPECT_FALSE(list->Pref->active_self());
        room->CloseInvite();
        EXPECT_FALSE(panel->active_self());
    }
    // An empty friends text still gives one entry, with no name.
    session().Friends = "";
    room->InviteFriend();
    EXPECT_EQ(entries().size(), 1u);
}

TEST_F(Invites, AnInvitationLocksEveryEntryForFifteenSeconds)
{
    session().Friends = "anya:boris:vera";
    room->InviteFriend();
    engine.step(0.02);
    // Only what the press itself sends is to be compared.
    forget_sent();
    list->prefs[1]->get_component<ForButton>()->Go();
    engine.step(0.02);
    // The fields are the invited friend, the room and the local player's name.
    EXPECT_EQ(sent(), (std::vector<std::string>{"InviteToStol:boris:17:vasya"}));
    for (const Entry& e : entries()) {
        EXPECT_EQ(e.caption, "ПОДОЖДИТЕ 15 СЕКУНД");
        EXPECT_FALSE(e.pressable) << e;
        EXPECT_TRUE(e.red) << e;
    }
    // With the step above, 14.92 seconds have passed here and 15.12 after the next wait, so the
    // lock must end between the two.
    engine.advance(14.9, 0.02);
    EXPECT_EQ(entries().at(0).caption, "ПОДОЖДИТЕ 15 СЕКУНД");
    engine.advance(0.2, 0.02);
    std::vector<std::string> captions;
    for (const Entry& e : entries()) {
        captions.push_back(e.caption);
        EXPECT_TRUE(e.pressable) << e;
        EXPECT_FALSE(e.red) << e;
    }
    EXPECT_EQ(captions, (std::vector<std::string>{"anya", "boris", "vera"}));
}

TEST_F(Invites, ClosingThePanelDuringTheLockKeepsItUntilThePanelOpensAgain)
{
    session().Friends = "anya:boris";
    room->InviteFriend();
    list->prefs[0]->get_component<ForButton>()->Go();
    room->CloseInvite();
    // Longer than the lock, yet the caption stays: the wait does not run out while the panel is
    // closed.
    engine.advance(16, 0.02);
    EXPECT_EQ(entries().at(0).caption, "ПОДОЖДИТЕ 15 СЕКУНД");
    room->InviteFriend();
    // No step is run after reopening, so the call itself must have restored the entry.
    EXPECT_EQ(entries().at(0).caption, "anya");
    EXPECT_TRUE(entries().at(0).pressable);
}

TEST_F(Invites, TheContentStopsAtBothEndsOfTheList)
{
    // Eight names make the list long enough for the bottom limit to lie above top + 50. The last
    // entry is seven steps of at least 100 below the first, which puts the bottom at 263.55 or
    // more, against -263.55 for the top.
    session().Friends = "a:b:c:d:e:f:g:h";
    room->InviteFriend();
    Node& content = *list->Content;
    const float top = -363.55f + 100;
    const float bottom = -list->last->local_position().y - 800;
    struct Case {
        float dragged_to, held_at;
    };
    // Covers a position far past and just past the top, one between the limits that must be left
    // alone, one past the bottom and one exactly on it.
    for (Case c : {Case{-2000, top}, Case{top - 1, top}, Case{top + 50, top + 50}, Case{bottom + 500, bottom},
                   Case{bottom, bottom}}) {
        SCOPED_TRACE(c.dragged_to);
        content.set_local_position({0, c.dragged_to, 0});
        engine.step(0.02);
        EXPECT_FLOAT_EQ(content.local_position().y, c.held_at);
    }
}

} // namespace
} // namespace durak::table::test
