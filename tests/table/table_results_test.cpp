// The results screen: the outcome's texts by table size, the prize and experience arithmetic, the
// coin shower, the count-up of coins and points on the session's display copies, the level-up and
// the end mark the table waits for.

#include "table_fixture.h"

#include <algorithm>

using namespace durak;
using namespace durak::table;
using namespace durak::table::test;

namespace {

class Results : public TableFixture {
protected:
    void open(int seats, int place, bool win, bool draw, int stake = 100)
    {
        session().MineHowInRoom = stake;
        winer->start_routine(winer->FuckOff({}, place, std::to_string(stake), seats, win, draw));
    }
    std::string text(const platform::Ref<Node>& n) { return n->text() ? n->text()->text : ""; }
    // A fresh room whose game at `seats` ends with `finishers` (empty: a draw); the scene started
    // with 1000 coins and a stake of `stake` held by the server meanwhile.
    void end_game(int seats, int stake, const std::vector<int>& finishers)
    {
        session().last_profile = core::Player{};
        session().last_profile->Monets = 1000;
        session().MineHowInRoom = stake;
        session().ToNextLvl = 5000;
        fresh_room();
        core::Tables t = running_table(seats);
        sync(t);
        t.GameOver = true;
        t.Table_Win = finishers;
        if (finishers.empty()) {
            t.Table_Win = {0, 1};
            t.Who_Win = -2;
        }
        sync(t);
    }
    // Runs until the display ends, noting every text the coin counter showed.
    std::vector<std::string> run_to_end(const platform::Ref<Node>& counter, double seconds = 120)
    {
        std::vector<std::string> seen;
        for (double t = 0; t < seconds && !winer->Konmec; t += 1.0 / 60) {
            engine.step(1.0 / 60);
            std::string now = text(counter);
            if (seen.empty() || seen.back() != now)
                seen.push_back(now);
        }
        return seen;
    }
};

} // namespace

TEST(ResultsArithmetic, ALongCountTakesBiggerSteps)
{
    // 300 is the longest count that still moves by ones; 301 is the first to move by twos.
    EXPECT_EQ(count_step(300), 1);
    EXPECT_EQ(count_step(301), 2) << "a long count takes bigger steps";
}

TEST_F(Results, TheHeadlinesFollowTheOutcomeAndTheTableSize)
{
    struct Case {
        int seats;
        bool win, draw;
        const char* headline;
        const char* button;
        const char* money;
    };
    for (const Case& c : {Case{2, false, true, "НИЧЬЯ", "", ""},
                          Case{3, true, false, "ВЫ ВЫИГРАЛИ", "УДВОИТЬ СУММУ", "ВЫ ЗАРАБОТАЛИ 100 МОНЕТ"},
                          Case{4, true, false, "ВЫ ЗАНЯЛИ ОДНО ИЗ ПРИЗОВЫХ МЕСТ! ПОЗДРАВЛЯЕМ!", "УДВОИТЬ СУММУ",
                               "ВЫ ЗАРАБОТАЛИ 100 МОНЕТ"},
                          Case{2, false, false, "ВЫ ПРОИГРАЛИ", "ВЕРНУТЬ СТАВКУ", "ВЫ ПОТЕРЯЛИ 100 МОНЕТ"},
                          Case{6, false, false, "ВЫ НЕ ЗАНЯЛИ НЕ ОДНО ИЗ ПРИЗОВЫХ МЕСТ!", "ВЕРНУТЬ СТАВКУ",
                               "ВЫ ПОТЕРЯЛИ 100 МОНЕТ"}}) {
        fresh_room();
        open(c.seats, c.win ? 0 : -1, c.win, c.draw);
        EXPECT_EQ(text(winer->WhatWrong), c.headline) << c.seats;
        EXPECT_EQ(text(winer->ButText), c.button) << c.seats;
        EXPECT_EQ(text(winer->WhatLose), c.money) << c.seats;
        if (!c.win) {
            engine.advance(0.45, 1.0 / 60);
            for (auto& star : winer->Stars)
                EXPECT_FALSE(star->active_self()) << "a loss or a draw lights no star";
            EXPECT_FALSE(winer->over) << "and showers no coins";
            EXPECT_TRUE(winer->InfoPanel->active_self()) << "the counters show at once";
            continue;
        }
        EXPECT_TRUE(winer->Stars[1]->active_self()) << "the middle star first";
        EXPECT_FALSE(winer->Stars[0]->active_self());
        engine.advance(0.45, 1.0 / 60);
        EXPECT_TRUE(winer->Stars[0]->active_self() && winer->Stars[2]->active_self());
        EXPECT_TRUE(winer->over) << "the coin shower follows the stars";
    }
}

TEST_F(Results, FifteenCoinsFlyToTheAvatarOneAtATimeThenTheCountersShow)
{
    session().ToNextLvl = 1000;
    open(2, 0, true, false);
    engine.advance(0.45, 1.0 / 60);
    ASSERT_TRUE(winer->over);
    int live = 0;
    for (auto& coin : winer->prefbs)
        live += coin ? 1 : 0;
    // Counts the references that are set, so an emptied slot in prefbs would lower the number.
    EXPECT_EQ(live, 15);
    Vec3 target = winer->avatar->world_position();
    EXPECT_EQ(winer->pos, target);
    // At most 60 simulated seconds, ending as soon as the shower clears its own flag; a shower
    // that never ended would fail the next check instead of hanging the test.
    for (int i = 0; i < 60 * 60 && winer->over; ++i)
        engine.step(1.0 / 60);
    EXPECT_FALSE(winer->over);
    EXPECT_TRUE(winer->InfoPanel->active_self());
    auto& played = static_cast<platform::HeadlessAudio&>(engine.audio()).played;
    // The pick-up sound is counted over the whole shower, one for each of the 15 coins.
    EXPECT_EQ(std::count(played.begin(), played.end(), winer->MonetkaTake), 15);
}

TEST_F(Results, AWinCountsTheCoinsUpFromTheStakeTakenOff)
{
    struct Case {
        int seats, place;
        const char* first;
        const char* last;
    };
    // With a stake of 100 the count starts at 1000 - 100 = 900. First place pays 100 at two seats,
    // back to 1000, and 200 at six seats, up to 1100.
    for (const Case& c : {Case{2, 0, "900", "1000/1000"}, Case{6, 0, "900", "1100/1100"}}) {
        fresh_room();
        session().Monets = 1000;
        session().NowPoints = 0;
        // Far above the points a game brings, so no level-up mixes into the run.
        session().ToNextLvl = 5000;
        open(c.seats, c.place, true, false);
        auto seen = run_to_end(winer->Monets);
        // An assertion, because the checks below index the second and third entries.
        ASSERT_GE(seen.size(), 3u);
        EXPECT_EQ(seen[1], c.first) << c.seats;
        EXPECT_EQ(seen.back(), c.last) << c.seats;
        // substr(5) cuts "1000/" or "1100/" off and leaves the total, which works for four-digit
        // sums. The counts are 100 and 200 long, within the 300 that count_step takes by ones,
        // hence 901 after 900.
        EXPECT_EQ(seen[2], "901/" + std::string(c.last).substr(5)) << "one coin a tick";
        EXPECT_TRUE(winer->Konmec);
    }
}

TEST_F(Results, ADrawTakesTheStakeWithoutCountingAndALossChangesNoCoins)
{
    session().Monets = 1000;
    session().ToNextLvl = 5000;
    open(2, -1, false, true);
    auto seen = run_to_end(winer->Monets);
    // No slash and no total: the plain number shows that nothing was counted up.
    EXPECT_EQ(seen.back(), "900");
    EXPECT_EQ(session().Monets, 900);

    fresh_room();
    session().Monets = 1000;
    session().NowPoints = 10;
    // The level limit of 5000 set above outlives fresh_room(), which is why the points line ends
    // in "/5000". Three seats without a place bring 70 points: 10 + 70 = 80.
    open(3, -1, false, false);
    run_to_end(winer->Monets);
    EXPECT_EQ(session().Monets, 1000);
    EXPECT_EQ(session().NowPoints, 80) << "experience counts in every outcome";
    EXPECT_EQ(text(winer->Oput), "80/5000");
}

TEST_F(Results, PointsThatReachTheNextLevelShowTheLevelUp)
{
    struct Case {
        int points;
        const char* shown;
    };
    // This loss brings 100 points. 950 + 100 passes the limit of 1000 by 50, and the rest carries
    // over; 900 + 100 meets it exactly, which already counts as reaching the level and leaves 0.
    for (const Case& c : {Case{950, "50/2500"}, Case{900, "0/2500"}}) {
        fresh_room();
        session().NowPoints = c.points;
        session().ToNextLvl = 1000;
        session().lvl = 4;
        open(2, -1, false, false);
        // Child 1 of the level panel is the number, child 0 the burst. The pointer is borrowed
        // from the current room's nodes, so it is fetched after fresh_room().
        Node* level = winer->LVL->child(1);
        std::vector<std::string> levels;
        for (double t = 0; t < 120 && !winer->Konmec; t += 1.0 / 60) {
            engine.step(1.0 / 60);
            // The number is noted only while the panel is visible, so the expected "4", "5" proves
            // that the player sees the old level before the new one.
            if (winer->LVL->active_self() && (levels.empty() || levels.back() != level->text()->text))
                levels.push_back(level->text()->text);
        }
        EXPECT_EQ(text(winer->Oput), c.shown) << c.points;
        EXPECT_EQ(levels, (std::vector<std::string>{"4", "5"})) << c.points;
        EXPECT_TRUE(winer->LVL->child(0)->active_self()) << "the burst";
        EXPECT_TRUE(winer->ButtonStop->active_self()) << "the way on stays";
    }
}

// The line is the settled sum minus the sum before the game, not a calculation from the stake:
// 1200 - 1000 gives 200 earned, 900 - 1000 gives 100 lost. A win counts up from 1000; a loss shows
// the final 900 at once.
TEST_F(Results, TheCoinLineShowsWhatTheServerPaid)
{
    struct Case {
        int seats;
        std::vector<int> finishers;
        int after;
        const char* line;
        std::vector<std::string> counter;  // first and last text of the coin counter
    };
    // The scene starts with 1000 coins; the stake of 100 is held by the server meanwhile.
    const Case cases[] = {
        {2, {0}, 1100, "ВЫ ЗАРАБОТАЛИ 100 МОНЕТ", {"1000", "1100/1100"}},
        {2, {1}, 900, "ВЫ ПОТЕРЯЛИ 100 МОНЕТ", {"900", "900"}},
        {5, {0, 1}, 1200, "ВЫ ЗАРАБОТАЛИ 200 МОНЕТ", {"1000", "1200/1200"}},
    };
    for (const Case& c : cases) {
        // As the menu leaves it: the profile received, the session's display copy not set.
        session().last_profile = core::Player{};
        session().last_profile->Monets = 1000;
        // Zero on purpose: a screen that started from this copy instead of the received profile
        // would show wrong sums.
        session().Monets = 0;
        session().MineHowInRoom = 100;
        session().ToNextLvl = 5000;
        fresh_room();
        core::Tables t = running_table(c.seats);
        // The room first sees the game running and then, in the second sync, its end, as it would
        // in play.
        sync(t);
        t.GameOver = true;
        t.Table_Win = c.finishers;
        sync(t);
        core::Player settled;
        settled.Monets = c.after;
        room->ApllyOtvet(settled);  // comes with the end of the game
        engine.step(0.02);
        ASSERT_TRUE(winer->panel->active_self());
        auto seen = run_to_end(winer->Monets);
        EXPECT_EQ(text(winer->WhatLose), c.line) << c.after;
        // Blank texts noted before the counter was filled are dropped, so front() is the first sum
        // shown.
        std::erase(seen, std::string());
        ASSERT_FALSE(seen.empty()) << c.after;
        EXPECT_EQ(seen.front(), c.counter[0]) << c.after;
        EXPECT_EQ(seen.back(), c.counter[1]) << c.after;
        EXPECT_EQ(session().Monets, c.after) << "as the next profile will say";
        EXPECT_FALSE(room->MineStol->active_self()) << "the hand does not show through";
    }
}

TEST_F(Results, ThePanelStaysTenSecondsUnlessThePlayerPressesOn)
{
    session().ToNextLvl = 5000;
    open(2, -1, false, false);
    // Stops 0.2 seconds short of the limit; the next advance of 0.4 ends 0.2 seconds past it, so
    // frame rounding cannot decide the result.
    engine.advance(Winer::kShowSeconds - 0.2, 1.0 / 60);
    EXPECT_FALSE(winer->Konmec) << "the next game waits";
    EXPECT_TRUE(winer->ButtonStop->active_self());
    engine.advance(0.4, 1.0 / 60);
    EXPECT_TRUE(winer->Konmec);
}

TEST_F(Results, SkippingEndsTheDisplayAtOnce)
{
    open(2, 0, true, false);
    engine.advance(1, 1.0 / 60);
    // One second in, the shower is under way. The stopped routine can no longer finish its own
    // work, so this call has to set the end mark and clear the shower flag itself, which is
    // checked without another step.
    winer->StopCorotines();
    EXPECT_TRUE(winer->Konmec);
    EXPECT_FALSE(winer->over);
    winer->GoToHome();
    engine.advance(0.2, 1.0 / 60);
    EXPECT_EQ(engine.scene_index(), 1);
}

// The offer: shown while the game has a sum to pay once more, pressed into a rewarded video, and
// after the video the server is asked for it; its fresh profile lands on the coin line.
TEST_F(Results, TheOfferAsksForTheSumOnceMoreAfterAVideo)
{
    auto video = std::make_shared<platform::HeadlessRewardedVideo>(engine);
    platform::install_rewarded_video(engine, video);
    struct Case {
        const char* what;
        int seats, stake;
        std::vector<int> finishers;  // Who_Win -2 for a draw when empty
        int after;
        bool offered;
        int wins_after = 0;  // the settled profile's wins; the scene started with none
        int server_offer = -1;  // the server's "GameOffer:", when it says one
    };
    const Case cases[] = {
        {"a loss", 2, 100, {1}, 900, true},
        {"a win", 2, 100, {0}, 1100, true},
        {"a place that only returns the stake", 6, 100, {1, 2, 0}, 1000, false},
        {"a free table", 2, 0, {1}, 1000, false},
        {"a draw", 2, 100, {}, 1000, false},
        // The first win's bonus is paid with the game, but the offer pays the game's sum only.
        {"a first win", 2, 100, {0}, 6100, true, 1},
        {"a first win's place that only returns the stake", 4, 100, {1, 2, 0}, 6000, false, 1},
        // The server's word on the offer decides over the arithmetic.
        {"a win the server offers nothing for", 2, 100, {0}, 1100, false, 0, 0},
        {"a loss the server offers the stake for", 2, 100, {1}, 900, true, 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        video->make_ready(winer->placement);
        end_game(c.seats, c.stake, c.finishers);
        core::Player settled;
        settled.Monets = c.after;
        settled.Pobed = c.wins_after;
        room->ApllyOtvet(settled);
        if (c.server_offer >= 0)
            room->table_notice("GameOffer:" + std::to_string(c.server_offer));
        engine.advance(1.0, 1.0 / 60);
        ASSERT_TRUE(winer->panel->active_self());
        EXPECT_EQ(winer->OfferButton->active_self(), c.offered);
        EXPECT_EQ(winer->HomeButton->local_position().x == 0, !c.offered)
            << "the menu button stands in the middle when it stands alone";
        if (!c.offered)
            continue;
        EXPECT_TRUE(winer->OfferButton->button()->interactable) << "a video is ready";
        forget_sent();
        winer->Offer();
        engine.step(1.0 / 60);
        engine.step(1.0 / 60);
        EXPECT_EQ(sent(), (std::vector<std::string>{"ILookedReklama:vasya:game"}));
        EXPECT_TRUE(winer->offer_claimed());
        engine.step(1.0 / 60);
        EXPECT_FALSE(winer->OfferButton->button()->interactable) << "once a game";
        winer->Offer();
        engine.step(1.0 / 60);
        EXPECT_EQ(sent().size(), 1u);

        // The server's answer, the sum paid, lands on the coin line whenever it comes.
        const int paid = c.after + std::abs(c.after - 1000);
        core::Player bonus;
        bonus.Monets = paid;
        room->ApllyOtvet(bonus);
        const auto seen = run_to_end(winer->Monets);
        ASSERT_FALSE(seen.empty());
        EXPECT_TRUE(seen.back().starts_with(std::to_string(paid))) << seen.back();
        EXPECT_EQ(session().Monets, paid);
    }
}

TEST_F(Results, AVideoSkippedOrWithoutAConnectionAsksForNothing)
{
    auto video = std::make_shared<platform::HeadlessRewardedVideo>(engine);
    platform::install_rewarded_video(engine, video);
    fresh_room();
    video->make_ready(winer->placement);
    open(2, -1, false, false);
    engine.step(1.0 / 60);
    ASSERT_TRUE(winer->offer_available());
    // A skipped video must neither send the request nor use up the offer.
    video->result_on_show = platform::VideoResult::Skipped;
    forget_sent();
    winer->Offer();
    engine.advance(0.1, 1.0 / 60);
    EXPECT_TRUE(sent().empty());
    EXPECT_FALSE(winer->offer_claimed());
    video->make_ready(winer->placement);
    engine.step(1.0 / 60);
    EXPECT_TRUE(winer->offer_available()) << "the offer stays for another video";

    // Watched, but with no game connection to ask: nothing is claimed, and the offer stays.
    video->result_on_show = platform::VideoResult::Watched;
    // Takes the game connection's node away, so that a fully watched video has nobody to ask.
    engine.destroy(*engine.find("Client"));
    engine.step(1.0 / 60);
    winer->Offer();
    engine.advance(0.1, 1.0 / 60);
    EXPECT_FALSE(winer->offer_claimed());
}

// Stars, the coin shower and the fanfare celebrate a win that paid; everything else opens
// straight onto the figures.
TEST_F(Results, OnlyAWinThatPaidIsCelebrated)
{
    struct Case {
        const char* what;
        int seats, stake;
        std::vector<int> finishers;  // Who_Win -2 for a draw when empty
        int after;
        bool celebrated;
    };
    const Case cases[] = {
        {"a win that paid", 2, 100, {0}, 1100, true},
        {"a win at a free table", 2, 0, {0}, 1000, false},
        {"a prize place that only returned the stake", 6, 100, {1, 2, 0}, 1000, false},
        {"a draw", 2, 100, {}, 1000, false},
        {"a loss", 2, 100, {1}, 900, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto& played = static_cast<platform::HeadlessAudio&>(engine.audio()).played;
        played.clear();
        end_game(c.seats, c.stake, c.finishers);
        engine.advance(0.1, 1.0 / 60);
        core::Player settled;  // comes a moment after the end of the game
        settled.Monets = c.after;
        room->ApllyOtvet(settled);
        engine.advance(0.6, 1.0 / 60);
        ASSERT_TRUE(winer->panel->active_self());
        bool starred = std::any_of(winer->Stars.begin(), winer->Stars.end(), [](auto& s) { return s->active_self(); });
        EXPECT_EQ(starred, c.celebrated);
        EXPECT_EQ(winer->over, c.celebrated) << "the coin shower";
        EXPECT_EQ(std::count(played.begin(), played.end(), winer->Fereverk) > 0, c.celebrated);
        EXPECT_EQ(winer->InfoPanel->active_self(), !c.celebrated) << "the figures show at once otherwise";
    }
}

// The panel says where the player finished and how far the level has come, lies over the whole
// table (what was laid on it after the scene was built too) and leads on with its main button.
TEST_F(Results, ThePanelShowsTheGamesFiguresOverTheWholeTable)
{
    struct Case {
        int seats;
        std::vector<int> finishers;
        bool draw;
        const char* place;
    };
    for (const Case& c : {Case{2, {0}, false, "1 из 2"}, Case{2, {1}, false, "2 из 2"},
                          Case{4, {2, 0}, false, "2 из 4"}, Case{4, {1, 2, 3}, false, "4 из 4"},
                          Case{3, {0, 1}, true, "ничья"}}) {
        session().MineHowInRoom = 100;
        session().NowPoints = 250;
        session().ToNextLvl = 1000;
        session().lvl = 3;
        fresh_room();
        core::Tables t = running_table(c.seats);
        t.carts_onStol = "4";
        sync(t);
        room->BitoCart();  // the last bout's backs go to the discard pile, on the canvas
        engine.advance(0.1, 1.0 / 60);
        t.carts_onStol = "";
        t.GameOver = true;
        t.Table_Win = c.finishers;
        t.Who_Win = c.draw ? -2 : 0;
        sync(t);
        engine.advance(0.1, 1.0 / 60);
        EXPECT_EQ(text(winer->place_text), c.place) << c.seats;
        EXPECT_EQ(text(winer->level_line), "Уровень 3");
        EXPECT_NEAR(winer->level_bar->image()->fill_amount, 0.25f, 1e-4);

        Node* canvas = engine.find("Canvas");
        Node* holder = engine.find("GameOver");
        ASSERT_EQ(holder->parent(), canvas);
        // A hand-out that comes with the end lays its backs on the canvas after the panel opened.
        room->VudachaCarts({"0!2", "1!1"});
        engine.advance(0.1, 1.0 / 60);
        for (std::size_t i = holder->sibling_index() + 1; i < canvas->child_count(); ++i)
            EXPECT_EQ(canvas->child(i)->name(), "LoadScreen") << "only the loader lies over the results";
        EXPECT_GT(canvas->child_count(), 4u) << "the discard's and the hand-out's backs are on the canvas";

        // The way on is the largest button of the panel.
        Node* next = winer->ButtonStop.get();
        for (Node* other : {winer->OfferButton.get(), engine.find(scenes::kHomeButton)})
            EXPECT_GT(next->size().x * next->size().y, other->size().x * other->size().y);
    }
}
