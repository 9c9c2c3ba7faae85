// The page strip: jumps, snapping with its bias toward the last movement, page 2's one-time hint,
// and the create-room panel's switches and captions.

#include "menu_fixture.h"

using namespace durak;
using namespace durak::lobby_test;
using platform::Node;

namespace {

// Moves the strip by setting its position directly, as a drag would leave it. Pages lie 1920 apart
// toward negative x, so page 1 rests at -1920 and page 2 at -3840.
class Strip : public MenuFixture {
protected:
    Node& strip_node() { return *strip->ContebtRect; }
    float x() { return strip_node().local_position().x; }
    void move_to(float to) { strip_node().set_local_position({to, 0, 0}); }
    // Fixed steps until the strip rests.
    void settle() { engine.advance(3.0, 0.02); }
};

} // namespace

// An index without a page, here 7 and -1, leads to page 0 and still clicks.
TEST_F(Strip, ButtonsJumpToTheirPagesAndEveryPressClicks)
{
    EXPECT_EQ(strip->MenuPos[1].x, -1920);
    auto& audio = static_cast<platform::HeadlessAudio&>(engine.audio());
    const struct {
        int index;
        float x;
    } cases[] = {{1, -1920}, {2, -3840}, {0, 0}, {7, 0}, {-1, 0}};
    for (const auto& c : cases) {
        // The list of played sounds keeps growing, so each press is measured against the count
        // just before it.
        std::size_t clicks = audio.played.size();
        strip->ButtonsKek(c.index);
        EXPECT_FLOAT_EQ(x(), c.x) << c.index;
        EXPECT_EQ(audio.played.size(), clicks + 1) << c.index;
        settle();
        EXPECT_FLOAT_EQ(x(), c.x) << "a page the strip jumped to is where it rests";
    }
}

// At -960 both pages are 960 away, so distance cannot decide and the direction of the last move
// does. The second move needs the strip settled on page 1 first, or it would not be a move to the
// right.
TEST_F(Strip, HalfwayTheLastMovementDecidesAndATieGoesToTheLowerPage)
{
    // Moved left from page 0 to halfway: the bias carries it on to page 1.
    move_to(-960);
    engine.step(0.02);
    EXPECT_EQ(strip->ID, 1);
    EXPECT_FLOAT_EQ(strip->prib, 500);
    settle();
    EXPECT_NEAR(x(), -1920, 0.5);

    // Moved right from page 1 to halfway: back to page 0.
    move_to(-960);
    engine.step(0.02);
    EXPECT_EQ(strip->ID, 0);
    settle();
    EXPECT_NEAR(x(), 0, 0.5);

    // No movement seen and no bias: equal distances choose the lower index.
    strip->prib = 0;
    // Matching begin to the new position hides the move from the next step. -2880 is 960 from page
    // 1 and from page 2.
    strip->begin = -2880;
    move_to(-2880);
    engine.step(0.02);
    EXPECT_EQ(strip->ID, 1);
}

// At -700 page 0 is nearer, 700 against 1220, but the move to the left tips the choice to page 1.
// The drag holds back only the slide, which starts once it ends.
TEST_F(Strip, ADragSuspendsSnapping)
{
    strip->Scrrooll(true);
    move_to(-700);
    settle();
    EXPECT_FLOAT_EQ(x(), -700);
    EXPECT_EQ(strip->ID, 1) << "the page is still chosen";
    strip->Scrrooll(false);
    settle();
    EXPECT_NEAR(x(), -1920, 0.5);
}

// The hint stays for five seconds: still there after 4.9, gone after 5.1. Showing it sets the
// session's flag at once.
TEST_F(Strip, PageTwosHintShowsOncePerDevice)
{
    Node& hint = *strip->InfoPanel;
    strip->ButtonsKek(2);
    EXPECT_TRUE(hint.active_self());
    EXPECT_EQ(session().InfoPanelRead, 1);
    engine.advance(4.9, 0.1);
    EXPECT_TRUE(hint.active_self());
    engine.advance(0.2, 0.1);
    EXPECT_FALSE(hint.active_self());
    EXPECT_EQ(store->get_int("InfoPanel"), 1);

    strip->ButtonsKek(0);
    strip->ButtonsKek(2);
    EXPECT_FALSE(hint.active_self());
}

// The component is built alone, without the menu. The store must be in place before it is added,
// because the key is read right then, with no engine step in between.
TEST(StripStart, AStoredHintKeyMeansTheHintWasShown)
{
    platform::Engine engine;
    auto store = std::make_shared<platform::MemoryKeyValueStore>();
    store->set_int("InfoPanel", 1);
    engine.set_service<platform::KeyValueStore>(store);
    Node& node = engine.create_node("Content");
    node.add_component<lobby::ScrollMainMenu>();
    EXPECT_EQ(core::GameManager::of(engine).InfoPanelRead, 1);
}

// Switch k owns the buttons 2k and 2k + 1, while SetType counts from 1: for k = 1 that is
// SetType(2) with buttons 2 and 3. The slider is set without notice so that the call to SetType is
// what updates them.
TEST_F(Strip, RuleSwitchesOfferTheOtherState)
{
    for (std::size_t k = 0; k < 3; ++k) {
        int who = static_cast<int>(k) + 1;
        strip->types[k]->slider()->set_value_without_notify(1);
        strip->SetType(who);
        EXPECT_TRUE(strip->Buttypes[2 * k + 1]->button()->interactable) << who;
        EXPECT_FALSE(strip->Buttypes[2 * k]->button()->interactable) << who;
        strip->types[k]->slider()->set_value_without_notify(0);
        strip->SetType(who);
        EXPECT_FALSE(strip->Buttypes[2 * k + 1]->button()->interactable) << who;
        EXPECT_TRUE(strip->Buttypes[2 * k]->button()->interactable) << who;
    }
}

// SetType(21) handles the stake and 22 the seats. With 99 coins position 1, which costs 100, is
// put back to 0, and the caption follows the corrected value.
TEST_F(Strip, TheStakeSliderRefusesWhatThePlayerCannotPay)
{
    Node& stake = *strip->CostPlayers[0];
    Node& caption = *strip->InfoAbt[0];
    menu->Monets = 99;
    stake.slider()->set_value_without_notify(1);
    strip->SetType(21);
    EXPECT_FLOAT_EQ(stake.slider()->value(), 0);
    EXPECT_EQ(caption.text()->text, "Ставка - 0");

    menu->Monets = 10000;
    stake.slider()->set_value_without_notify(7);
    strip->SetType(21);
    EXPECT_FLOAT_EQ(stake.slider()->value(), 7);
    EXPECT_EQ(caption.text()->text, "Ставка - 10K");

    strip->CostPlayers[1]->slider()->set_value_without_notify(5);
    strip->SetType(22);
    EXPECT_EQ(strip->InfoAbt[1]->text()->text, "Игроков - 5");
}
