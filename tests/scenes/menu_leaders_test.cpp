// The menu's leaderboards and figures on the real menu scene: "Рейтинг" opens the panel and asks
// for the week's board, a tab asks for its own; the server's answer fills one row per line with
// nickname, level and figure and the own place under them, even outside the top 50; an answer for
// the tab just left changes nothing; the profile panel asks for the own figures once the profile
// has come and shows games, wins, win rate and best streak.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/GameManager.h"
#include "core/leaderboards.h"
#include "core/records.h"
#include "lobby/Leaderboard.h"
#include "lobby/MainScript.h"
#include "lobby_taps.h"
#include "platform/engine.h"
#include "platform/key_value_store.h"
#include "platform/latency_probe.h"
#include "platform/view.h"
#include "scenes/menu_leaders.h"
#include "scenes/menu_scene.h"
#include "support/scripted_endpoint.h"

using namespace durak;
using platform::Node;
using platform::view::text_of;
using scenes_test::reachable;
using scenes_test::tap;

namespace {

class MenuLeaders : public ::testing::Test {
protected:
    void SetUp() override
    {
        test_support::script_endpoints(engine, endpoints, stops);
        engine.set_service<platform::KeyValueStore>(std::make_shared<platform::MemoryKeyValueStore>());
        engine.set_service<platform::LatencyProbe>(std::make_shared<platform::HeadlessLatencyProbe>());
        auto& session = core::GameManager::of(engine);
        session.Name = "vasya";
        session.InfoPanelRead = 1;
        engine.register_scene(1, scenes::build_menu_scene);
        engine.load_scene(1);
        engine.step(0.02);
        endpoints.at(0)->connect_peer(7);
        engine.step(0.02);
        board = engine.find(core::kLeadersHost)->get_component<lobby::LeaderboardPanel>();
    }

    std::vector<std::string> sent(std::string_view prefix)
    {
        std::vector<std::string> out;
        for (auto& payload : endpoints.at(0)->sent)
            if (std::string text = test_support::command_text(payload); text.starts_with(prefix))
                out.push_back(text);
        return out;
    }
    void answer(const std::string& text)
    {
        std::vector<std::uint8_t> payload;
        ASSERT_TRUE(core::append_record(payload, core::info{text}).ok());
        endpoints.at(0)->deliver(payload);
        engine.step(0.02);
        engine.step(0.02);
    }
    static core::LeadersBoard week_board(std::size_t lines, int own_rank)
    {
        core::LeadersBoard b;
        for (std::size_t i = 0; i < lines; ++i)
            b.top.push_back({static_cast<int>(i) + 1, "player" + std::to_string(i), "3", "1", 4, 50,
                             60 - static_cast<int>(i)});
        b.own = {own_rank, "vasya", "1", "1", 2, 10, 1};
        return b;
    }

    int stops = 0;
    platform::Engine engine;
    std::vector<test_support::ScriptedEndpoint*> endpoints;
    lobby::LeaderboardPanel* board = nullptr;
};

TEST_F(MenuLeaders, TheButtonOpensTheWeeksBoardAndItsRowsShowWhatTheServerSent)
{
    ASSERT_TRUE(board);
    Node* open = engine.find(scenes::kLeadersOpenButton);
    ASSERT_TRUE(open && reachable(engine, *open));
    tap(engine, *open);
    Node* panel = engine.find(scenes::kLeadersPanel);
    ASSERT_TRUE(panel && panel->active_in_hierarchy());
    EXPECT_EQ(sent("Leaders"), (std::vector<std::string>{"Leaders:0:vasya"}));

    answer(*core::leaders_notice(week_board(50, 77)));
    EXPECT_EQ(board->rows_shown(), 50);
    Node* first = board->rows.front().get();
    EXPECT_EQ(text_of(first->find_child("Rank")), "1");
    EXPECT_EQ(text_of(first->find_child("Name")), "player0");
    EXPECT_EQ(text_of(first->find_child("Level")), "4");
    EXPECT_EQ(text_of(first->find_child("Figure")), "60 побед");
    EXPECT_EQ(text_of(board->rows[20].get()->find_child("Figure")), "40 побед");
    EXPECT_EQ(text_of(board->own_line.get()), "Вы: 77 место · 1 победа") << "the own place outside the top";

    // The level tab asks for its board; a late answer for the week's is left alone.
    Node* level_tab = panel->find_child("Tab1");
    ASSERT_TRUE(level_tab && reachable(engine, *level_tab));
    tap(engine, *level_tab);
    EXPECT_EQ(sent("Leaders").back(), "Leaders:1:vasya");
    EXPECT_EQ(board->rows_shown(), 0);
    answer(*core::leaders_notice(week_board(3, 2)));
    EXPECT_EQ(board->rows_shown(), 0);
    core::LeadersBoard level = week_board(2, 0);
    level.board = core::kBoardLevel;
    answer(*core::leaders_notice(level));
    EXPECT_EQ(board->rows_shown(), 2);
    EXPECT_EQ(text_of(board->rows.front().get()->find_child("Figure")), "Ур. 4 · 50 оп.");
    EXPECT_EQ(text_of(board->own_line.get()), "Вы: пока без места");

    tap(engine, *panel->find_child("Close"));
    EXPECT_FALSE(panel->active_in_hierarchy());
}

TEST_F(MenuLeaders, TheProfileShowsTheOwnFiguresOnceTheProfileHasCome)
{
    engine.step(0.02);
    EXPECT_TRUE(sent("PlayerStats").empty()) << "nothing asked before the sign-in's answer";
    core::Player p;
    p.Name = "Vasya";
    engine.find("Main Camera")->get_component<lobby::MainScript>()->ApllyOtvet(p);
    engine.step(0.02);
    EXPECT_EQ(sent("PlayerStats"), (std::vector<std::string>{"PlayerStats:Vasya"}));
    answer(*core::player_stats_notice({"vasya", 3, 12, 7, 4, 1, 2, 5, 3}));
    Node* figures = engine.find(scenes::kProfileFigures);
    ASSERT_TRUE(figures);
    EXPECT_EQ(text_of(figures), "Игр: 12 · Побед: 7 (58%) · Лучшая серия: 5");
    // Another player's figures are not the own.
    answer(*core::player_stats_notice({"petya", 3, 100, 90, 4, 1, 2, 5, 3}));
    EXPECT_EQ(text_of(figures), "Игр: 12 · Побед: 7 (58%) · Лучшая серия: 5");
}

} // namespace
