// The scene graph: hierarchy, lookup, the rectangle transform, copies of templates and weak handles.

#include <gtest/gtest.h>

#include "platform/engine.h"
#include "platform/log.h"

using namespace durak::platform;

namespace {

void expect_near(Vec2 actual, Vec2 expected, float tolerance = 1e-3f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

// Makes copying observable: value shows that fields are carried over, awakes counts the calls of
// awake, and target shows whether references are redirected.
struct Counter : ComponentOf<Counter> {
    int value = 0;
    int awakes = 0;
    Ref<Node> target;
    void awake() override { ++awakes; }
    void on_cloned(const CloneMap& map) override
    {
        // The map gives null for a node that was not part of the copied tree. The handle then
        // keeps pointing at the original object.
        if (Node* copy = map.copy_of(target.get()))
            target = copy;
    }
};

// Its copy constructor is deleted, so the engine has no way to clone it. Declaring that
// constructor also removes the implicit default one, which add_component needs, hence the explicit
// default above it.
struct Unique : ComponentOf<Unique> {
    Unique() = default;
    Unique(const Unique&) = delete;
    std::unique_ptr<int> resource = std::make_unique<int>(1);
};

} // namespace

TEST(NodeHierarchy, ChildrenInOrderAndByIndex)
{
    Engine engine;
    Node& parent = engine.create_node("OurKoloda");
    Node& a = parent.create_child("2p");
    Node& b = parent.create_child("3p");
    Node& c = parent.create_child("4p");
    EXPECT_EQ(parent.child_count(), 3u);
    EXPECT_EQ(parent.child(1), &b);
    EXPECT_EQ(parent.child(3), nullptr);
    // The order goes from a, b, c to c, a, b here, and moving a to the end then gives c, b, a. An
    // index past the end yields null.
    c.set_sibling_index(0);
    EXPECT_EQ(parent.child(0), &c);
    EXPECT_EQ(parent.child(1), &a);
    EXPECT_EQ(c.sibling_index(), 0u);
    a.set_as_last_sibling();
    EXPECT_EQ(parent.child(2), &a);
}

TEST(NodeHierarchy, FindSeesOnlyActiveObjects)
{
    Engine engine;
    Node& canvas = engine.create_node("Canvas");
    Node& panel = canvas.create_child("Panel");
    panel.create_child("WhatNow");
    EXPECT_NE(engine.find("WhatNow"), nullptr);

    panel.set_active(false);
    EXPECT_EQ(engine.find("WhatNow"), nullptr) << "an inactive parent hides its children";
    EXPECT_EQ(engine.find("Panel"), nullptr);
    EXPECT_NE(canvas.find_descendant("WhatNow"), nullptr) << "a walk of the children sees inactive ones";
    EXPECT_FALSE(canvas.find_child("Panel")->active_in_hierarchy());

    panel.set_active(true);
    EXPECT_NE(engine.find("WhatNow"), nullptr);
}

TEST(NodeHierarchy, ReparentingRefusesCycles)
{
    Engine engine;
    Node& a = engine.create_node("a");
    Node& b = a.create_child("b");
    LogCapture log;
    // b is already a child of a, so this would close a loop. The refusal leaves both parent links
    // as they were.
    a.set_parent(&b);
    EXPECT_EQ(a.parent(), nullptr);
    EXPECT_EQ(b.parent(), &a);
    EXPECT_TRUE(log.contains("set_parent refused"));
}

TEST(NodeTransform, PivotAnchorsAndLocalPosition)
{
    Engine engine;
    Node& parent = engine.create_node("parent");
    parent.set_size({400, 200});
    parent.set_pivot({0.5f, 0.5f});
    Node& child = parent.create_child("child");
    child.set_size({100, 50});

    // Anchored at the parent's top edge, pivot at the child's top: anchored (0, 0) puts the child's
    // top edge on the parent's top edge.
    child.set_anchors({0.5f, 1});
    child.set_pivot({0.5f, 1});
    child.set_anchored_position({0, 0});
    // The parent is 200 high with its pivot in the middle, so its top edge, and with it the
    // anchor, lies at y = 100 in local coordinates. Anchored (0, 0) is therefore local (0, 100),
    // and local (10, 20) below becomes anchored (10, 20 - 100) = (10, -80).
    expect_near(child.local_position().xy(), {0, 100});
    child.set_local_position({10, 20, 0});
    expect_near(child.anchored_position(), {10, -80});

    // Stretching anchors follow the parent's size.
    Node& fill = parent.create_child("fill");
    fill.set_anchors({0, 0}, {1, 1});
    fill.set_size_delta({-20, -20});
    // With anchors spread over the whole parent, the size is the parent's size plus the delta: 400
    // - 20 by 200 - 20. It is derived on reading, so resizing the parent to 600 by 300 gives 580
    // by 280 with no further call on the child.
    expect_near(fill.size(), {380, 180});
    parent.set_size({600, 300});
    expect_near(fill.size(), {580, 280});
}

TEST(NodeTransform, LocalToWorldAndBack)
{
    Engine engine;
    Node& canvas = engine.create_node("Canvas");
    canvas.set_local_position({100, 50, 0});
    canvas.set_scale({0.01f, 0.01f});
    Node& hand = canvas.create_child("hand");
    hand.set_local_position({0, -350, 0});
    hand.set_rotation(90);
    Node& card = hand.create_child("card");
    card.set_local_position({100, 0, 2});

    // 90 degrees turns the card's +x offset into +y, then the canvas scales by 0.01.
    Vec3 world = card.world_position();
    // The hand sits at y = 50 - 350 * 0.01 = 46.5, and the card's turned offset adds 100 * 0.01 =
    // 1, giving (100, 47.5). The depth of 2 passes through unscaled.
    EXPECT_NEAR(world.x, 100.0f, 1e-3f);
    EXPECT_NEAR(world.y, 50 - 3.5f + 1.0f, 1e-3f);
    EXPECT_FLOAT_EQ(world.z, 2);
    EXPECT_NEAR(card.world_rotation(), 90, 1e-3f);
    expect_near(card.world_to_local(card.local_to_world({3, 4})), {3, 4});

    // The inverse path: the target lies (1, 1) from the hand in the world, which is (100, 100)
    // after dividing by the scale. Turning that back by 90 degrees gives (100, -100).
    card.set_world_position({101, 47.5f, 0});
    expect_near(card.local_position().xy(), {100, -100});
}

TEST(NodeTransform, ReparentKeepingOrDroppingTheWorldPosition)
{
    Engine engine;
    Node& table = engine.create_node("STOL");
    table.set_local_position({5, 5, 0});
    table.set_rotation(30);
    table.set_scale({2, 2});
    Node& hand = engine.create_node("OurKoloda");
    Node& card = hand.create_child("6h");
    card.set_local_position({1, 2, 0});

    Vec3 before = card.world_position();
    // To stay put under a table turned by 30 degrees and scaled by 2, the card must take on a new
    // local position, a rotation that cancels the 30 degrees and a scale of 1 / 2 = 0.5.
    card.set_parent(&table, KeepWorld::Yes);
    Vec3 after = card.world_position();
    EXPECT_NEAR(after.x, before.x, 1e-4f);
    EXPECT_NEAR(after.y, before.y, 1e-4f);
    EXPECT_NEAR(card.world_rotation(), 0, 1e-3f);
    EXPECT_NEAR(card.scale().x, 0.5f, 1e-5f);

    Vec3 local = card.local_position();
    // Here the local numbers are kept instead, so the card's place in the world may change with
    // its new parent.
    card.set_parent(&hand, KeepWorld::No);
    expect_near(card.local_position().xy(), local.xy());
    EXPECT_EQ(hand.child(0), &card);
    EXPECT_EQ(table.child_count(), 0u);
}

TEST(NodeTransform, ContainsWorldPointFollowsRotation)
{
    Engine engine;
    Node& card = engine.create_node("card");
    card.set_size({2, 10});
    card.set_rotation(90);
    // Turned by 90 degrees, the 2 by 10 card is 10 wide and 2 high. A point 4.5 away along x is
    // inside, and the same distance along y is outside.
    EXPECT_TRUE(card.contains_world_point({4.5f, 0}));
    EXPECT_FALSE(card.contains_world_point({0, 4.5f}));
}

// A copy must be complete and independent: it has its own component with the same field values,
// and its inner reference leads to its own child and not to the template's face.
TEST(NodeCopies, CarryPartsComponentsAndChildren)
{
    Engine engine;
    Node& prefab = engine.create_prefab("14k");
    prefab.add_image().sprite = "14k";
    prefab.add_trigger().size = {2, 3};
    prefab.set_color({1, 0, 0, 1});
    Node& face = prefab.create_child("face");
    auto& counter = prefab.add_component<Counter>();
    counter.value = 7;
    counter.target = &face;
    EXPECT_EQ(counter.awakes, 0) << "a template's components never run";
    EXPECT_EQ(engine.find("14k"), nullptr) << "a template is not in the world";

    Node& table = engine.create_node("STOL");
    Node& copy = engine.instantiate(prefab, &table);
    EXPECT_EQ(copy.name(), "14k(Clone)");
    EXPECT_EQ(copy.parent(), &table);
    EXPECT_EQ(copy.image()->sprite, "14k");
    EXPECT_EQ(copy.trigger()->size, (Vec2{2, 3}));
    EXPECT_EQ(copy.color(), (Color{1, 0, 0, 1}));
    ASSERT_EQ(copy.child_count(), 1u);
    auto* copied = copy.get_component<Counter>();
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, &counter);
    EXPECT_EQ(copied->value, 7);
    // The template's count was 0 when copied, so 1 means awake ran exactly once on the copy.
    EXPECT_EQ(copied->awakes, 1);
    EXPECT_EQ(copied->target.get(), copy.child(0)) << "references inside the template point into the copy";

    // A node in the world can serve as the source too, and the suffix is added again to a name
    // that already has one.
    Node& second = engine.instantiate(copy);
    EXPECT_EQ(second.name(), "14k(Clone)(Clone)");
}

TEST(NodeCopies, AComponentThatCannotBeCopiedIsLeftOutAndLogged)
{
    Engine engine;
    Node& original = engine.create_node("Client");
    original.add_component<Unique>();
    original.add_component<Counter>();
    LogCapture log;
    // One component that cannot be cloned must not stop the copy: it is skipped with a log entry,
    // and Counter still arrives.
    Node& copy = engine.instantiate(original);
    EXPECT_EQ(copy.get_component<Unique>(), nullptr);
    EXPECT_NE(copy.get_component<Counter>(), nullptr);
    EXPECT_TRUE(log.contains("cannot be copied"));
}

TEST(Handles, ReadEmptyOnceTheObjectIsDestroyed)
{
    Engine engine;
    Node& node = engine.create_node("card");
    auto& counter = node.add_component<Counter>();
    Ref<Node> node_ref(node);
    Ref<Counter> component_ref(counter);
    // A handle to a component converts to one for its base type and must go empty together with
    // the original.
    Ref<Component> base_ref = component_ref;
    EXPECT_TRUE(node_ref);
    EXPECT_EQ(base_ref.get(), &counter);

    engine.destroy(node);
    EXPECT_TRUE(node_ref) << "destruction waits for the end of the frame";
    // The frame has to run before the node is really gone. After this line the plain references
    // node and counter dangle, so only the handles may be used.
    engine.step(0.016);
    EXPECT_FALSE(node_ref);
    EXPECT_FALSE(component_ref);
    EXPECT_FALSE(base_ref);
    EXPECT_EQ(component_ref.operator->(), nullptr);
}
