/*
 * Fills a strip with copies of the hand cards whose rank already lies on the table, either as an
 * attacking or as a covering card. Each frame the room's two lists of laid cards are compared with
 * the copies kept from the last rebuild. On a difference the ranks are read again and the strip is
 * built anew from them, so the ranks must be read before the strip is built. The room is found
 * through the camera node, and without it nothing changes.
 */
#include "table/ScrollSkillCarts.h"

#include <algorithm>

#include "core/text_fields.h"
#include "platform/gestures.h"
#include "table/CartScript.h"
#include "table/RoomPlay.h"
#include "table/ScriptForSkillCart.h"
#include "table/card_model.h"
#include "table/teststipt.h"

namespace durak::table {

using platform::Node;
using platform::Ref;

namespace {

constexpr float kGap = 100;  // between two copies in the strip

// Compares node identity, not names: a card laid again as a new object counts as a change, and so
// does a different length.
bool same_objects(const std::vector<Ref<Node>>& a, const std::vector<Ref<Node>>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const Ref<Node>& x, const Ref<Node>& y) { return x.get() == y.get(); });
}

const Node* template_named(const std::vector<Ref<Node>>& deck, std::string_view name)
{
    for (const auto& card : deck)
        if (const Node* t = card.get(); t && t->name() == name)
            return t;
    return nullptr;
}

int index_named(const std::vector<Ref<Node>>& deck, std::string_view name)
{
    for (std::size_t i = 0; i < deck.size(); ++i)
        if (const Node* t = deck[i].get(); t && t->name() == name)
            return static_cast<int>(i);
    return -1;
}

struct Names {
    std::vector<std::string> on_table, beaten;
};

Names names_of(const RoomPlay& room, const std::vector<Ref<Node>>& deck)
{
    Names names;
    for (const Node* card : RoomPlay::present_nodes(room.BitoCarts))
        names.beaten.emplace_back(rank_text(card->name()));
    // Stops at the shorter list: with three texts and two laid cards, the third text adds no rank.
    for (std::size_t i = 0; i < room.CartsOnStol.size() && i < room.CartsOnTable.size(); ++i) {
        auto index = core::parse_decimal(room.CartsOnTable[i]);
        if (!index || *index < 0 || *index >= static_cast<int>(deck.size()))
            continue;
        if (const Node* t = deck[static_cast<std::size_t>(*index)].get())
            names.on_table.emplace_back(rank_text(t->name()));
    }
    return names;
}

// Keeps the hand's order and lists a card once even if both lists hold its rank. With a 7 covered
// by a 10, every 7 and 10 in the hand that the deck knows is listed; an empty table lists none.
std::vector<Node*> listed(const RoomPlay& room, const std::vector<Ref<Node>>& deck, const Names& names)
{
    auto contains = [](const std::vector<std::string>& list, std::string_view rank) {
        return std::find(list.begin(), list.end(), rank) != list.end();
    };
    std::vector<Node*> out;
    for (Node* card : RoomPlay::present_nodes(room.mineKoloda)) {
        const Node* t = template_named(deck, card_name_of(card->name()));
        if (!t)
            continue;
        std::string_view rank = rank_text(t->name());
        if (contains(names.on_table, rank) || contains(names.beaten, rank))
            out.push_back(card);
    }
    return out;
}

} // namespace

RoomPlay* ScrollSkillCarts::room() const
{
    Node* holder = Camera.get();
    return holder ? holder->get_component<RoomPlay>() : nullptr;
}

// Reads the ranks afresh from the room, so it does not depend on the strip's stored names.
std::vector<Node*> ScrollSkillCarts::candidates(const RoomPlay& room, const std::vector<Ref<Node>>& deck)
{
    return listed(room, deck, names_of(room, deck));
}

void ScrollSkillCarts::start()
{
    if (!Camera)
        Camera = engine().find("Main Camera Room");
    if (RoomPlay* r = room())
        Koloda52 = r->Koloda52;
}

void ScrollSkillCarts::update(float)
{
    RoomPlay* r = room();
    if (!r || (same_objects(r->BitoCarts, BitiCart) && same_objects(r->CartsOnStol, CartOnStol)))
        return;
    // Stored before building, so the next frame finds no difference and does not rebuild.
    BitiCart = r->BitoCarts;
    CartOnStol = r->CartsOnStol;
    read_names(*r);
    Initilize();
}

// Rebuilds without comparing, and looks up the camera and deck itself in case start() has not run.
void ScrollSkillCarts::rebuild_from_table()
{
    if (!Camera)
        Camera = engine().find("Main Camera Room");
    RoomPlay* r = room();
    if (!r)
        return;
    if (Koloda52.empty())
        Koloda52 = r->Koloda52;
    BitiCart = r->BitoCarts;
    CartOnStol = r->CartsOnStol;
    read_names(*r);
    Initilize();
}

void ScrollSkillCarts::read_names(const RoomPlay& r)
{
    Names names = names_of(r, Koloda52);
    BitoNames = std::move(names.beaten);
    namesOnStol = std::move(names.on_table);
}

void ScrollSkillCarts::Initilize()
{
    RoomPlay* r = room();
    if (!r)
        return;
    mineKoloda = r->mineKoloda;
    can.clear();
    for (Node* card : listed(*r, Koloda52, Names{namesOnStol, BitoNames}))
        can.emplace_back(card);

    Node& strip = node();
    // Runs backwards so the remaining indices hold even if a child leaves at once.
    for (std::size_t i = strip.child_count(); i-- > 0;)
        engine().destroy(*strip.child(i));
    const Node* previous = nullptr;
    for (const auto& ref : can) {
        const Node* card = ref.get();
        if (!card)
            continue;
        // Found for each listed card, since listing already required a template of that name in
        // the same deck.
        int index = index_named(Koloda52, card_name_of(card->name()));
        Node& copy = engine().instantiate(*card, &strip);
        // A copy in the strip is only tapped: it neither drags nor plays itself.
        if (auto* drag = copy.get_component<CartScript>())
            drag->DestroyScriptForBit();
        copy.remove_component<teststipt>();
        copy.remove_component<platform::DragTranslate>();
        copy.remove_component<platform::Selectable>();
        copy.set_rotation(0);
        copy.set_scale({1, 1});
        // The first copy sits at 0 and each next one lies its own height plus the gap lower: at
        // height 200 that gives 0, -300, -600.
        float y = previous ? previous->local_position().y - copy.size().y - kGap : 0.0f;
        copy.set_local_position({0, y, 0});
        copy.set_name(std::to_string(index));
        copy.add_component<ScriptForSkillCart>();
        copy.set_active(true);
        previous = &copy;
    }
}

} // namespace durak::table
