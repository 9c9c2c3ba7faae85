// The room scene's special throws and panels: every set's scenes and figures are wired and hidden
// at rest, the table-wide motions come back to rest, and a finger reaches the skill panel's cards
// and the invite list's friends on the real layout.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ClientSript.h"
#include "core/GameManager.h"
#include "core/records.h"
#include "lobby_taps.h"
#include "table_snapshots.h"
#include "platform/endpoint_factory.h"
#include "platform/view.h"
#include "platform/widgets.h"
#include "scenes/room_scene.h"
#include "scenes/room_specials.h"
#include "support/scripted_endpoint.h"
#include "table/AnimationScript.h"
#include "table/RoomPlay.h"
#include "table/card_model.h"

using namespace durak;
using platform::Engine;
using platform::Node;

namespace {

// Fixture that boots the room scene against a scripted connection. SetUp installs the endpoint
// factory, fills the session, loads scene 2 and connects a peer, so a test body starts in a
// connected room. Tests push state in through room or a delivered payload, advance time with
// engine.step, and read back nodes or the commands in sent().
class RoomSpecials : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Installed before load_scene, because by the first step the scene has asked this factory
        // for its connection.
        engine.set_service<platform::EndpointFactory>(std::make_shared<platform::EndpointFactory>(
            platform::EndpointFactory{[this](platform::EndpointListener& listener) {
                auto endpoint = std::make_unique<test_support::ScriptedEndpoint>(listener, stops);
                // Keeps a raw pointer before ownership goes back to the caller, so tests can
                // inspect an endpoint they do not own.
                endpoints.push_back(endpoint.get());
                return endpoint;
            }}));
        engine.register_scene(2, scenes::build_room_scene);
        auto& session = core::GameManager::of(engine);
        // The session is filled before the scene loads. These values return in the expected
        // commands: 17 and kv in the skill throw, vasya and 17 in the invitation.
        session.Name = "vasya";
        session.room = 17;
        session.anim = "kv";
        session.Friends = ":anya:boris:";
        engine.load_scene(2);
        engine.step(0.02);
        // at(0) throws if the scene opened no endpoint, which fails the setup here rather than
        // later in a test. The step that follows gives the scene a frame to handle the connection.
        endpoints.at(0)->connect_peer(7);
        engine.step(0.02);
        room = engine.find("Main Camera Room")->get_component<table::RoomPlay>();
        shows = engine.find("Main Camera Room")->get_component<table::AnimationScript>();
    }

    // Decodes every payload recorded so far, in sending order. Tests clear the endpoint's list
    // just before a tap, so that an exact comparison covers that tap alone.
    std::vector<std::string> sent()
    {
        std::vector<std::string> out;
        for (auto& payload : endpoints.at(0)->sent)
            out.push_back(test_support::command_text(payload));
        return out;
    }

    // The 36-card index of a card name.
    static int index36(std::string_view name)
    {
        // The result is the place in the 36-card order, i, and not the value stored in
        // positions[i].
        const auto& positions = table::deck_positions(36);
        for (std::size_t i = 0; i < positions.size(); ++i)
            if (table::card_template_name(positions[i]) == name)
                return static_cast<int>(i);
        // An unknown name gives -1, which to_string would turn into a "-1" card in a hand, so
        // callers must pass names from the 36-card deck.
        return -1;
    }

    Engine engine;
    int stops = 0;
    std::vector<test_support::ScriptedEndpoint*> endpoints;
    table::RoomPlay* room = nullptr;
    table::AnimationScript* shows = nullptr;
    core::Tables snapshot;
};

} // namespace

TEST_F(RoomSpecials, EverySetHasItsScenesAndFiguresHiddenAtRest)
{
    // Pointers to the sets let one loop walk all five without copying them.
    for (const auto* pair : {&shows->Pokemon, &shows->GameOfPrestol, &shows->Joker, &shows->Kovboy, &shows->AYE})
        for (const auto& scene : *pair) {
            // Asserted before the dereferences below, so an unwired scene ends the test instead of
            // crashing it.
            ASSERT_TRUE(scene);
            EXPECT_FALSE(scene->active_self()) << scene->name();
            EXPECT_GT(scene->child_count(), 0u) << scene->name() << " draws nothing";
        }
    ASSERT_TRUE(shows->TolkachVShar && shows->Tolkach && shows->TolkachRevolver && shows->Audio);
    ASSERT_EQ(shows->TolkachRevolver->child_count(), 2u);
    // Both components must hold the same node; otherwise a show and the table's play would act on
    // different tables.
    EXPECT_EQ(shows->ALL.get(), room->ALL.get());
    // Checks that each clip has a name, not that a sound exists under it.
    for (const std::string* clip : {&shows->Cigaret, &shows->ArbaletS, &shows->Shar, &shows->Pika, &shows->BabAx,
                                    &shows->SmexJoker, &shows->DragonFire, &shows->GirlSmex, &shows->KyklaZavod,
                                    &shows->Molniya, &shows->NojVotknyl, &shows->RevolFire, &shows->TakeNojm, &shows->Bita})
        EXPECT_FALSE(clip->empty());
}

TEST_F(RoomSpecials, EveryTableMotionMovesTheTableAndComesBackToRest)
{
    Node& all = *room->ALL;
    auto* animator = all.get_component<platform::Animator>();
    // The resting pose is copied by value before any motion runs, and each pass is compared with
    // this same pose.
    const platform::Vec3 rest = all.local_position();
    const float rest_rotation = all.rotation();
    const platform::Vec2 rest_scale = all.scale();
    for (int what : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(what);
        animator->set_integer("What", what);
        bool moved = false;
        // Forty steps of 0.02 make 0.8 seconds. The flag accumulates over them, so a motion that
        // happens to be back at rest on the last step still counts as movement.
        for (int i = 0; i < 40; ++i) {
            engine.step(0.02);
            moved = moved || all.local_position().x != rest.x || all.local_position().y != rest.y ||
                    all.rotation() != rest_rotation || all.scale().x != rest_scale.x;
        }
        EXPECT_TRUE(moved);
        // The value -1 selects no motion. One step later the pose must equal the old one exactly,
        // so even a small drift left by a motion fails, and the next value starts from rest.
        animator->set_integer("What", -1);
        engine.step(0.02);
        EXPECT_EQ(all.local_position().x, rest.x);
        EXPECT_EQ(all.local_position().y, rest.y);
        EXPECT_EQ(all.rotation(), rest_rotation);
        EXPECT_EQ(all.scale().x, rest_scale.x);
    }
}

TEST_F(RoomSpecials, AFingerThrowsACardFromTheSkillPanel)
{
    // A hand is a colon-separated list of card indices, here the nine and ten of one suit.
    core::Tables t = scenes_test::two_seat_game(std::to_string(index36("9h")) + ":" + std::to_string(index36("10h")));
    snapshot = t;
    room->SynsStol(snapshot);
    engine.step(0.02);
    // The second snapshot differs from the first only by the nine now on the table. It shares its
    // rank with 9h and not with 10h, which is why the strip below holds one card of the two.
    snapshot.carts_onStol = std::to_string(index36("9k"));
    room->SynsStol(snapshot);
    // Gives the table 0.6 seconds to take in the new card before the opener is looked up.
    for (int i = 0; i < 30; ++i)
        engine.step(0.02);

    Node* open = engine.find(scenes::kSkillOpenButton);
    ASSERT_TRUE(open) << "the opener shows during a game for a player with a set";
    EXPECT_TRUE(open->button()->interactable);
    ASSERT_TRUE(scenes_test::reachable(engine, *open));
    scenes_test::tap(engine, *open);
    Node* panel = engine.find(scenes::kSkillPanel);
    ASSERT_TRUE(panel);
    // The opener and the panel replace each other: find no longer returns the button while the
    // panel is open, and returns it again after the throw.
    EXPECT_FALSE(engine.find(scenes::kSkillOpenButton));
    Node* strip = panel->child(1)->child(0);
    ASSERT_EQ(strip->child_count(), 1u);
    Node* card = strip->child(0);
    EXPECT_EQ(card->name(), std::to_string(index36("9h")));
    endpoints.at(0)->sent.clear();
    // A finger on the middle of the card (its pivot is its bottom edge).
    platform::Vec2 middle = card->local_to_world({0, card->size().y / 2});
    // The pointer works in screen coordinates, so the card's point goes from local to world and
    // then through the camera.
    platform::Vec2 screen = engine.camera().world_to_screen(middle);
    engine.pointer_down(0, screen);
    engine.pointer_up(0, screen);
    engine.step(0.02);
    EXPECT_EQ(sent(), (std::vector<std::string>{"AnimKinut:" + std::to_string(index36("9h")) + ":17:0:kv"}));
    EXPECT_FALSE(engine.find(scenes::kSkillPanel));
    engine.step(0.02);
    // The opener returns a step after the panel closes. It is visible again but disabled, unlike
    // before the throw.
    ASSERT_TRUE(engine.find(scenes::kSkillOpenButton));
    EXPECT_FALSE(engine.find(scenes::kSkillOpenButton)->button()->interactable) << "one skill throw a game";
}

TEST_F(RoomSpecials, AFingerInvitesAFriendFromTheTable)
{
    Node* invite = engine.find("ButtonInvioteFriend");
    ASSERT_TRUE(invite);
    scenes_test::tap(engine, *invite);
    Node* panel = engine.find(scenes::kInvitePanel);
    ASSERT_TRUE(panel);
    // The node found by name must be the one RoomPlay holds, or the scene and the play code would
    // show and hide different panels.
    EXPECT_EQ(panel, room->ListFriendPanel.get());
    // Rows sit three levels below the panel and are named after the friend. Boris is second in the
    // session's list, so the command checked below proves that the tapped row's name is sent, not
    // the first one's.
    Node* boris = panel->child(0)->child(0)->child(0)->find_child("boris");
    ASSERT_TRUE(boris);
    ASSERT_TRUE(scenes_test::reachable(engine, *boris));
    endpoints.at(0)->sent.clear();
    scenes_test::tap(engine, *boris);
    EXPECT_EQ(sent(), (std::vector<std::string>{"InviteToStol:boris:17:vasya"}));
    // The row is disabled once used, so a second tap cannot repeat the invitation.
    EXPECT_FALSE(boris->button()->interactable);
    scenes_test::tap(engine, *panel->find_child("Close"));
    EXPECT_FALSE(engine.find(scenes::kInvitePanel));
}

// The move log's panel, fed by the real connection: the own card once a snapshot shows it on the
// table, the opponent's from its notification, the bout's end; a new game starts the log again.
TEST_F(RoomSpecials, AFingerOpensTheMoveLogThatFollowsTheGame)
{
    // Seat 0 is the first name in the list passed next, so vasya is the own player and petya is
    // seat 1.
    core::GameManager::of(engine).yourNumver = 0;
    room->SynsListPlayers(R"({"ListOnStol":[{"Name":"vasya"},{"Name":"petya"}]})");
    const std::string nine = std::to_string(index36("9h")), ten = std::to_string(index36("10h"));
    // Cards 30 and 31 are spares: each hand still holds one card after its play, so neither seat
    // runs out during the bout.
    core::Tables t = scenes_test::two_seat_game(nine + ":30", ten + ":31");
    // Packs the notices ahead of the snapshot in one payload. It captures t by reference, so each
    // call sends the snapshot as edited up to then. A failed ASSERT leaves only this lambda, not
    // the test.
    auto serve = [&](const std::vector<std::string>& notices) {
        std::vector<std::uint8_t> payload;
        for (const std::string& text : notices)
            ASSERT_TRUE(core::append_record(payload, core::info{text}));
        ASSERT_TRUE(core::append_record(payload, t));
        endpoints.at(0)->deliver(std::move(payload));
        for (int i = 0; i < 5; ++i)
            engine.step(0.02);
    };
    // Baseline with an empty table; the next snapshot's nine then counts as a new card.
    serve({});

    Node* open = engine.find(scenes::kMoveLogOpenButton);
    ASSERT_TRUE(open);
    ASSERT_TRUE(scenes_test::reachable(engine, *open));
    scenes_test::tap(engine, *open);
    Node* panel = engine.find(scenes::kMoveLogPanel);
    ASSERT_TRUE(panel) << "the tap opened the log";
    // Reads the text on the panel's own line nodes and skips blank ones, so unused rows do not
    // count.
    auto shown = [&] {
        std::vector<std::string> out;
        for (const auto& line : panel->get_component<scenes::MoveLogPanel>()->lines)
            if (auto text = platform::view::text_of(line.get()); !text.empty())
                out.push_back(text);
        return out;
    };
    EXPECT_TRUE(shown().empty());

    // The own card, confirmed by the snapshot; the opponent covers it; the bout is discarded.
    t.carts_onStol = nine;
    t.playerKarts[0] = "30";
    serve({});
    // The pair is written as attacking card, exclamation mark, covering card.
    t.bito = nine + "!" + ten;
    t.playerKarts[1] = "31";
    serve({"KinulCarts:1:" + ten + ":" + nine + "(Clone)"});
    t.carts_onStol.clear();
    t.bito.clear();
    serve({"CartsBito"});
    EXPECT_EQ(shown(), (std::vector<std::string>{"Ход 1", "vasya ходит 9♥", "petya кроет 10♥", "Бито: отбился"}));
    // A notification that is not about the bouts, or is malformed, is left out.
    serve({"KinulCarts:1:x", "INFO_FREIND|{}"});
    EXPECT_EQ(shown().size(), 4u);

    scenes_test::tap(engine, *panel->find_child("Close"));
    EXPECT_FALSE(engine.find(scenes::kMoveLogPanel));

    // The game ends and another starts: the log starts again.
    t.nachalo = false;
    // A new game is recognised by nachalo going false and then true, so both snapshots have to be
    // delivered.
    serve({});
    t.nachalo = true;
    serve({});
    EXPECT_TRUE(room->move_log.lines().empty());
}

TEST(MoveLogRows, AnEntryTooLongForARowGoesOnInTheNextAtAWordBoundary)
{
    // Short entries stay whole. The 24 characters of the web31738 entry break at a space, which is
    // dropped, and the next row begins with three spaces. The name without spaces is cut after 20
    // letters, which are 40 bytes in UTF-8. An empty entry still gives one empty row.
    struct Case {
        const char* entry;
        std::vector<std::string> rows;
    } cases[] = {
        {"Бот Оля кроет 10♣", {"Бот Оля кроет 10♣"}},
        {"web31738 подкидывает 10♦", {"web31738", "   подкидывает 10♦"}},
        {"Вероника_Павловна подкидывает 10♦", {"Вероника_Павловна", "   подкидывает 10♦"}},
        // No space to break at: cut where the row ends, never in a letter's bytes.
        {"ОченьДлинноеИмяБезПробелов ходит 6♠", {"ОченьДлинноеИмяБезПр", "   обелов ходит 6♠"}},
        {"", {""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scenes::MoveLogPanel::rows_of(c.entry), c.rows) << c.entry;
}

namespace {

// A log longer than the panel's view: the newest lines show first, and the wheel over the view
// brings the oldest into it.
TEST_F(RoomSpecials, TheMoveLogScrollsOverALongGame)
{
    room->SynsListPlayers(R"({"ListOnStol":[{"Name":"vasya"},{"Name":"petya"}]})");
    // Feeds the log directly, without snapshots. Each pass ends with the defender taking the
    // cards, which closes the bout, so eight passes number the bouts up to 8.
    for (int bout = 0; bout < 8; ++bout) {
        room->move_log.on_notice("KinulCarts:1:" + std::to_string(bout) + ":no");
        room->move_log.on_notice("SomeTakeCarts:0");
        room->move_log.on_notice("GiveCartsFor:0!2");
    }
    const std::size_t total = room->move_log.lines().size();
    // With no more lines than this there would be nothing to scroll and the checks below would
    // prove nothing.
    ASSERT_GT(total, scenes::MoveLogPanel::kLines);
    scenes_test::tap(engine, *engine.find(scenes::kMoveLogOpenButton));
    Node* panel = engine.find(scenes::kMoveLogPanel);
    ASSERT_TRUE(panel);
    engine.step(0.02);
    const auto& lines = panel->get_component<scenes::MoveLogPanel>()->lines;
    ASSERT_EQ(lines.size(), total);
    Node* view = panel->find_child("Viewport");
    ASSERT_TRUE(view);
    // Compares the line's height with the viewport's bottom and top edges, all in world
    // coordinates.
    auto in_view = [&](const Node& line) {
        const float y = line.world_position().y;
        return y > view->local_to_world(view->rect_min()).y && y < view->local_to_world(view->rect_max()).y;
    };
    // The newest bout comes first, so its title heads the list.
    EXPECT_EQ(platform::view::text_of(lines.front().get()), "Ход 8");
    EXPECT_TRUE(in_view(*lines.front()));
    EXPECT_FALSE(in_view(*lines.back())) << "the oldest line waits below the view";

    const platform::Vec2 over = engine.camera().world_to_screen(view->world_position().xy());
    // Far more notches than the list needs, so the scroll must also stop at its end: overshooting
    // would carry the oldest line out of view.
    for (int notch = 0; notch < 40; ++notch)
        platform::Widgets::of(engine).wheel(engine, over, -1);
    engine.step(0.02);
    EXPECT_EQ(platform::view::text_of(lines.back().get()), room->move_log.lines().back());
    EXPECT_TRUE(in_view(*lines.back())) << "scrolled to the end";
    // The newest line has left, so the view moved and did not merely grow.
    EXPECT_FALSE(in_view(*lines.front()));
}

} // namespace
