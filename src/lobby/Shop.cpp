/*
 * Keeps the buy buttons in line with what a player owns and switches the shop's pages. A purchase
 * and its outcome are separate: Buy_Somthink sends the request through the client and locks the
 * buttons, and a later Refresh_Shop with a profile sets them again. update supplies the node that
 * Buy_Somthink needs.
 */
#include "lobby/Shop.h"

#include <algorithm>

#include "core/ClientSript.h"
#include "lobby/menu_texts.h"
#include "platform/log.h"

namespace durak::lobby {

using platform::Node;

namespace {

bool holds(const std::vector<std::string>& list, std::string_view id)
{
    return std::find(list.begin(), list.end(), id) != list.end();
}

} // namespace

// Entry 8 takes one character and entry 9 two, so a name starting with "10" gives "10" there. An
// empty name gives an empty identifier.
std::string Shop::avatar_identifier(std::string_view name, std::size_t index)
{
    return std::string(name.substr(0, index <= 8 ? 1 : 2));
}

void Shop::mark(Node* entry, std::size_t buy_child, bool bought)
{
    Node* buy = entry ? entry->child(buy_child) : nullptr;
    if (!buy)
        return;
    buy->add_button().interactable = !bought;
    if (Node* caption = buy->child(0))
        caption->add_text().text.assign(bought ? kBought : kBuy);
}

// Sets buttons from ownership, which also lifts locks left by Buy_Somthink on items not yet owned.
// A profile without readable cosmetics owns nothing, so its entries show as for sale.
void Shop::Refresh_Shop(const core::Player& pl)
{
    OwnedItems owned = owned_items_of(pl);
    for (const auto& ref : Kolods)
        if (Node* entry = ref.get())
            mark(entry, kKolodaBuy, holds(owned.kolods, entry->name()));
    for (std::size_t i = 0; i < Avatars.size(); ++i) {
        Node* entry = Avatars[i].get();
        if (!entry)
            continue;
        std::string id = avatar_identifier(entry->name(), i);
        // The two starting avatars are every player's: their entries are never for sale.
        if (id == (i <= 8 ? "1" : "12"))
            continue;
        mark(entry, kAvatarBuy, holds(owned.avatars, id));
    }
    for (const auto& ref : Stols)
        if (Node* entry = ref.get())
            mark(entry, kStolBuy, holds(owned.stols, entry->name()));
}

// Everything is reset first, so a negative or too large id leaves no tab marked and no page open.
void Shop::setPage(int id)
{
    for (const auto& ref : Buttons)
        if (Node* tab = ref.get())
            tab->add_image().sprite = Norm;
    for (const auto& ref : ListShop)
        if (Node* page = ref.get())
            page->set_active(false);
    if (id < 0)
        return;
    auto index = static_cast<std::size_t>(id);
    if (index < Buttons.size())
        if (Node* tab = Buttons[index].get())
            tab->add_image().sprite = Set;
    if (index < ListShop.size())
        if (Node* page = ListShop[index].get())
            page->set_active(true);
}

void Shop::Buy_Somthink(std::string_view what)
{
    Node* client_node = Client.get();
    auto* client = client_node ? client_node->get_component<core::ClientSript>() : nullptr;
    // Returning before the locks keeps the buttons usable when no request was sent.
    if (!client) {
        platform::log("shop: no game connection; nothing bought");
        return;
    }
    client->BuyWhat(what);
    auto lock = [](const std::vector<NodeRef>& entries, std::size_t buy_child) {
        for (const auto& ref : entries)
            if (Node* entry = ref.get())
                if (Node* buy = entry->child(buy_child))
                    buy->add_button().interactable = false;
    };
    lock(Kolods, kKolodaBuy);
    lock(Avatars, kAvatarBuy);
    lock(Stols, kStolBuy);
}

void Shop::update(float)
{
    if (!Client)
        Client = engine().find("Client");
}

} // namespace durak::lobby
