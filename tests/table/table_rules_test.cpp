// The move rules: how a release is classified (attack, throw-in, defence, transfer, skill throw),
// which checks the client makes before it sends, and the take, done and ready buttons. Positions
// are snapshots made in code; a "held" card is one of the hand's cards marked as over the table.

#include "table_fixture.h"

#include "core/text_fields.h"
#include "platform/log.h"

using namespace durak;
using namespace durak::table;
using namespace durak::table::test;

namespace {

// The defaults give a two-seat game in which local seat 0 attacks seat 1 over an empty table, so a
// test names just the fields that matter to it. Tests fill it with designated initializers, which
// C++ accepts in declaration order only: moving a field breaks the callers.
struct Position {
    int seats = 2;
    int me = 0;
    int attacker = 0;
    int defender = 1;
    std::string table{};      // attacking cards by name, joined by ':'
    std::string covered{};    // pairs "attack!cover" by name, joined by ':'
    std::string hand{};       // the local hand by name
    // Applied to every seat, then overwritten for the local one, so it has no effect when the
    // local player defends. Keep it between 1 and 9, the number of indices in the text that set_up
    // cuts from.
    int defender_cards = 4;
    std::vector<int> done{};  // seats that declared done
    // Three flags. The transfer test turns on the first, and the second lets seats that are not
    // beside the defender throw in.
    std::string type = "0:0:0";
    std::vector<int> out{};   // seats already out of the game, in the order they came out
};

class Rules : public TableFixture {
protected:
    // Turns card names into the snapshot's form, their indices in the 36-card deck: "6p:14k"
    // becomes "0:35".
    std::string indices(const std::string& names_text)
    {
        std::string out;
        // An empty list has to stay an empty text, which is how a snapshot describes an empty
        // table.
        if (names_text.empty())
            return out;
        for (auto name : core::split_fields(names_text, ':')) {
            if (!out.empty())
                out += ":";
            out += std::to_string(index36(name));
        }
        return out;
    }

    // Builds a fresh room and brings it to the position with two snapshots, first the waiting room
    // and then the position itself. It can be called repeatedly in one test, and nothing done to
    // the previous room carries over, though values in the session may.
    void set_up(const Position& p)
    {
        fresh_room();
        // Must come before the first sync: places are handed out once, counted from the local
        // seat.
        session().yourNumver = p.me;
        seat_players(p.seats);
        core::Tables t = running_table(p.seats);
        t.Type = p.type;
        sync(t);  // the waiting room: places and the 36-card deck

        t.cheyxos = p.attacker;
        t.Who_Deffense = p.defender;
        t.carts_onStol = indices(p.table);
        std::string pairs;
        for (auto pair : core::split_fields(p.covered, ':')) {
            // An empty field has no '!' to split at, so both[1] below would read past the end.
            if (pair.empty())
                continue;
            auto both = core::split_fields(pair, '!');
            // The two halves differ in form: the attacking card keeps its name and the covering
            // card becomes an index, so "9h!10h" turns into "9h!" followed by the index of 10h.
            pairs += std::string(pairs.empty() ? "" : ":") + std::string(both[0]) + "!" + std::to_string(index36(both[1]));
        }
        t.bito = pairs;
        // A hand of n one-digit indices takes 2n - 1 characters: 4 cards give 7, "0:1:2:3". All
        // seats get the same indices, because these positions use the other hands for their size
        // alone.
        for (int s = 0; s < p.seats; ++s)
            t.playerKarts[static_cast<std::size_t>(s)] =
                std::string("0:1:2:3:4:5:6:7:8").substr(0, static_cast<std::size_t>(2 * p.defender_cards - 1));
        // Has to follow the loop above, which has just given the local seat a filler hand too.
        t.playerKarts[static_cast<std::size_t>(p.me)] = indices(p.hand);
        for (int s : p.done)
            t.bito_pl[static_cast<std::size_t>(s)] = true;
        // Seats that are out were dealt filler cards as well, so they are emptied here. The list
        // of finished players is set separately below, and the two must agree.
        for (int s : p.out)
            t.playerKarts[static_cast<std::size_t>(s)].clear();
        t.Table_Win = p.out;
        sync(t);
        room->table_step();
        // Drops whatever the setup itself sent, so sent() afterwards holds just the messages of
        // the move under test.
        forget_sent();
    }

    // Holds the named hand card over the table and lets it go.
    bool release(std::string_view name)
    {
        // The fields are set directly, without a pointer drag, so the test reaches the checks in
        // SendKart alone.
        room->InHand = hand_card(name);
        // An EXPECT and not an ASSERT, since ASSERT macros return without a value and cannot be
        // used in a function that returns bool.
        EXPECT_TRUE(room->InHand) << name << " is not in the hand";
        room->OnStol_Bool = true;
        // With -1 the card is the one held in InHand; a real index would be sent in its place.
        return room->SendKart(-1);
    }

    // The message expected for an accepted attack or throw-in. The seat is read from the session
    // at the time of the call, so call it after set_up.
    std::string play(std::string_view name) { return "AddKartInRoom:" + std::to_string(index36(name)) + ":17:" + std::to_string(session().yourNumver) + ":1"; }
};

} // namespace

TEST_F(Rules, NoMoveWhileNothingRunsTheGameIsOverOrTheLocalPlayerIsDone)
{
    struct Case {
        const char* what;
        // A plain function pointer: the lambdas below capture nothing, which is what lets them
        // convert.
        void (*spoil)(RoomPlay&);
    };
    for (const Case& c : {Case{"timer at 1", [](RoomPlay& r) { r.table.timerXoda = 1; }},
                          Case{"game over", [](RoomPlay& r) { r.table.GameOver = true; }},
                          Case{"taking", [](RoomPlay& r) { r.takeBool = true; }},
                          Case{"done", [](RoomPlay& r) { r.bito_plcl[0] = true; }}}) {
        set_up({.hand = "9h:10h"});
        c.spoil(*room);
        // The local player attacks an empty table here, where any card would do, so the refusal
        // can come from the spoiled state alone.
        EXPECT_FALSE(release("9h")) << c.what;
        EXPECT_TRUE(room->InHand) << c.what << ": the card stays the one held until the next pick-up";
        EXPECT_TRUE(sent().empty()) << c.what;
        room->takeBool = false;
    }
}

TEST_F(Rules, TheAttackerOpensWithAnyCardAndThenMatchesRanksOnTheTable)
{
    set_up({.hand = "7k:13p"});
    EXPECT_TRUE(release("13p"));
    EXPECT_EQ(sent(), (std::vector<std::string>{play("13p")}));
    // An accepted card clears both the held card and the over-the-table mark, leaving nothing for
    // a second release to send.
    EXPECT_FALSE(room->InHand);
    EXPECT_FALSE(room->OnStol_Bool);

    struct Case {
        const char* card;
        bool sent;
    };
    // The table shows a 9 covered by a 12, and both ranks count: 9k matches the attacking card,
    // 12p the covering one, and 10p neither.
    for (const Case& c : {Case{"9k", true}, Case{"12p", true}, Case{"10p", false}}) {
        set_up({.table = "9h", .covered = "9h!12h", .hand = "9k:12p:10p"});
        EXPECT_EQ(release(c.card), c.sent) << c.card;
        EXPECT_EQ(sent().size(), c.sent ? 1u : 0u) << c.card;
        EXPECT_FALSE(room->InHand) << c.card << ": sent or refused, the hand lets go";
    }
}

TEST_F(Rules, NobodyAddsMoreUnbeatenCardsThanTheDefenderHolds)
{
    // Every card here is a nine, so the rank check passes and the count decides: three unbeaten
    // plus one is 4, more than the 3 the defender holds.
    set_up({.table = "9h:9k:9p", .hand = "9b", .defender_cards = 3});
    EXPECT_FALSE(release("9b"));
    // Two unbeaten plus one is exactly 3, the limit itself, which is still allowed.
    set_up({.table = "9h:9k", .hand = "9b", .defender_cards = 3});
    EXPECT_TRUE(release("9b"));
    // Three cards lie on the table but one is covered, so 2 + 1 = 3 fits again.
    set_up({.table = "9h:9k:9p", .covered = "9h!10h", .hand = "9b", .defender_cards = 3});
    EXPECT_TRUE(release("9b")) << "a covered card no longer counts";
}

TEST_F(Rules, OthersThrowInOnceTheAttackerIsDoneAndOnlyBesideTheDefenderAtLargeTables)
{
    set_up({.seats = 3, .me = 2, .attacker = 0, .defender = 1, .table = "9h", .hand = "9k"});
    EXPECT_FALSE(release("9k")) << "the attacker is not done yet: ignored";
    // An ignored release keeps the card held, unlike a refused rank, which empties the hand.
    EXPECT_TRUE(room->InHand);
    EXPECT_TRUE(sent().empty());

    struct Case {
        int seats, defender;
        const char* type;
        bool sent;
    };
    // The local player is seat 0 throughout. It sits beside defender 1, and beside defender 5 of
    // six because the seats run in a circle. Defender 3 is three seats away, so that throw-in
    // passes only with the second flag set.
    for (const Case& c : {Case{3, 1, "0:0:0", true}, Case{6, 5, "0:0:0", true}, Case{6, 1, "0:0:0", true},
                          Case{6, 3, "0:0:0", false}, Case{6, 3, "0:1:0", true}}) {
        // The attacker must be neither seat 0 nor the defender, or the move would not be a
        // throw-in.
        int attacker = c.seats == 3 ? 2 : 4;
        if (c.defender == 5)
            attacker = 2;
        set_up({.seats = c.seats, .me = 0, .attacker = attacker, .defender = c.defender, .table = "9h", .hand = "9k:10p",
                .done = {attacker}, .type = c.type});
        EXPECT_EQ(release("9k"), c.sent) << c.seats << " seats, defender " << c.defender << ", " << c.type;
        // Built again because the first release may have sent a card and emptied the hand.
        set_up({.seats = c.seats, .me = 0, .attacker = attacker, .defender = c.defender, .table = "9h", .hand = "9k:10p",
                .done = {attacker}, .type = c.type});
        EXPECT_FALSE(release("10p")) << "a rank that is not on the table is never thrown in";
    }
}

TEST_F(Rules, NeighboursAreTheDefendersNearestSeatsStillInTheGame)
{
    // Five seats, neighbours only, seat 3 out: seat 4 sits next to defender 2 now, seat 0 does not.
    struct Case {
        int me, attacker, defender;
        bool sent;
    };
    // With seat 3 skipped, defender 2 has neighbours 1 and 4, so seat 4 may throw in and seat 0
    // may not. Defender 0 has 4 and 1, which leaves out seat 2. Defender 4 has 2 and, round the
    // circle, 0.
    for (const Case& c : {Case{4, 1, 2, true}, Case{0, 1, 2, false}, Case{2, 4, 0, false}, Case{0, 2, 4, true}}) {
        set_up({.seats = 5, .me = c.me, .attacker = c.attacker, .defender = c.defender, .table = "9h",
                .hand = "9k:10p", .done = {c.attacker}, .out = {3}});
        EXPECT_EQ(release("9k"), c.sent) << "seat " << c.me << ", defender " << c.defender;
    }
}

TEST_F(Rules, TheDefenderBeatsTheCardItIsOver)
{
    set_up({.me = 1, .attacker = 0, .defender = 1, .table = "9h", .hand = "10h"});
    room->InHand = hand_card("10h");
    room->OnStol_Bool = true;
    // DefCart is the card being covered and AtacCart the one that covers it. They are set by hand
    // here in place of the drop zone, and the defender's move depends on both.
    room->DefCart = room->CartsOnStol[0];
    room->AtacCart = room->InHand;
    EXPECT_TRUE(room->SendKart(-1));
    // The covered card goes by name and the covering card by index, the same mixed form as the
    // snapshot's pairs.
    EXPECT_EQ(sent(), (std::vector<std::string>{"BitoCarts:9h!" + std::to_string(index36("10h")) + ":17:1"}));

    set_up({.me = 1, .attacker = 0, .defender = 1, .table = "9h", .hand = "8h"});
    room->DefCart = room->CartsOnStol[0];
    // SendKart goes by this field, so leaving it empty is enough to have the card refused.
    room->AtacCart.reset();  // the drop zone judged it: no beat
    EXPECT_FALSE(release("8h"));
    EXPECT_TRUE(sent().empty());
}

TEST_F(Rules, TheDefenderTransfersWithTheSameRankWhileNothingIsCovered)
{
    struct Case {
        const char* table;
        const char* card;
        bool sent;
    };
    // Two nines take a third. In the second row the table already holds two ranks. In the third a
    // fifth card would face seat 2, which holds only four.
    for (const Case& c : {Case{"9h:9k", "9p", true}, Case{"9h:10k", "9p", false}, Case{"9h:9k:9p:9b", "9b", false}}) {
        set_up({.seats = 3, .me = 1, .attacker = 0, .defender = 1, .table = c.table, .hand = "9p:9b", .type = "1:0:0"});
        // Set on the new room before each release, so that the defender's card is read as a
        // transfer and not as a beat.
        room->Perevod = true;
        EXPECT_EQ(release(c.card), c.sent) << c.table;
        if (c.sent)
            EXPECT_EQ(sent(), (std::vector<std::string>{"PerevodKart:" + std::to_string(index36(c.card)) + ":17:1"}));
        else
            EXPECT_TRUE(sent().empty()) << c.table;
        EXPECT_FALSE(room->InHand);
    }
}

TEST_F(Rules, ASkillThrowGoesOntoAnEmptyTableOncePerScene)
{
    set_up({.table = "9h", .hand = "10h:11h:12h"});
    // This text ends the throw's message. The session outlives the room, so it still applies after
    // the next set_up.
    session().anim = "pk";
    room->OpenKidSkill(0);
    EXPECT_TRUE(room->SKILL_KINUT);
    EXPECT_FALSE(release("10h")) << "the table is not empty: ignored";
    // An ignored throw leaves the skill armed, so it can still be used once the table is empty.
    EXPECT_TRUE(room->SKILL_KINUT);

    set_up({.hand = "10h:11h:12h"});
    room->OpenKidSkill(0);
    EXPECT_TRUE(release("10h"));
    EXPECT_EQ(sent(), (std::vector<std::string>{"AnimKinut:" + std::to_string(index36("10h")) + ":17:0:pk"}));
    EXPECT_FALSE(room->SKILL_KINUT);
    EXPECT_FALSE(room->MineStol->active_self());
    // The count that makes the throw a single one: from 1 on, the button no longer arms it.
    EXPECT_EQ(room->kolvoKin, 1);

    room->OpenKidSkill(0);
    EXPECT_FALSE(room->SKILL_KINUT) << "after one throw the button only disarms";
    // Armed by hand, past the button, to show that SendKart checks the count itself. The card does
    // not go out as an ordinary attack either.
    room->SKILL_KINUT = true;
    EXPECT_FALSE(release("11h")) << "a second throw is refused";
    EXPECT_FALSE(room->SKILL_KINUT);
    EXPECT_EQ(sent().size(), 1u);

    set_up({.hand = "10h"});
    room->OpenKidSkill(0);
    room->OpenKidSkill(0);
    EXPECT_FALSE(room->SKILL_KINUT) << "pressed twice before use: disarmed";
}

TEST_F(Rules, ACardThatComesBackSaysWhyForTwoSecondsWithASoftSound)
{
    auto& audio = static_cast<platform::HeadlessAudio&>(engine.audio());
    // Reads the label anew at each call, since the text changes from case to case.
    auto reason = [&] { return room->refusal_text->child(0)->text()->text; };
    struct Case {
        Position position;
        const char* card;
        std::string_view why;
    };
    // Each row breaks one rule: a rank not on the table, 3 + 1 cards against a hand of 3, a
    // defender's card over no card, seat 0 opposite defender 2 at four seats, and an attacker who
    // is not done.
    const Case cases[] = {
        {{.table = "9p", .hand = "10h:9h"}, "10h", "Подкинуть можно карту того же достоинства"},
        {{.table = "9p:9h:9k", .hand = "9b", .defender_cards = 3}, "9b", "У защищающегося не хватит карт"},
        {{.attacker = 1, .defender = 0, .table = "9p", .hand = "10h"}, "10h", "Положите карту на карту, которую бьёте"},
        {{.seats = 4, .me = 0, .attacker = 3, .defender = 2, .table = "9p", .hand = "9h", .done = {3}},
         "9h", "Подкидывают только соседи защищающегося"},
        {{.seats = 3, .me = 2, .attacker = 0, .defender = 1, .table = "9p", .hand = "9h"}, "9h",
         "Подкинуть можно, когда атакующий скажет «Бито»"},
    };
    for (const Case& c : cases) {
        set_up(c.position);
        // Cleared after set_up, so a sound made while the position was built does not count as the
        // refusal's.
        audio.played.clear();
        EXPECT_FALSE(release(c.card)) << c.why;
        EXPECT_TRUE(sent().empty()) << c.why;
        EXPECT_TRUE(room->refusal_text->active_self()) << c.why;
        EXPECT_EQ(reason(), c.why);
        EXPECT_EQ(audio.played, (std::vector<std::string>{"refused"})) << c.why;
    }
    // Checks a tenth of a second on either side of the limit, counted from the last case's
    // refusal.
    engine.advance(RoomPlay::kRefusalSeconds - 0.1, 0.02);
    EXPECT_TRUE(room->refusal_text->active_self());
    engine.advance(0.2, 0.02);
    EXPECT_FALSE(room->refusal_text->active_self()) << "gone after two seconds";

    // A card the server leaves unanswered says so when it starts home.
    set_up({.table = "", .hand = "10h"});
    Node* card = hand_card("10h");
    room->InHand = card;
    room->OnStol_Bool = true;
    // Goes through the card's own component and not through SendKart directly, because the wait
    // for the server's answer is part of letting the card go.
    card->get_component<teststipt>()->OnDeSelect();
    EXPECT_FALSE(room->refusal_text->active_self()) << "sent: the answer is awaited";
    // Long enough for the wait to run out, yet short enough that the text it brings up has not
    // expired in turn.
    engine.advance(2.6, 0.02);
    EXPECT_TRUE(room->refusal_text->active_self());
    EXPECT_EQ(reason(), "Ход не принят");
}

TEST_F(Rules, ACardNotOverTheTableIsSentOnlyWhenNamed)
{
    set_up({.hand = "10h"});
    room->InHand = hand_card("10h");
    room->OnStol_Bool = false;
    EXPECT_FALSE(room->SendKart(-1));
    EXPECT_TRUE(sent().empty());
    // A named index is sent as given, whatever card is held and wherever it is.
    EXPECT_TRUE(room->SendKart(5));
    EXPECT_EQ(sent(), (std::vector<std::string>{"AddKartInRoom:5:17:0:1"}));
}

TEST_F(Rules, TakeIsForTheDefenderWithSomethingUnbeaten)
{
    struct Case {
        int me;
        const char* covered;
        bool taken;
    };
    // The defender with an open 9h may take. With 9h covered there is nothing to take, and seat 0
    // is not the defender.
    for (const Case& c : {Case{1, "", true}, Case{1, "9h!10h", false}, Case{0, "", false}}) {
        set_up({.me = c.me, .attacker = 0, .defender = 1, .table = "9h", .covered = c.covered, .hand = "6p"});
        // Opened after set_up and once per case, so it holds just the lines written by this take.
        platform::LogCapture log;
        room->TAKE();
        EXPECT_EQ(room->takeBool, c.taken) << c.me << " " << c.covered;
        EXPECT_EQ(sent().size(), c.taken ? 1u : 0u);
        EXPECT_EQ(log.contains("Нечего брать в руку"), !c.taken);
        if (c.taken) {
            room->TAKE();
            EXPECT_EQ(sent(), (std::vector<std::string>{"TakeMB:17:1"})) << "announced once";
        }
    }
}

TEST_F(Rules, DoneIsDeclaredWhenSomethingIsCoveredOrSomebodyTakes)
{
    set_up({.table = "9h", .hand = "6p"});
    room->BitoRed();
    EXPECT_TRUE(sent().empty()) << "nothing covered, nobody takes";
    set_up({.table = "9h", .covered = "9h!10h", .hand = "6p"});
    room->BitoRed();
    EXPECT_EQ(sent(), (std::vector<std::string>{"IAmBito:17:0"}));
    // Nothing is covered here, so the take alone allows the declaration, and declaring clears the
    // flag.
    set_up({.table = "9h", .hand = "6p"});
    room->heTakee = true;
    room->BitoRed();
    EXPECT_EQ(sent(), (std::vector<std::string>{"IAmBito:17:0"}));
    EXPECT_FALSE(room->heTakee);
    set_up({.me = 1, .table = "9h", .covered = "9h!10h", .hand = "6p"});
    room->BitoRed();
    EXPECT_TRUE(sent().empty()) << "the defender never declares done";
    // The covered card would allow it, so the silence comes from the done flag in the snapshot.
    set_up({.table = "9h", .covered = "9h!10h", .hand = "6p", .done = {0}});
    room->BitoRed();
    EXPECT_TRUE(sent().empty()) << "declared already";
}

TEST_F(Rules, ButtonCaptionsAndTheTableMark)
{
    room->Press(2);
    EXPECT_EQ(room->butText[2]->color(), (platform::Color{1, 0.4521213f, 0.07075471f, 1}));
    // Letting go puts back the lighter colour, so a caption must not stay in the pressed one.
    room->UpBat(2);
    EXPECT_EQ(room->butText[2]->color(), (platform::Color{1, 0.601f, 0.322f, 1}));
    room->Press(4);  // no such caption: nothing

    // The mark needs a held card; without that check, a pointer merely passing over the table
    // would set it.
    room->OnStol(true);
    EXPECT_FALSE(room->OnStol_Bool) << "nothing held";
    set_up({.hand = "6p"});
    room->InHand = hand_card("6p");
    room->OnStol(true);
    EXPECT_TRUE(room->OnStol_Bool);
}
