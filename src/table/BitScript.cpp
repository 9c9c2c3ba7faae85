/*
 * Turns overlaps of trigger rectangles into flags and card references on RoomPlay, which the card
 * drag reads. One class serves three kinds of zone, told apart by the node's name, and each
 * handler tests for the table and the transfer area before treating the zone as an attacking card.
 * The per-frame update refreshes the defender's seat that the handlers compare with the local
 * player's, and retires a zone once its card is covered.
 */
#include "table/BitScript.h"

#include "core/GameManager.h"
#include "table/CartScript.h"
#include "table/RoomPlay.h"
#include "table/card_model.h"

namespace durak::table {

using platform::Node;
using platform::Vec2;

namespace {

// Taken off the held card on entering and added back on leaving, so both handlers must use the
// same amount.
constexpr Vec2 kHeldOverCard{50, 50};

} // namespace

RoomPlay* BitScript::room() const
{
    Node* controller = Camera.get();
    if (!controller)
        controller = engine().find("Main Camera Room");
    return controller ? controller->get_component<RoomPlay>() : nullptr;
}

void BitScript::delete_() { node().remove_component(*this); }

void BitScript::start()
{
    // Set before room() is called. The trump is copied only here, so RoomPlay must know it by the
    // time the zone starts.
    Camera = engine().find("Main Camera Room");
    if (RoomPlay* table = room())
        mast = table->mast;
    CartName = zone_name(node().name());
}

void BitScript::update(float)
{
    if (is_transfer_area())
        node().set_size(SizePerevod);
    RoomPlay* table = room();
    if (table)
        whoDaf = table->WhoDef;
    if (!is_table() && node().child_count() > 0) {
        // A covering card lies on this attacking card: it is beaten and no zone any more.
        node().set_color(platform::kWhite);
        delete_();
        return;
    }
    // Repeated every frame because an overlapping transfer area sets Perevod on its own; the
    // attacking card under the held card takes precedence.
    if (table && onME && inme) {
        table->Perevod = false;
        table->PerevoitMojno = false;
    }
}

void BitScript::on_trigger_enter(Node& other)
{
    RoomPlay* table = room();
    if (!table)
        return;
    if (is_table()) {
        if (other.get_component<CartScript>() && other.tag() == "Cart")
            table->OnStol_Bool = true;
        return;
    }
    if (is_transfer_area()) {
        table->AtacCart.reset();
        table->Perevod = true;
        return;
    }
    if (other.name() == "STOL" || whoDaf != core::GameManager::of(engine()).yourNumver)
        return;
    inme = onME = true;
    // The held card may reach this zone before it has left the last one, so the earlier card loses
    // its colour first.
    if (Node* previous = table->DefCart.get())
        previous->set_color(platform::kWhite);
    table->OnStol_Bool = true;
    table->Perevod = false;
    table->PerevoitMojno = false;
    other.set_size(other.size() - kHeldOverCard);

    auto held = parse_zone_name(zone_name(other.name()));
    auto mine = parse_zone_name(CartName);
    // DefCart is the card lying here, set whether or not it is beaten; AtacCart is the held card,
    // set only when it beats this one. A name that cannot be parsed counts as not beating.
    table->DefCart = &node();
    if (held && mine && beats(*held, *mine, mast)) {
        node().set_color(kBeaten);
        table->AtacCart = &other;
    } else {
        node().set_color(kNotBeaten);
        table->AtacCart.reset();
    }
}

void BitScript::on_trigger_exit(Node& other)
{
    RoomPlay* table = room();
    if (!table)
        return;
    if (is_table()) {
        if (other.tag() == "Cart")
            table->OnStol_Bool = false;
        return;
    }
    if (is_transfer_area()) {
        table->Perevod = false;
        return;
    }
    if (other.name() == "STOL" || whoDaf != core::GameManager::of(engine()).yourNumver)
        return;
    inme = onME = false;
    table->PerevoitMojno = true;
    // DefCart still points here afterwards, so only the two references together mean a valid
    // cover.
    table->AtacCart.reset();
    other.set_size(other.size() + kHeldOverCard);
    node().set_color(platform::kWhite);
}

} // namespace durak::table
