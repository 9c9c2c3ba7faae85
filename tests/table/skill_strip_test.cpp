// The skill panel's strip: which hand cards it lists, how it stacks them, when it rebuilds, and
// what a tap on one of them sends.

#include "table_fixture.h"

#include "core/device_prefs.h"
#include "core/text_fields.h"
#include "platform/key_value_store.h"
#include "platform/gestures.h"
#include "table/ScriptForSkillCart.h"
#include "table/ScrollSkillCarts.h"

namespace durak::table::test {
namespace {

class SkillStrip : public TableFixture {
protected:
    void SetUp() override
    {
        TableFixture::SetUp();
        // The strip follows the hand's order; the cases read easiest in the order they deal it.
        auto store = std::make_shared<platform::MemoryKeyValueStore>();
        store->set_int(core::kSortHandKey, 0);
        engine.set_service<platform::KeyValueStore>(store);
        session().anim = "kv";
        strip = room->ALL->get_component_in_children<ScrollSkillCarts>();
        panel = strip->node().parent()->parent();
        opener = strip->ShowAfterThrow.get();
        people(2);
    }

    void people(int seats)
    {
        std::string list = R"({"ListOnStol":[)";
        for (int s = 0; s < seats; ++s)
            list += std::string(s ? "," : "") + R"({"Name":"p)" + std::to_string(s) + R"("})";
        room->SynsListPlayers(list + "]}");
        sync(running_table(seats));  // the waiting room: places and the 36-card deck
    }

    // Card names joined by ':' as the snapshot's indices.
    static std::string as_indices(std::string_view names_text)
    {
        std::string out;
        for (auto name : core::split_fields(names_text, ':'))
            if (!name.empty())
                out += (out.empty() ? "" : ":") + std::to_string(index36(name));
        return out;
    }

    // A position: attacking cards, covered pairs ("attack!cover"), the local hand.
    void position(std::string_view attacking, std::string_view pairs, std::string_view hand)
    {
        core::Tables t = running_table(2);
        t.carts_onStol = as_indices(attacking);
        std::string bito;
        for (auto pair : core::split_fields(pairs, ':')) {
            if (pair.empty())
                continue;
            auto both = core::split_fields(pair, '!');
            bito += (bito.empty() ? "" : ":") + std::string(both[0]) + "!" + std::to_string(index36(both[1]));
        }
        t.bito = bito;
        t.playerKarts = {as_indices(hand), "0:1:2:3"};
        sync(t);
        engine.step(0.02);
    }

    // The cards the strip shows, by the card indices its copies are named with.
    std::vector<std::string> listed() const
    {
        std::vector<std::string> out;
        for (Node* copy : copies())
            if (auto index = core::parse_decimal(copy->name()))
                out.push_back(name36(*index));
        return out;
    }

    std::vector<Node*> copies() const
    {
        std::vector<Node*> out;
        for (std::size_t i = 0; i < strip->node().child_count(); ++i)
            if (!strip->node().child(i)->destroy_requested())
                out.push_back(strip->node().child(i));
        return out;
    }

    void open()
    {
        panel->set_active(true);
        engine.step(0.02);
    }

    Node* panel = nullptr;
    Node* opener = nullptr;
    ScrollSkillCarts* strip = nullptr;
};

TEST_F(SkillStrip, ListsTheHandCardsWhoseRankLiesOnTheTableOrAmongTheBeatenCards)
{
    struct Case {
        const char* what;
        const char* attacking;
        const char* pairs;
        const char* hand;
        std::vector<std::string> listed;
    };
    const Case cases[] = {
        {"empty table and pile", "", "", "9h:10h:12p", {}},
        {"two cards of a table rank", "9k", "", "9h:10h:9p", {"9h", "9p"}},
        {"a rank only among the beaten cards", "9k", "9k!12k", "12h:10h:9p", {"12h", "9p"}},
        {"no rank fits", "11k", "", "10h:14b", {}},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        position(c.attacking, c.pairs, c.hand);
        EXPECT_EQ(listed(), c.listed);
        EXPECT_EQ(copies().size(), c.listed.size());
        EXPECT_EQ(ScrollSkillCarts::candidates(*room, room->Koloda52).size(), c.listed.size());
        // Each copy only taps.
        for (Node* copy : copies()) {
            EXPECT_TRUE(copy->get_component<ScriptForSkillCart>());
            EXPECT_FALSE(copy->get_component<CartScript>());
            EXPECT_FALSE(copy->get_component<teststipt>());
            EXPECT_FALSE(copy->get_component<platform::DragTranslate>());
        }
    }
}

TEST_F(SkillStrip, CopiesStackDownward)
{
    open();
    position("9k", "", "9h:9p:9b");
    auto stack = copies();
    ASSERT_EQ(stack.size(), 3u);
    float h = stack[0]->size().y;
    for (std::size_t i = 0; i < stack.size(); ++i) {
        EXPECT_FLOAT_EQ(stack[i]->local_position().x, 0);
        EXPECT_FLOAT_EQ(stack[i]->local_position().y, -static_cast<float>(i) * (h + 100));
    }
}

TEST_F(SkillStrip, AChangeOfTheHandAloneDoesNotRebuild)
{
    open();
    position("9k", "", "9h:10h");
    ASSERT_EQ(listed(), (std::vector<std::string>{"9h"}));
    Node* first = copies().at(0);
    position("9k", "", "9h:10h:9p");  // the same table, one more card in the hand
    EXPECT_EQ(copies(), std::vector<Node*>{first});
    EXPECT_EQ(listed(), (std::vector<std::string>{"9h"}));
    position("9k:10k", "", "9h:10h:9p");  // the table changes: rebuilt with the new hand
    EXPECT_EQ(listed(), (std::vector<std::string>{"9h", "10h", "9p"}));
}

TEST_F(SkillStrip, ATapSendsTheCardAsASkillThrowAndClosesThePanel)
{
    open();
    position("9k", "", "9h:10h");
    Node* copy = copies().at(0);
    engine.step(0.02);
    forget_sent();
    copy->get_component<ScriptForSkillCart>()->on_tap({});
    engine.step(0.02);
    EXPECT_EQ(sent(), (std::vector<std::string>{"AnimKinut:" + std::to_string(index36("9h")) + ":17:0:kv"}));
    EXPECT_FALSE(panel->active_self());
    EXPECT_TRUE(opener->active_self());
    // The throw counts: the skill mode of the table does not send a second one.
    EXPECT_EQ(room->kolvoKin, 1);
}

} // namespace
} // namespace durak::table::test
