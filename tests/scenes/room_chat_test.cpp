// The table's quick phrases on the real room scene: the phrase button opens a panel of every
// phrase and emoji, a tap sends the chosen number and closes it, and the panel dims for the gap;
// what the server relays shows as a bubble at the sender's place (the own one at the own avatar)
// for three seconds; a muted player's bubbles stay away until the player is heard again.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ClientSript.h"
#include "core/GameManager.h"
#include "core/quick_phrases.h"
#include "core/records.h"
#include "lobby_taps.h"
#include "table_snapshots.h"
#include "platform/endpoint_factory.h"
#include "platform/engine.h"
#include "platform/view.h"
#include "scenes/room_chat.h"
#include "scenes/room_scene.h"
#include "support/scripted_endpoint.h"
#include "table/RoomPlay.h"
#include "table/table_chat.h"

using namespace durak;
using platform::Engine;
using platform::Node;
using scenes_test::reachable;
using scenes_test::tap;

namespace {

// Seats vasya and petya at the real room scene, with a scripted endpoint in place of the network.
// Phrases travel two ways: a tap on the panel ends up in the endpoint's sent list, read by
// sent_phrases(), and relay() brings one back as the server's notice, which TableChat shows as a
// bubble. Vasya, the player at this client, has seat 0 and petya seat 1; the tests rely on those
// numbers throughout.
class RoomChat : public ::testing::Test {
protected:
    void SetUp() override
    {
        test_support::script_endpoints(engine, endpoints, stops);
        engine.register_scene(2, scenes::build_room_scene);
        // The session is filled before the scene loads. Its room number comes back later as the 17
        // in "QuickPhrase:13:17:0".
        auto& own = session();
        own.Name = "vasya";
        own.room = 17;
        own.anim = "def";
        engine.load_scene(2);
        engine.step(0.02);
        endpoints.at(0)->connect_peer(7);
        engine.step(0.02);
        room = engine.find("Main Camera Room")->get_component<table::RoomPlay>();
        chat = engine.find("Main Camera Room")->get_component<table::TableChat>();
        // The list gives the seats their names, petya second and so at index 1, and the snapshot
        // then starts a game for two. The closing step lets the scene take both in.
        room->SynsListPlayers(R"({"ListOnStol":[{"Name":"vasya"},{"Name":"petya"}]})");
        snapshot = scenes_test::two_seat_game("0:1:2:3:4:5");
        room->SynsStol(snapshot);
        engine.step(0.02);
    }

    core::GameManager& session() { return core::GameManager::of(engine); }
    // Keeps only the phrase commands, so whatever else the client sends at the table does not
    // disturb the counts.
    std::vector<std::string> sent_phrases()
    {
        std::vector<std::string> out;
        for (auto& payload : endpoints.at(0)->sent)
            if (std::string text = test_support::command_text(payload); text.starts_with("QuickPhrase"))
                out.push_back(text);
        return out;
    }
    // Sends the notice as serialised bytes, so the test covers parsing as well as display, and
    // runs two frames before the caller looks.
    void relay(int seat, int number)
    {
        std::vector<std::uint8_t> payload;
        ASSERT_TRUE(core::append_record(payload, core::info{core::quick_phrase_notice(seat, number)}).ok());
        endpoints.at(0)->deliver(payload);
        engine.step(0.02);
        engine.step(0.02);
    }
    // Taps petya's avatar to open the panel about him and returns its mute button. The result is
    // null if the avatar or the button cannot be found, so callers assert on it first.
    Node* open_about_petya()
    {
        Node* place = room->Posleds.at(1).get();
        Node* avatar = place ? place->find_child("Avatar") : nullptr;
        if (!avatar)
            return nullptr;
        tap(engine, *avatar);
        return engine.find(scenes::kMuteButton);
    }

    Engine engine;
    int stops = 0;
    std::vector<test_support::ScriptedEndpoint*> endpoints;
    table::RoomPlay* room = nullptr;
    table::TableChat* chat = nullptr;
    core::Tables snapshot;
};

TEST_F(RoomChat, ThePanelOffersEveryPhraseAndEmojiAndATapSendsItsNumber)
{
    ASSERT_TRUE(chat);
    Node* open = engine.find(scenes::kPhraseOpenButton);
    ASSERT_TRUE(open && reachable(engine, *open));
    tap(engine, *open);
    Node* panel = engine.find(scenes::kPhrasePanel);
    ASSERT_TRUE(panel && panel->active_in_hierarchy());
    // Texts and emoji share one numbering, and is_emoji decides whether a button is checked by its
    // caption or by its sprite.
    for (int number = 0; number < core::kQuickPhraseCount; ++number) {
        Node* choice = panel->find_child("Phrase" + std::to_string(number));
        ASSERT_TRUE(choice && reachable(engine, *choice)) << number;
        if (!core::is_emoji(number)) {
            EXPECT_EQ(platform::view::text_of(platform::view::caption_of(choice)), core::phrase_text(number));
        } else {
            EXPECT_EQ(choice->image()->sprite, core::emoji_sprite(number));
        }
    }
    // The loop compares the panel with the phrase table itself, so a changed table would go
    // unnoticed there. This literal pins one entry down.
    EXPECT_EQ(platform::view::text_of(platform::view::caption_of(panel->find_child("Phrase4"))), "Быстрее, пожалуйста");

    tap(engine, *panel->find_child("Phrase13"));
    EXPECT_EQ(sent_phrases(), (std::vector<std::string>{"QuickPhrase:13:17:0"}));
    EXPECT_FALSE(panel->active_self()) << "a chosen phrase closes the panel";

    // Within the gap the server would drop it: the panel dims and a tap sends nothing.
    tap(engine, *open);
    tap(engine, *panel->find_child("Phrase1"));
    EXPECT_EQ(sent_phrases().size(), 1u);
    // The panel is not reopened after the wait, so the blocked tap must have left it open, unlike
    // a tap that sends.
    engine.advance(table::TableChat::kSendGapSeconds, 0.02);
    tap(engine, *panel->find_child("Phrase1"));
    EXPECT_EQ(sent_phrases().back(), "QuickPhrase:1:17:0");
}

TEST_F(RoomChat, ARelayedPhraseShowsAtItsSendersPlaceForThreeSeconds)
{
    const struct {
        int seat;
        int number;
        bool emoji;
    } cases[] = {{1, 0, false}, {0, 2, false}, {1, core::kPhraseCount + 1, true}};
    for (const auto& c : cases) {
        relay(c.seat, c.number);
        Node* bubble = chat->bubble_of(c.seat);
        ASSERT_TRUE(bubble && bubble->active_in_hierarchy()) << c.seat;
        if (c.seat == 0) {
            EXPECT_EQ(bubble->name(), "BubbleOwn");
        }
        EXPECT_EQ(bubble->find_child("Emoji")->active_self(), c.emoji);
        EXPECT_EQ(bubble->find_child("Text")->active_self(), !c.emoji);
        if (!c.emoji) {
            EXPECT_EQ(platform::view::text_of(bubble->find_child("Text")), core::phrase_text(c.number));
        }
        // relay() has already used 0.04 seconds, so with three seconds for a bubble the first look
        // comes at about 2.84 and the second, 0.3 later, at about 3.14.
        engine.advance(table::TableChat::kBubbleSeconds - 0.2, 0.02);
        EXPECT_TRUE(bubble->active_self()) << "still there just before its three seconds";
        engine.advance(0.3, 0.02);
        EXPECT_FALSE(bubble->active_self()) << "gone after them";
    }
    // Three phrases were relayed, but only the one from seat 0 counts as the player's own.
    EXPECT_EQ(chat->own_bubbles_seen(), 1);
}

TEST_F(RoomChat, AMutedPlayersBubblesStayAwayUntilHeardAgain)
{
    Node* mute = open_about_petya();
    ASSERT_TRUE(mute && mute->active_in_hierarchy() && reachable(engine, *mute));
    EXPECT_EQ(platform::view::text_of(platform::view::caption_of(mute)), "Заглушить");
    tap(engine, *mute);
    EXPECT_EQ(platform::view::text_of(platform::view::caption_of(mute)), "Включить");
    relay(1, 3);
    EXPECT_FALSE(chat->bubble_of(1)->active_self());
    relay(0, 3); // the player's own bubbles are not muted with petya's
    EXPECT_TRUE(chat->bubble_of(0)->active_self());

    // The same button mutes and unmutes, and its caption names what the next tap will do.
    tap(engine, *mute);
    EXPECT_EQ(platform::view::text_of(platform::view::caption_of(mute)), "Заглушить");
    relay(1, 3);
    EXPECT_TRUE(chat->bubble_of(1)->active_self());
}

TEST_F(RoomChat, NothingIsOfferedToMuteThePlayerThemselves)
{
    room->AboutPeople("nowhere");  // the panel as it opens for no opponent's place
    engine.step(0.02);
    Node* mute = engine.find(scenes::kMuteButton);
    // Passes when the button is absent as well as when it is merely hidden.
    EXPECT_FALSE(mute && mute->active_in_hierarchy());
}

TEST_F(RoomChat, ThePlayersSeeHowManyWatch)
{
    Node* watchers = engine.find("Main Camera Room") ? chat->watchers.get() : nullptr;
    ASSERT_TRUE(watchers);
    EXPECT_FALSE(watchers->active_self());
    const struct {
        const char* notice;
        bool shown;
        const char* text;
    } cases[] = {{"Spectators:3", true, "Зрители: 3"}, {"Spectators:20", true, "Зрители: 20"},
                 {"Spectators:0", false, nullptr}, {"Spectators:-4", false, nullptr}, {"Spectators:x", false, nullptr}};
    // The order of the cases matters: the counter is visible after 20, so 0 really has to switch
    // it off, and the negative and the unreadable number must then leave it off.
    for (const auto& c : cases) {
        std::vector<std::uint8_t> payload;
        ASSERT_TRUE(core::append_record(payload, core::info{c.notice}).ok());
        endpoints.at(0)->deliver(payload);
        engine.step(0.02);
        engine.step(0.02);
        EXPECT_EQ(watchers->active_self(), c.shown) << c.notice;
        // A hidden counter has no expected text, which the table marks with a null pointer.
        if (c.text) {
            EXPECT_EQ(platform::view::text_of(watchers), c.text) << c.notice;
        }
    }
}

} // namespace
