// The table's move rules against the game server's own rules on the same positions. Each position
// is laid out and played up to the probe with the server's rules; the table then gets the very
// snapshot the server would send that seat, and the player lets the probed card go. The client
// sends exactly the moves the server allows, and a card it keeps back says why.

#include "table_fixture.h"

#include "../server/support/rules_fixture.h"
#include "server/game/snapshot_text.h"
#include "server/game/table_texts.h"

using namespace durak;
using namespace durak::table;
using namespace durak::table::test;

namespace {

using server::GameRules;
using server::MoveKind;
using server::testing::card;

// A move that leads up to the probe.
struct Step {
    int seat;
    MoveKind kind;
    const char* card = "";
    const char* target = ""; // the attacking card a defence covers
};

struct Position {
    const char* what;
    int seats;
    core::RuleFlags flags;
    std::vector<std::string_view> hands;
    std::vector<int> out;     // seats out of the game, in the order they came out (stock empty then)
    int attacker;
    std::vector<Step> steps;
    int me;                   // the seat that probes
    MoveKind probe;           // Play (onto the table) or Transfer (onto the transfer area)
    const char* card;
    std::string_view why{};   // the reason the table shows when it keeps the card back, if any
};

class ServerVerdict : public TableFixture {
protected:
    // The snapshot the server sends the seat `viewer` of that game.
    core::Tables snapshot_for(const GameRules& game, int viewer)
    {
        server::TableFields fields;
        fields.started = true;
        fields.seated = game.seats();
        fields.ready.assign(static_cast<std::size_t>(game.seats()), true);
        for (int s = 0; s < game.seats(); ++s)
            fields.names.push_back("p" + std::to_string(s));
        fields.timer = 20.5f;
        core::Tables t = server::tables_record(server::render_snapshot(game, viewer), fields);
        // The position is the middle of a game: no opening deal flies (only `Can_Play` starts one).
        t.Can_Play = false;
        return t;
    }

    // The table of seat `me` after a fresh scene: the players, then the snapshot.
    void show(const core::Tables& t, int seats, int me)
    {
        fresh_room();
        session().yourNumver = me;
        seat_players(seats);
        sync(t);  // the flags and the places
        sync(t);
        room->table_step();
        forget_sent();
    }

    std::string shown_reason() const
    {
        return room->refusal_text->active_self() ? room->refusal_text->child(0)->text()->text : std::string();
    }
};

// Every position plays a 36-card deck with clubs ("k") as trumps; with nobody out the stock still
// holds two cards, with somebody out it is empty.
GameRules arranged(const Position& p)
{
    server::Arrangement position;
    for (std::string_view hand : p.hands)
        position.hands.push_back(server::testing::cards(hand));
    if (p.out.empty())
        position.stock = server::testing::cards("6k 7k");
    position.trump = card("6k");
    position.attacker = p.attacker;
    position.finished = p.out;
    auto game = GameRules::arrange(server::testing::table_of(p.seats, p.flags), position);
    if (!game)
        throw std::invalid_argument(game.error());
    return std::move(*game);
}

server::Move move_of(MoveKind kind, const char* name, const char* target)
{
    server::Move move{kind, {}, {}};
    if (*name)
        move.card = card(name);
    if (*target)
        move.target = card(target);
    return move;
}

constexpr core::RuleFlags kTransfer{.transfer = true};
constexpr core::RuleFlags kByAll{.throw_in_by_all = true};

const Position kPositions[] = {
    // --- The transfer area, with seats out of the game ----------------------------------------------
    {"3 seats, none out: onto seat 2", 3, kTransfer, {"9h 12b 13b", "9b 6h 7h", "8h 8b"}, {}, 0,
     {{0, MoveKind::Play, "9h"}}, 1, MoveKind::Transfer, "9b"},
    {"3 seats, seat 2 out: onto seat 0", 3, kTransfer, {"9h 12b 13b", "9b 6h 7h", ""}, {2}, 0,
     {{0, MoveKind::Play, "9h"}}, 1, MoveKind::Transfer, "9b"},
    {"3 seats, seat 2 out, seat 0 holds too few", 3, kTransfer, {"9h 12b", "9b 6h 7h", ""}, {2}, 0,
     {{0, MoveKind::Play, "9h"}}, 1, MoveKind::Transfer, "9b"},
    {"4 seats, seat 1 out: onto seat 3, who holds too few", 4, kTransfer, {"9h 12b 13b", "", "9b 6h 7h", "8h"}, {1}, 0,
     {{0, MoveKind::Play, "9h"}}, 2, MoveKind::Transfer, "9b"},
    {"4 seats, seat 1 out: onto seat 3", 4, kTransfer, {"9h 12b 13b", "", "9b 6h 7h", "8h 8b"}, {1}, 0,
     {{0, MoveKind::Play, "9h"}}, 2, MoveKind::Transfer, "9b"},
    {"4 seats, seat 2 out: onto seat 3", 4, kTransfer, {"9h 12b 13b", "9b 6h 7h", "", "8h 8b"}, {2}, 0,
     {{0, MoveKind::Play, "9h"}}, 1, MoveKind::Transfer, "9b"},
    {"4 seats, seat 2 out: seat 3 holds too few", 4, kTransfer, {"9h 12b 13b", "9b 6h 7h", "", "8h"}, {2}, 0,
     {{0, MoveKind::Play, "9h"}}, 1, MoveKind::Transfer, "9b"},
    {"two nines onto a next defender of two", 3, kTransfer, {"9h 9p 12b", "9b 6h 7h", "8h 8b"}, {}, 0,
     {{0, MoveKind::Play, "9h"}, {0, MoveKind::Play, "9p"}}, 1, MoveKind::Transfer, "9b"},
    {"two nines onto a next defender of three", 3, kTransfer, {"9h 9p 12b", "9b 6h 7h", "8h 8b 8p"}, {}, 0,
     {{0, MoveKind::Play, "9h"}, {0, MoveKind::Play, "9p"}}, 1, MoveKind::Transfer, "9b"},
    {"a covered card ends the transfer", 3, kTransfer, {"9h 9p 12b", "9b 10h 7h", "8h 8b 8p"}, {}, 0,
     {{0, MoveKind::Play, "9h"}, {0, MoveKind::Play, "9p"}, {1, MoveKind::Defend, "10h", "9h"}}, 1,
     MoveKind::Transfer, "9b"},

    // --- Six attacking cards ----------------------------------------------------------------------
    // 6h 7b 8p 9h 10b 11p lie, each covered; the defender still holds two cards.
    {"the attacker's seventh card", 2, {}, {"6h 7b 8p 9h 10b 11p 6b", "7h 8b 9p 10h 11b 12p 13h 14h"}, {}, 0,
     {{0, MoveKind::Play, "6h"}, {1, MoveKind::Defend, "7h", "6h"}, {0, MoveKind::Play, "7b"},
      {1, MoveKind::Defend, "8b", "7b"}, {0, MoveKind::Play, "8p"}, {1, MoveKind::Defend, "9p", "8p"},
      {0, MoveKind::Play, "9h"}, {1, MoveKind::Defend, "10h", "9h"}, {0, MoveKind::Play, "10b"},
      {1, MoveKind::Defend, "11b", "10b"}, {0, MoveKind::Play, "11p"}, {1, MoveKind::Defend, "12p", "11p"}},
     0, MoveKind::Play, "6b", "Больше шести карт подкинуть нельзя"},
    {"the attacker's sixth card", 2, {}, {"6h 7b 8p 9h 10b 11p 6b", "7h 8b 9p 10h 11b 12p 13h 14h"}, {}, 0,
     {{0, MoveKind::Play, "6h"}, {1, MoveKind::Defend, "7h", "6h"}, {0, MoveKind::Play, "7b"},
      {1, MoveKind::Defend, "8b", "7b"}, {0, MoveKind::Play, "8p"}, {1, MoveKind::Defend, "9p", "8p"},
      {0, MoveKind::Play, "9h"}, {1, MoveKind::Defend, "10h", "9h"}, {0, MoveKind::Play, "10b"},
      {1, MoveKind::Defend, "11b", "10b"}},
     0, MoveKind::Play, "11p"},
    {"a seventh card thrown in", 3, {}, {"6h 7b 8p 9h 10b 11p", "7h 8b 9p 10h 11b 12p 13h 14h", "6b 8h"}, {}, 0,
     {{0, MoveKind::Play, "6h"}, {1, MoveKind::Defend, "7h", "6h"}, {0, MoveKind::Play, "7b"},
      {1, MoveKind::Defend, "8b", "7b"}, {0, MoveKind::Play, "8p"}, {1, MoveKind::Defend, "9p", "8p"},
      {0, MoveKind::Play, "9h"}, {1, MoveKind::Defend, "10h", "9h"}, {0, MoveKind::Play, "10b"},
      {1, MoveKind::Defend, "11b", "10b"}, {0, MoveKind::Play, "11p"}, {0, MoveKind::DeclareDone}},
     2, MoveKind::Play, "6b", "Больше шести карт подкинуть нельзя"},
    {"the defender holds no more than lie unbeaten", 3, {}, {"6h 6p 8p", "7h 14h", "6b 8h"}, {}, 0,
     {{0, MoveKind::Play, "6h"}, {0, MoveKind::Play, "6p"}, {0, MoveKind::DeclareDone}},
     2, MoveKind::Play, "6b", "У защищающегося не хватит карт"},

    // --- Throw-in by the neighbours and by all --------------------------------------------------------
    // Four seats: seat 1 attacks defender 2, whose neighbours are 1 and 3; seat 0 is none.
    {"a neighbour throws in", 4, {}, {"9k 7h", "9h 6p 8h", "10h 12p", "9b 7p"}, {}, 1,
     {{1, MoveKind::Play, "9h"}, {2, MoveKind::Defend, "10h", "9h"}, {1, MoveKind::DeclareDone}},
     3, MoveKind::Play, "9b"},
    {"a seat beside no defender", 4, {}, {"9k 7h", "9h 6p 8h", "10h 12p", "9b 7p"}, {}, 1,
     {{1, MoveKind::Play, "9h"}, {2, MoveKind::Defend, "10h", "9h"}, {1, MoveKind::DeclareDone}},
     0, MoveKind::Play, "9k", "Подкидывают только соседи защищающегося"},
    {"by all, the same seat throws in", 4, kByAll, {"9k 7h", "9h 6p 8h", "10h 12p", "9b 7p"}, {}, 1,
     {{1, MoveKind::Play, "9h"}, {2, MoveKind::Defend, "10h", "9h"}, {1, MoveKind::DeclareDone}},
     0, MoveKind::Play, "9k"},
    {"before the attacker is done", 4, {}, {"9k 7h", "9h 6p 8h", "10h 12p", "9b 7p"}, {}, 1,
     {{1, MoveKind::Play, "9h"}, {2, MoveKind::Defend, "10h", "9h"}}, 3, MoveKind::Play, "9b"},
    {"a seat beside no defender, before the attacker is done", 4, {}, {"9k 7h", "9h 6p 8h", "10h 12p", "9b 7p"}, {}, 1,
     {{1, MoveKind::Play, "9h"}, {2, MoveKind::Defend, "10h", "9h"}}, 0, MoveKind::Play, "9k",
     "Подкидывают только соседи защищающегося"},
    // Five seats, seat 3 out: seat 4 now sits beside defender 2, and seat 0 no longer does.
    {"a neighbour across a seat that is out", 5, {}, {"9k 7h", "9h 6p", "10h 12p", "", "9b 7p"}, {3}, 1,
     {{1, MoveKind::Play, "9h"}, {2, MoveKind::Defend, "10h", "9h"}, {1, MoveKind::DeclareDone}},
     4, MoveKind::Play, "9b"},
    {"no neighbour across a seat that is out", 5, {}, {"9k 7h", "9h 6p", "10h 12p", "", "9b 7p"}, {3}, 1,
     {{1, MoveKind::Play, "9h"}, {2, MoveKind::Defend, "10h", "9h"}, {1, MoveKind::DeclareDone}},
     0, MoveKind::Play, "9k", "Подкидывают только соседи защищающегося"},
    {"a neighbour who said done", 4, {}, {"9k 7h", "9h 6p 8h", "10h 12p", "9b 7p"}, {}, 1,
     {{1, MoveKind::Play, "9h"}, {1, MoveKind::DeclareDone}, {3, MoveKind::DeclareDone}},
     3, MoveKind::Play, "9b", "Вы уже сказали «Бито»"},
};

} // namespace

TEST_F(ServerVerdict, TheTableSendsExactlyTheMovesTheServerAllows)
{
    for (const Position& p : kPositions) {
        SCOPED_TRACE(p.what);
        GameRules game = arranged(p);
        for (const Step& step : p.steps) {
            auto done = game.apply(step.seat, move_of(step.kind, step.card, step.target));
            ASSERT_TRUE(done.ok()) << done.error();
        }
        const server::Move probe = move_of(p.probe, p.card, "");
        const bool allowed = game.allows(p.me, probe);

        show(snapshot_for(game, p.me), p.seats, p.me);
        room->InHand = hand_card(p.card);
        ASSERT_TRUE(room->InHand) << p.card << " is not in the hand";
        room->OnStol_Bool = true;
        if (p.probe == MoveKind::Transfer) {
            const bool offered = room->PerevodCart->active_self();
            EXPECT_EQ(offered, allowed) << "the transfer area, next defender " << room->NextDefender
                                        << " (the server's " << game.transfer_target() << ")";
            if (!offered)
                continue;
            room->Perevod = true;
        }
        const bool sent_move = room->SendKart(-1);
        EXPECT_EQ(sent_move, allowed) << "sent: " << (sent().empty() ? "nothing" : sent().front());
        if (!p.why.empty()) {
            EXPECT_EQ(shown_reason(), p.why);
        }
    }
}
