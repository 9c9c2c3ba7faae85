// The pilot's table part on the real room scene, headless: it plays whole games through the
// pointer alone against a referee made of the server's own rules (GameRules, the snapshot texts
// and the bots' move advisor), which answers every command the way a table does. Every card and
// button the pilot uses must reach the referee as a legal move.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/pilot/table_pilot.h"
#include "core/ClientSript.h"
#include "core/GameManager.h"
#include "core/records.h"
#include "core/text_fields.h"
#include "platform/endpoint_factory.h"
#include "platform/engine.h"
#include "scenes/room_scene.h"
#include "server/game/game_rules.h"
#include "server/game/move_advisor.h"
#include "server/game/snapshot_text.h"
#include "server/game/table_texts.h"
#include "support/scripted_endpoint.h"
#include "table/RoomPlay.h"

using namespace durak;
using platform::Engine;
using test_support::command_text;

namespace {

// One client program: its engine with the room scene, a scripted endpoint, and a pilot at a seat.
struct Client {
    explicit Client(int seat_) : seat(seat_)
    {
        engine.set_service<platform::EndpointFactory>(std::make_shared<platform::EndpointFactory>(
            platform::EndpointFactory{[this](platform::EndpointListener& listener) {
                auto made = std::make_unique<test_support::ScriptedEndpoint>(listener, stops);
                endpoint = made.get();
                return made;
            }}));
        engine.register_scene(1, [](Engine& e) { e.create_node("menu"); });
        engine.register_scene(2, scenes::build_room_scene);
        auto& session = core::GameManager::of(engine);
        session.Name = "p" + std::to_string(seat);
        session.room = 17;
        session.anim = "def";
        session.MineHowInRoom = 100;
        session.Monets = 1000;
        session.ToNextLvl = 1000;
    }

    void sit_down(int seats)
    {
        core::GameManager::of(engine).yourNumver = seat;
        engine.load_scene(2);
        engine.step(1.0 / 60);
        if (!connected) {
            endpoint->connect_peer(7);
            engine.step(1.0 / 60);
            connected = true;
        }
        heard = endpoint->sent.size();
        std::string people = R"(INFO_ABOUTSTOLPLAYRES|{"ListOnStol":[)";
        for (int s = 0; s < seats; ++s)
            people += std::string(s ? "," : "") + R"({"Name":"p)" + std::to_string(s) + R"(","Koloda":"def"})";
        connection().dispatch_notification(people + "]}");
    }
    core::ClientSript& connection() { return *core::GameManager::of(engine).Client->get_component<core::ClientSript>(); }

    Engine engine;
    int stops = 0;
    test_support::ScriptedEndpoint* endpoint = nullptr;
    bool connected = false;
    app::TablePilot pilot{engine};
    int seat;
    std::size_t heard = 0;
};

// One table of the game server, as far as a client can tell: the rules decide, bots play the
// seats no pilot sits at, and every client gets its own snapshot after each change and once a
// second as the move timer runs, and the notifications.
class Referee {
public:
    Referee(server::TableConfig config, std::uint64_t seed) : m_config(config), m_game(*server::GameRules::start(config, seed)) {}

    const server::GameRules& game() const { return m_game; }
    std::vector<std::string> illegal;  // commands of a pilot the rules refused, with the reason
    std::vector<int> pilots;           // seats played by pilots

    // A command from the client at `seat`.
    void hear(int seat, std::string_view text)
    {
        auto f = core::split_fields(text, ':');
        auto card = [&](std::size_t i) { return server::card_at_index(m_config.deck, core::parse_decimal(f[i]).value_or(-1)); };
        std::optional<server::Move> move;
        if (f[0] == "AddKartInRoom" && f.size() == 5) {
            if (auto c = card(1))
                move = server::Move{server::MoveKind::Play, *c, {}};
        } else if (f[0] == "PerevodKart" && f.size() == 4) {
            if (auto c = card(1))
                move = server::Move{server::MoveKind::Transfer, *c, {}};
        } else if (f[0] == "BitoCarts" && f.size() == 4) {
            auto pair = core::split_fields(f[1], '!');
            auto attack = server::parse_card_name(pair[0]);
            auto cover = server::card_at_index(m_config.deck, core::parse_decimal(pair.size() > 1 ? pair[1] : "").value_or(-1));
            if (attack && cover)
                move = server::Move{server::MoveKind::Defend, *cover, *attack};
        } else if (f[0] == "TakeMB") {
            move = server::Move{server::MoveKind::AnnounceTake, {}, {}};
        } else if (f[0] == "TakeCarts") {
            move = server::Move{server::MoveKind::CompleteTake, {}, {}};
        } else if (f[0] == "IAmBito") {
            move = server::Move{server::MoveKind::DeclareDone, {}, {}};
        } else {
            return;  // ready, table requests: nothing for the rules
        }
        if (!move) {
            illegal.push_back(std::string(text) + ": not understood");
            return;
        }
        apply(seat, *move, text);
    }

    // One bot move, if a bot has one.
    bool bots_move()
    {
        for (int seat = 0; seat < m_config.seats; ++seat) {
            if (std::find(pilots.begin(), pilots.end(), seat) != pilots.end())
                continue;
            if (auto move = server::suggest_move(m_game, seat)) {
                apply(seat, *move, "bot");
                return true;
            }
        }
        return false;
    }

    // The longest stretch of client time in which no move of anybody's was taken, so far.
    double longest_quiet() const { return m_longest_quiet; }

    void run_clock(double now)
    {
        m_now = now;
        if (!m_game.game_over())
            m_longest_quiet = std::max(m_longest_quiet, now - m_last_move);
        if (now - m_last_tick >= 1.0) {
            m_last_tick = now;
            m_timer = m_timer > 3 ? m_timer - 1 : 30;
            m_changed = true;
        }
    }

    // Sends what changed to every client.
    void tell(std::vector<std::unique_ptr<Client>>& clients)
    {
        if (!m_changed)
            return;
        m_changed = false;
        // As the server writes it: one message per client, the notifications, then the snapshot.
        for (auto& client : clients) {
            std::vector<std::uint8_t> payload;
            for (const auto& [note, except] : m_notes) {
                if (except != client->seat) {
                    EXPECT_TRUE(core::append_record(payload, core::info{note}).ok());
                }
            }
            auto snapshot = snapshot_for(client->seat);
            payload.insert(payload.end(), snapshot.begin(), snapshot.end());
            client->connection().receive(payload);
        }
        m_notes.clear();
    }

private:
    std::vector<std::uint8_t> snapshot_for(int viewer)
    {
        server::SnapshotTexts s = server::render_snapshot(m_game, viewer);
        core::Tables t;
        t.max_in_koloda = s.max_in_koloda;
        t.MaxPlayersOnTable = s.MaxPlayersOnTable;
        t.PlayersNow = s.MaxPlayersOnTable;
        t.Can_Play = true;
        t.Type = s.Type;
        t.Who_Deffense = s.Who_Deffense;
        t.playerKarts = s.playerKarts;
        t.kolvoVKolode = s.kolvoVKolode;
        t.cheyxos = s.cheyxos;
        t.bito = s.bito;
        t.carts_onStol = s.carts_onStol;
        t.bito_pl = s.bito_pl;
        t.timerXoda = m_timer;
        t.nachalo = !s.GameOver;
        t.kozr = s.kozr;
        t.kozr2 = s.kozr2;
        t.Who_Win = s.Who_Win;
        t.Table_Win = s.Table_Win;
        t.GameOver = s.GameOver;
        t.InfoAboutWinner = s.InfoAboutWinner;
        std::vector<std::uint8_t> payload;
        EXPECT_TRUE(core::append_record(payload, t).ok());
        return payload;
    }

    void apply(int seat, const server::Move& move, std::string_view what)
    {
        auto outcome = m_game.apply(seat, move);
        if (!outcome) {
            if (std::find(pilots.begin(), pilots.end(), seat) != pilots.end())
                illegal.push_back(std::string(what) + ": " + outcome.error());
            return;
        }
        m_changed = true;
        m_last_move = m_now;
        auto index = [&](server::Card card) {
            auto found = server::card_index(m_config.deck, card);
            return found ? *found : -1;
        };
        if (move.kind == server::MoveKind::Play || move.kind == server::MoveKind::Transfer)
            m_notes.emplace_back(server::card_played_text(seat, index(move.card), server::kAttackTarget), seat);
        if (move.kind == server::MoveKind::Defend)
            m_notes.emplace_back(server::card_played_text(seat, index(move.card), server::covered_target(move.target)), seat);
        if (move.kind == server::MoveKind::AnnounceTake)
            m_notes.emplace_back("SomeTakeCarts:" + std::to_string(seat), -1);
        if (outcome->bout_end == server::BoutEnd::Discard)
            m_notes.emplace_back("CartsBito", -1);
        if (std::string give = server::give_cards_text(outcome->refill); !give.empty())
            m_notes.emplace_back(give, -1);
    }

    server::TableConfig m_config;
    server::GameRules m_game;
    bool m_changed = true;
    std::vector<std::pair<std::string, int>> m_notes;  // text, and the seat it is not sent to
    double m_last_tick = 0;
    double m_now = 0;
    double m_last_move = 0;
    double m_longest_quiet = 0;
    float m_timer = 30;
};

class PilotAtTable : public ::testing::Test {
protected:
    Client& seat_pilot(int seat)
    {
        clients.push_back(std::make_unique<Client>(seat));
        return *clients.back();
    }

    // Plays one game to its end (as every pilot sees it) or until `seconds` of client time.
    std::unique_ptr<Referee> play(server::TableConfig config, std::uint64_t seed, double seconds = 900)
    {
        auto referee = std::make_unique<Referee>(config, seed);
        std::vector<int> games_before;
        for (auto& client : clients) {
            client->sit_down(config.seats);
            referee->pilots.push_back(client->seat);
            games_before.push_back(client->pilot.stats().games);
        }
        auto all_ended = [&] {
            for (std::size_t i = 0; i < clients.size(); ++i)
                if (clients[i]->pilot.stats().games == games_before[i])
                    return false;
            return true;
        };
        double next_bot = 0;
        for (double t = 0; t < seconds && !all_ended(); t += 1.0 / 60) {
            for (auto& client : clients) {
                client->engine.step(1.0 / 60);
                client->pilot.tick();
                auto& sent = client->endpoint->sent;
                for (; client->heard < sent.size(); ++client->heard)
                    referee->hear(client->seat, command_text(sent[client->heard]));
            }
            if (t >= next_bot && !referee->game().game_over() && referee->bots_move())
                next_bot = t + 0.4;
            referee->run_clock(t);
            referee->tell(clients);
        }
        return referee;
    }

    std::vector<std::unique_ptr<Client>> clients;
};

} // namespace

TEST_F(PilotAtTable, PlaysAWholeTwoSeatGameAgainstABotWithLegalMovesOnly)
{
    Client& me = seat_pilot(0);
    std::vector<app::TableOutcome> ends;
    me.pilot.on_game_end([&](app::TableOutcome outcome, const app::TablePilotStats&) { ends.push_back(outcome); });
    auto referee = play({2, server::DeckSize::Cards36, {}}, 7);
    ASSERT_TRUE(referee->game().game_over()) << me.pilot.summary();
    EXPECT_EQ(me.pilot.stats().games, 1);
    ASSERT_EQ(ends.size(), 1u);
    bool out_first = !referee->game().finishers().empty() && referee->game().finishers()[0] == 0;
    EXPECT_EQ(ends[0], referee->game().draw() ? app::TableOutcome::Draw
                                              : out_first ? app::TableOutcome::Won : app::TableOutcome::Lost);
    EXPECT_GT(me.pilot.stats().moves, 5);
    EXPECT_TRUE(referee->illegal.empty()) << referee->illegal.front();
    EXPECT_EQ(me.pilot.summary().rfind("games=1 ", 0), 0u) << me.pilot.summary();
}

TEST_F(PilotAtTable, TwoPilotsPlayThreeGamesInARowAgainstEachOther)
{
    Client& first = seat_pilot(0);
    Client& second = seat_pilot(1);
    // Games in which a defender takes while nothing more can be thrown in, and a refused card
    // comes home into a hand laid out afresh.
    for (std::uint64_t seed : {6, 10, 20}) {
        auto referee = play({2, server::DeckSize::Cards36, {}}, seed);
        ASSERT_TRUE(referee->game().game_over()) << first.pilot.summary() << " / " << second.pilot.summary();
        EXPECT_TRUE(referee->illegal.empty()) << referee->illegal.front();
        // A server would time a move out after its 15 to 30 s; pilots that think in a quarter
        // of a second never come near that, a take included.
        EXPECT_LT(referee->longest_quiet(), 8) << "seed " << seed;
    }
    for (Client* c : {&first, &second}) {
        EXPECT_EQ(c->pilot.stats().games, 3);
        EXPECT_EQ(c->pilot.stats().won + c->pilot.stats().lost + c->pilot.stats().draw, 3);
    }
    EXPECT_EQ(first.pilot.stats().won + second.pilot.stats().won + first.pilot.stats().draw, 3)
        << "one of the two comes out first in each game, or nobody does";
}

TEST_F(PilotAtTable, PlaysAThreeSeatTransferGameFromTheMiddleSeat)
{
    Client& me = seat_pilot(1);
    auto referee = play({3, server::DeckSize::Cards36, {true, false, false}}, 11);
    ASSERT_TRUE(referee->game().game_over()) << me.pilot.summary();
    EXPECT_EQ(me.pilot.stats().games, 1);
    EXPECT_TRUE(referee->illegal.empty()) << referee->illegal.front();
}

TEST_F(PilotAtTable, PlaysAFourSeatGameWithBotsWhereOnlyNeighboursThrowIn)
{
    Client& me = seat_pilot(2);
    auto referee = play({4, server::DeckSize::Cards36, {}}, 21);
    ASSERT_TRUE(referee->game().game_over()) << me.pilot.summary();
    EXPECT_EQ(me.pilot.stats().games, 1);
    EXPECT_TRUE(referee->illegal.empty()) << referee->illegal.front();
}
