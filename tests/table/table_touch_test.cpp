// The development aids of the hand: the touch-record builder and the list of current touches, and
// the pointer-driven form of the card drag (CartScript), which the room scene carries switched off.

#include "table_fixture.h"

#include "table/TouchCreator.h"
#include "table/TouchCreatorr.h"

using namespace durak;
using namespace durak::table;
using namespace durak::table::test;

TEST(TouchRecords, EverySetterWritesItsFieldByName)
{
    // Each field gets a different value, so a setter writing to the wrong field would fail one of
    // the checks.
    TouchCreatorr maker;
    maker.fingerId(3);
    maker.position({10, 20});
    maker.rawPosition({11, 21});
    maker.deltaPosition({1, -1});
    maker.deltaTime(0.016f);
    maker.tapCount(2);
    maker.phase(platform::TouchPhase::Moved);
    platform::Touch touch = maker.Create();
    EXPECT_EQ(touch.fingerId, 3);
    EXPECT_EQ(touch.position, (Vec2{10, 20}));
    EXPECT_EQ(touch.rawPosition, (Vec2{11, 21}));
    EXPECT_EQ(touch.deltaPosition, (Vec2{1, -1}));
    EXPECT_FLOAT_EQ(touch.deltaTime, 0.016f);
    EXPECT_EQ(touch.tapCount, 2);
    EXPECT_EQ(touch.phase, platform::TouchPhase::Moved);
    // The generic setter looks a field up by name and reports failure through its result, both for
    // an unknown name and for an int offered to a vector field. The comparison with the earlier
    // record proves that neither rejected call changed anything.
    EXPECT_FALSE(maker.set("pressure", 1.0f)) << "no such field";
    EXPECT_FALSE(maker.set("position", 5)) << "a value of another type";
    EXPECT_EQ(maker.Create(), touch);

    Engine engine;
    engine.pointer_down(1, {5, 6});
    engine.step(0.01);
    auto touches = TouchCreator::GetTouches(engine);
    ASSERT_EQ(touches.size(), 1u);
    EXPECT_EQ(touches[0].fingerId, 1);
}

namespace {

// Switches the pointer-driven script on for each card in the hand, since the room leaves it
// disabled.
class PointerForm : public TableFixture {
protected:
    void SetUp() override
    {
        TableFixture::SetUp();
        core::Tables t = running_table();
        // The first entry deals three cards, so the middle one, hand[1], has a neighbour on both
        // sides.
        t.playerKarts = {"0:1:2", "3:4"};
        sync(t);
        for (Node* card : RoomPlay::present_nodes(room->mineKoloda))
            card->get_component<CartScript>()->set_enabled(true);
        engine.step(0.02);
    }
    // Aims 40 units in from the card's left edge, taking the origin as its middle: a card 200 wide
    // gives a local x of -60.
    Vec2 screen_of(Node& card) { return engine.camera().world_to_screen(card.local_to_world({-card.size().x / 2 + 40, card.size().y / 2})); }
};

} // namespace

TEST_F(PointerForm, HoveringLiftsTheCardAndPushesItsNeighboursLeavingPutsItBack)
{
    auto hand = RoomPlay::present_nodes(room->mineKoloda);
    // Positions are copied before the pointer moves, because the hover shifts these same nodes.
    Vec3 home = hand[1]->local_position();
    float left = hand[0]->local_position().x, right = hand[2]->local_position().x;
    // No pointer_down comes first, so this is a hover and not a drag.
    engine.pointer_move(-1, screen_of(*hand[1]));
    engine.step(0.01);
    EXPECT_TRUE(session().podnyal);
    EXPECT_FLOAT_EQ(hand[1]->local_position().y, home.y + 100);
    EXPECT_FLOAT_EQ(hand[0]->local_position().x, left - 100);
    EXPECT_FLOAT_EQ(hand[2]->local_position().x, right + 100);

    engine.pointer_move(-1, {5, 5});
    engine.step(0.01);
    EXPECT_FALSE(session().podnyal);
    EXPECT_EQ(hand[1]->local_position(), home);
    EXPECT_FLOAT_EQ(hand[0]->local_position().x, left);
    EXPECT_FALSE(room->InHand);
    // Runs about fifteen steps of 0.02 before the hand is fetched again and its layout checked.
    engine.advance(0.3, 0.02);
    auto laid = RoomPlay::present_nodes(room->mineKoloda);
    ASSERT_EQ(laid.size(), 3u) << "the hand is read back from \"OurKoloda\"'s children, the first one left out";
    EXPECT_FLOAT_EQ(laid[0]->local_position().x, -300);
}
