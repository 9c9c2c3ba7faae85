// The table while its game connection is away: the overlay over the kept picture, its countdown of
// the seat's grace, the finger kept off the cards; the return to the kept seat, after which the
// snapshot lays the same hand where it lay, with no flight and no copy; and a seat that is gone,
// which leads to the menu with the profile asked for anew.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ClientSript.h"
#include "core/GameManager.h"
#include "core/records.h"
#include "lobby_taps.h"
#include "platform/endpoint_factory.h"
#include "platform/engine.h"
#include "scenes/room_scene.h"
#include "support/scripted_endpoint.h"
#include "table/RoomPlay.h"
#include "table/reconnect_overlay.h"
#include "table_snapshots.h"

using namespace durak;
using platform::Engine;
using platform::Node;
using table::ReconnectOverlay;
using table::RoomPlay;
using test_support::command_text;

namespace {

class TableAway : public ::testing::Test {
protected:
    void SetUp() override
    {
        test_support::install_scripted_endpoints(engine, stops, [this](auto& made) { link = &made; });
        engine.register_scene(1, [](Engine& e) { e.create_node("menu"); });
        engine.register_scene(2, scenes::build_room_scene);
        core::GameManager& player = session();
        player.Name = "vasya";
        player.room = 17;
        player.anim = "def";
        engine.load_scene(2);
        engine.step(0.02);
        link->connect_peer(7);
        engine.step(0.02);
        room = engine.find("Main Camera Room")->get_component<RoomPlay>();
        client = session().Client->get_component<core::ClientSript>();
        // The menu asked for the profile once, as every run does before a table.
        client->start_routine(client->GetInfoAboutName("Main"));
        engine.step(0.02);
        room->SynsListPlayers(R"({"ListOnStol":[{"Name":"vasya"},{"Name":"petya"}]})");
        position = scenes_test::two_seat_game("0:1:2:3:4:5");
        serve({}, position);
        for (int i = 0; i < 50 * 30 && room->razdacha; ++i)
            engine.step(0.02);
        engine.advance(2, 0.02);
        ASSERT_EQ(hand().size(), 6u) << "the deal arrived";
        laid_hand = hand();
        sheet = engine.find("ReconnectOverlay")->find_child("Sheet");
        ASSERT_NE(sheet, nullptr);
    }

    core::GameManager& session() { return core::GameManager::of(engine); }

    void serve(const std::vector<std::string>& notices, const core::Tables* table = nullptr)
    {
        std::vector<std::uint8_t> payload;
        if (table) {
            ASSERT_TRUE(core::append_record(payload, *table));
        }
        for (const std::string& text : notices)
            ASSERT_TRUE(core::append_record(payload, core::info{text}));
        link->deliver(std::move(payload));
    }
    void serve(const std::vector<std::string>& notices, const core::Tables& table) { serve(notices, &table); }

    void sign_in_answer(const std::vector<std::string>& notices)
    {
        std::vector<std::uint8_t> payload;
        core::Player player;
        player.Name = "vasya";
        ASSERT_TRUE(core::append_record(payload, player));
        for (const std::string& text : notices)
            ASSERT_TRUE(core::append_record(payload, core::info{text}));
        link->deliver(std::move(payload));
        engine.step(0.02);
    }

    // The hand as it shows: each card's name and where it lies.
    struct Laid {
        std::string name;
        platform::Vec2 at;
        bool operator==(const Laid&) const = default;
    };
    std::vector<Laid> hand()
    {
        std::vector<Laid> out;
        for (Node* card : RoomPlay::present_nodes(room->mineKoloda))
            out.push_back({card->name(), card->world_position().xy()});
        return out;
    }
    // Every live card copy in the world (a card's name with "(Clone)"), wherever it is.
    int card_copies()
    {
        int copies = 0;
        std::vector<Node*> open;
        for (std::size_t i = 0; i < engine.root_count(); ++i)
            open.push_back(engine.root(i));
        while (!open.empty()) {
            Node* node = open.back();
            open.pop_back();
            if (node->destroy_requested())
                continue;
            if (node->name().ends_with("(Clone)") && room->index_of_name(node->name()) >= 0)
                ++copies;
            for (std::size_t i = 0; i < node->child_count(); ++i)
                open.push_back(node->child(i));
        }
        return copies;
    }
    std::string text_of(const char* name) { return sheet->find_child("Panel")->find_child(name)->text()->text; }
    std::vector<std::string> sent_since(std::size_t from)
    {
        std::vector<std::string> out;
        for (std::size_t i = from; i < link->sent.size(); ++i)
            out.push_back(command_text(link->sent[i]));
        return out;
    }

    void expect_the_way_to_the_menu();

    Engine engine;
    int stops = 0;
    test_support::ScriptedEndpoint* link = nullptr;
    RoomPlay* room = nullptr;
    core::ClientSript* client = nullptr;
    core::Tables position;
    std::vector<Laid> laid_hand;
    Node* sheet = nullptr;
};

} // namespace

TEST_F(TableAway, TheOverlayCountsDownAndTheReturnLaysTheSameHandWithoutFlightsOrCopies)
{
    EXPECT_FALSE(sheet->active_in_hierarchy()) << "nothing shows while the link is up";
    const int copies = card_copies();

    link->drop_peer(7);
    engine.step(0.02);
    ASSERT_TRUE(sheet->active_in_hierarchy());
    EXPECT_EQ(text_of("Text"), ReconnectOverlay::kLostText);
    EXPECT_EQ(text_of("Countdown"), "Место за вами ещё 60 с");
    EXPECT_EQ(hand(), laid_hand) << "the table keeps its picture";
    Node* card = RoomPlay::present_nodes(room->mineKoloda).front();
    EXPECT_FALSE(scenes_test::reachable(engine, *card)) << "the finger does not reach the cards";
    const float turned = sheet->find_child("Panel")->find_child("Spinner")->rotation();
    engine.advance(5, 0.02);
    EXPECT_EQ(text_of("Countdown"), "Место за вами ещё 55 с");
    EXPECT_NE(sheet->find_child("Panel")->find_child("Spinner")->rotation(), turned) << "the spinner turns";

    // The attempt a second after the loss failed; the next one, 2 s later, connects.
    link->fail_connect(7);
    engine.advance(2.1, 0.02);
    const std::size_t before = link->sent.size();
    link->connect_peer(7);
    engine.advance(0.1, 0.02);
    EXPECT_EQ(sent_since(before), (std::vector<std::string>{"MyNameInfo:vasya"}));
    sign_in_answer({"GoToCreatedRoom:17"});
    serve({"TakeRoomRespon:OK", "YourNumberInRoom:0"});
    engine.step(0.02);
    EXPECT_EQ(sent_since(before),
              (std::vector<std::string>{"MyNameInfo:vasya", "TakeRoom:17:vasya", "AboutMyroomPLs:17"}));
    EXPECT_FALSE(sheet->active_in_hierarchy()) << "seated back: the overlay goes";

    // The server's snapshot: the same hand, the move timer as the server has it now.
    core::Tables back = position;
    back.timerXoda = 12;
    serve({}, back);
    engine.step(0.02);
    EXPECT_EQ(hand(), laid_hand) << "the same cards where they lay, in the first frame";
    EXPECT_FALSE(room->razdacha) << "no deal again";
    for (int frame = 0; frame < 100; ++frame) {
        engine.step(0.02);
        ASSERT_EQ(hand(), laid_hand) << "nothing flies, frame " << frame;
    }
    EXPECT_EQ(card_copies(), copies) << "no copy left behind or made twice";
    EXPECT_EQ(engine.scene_index(), 2) << "the table was not loaded again";
    EXPECT_EQ(client->reconnected, 1);
}

// The seat is gone, either because the server no longer holds it or because the grace ran out
// while no connection came: the overlay says so, and leads to the menu.
void TableAway::expect_the_way_to_the_menu()
{
    EXPECT_EQ(text_of("Text"), ReconnectOverlay::kSeatLostText);
    EXPECT_EQ(text_of("Countdown"), ReconnectOverlay::kToMenuText);
    engine.advance(ReconnectOverlay::kToMenuSeconds + 2, 0.02);
    EXPECT_NE(engine.find("menu"), nullptr) << "in the menu";
    EXPECT_LT(client->lost_at(), 0);
}

TEST_F(TableAway, ASeatTheServerNoLongerHoldsLeadsToTheMenuWithTheProfileAskedForAgain)
{
    link->drop_peer(7);
    engine.advance(1.1, 0.02);
    link->connect_peer(7);
    engine.advance(0.1, 0.02);
    sign_in_answer({});
    const std::size_t before = link->sent.size();
    expect_the_way_to_the_menu();
    EXPECT_EQ(sent_since(before), (std::vector<std::string>{"MyNameInfo:vasya"})) << "the settled profile";
}

TEST_F(TableAway, AGraceThatRunsOutWithoutAConnectionLeadsToTheMenu)
{
    link->drop_peer(7);
    engine.advance(client->grace_seconds - 0.5, 0.1);
    EXPECT_EQ(text_of("Text"), ReconnectOverlay::kLostText);
    engine.advance(1, 0.1);
    expect_the_way_to_the_menu();
    EXPECT_FALSE(client->given_up()) << "the menu goes on trying";
}
