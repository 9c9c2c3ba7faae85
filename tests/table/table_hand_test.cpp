// The hand interaction driven through the engine's pointer input, as a finger drives it: pick-up
// and the neighbours pushed aside, the drop zones of the table, the transfer area and each
// attacking card, the beat highlight, release into the move rules, and the flight home.

#include "table_fixture.h"

using namespace durak;
using namespace durak::table;
using namespace durak::table::test;

namespace {

// A gesture is three calls that must come in this order: press picks the card up and measures how
// it hangs from the finger, drag_to relies on that measure, and lift releases wherever the finger
// was last. The helpers work in world positions and convert to screen points only when they hand a
// position to the engine.
class Hand : public TableFixture {
protected:
    // A running 2-seat game in which the local seat holds `hand` and `table` lies on the table.
    void deal(std::string hand, std::string table = "", int me = 0, std::string bito_text = "")
    {
        // Seat `me` gets `hand`, the other seat keeps its stock cards. Seat 1 defends in every
        // deal, so me = 1 makes the local player the defender and me = 0 an attacker.
        session().yourNumver = me;
        room->SynsListPlayers(R"({"ListOnStol":[{"Name":"a"},{"Name":"b"}]})");
        core::Tables t = running_table();
        t.kozr = index36("6b");
        t.Can_Play = false;
        // The table is synced twice: this first snapshot has empty hands and nothing laid down,
        // the second one brings the cards.
        sync(t);
        t.cheyxos = me == 0 ? 0 : 0;
        t.Who_Deffense = 1;
        t.carts_onStol = table;
        t.bito = bito_text;
        t.playerKarts = {"10:11:12:13", "20:21:22:23"};
        t.playerKarts[static_cast<std::size_t>(me)] = std::move(hand);
        sync(t);
        room->mast = "b";
        engine.step(0.02);  // the cards and zones start
    }

    // Counts only the cards still present, and at() throws for an index past the hand. This
    // declaration hides the fixture's hand_card that takes a name, so tests of this class look a
    // card up by name through hand_named.
    Node* hand_card(std::size_t i) { return RoomPlay::present_nodes(room->mineKoloda).at(i); }
    Node* hand_named(std::string_view name)
    {
        for (Node* card : RoomPlay::present_nodes(room->mineKoloda))
            if (card_name_of(card->name()) == name)
                return card;
        return nullptr;
    }

    Vec2 screen_of(Vec2 world) { return engine.camera().world_to_screen(world); }
    // A point of the card that no right-hand neighbour covers.
    Vec2 grip_of(Node& card) { return card.local_to_world({-card.size().x / 2 + 40, card.size().y / 2}); }
    // Only for nodes that have a trigger. The offset is local to the node, so the result follows
    // the node's present place.
    Vec2 trigger_centre(Node& node) { return node.local_to_world(node.trigger()->offset); }

    void press(Node& card)
    {
        // Taken before the press, because picking up shrinks the card and the same formula would
        // then give another point.
        m_finger = grip_of(card);
        engine.pointer_down(0, screen_of(m_finger));
        engine.step(0.005);
        // Measured after the step, when the pick-up has already changed the card's size and its
        // trigger.
        m_reach = trigger_centre(card) - m_finger;  // from the finger to the held card's rectangle
    }
    // Moves the finger so that the held card's rectangle is centred on `world`, and lets the
    // table's fixed step see it.
    void drag_to(Vec2 world)
    {
        // The reach is centre minus finger, so the finger belongs at centre minus reach. With the
        // finger at (1, 1) and the centre at (3, 2) the reach is (2, 1); to centre the card on (6,
        // 4) the finger goes to (4, 3).
        m_finger = world - m_reach;
        engine.pointer_move(0, screen_of(m_finger));
        engine.step(0.005);
        engine.step(0.02);
    }
    void lift()
    {
        engine.pointer_up(0, screen_of(m_finger));
        engine.step(0.005);
    }

    // The finger's last world position, kept so that lift releases at the point the drag ended on.
    Vec2 m_finger;
    // Holds for the card of the latest press only; a drag without a press would use a stale value.
    Vec2 m_reach;
};

} // namespace

TEST_F(Hand, PickingUpACardPushesOnlyTheNeighboursItHas)
{
    struct Case {
        std::size_t card;
        bool left_moves, right_moves;
    };
    // The first card has no left neighbour, the last has no right one, and card 1 has both.
    for (const Case& c : {Case{0, false, true}, Case{3, true, false}, Case{1, true, true}}) {
        // Each case needs an untouched fan, since the neighbours pushed by the previous case would
        // spoil the starting positions.
        fresh_room();
        deal("0:1:2:3");
        std::vector<float> before;
        for (std::size_t i = 0; i < 4; ++i)
            before.push_back(hand_card(i)->local_position().x);
        Node* held = hand_card(c.card);
        Vec2 normal = held->size();
        press(*held);
        ASSERT_EQ(room->InHand.get(), held) << c.card;
        EXPECT_EQ(held->size(), (normal - Vec2{120, 150}));
        EXPECT_EQ(held->trigger()->size, teststipt::kHeldTriggerSize * held->get_component<teststipt>()->held_zone_scale);
        for (std::size_t i = 0; i < 4; ++i) {
            if (i == c.card)
                continue;
            float moved = hand_card(i)->local_position().x - before[i];
            // For card 1, card 0 is expected to move by -100, card 2 by 100 and card 3 not at all.
            // The test is written i + 1 == c.card because c.card - 1 would wrap round for card 0,
            // the index being unsigned.
            float expected = i + 1 == c.card && c.left_moves ? -100 : i == c.card + 1 && c.right_moves ? 100 : 0;
            EXPECT_FLOAT_EQ(moved, expected) << "picked " << c.card << ", card " << i;
        }
        lift();
    }
    fresh_room();
    deal("5");
    press(*hand_card(0));
    EXPECT_TRUE(room->InHand) << "a hand of one pushes nothing and still picks up";
}

TEST_F(Hand, ACardThatIsNotPlayedFliesHomeAndTheHandIsLaidOutAgain)
{
    deal("0:1:2");
    Node* held = hand_card(1);
    // Read before the press, since this is the place the card must come back to.
    Vec3 home = held->local_position();
    press(*held);
    drag_to({6, 4});  // far from every zone
    EXPECT_FALSE(room->OnStol_Bool);
    lift();
    EXPECT_TRUE(held->get_component<teststipt>()->ok) << "refused: on its way home at once";
    EXPECT_FALSE(room->InHand);
    EXPECT_TRUE(sent().empty());
    // Waits for the flight to end, but for no more than 200 frames, about 3.3 seconds. A flight
    // that never ends fails the check after the loop instead of hanging the test.
    for (int i = 0; i < 200 && held->get_component<teststipt>()->ok; ++i)
        engine.step(1.0 / 60);
    EXPECT_FALSE(held->get_component<teststipt>()->ok);
    EXPECT_EQ(held->local_position(), home);
    EXPECT_NEAR(hand_card(2)->local_position().x, fan_x(3, 2), 1e-2) << "the pushed neighbour is back in the fan";
}

TEST_F(Hand, AnAttackIsAReleaseOverTheTable)
{
    deal("0:1:2");
    Node* stol = engine.find("STOL");
    press(*hand_card(0));
    drag_to(trigger_centre(*stol));
    EXPECT_TRUE(room->OnStol_Bool);
    lift();
    // The first number is the card's deck index and 17 is the room set by the fixture.
    EXPECT_EQ(sent(), (std::vector<std::string>{"AddKartInRoom:0:17:0:1"}));
    Node* played = hand_card(0);
    // The two waits stand on either side of the 2.5 second limit: about 2.4 seconds after the
    // release the card must still be waiting, at about 2.6 it must be flying.
    engine.advance(2.4, 0.02);
    EXPECT_FALSE(played->get_component<teststipt>()->ok) << "waiting for the snapshot";
    engine.advance(0.2, 0.02);
    EXPECT_TRUE(played->get_component<teststipt>()->ok) << "no snapshot came: home after 2.5 s";
}

TEST_F(Hand, TheDefendersCardIsJudgedOverEachAttackingCard)
{
    // Trump is "b". On the table: the nine of hearts and the ten of spades.
    deal(std::to_string(index36("6b")) + ":" + std::to_string(index36("8h")), std::to_string(index36("9h")) + ":" +
                                                                                  std::to_string(index36("10p")),
         1);
    ASSERT_EQ(room->CartsOnStol.size(), 2u);
    Node* nine = room->CartsOnStol[0].get();
    Node* ten = room->CartsOnStol[1].get();
    Node* trump = hand_named("6b");
    ASSERT_TRUE(trump);
    press(*trump);
    // Taken with the card already in the finger, so the 50 by 50 checked below comes on top of the
    // shrinking done by the pick-up.
    Vec2 held_size = trump->size();
    drag_to(trigger_centre(*nine));
    EXPECT_EQ(nine->color(), BitScript::kBeaten);
    EXPECT_EQ(room->DefCart.get(), nine);
    EXPECT_EQ(room->AtacCart.get(), trump);
    EXPECT_EQ(trump->size(), (held_size - Vec2{50, 50}));
    EXPECT_FALSE(room->PerevoitMojno);

    // Goes straight from one attacking card to the next. The size must again be 50 by 50 less than
    // the held size, not 100 by 100: leaving the nine gives back what entering it took.
    drag_to(trigger_centre(*ten));
    EXPECT_EQ(nine->color(), platform::kWhite) << "left behind: white again";
    EXPECT_EQ(ten->color(), BitScript::kBeaten) << "a trump beats any other suit";
    EXPECT_EQ(room->DefCart.get(), ten);
    EXPECT_EQ(trump->size(), (held_size - Vec2{50, 50}));

    drag_to({6, 4});
    EXPECT_EQ(room->DefCart.get(), ten) << "leaving keeps the card it was over";
    // DefCart alone does not mean a beat is pending. It outlives the hover, while AtacCart is
    // cleared on leaving, and the release that follows sends nothing.
    EXPECT_FALSE(room->AtacCart);
    EXPECT_EQ(trump->size(), held_size);
    lift();
    EXPECT_TRUE(sent().empty());

    Node* low = hand_named("8h");
    ASSERT_TRUE(low);
    press(*low);
    drag_to(trigger_centre(*nine));
    EXPECT_EQ(nine->color(), BitScript::kNotBeaten) << "a lower heart does not beat the nine";
    EXPECT_FALSE(room->AtacCart);
    lift();
    EXPECT_TRUE(sent().empty());

    press(*trump);
    drag_to(trigger_centre(*nine));
    lift();
    // The attacking card goes by name and the defending one by deck index, joined by an
    // exclamation mark; then comes the room, 17.
    EXPECT_EQ(sent(), (std::vector<std::string>{"BitoCarts:9h!" + std::to_string(index36("6b")) + ":17:1"}));
}

TEST_F(Hand, OnlyTheDefenderSeesTheAttackingCardsAsZones)
{
    // Seat 0 is local here while seat 1 defends, so the held card passes over the nine as an
    // attacker's card.
    deal("0:1", std::to_string(index36("9h")), 0);
    Node* nine = room->CartsOnStol[0].get();
    press(*hand_card(0));
    drag_to(trigger_centre(*nine));
    EXPECT_EQ(nine->color(), platform::kWhite);
    EXPECT_FALSE(room->DefCart);
    EXPECT_TRUE(room->OnStol_Bool) << "the table itself still counts";
    lift();
}

TEST_F(Hand, ACoveredAttackingCardStopsBeingAZone)
{
    deal("0:1", std::to_string(index36("9h")), 1);
    Node* nine = room->CartsOnStol[0].get();
    ASSERT_TRUE(nine->get_component<BitScript>());
    nine->set_color(BitScript::kNotBeaten);  // as if a card had just been over it
    // A copy of the last snapshot with only the beaten pair added, so nothing else can account for
    // the zone going away. The pair has the same form as in the BitoCarts command: attacking name,
    // then covering index.
    core::Tables t = snapshot;
    t.bito = "9h!" + std::to_string(index36("10h"));
    sync(t);
    engine.step(0.02);
    EXPECT_EQ(nine->get_component<BitScript>(), nullptr);
    EXPECT_EQ(nine->color(), platform::kWhite);
}

TEST_F(Hand, TheTransferAreaReportsTheCardOverIt)
{
    core::Tables t = running_table(3);
    session().yourNumver = 1;
    room->SynsListPlayers(R"({"ListOnStol":[{"Name":"a"},{"Name":"b"},{"Name":"c"}]})");
    // The fixture's usual type is 0:0:0; this game differs in the first field. The local defender
    // holds a nine against the nine on the table, and the transfer area is expected to show.
    t.Type = "1:0:0";
    sync(t);
    t.Who_Deffense = 1;
    t.carts_onStol = std::to_string(index36("9h"));
    t.playerKarts = {"10:11:12", std::to_string(index36("9k")), "20:21:22"};
    sync(t);
    engine.step(0.02);
    ASSERT_TRUE(room->PerevodCart->active_self());
    engine.step(0.02);
    EXPECT_EQ(room->PerevodCart->size(), (Vec2{326, 431.7f})) << "its size is kept by the zone";
    press(*hand_card(0));
    drag_to(trigger_centre(*room->PerevodCart));
    EXPECT_TRUE(room->Perevod);
    // The transfer area and the table both count as under the card, yet the release must send one
    // command, the transfer.
    EXPECT_TRUE(room->OnStol_Bool);
    lift();
    EXPECT_EQ(sent(), (std::vector<std::string>{"PerevodKart:" + std::to_string(index36("9k")) + ":17:1"}));
}

// ---- The hand under a resting finger --------------------------------------------------------------

namespace {

// Covers snapshots that arrive while a pointer is on the hand: when the cards may be laid out
// again and when they must stay put.
class RestingFinger : public Hand {
protected:
    // The hand of the last deal less, or more, some cards, as the server's next snapshot has it.
    void hand_becomes(std::string hand)
    {
        // Starts from the last snapshot and replaces the hand of seat 0, so it suits only deals in
        // which the local player sits there.
        core::Tables t = snapshot;
        t.playerKarts[0] = std::move(hand);
        sync(t);
        engine.step(0.02);
    }
    std::vector<float> xs()
    {
        std::vector<float> out;
        for (Node* card : RoomPlay::present_nodes(room->mineKoloda))
            out.push_back(card->local_position().x);
        return out;
    }
    std::vector<float> fan(std::size_t cards)
    {
        std::vector<float> out;
        for (std::size_t i = 0; i < cards; ++i)
            out.push_back(fan_x(static_cast<int>(cards), i));
        return out;
    }
};

} // namespace

TEST_F(RestingFinger, TheHandDoesNotMoveUnderAPressedFinger)
{
    deal("0:1:2:3:4:5");
    Node* pressed = hand_card(4);
    Node* right = hand_card(5);
    // The home is compared, not the position, because the press pushes this neighbour 100 aside.
    // It is read before the press.
    const float right_home = right->get_component<teststipt>()->pois.x;
    press(*pressed);
    const Vec2 finger = m_finger;
    const Vec3 at = pressed->local_position();
    hand_becomes("0:2:3:4:5");  // a card played before leaves the hand meanwhile
    EXPECT_EQ(room->mineKoloda.size(), 5u);
    // Compares node addresses: the snapshot must keep the very object in the finger, not replace
    // it with an equal card.
    ASSERT_EQ(room->InHand.get(), pressed) << "the card in the finger is the same card";
    ASSERT_FALSE(pressed->destroy_requested());
    EXPECT_EQ(pressed->local_position(), at) << "and stays where the finger holds it";
    EXPECT_FLOAT_EQ(right->get_component<teststipt>()->pois.x, right_home) << "the others keep their homes";
    EXPECT_EQ(engine.hit_test(finger), pressed);

    // Once the finger has gone the fan closes up.
    drag_to({6, 4});
    lift();
    // The held card has to finish its flight before the hand can be compared with a fan of five.
    for (int i = 0; i < 200 && pressed->get_component<teststipt>()->ok; ++i)
        engine.step(1.0 / 60);
    engine.step(0.02);
    auto now = xs(), want = fan(5);
    ASSERT_EQ(now.size(), want.size());
    for (std::size_t i = 0; i < now.size(); ++i)
        EXPECT_NEAR(now[i], want[i], 1e-2) << "card " << i;
}

TEST_F(RestingFinger, AMouseOverTheHandHoldsItWhileItLosesCardsOnly)
{
    deal("0:1:2:3:4:5");
    Node* under = hand_card(3);
    const Vec2 mouse = screen_of(grip_of(*under));
    // Pointer -1 only moves and is never pressed, unlike pointer 0 of the press helper, so this is
    // hovering and no card is picked up.
    engine.pointer_move(-1, mouse);
    engine.step(0.02);
    const auto before = xs();
    // Card 2 goes, which lies left of the card under the mouse; closing the fan now would slide
    // another place under the pointer.
    hand_becomes("0:1:3:4:5");
    EXPECT_EQ(engine.hit_test(engine.camera().screen_to_world(mouse)), under) << "the card under the mouse stays";
    std::vector<float> kept = before;
    // The expected row is the old six positions without the third: the five cards left keep their
    // places and a gap stays open.
    kept.erase(kept.begin() + 2);
    EXPECT_EQ(xs(), kept);

    engine.pointer_move(-1, {2, 2});  // off the hand
    engine.step(0.02);
    engine.step(0.02);
    auto now = xs(), want = fan(5);
    for (std::size_t i = 0; i < now.size(); ++i)
        EXPECT_NEAR(now[i], want[i], 1e-2) << "card " << i;

    // Cards coming into the hand are laid out with it at once, mouse or not.
    engine.pointer_move(-1, screen_of(grip_of(*hand_card(1))));
    engine.step(0.02);
    // Two cards more than before, with the mouse still over the hand: the seven-card fan is
    // expected without the mouse leaving.
    hand_becomes("0:1:2:3:4:5:6");
    now = xs();
    want = fan(7);
    for (std::size_t i = 0; i < now.size(); ++i)
        EXPECT_NEAR(now[i], want[i], 1e-2) << "card " << i;
}

TEST_F(Hand, ACardDroppedAnywhereOnTheFeltIsPlayedAndOneDroppedOnTheHandGoesHome)
{
    deal("1:2:3", "10");  // 7♠ in the hand, 7♥ on the table
    Node* canvas = engine.find("Canvas");
    // Right of the laid card, where the next ones would lie; and left of it, by the trump.
    for (Vec2 on_felt : {Vec2{800, 300}, Vec2{-900, 300}, Vec2{300, -500}}) {
        // Clears the previous round's command, so the comparison sees this release alone. It is
        // the same text for all three points: where on the felt the card falls is not part of it.
        forget_sent();
        Node* card = hand_named("7p");
        ASSERT_TRUE(card);
        press(*card);
        drag_to(canvas->local_to_world(on_felt));
        EXPECT_TRUE(room->OnStol_Bool) << on_felt.x << ", " << on_felt.y;
        lift();
        EXPECT_EQ(sent(), (std::vector<std::string>{"AddKartInRoom:1:17:0:1"})) << on_felt.x << ", " << on_felt.y;
        // Longer than the 2.5 second wait for a snapshot, so the card is back in the hand for the
        // next round to pick up.
        engine.advance(3, 0.02);  // no snapshot came: it flies home
    }
    forget_sent();
    Node* card = hand_named("7p");
    press(*card);
    drag_to(canvas->local_to_world({-150, -1250}));  // back over the hand
    EXPECT_FALSE(room->OnStol_Bool);
    lift();
    EXPECT_TRUE(sent().empty());
}
