/*
 * Rebuilds the inventory pages from the menu's profile and sends the player's choices to the game
 * connection. SynsInventory() filters each catalogue down to the owned entries, hides the whole
 * catalogue, lays the owned ones out in a grid and hangs the marks on the chosen ones, copying
 * those choices to the session. Paging is separate: OtherPAge() switches the page and stores its
 * index, and update() repaints the tabs from it.
 */
#include "lobby/Inventory.h"

#include "core/ClientSript.h"
#include "core/GameManager.h"
#include "lobby/MainScript.h"
#include "lobby/menu_texts.h"
#include "platform/log.h"

namespace durak::lobby {

using platform::Node;
using platform::Vec2;

namespace {

// Fills a fresh array, one slot per owned identifier, with the catalogue's entries in catalogue
// order; an entry matched once the array is full is left out.
std::vector<Inventory::NodeRef> owned_entries(const std::vector<Inventory::NodeRef>& catalogue,
                                              const std::vector<std::string>& owned, std::string_view prefix,
                                              std::string_view suffix)
{
    // The array is sized by the owned identifiers, not by the matches: three identifiers of which
    // two have entries give two filled slots and an empty third. Callers must therefore check each
    // slot.
    std::vector<Inventory::NodeRef> slots(owned.size());
    std::size_t filled = 0;
    for (const auto& ref : catalogue) {
        Node* entry = ref.get();
        if (!entry)
            continue;
        for (const std::string& id : owned) {
            if (entry->name() != std::string(prefix) + id + std::string(suffix))
                continue;
            if (filled < slots.size())
                slots[filled++] = entry;
        }
    }
    return slots;
}

// Positions are local to the entries' parent, with y falling from row to row.
struct Grid {
    Vec2 first;     // slot 0
    float across;   // to the next slot in a row
    float down;     // to the next row
    std::size_t per_row;
};

// Shows the owned entries row by row; empty slots take no place. Returns the last one placed.
Node* lay_out(const std::vector<Inventory::NodeRef>& slots, const Grid& grid)
{
    Node* previous = nullptr;
    std::size_t m = 0;
    for (const auto& ref : slots) {
        Node* entry = ref.get();
        if (!entry)
            continue;
        Vec2 at = grid.first;
        if (previous) {
            platform::Vec3 p = previous->local_position();
            // Each place is derived from the entry before it, and m counts placed entries only, so
            // a gap never breaks a row. With three per row, 260 across and 300 down from (-500.95,
            // 787.19), the second entry lands at x -240.95, the third at 19.05, and the fourth
            // starts a row at (-500.95, 487.19).
            at = m % grid.per_row == 0 ? Vec2{grid.first.x, p.y - grid.down} : Vec2{p.x + grid.across, p.y};
        }
        entry->set_local_position({at.x, at.y, 0});
        entry->set_active(true);
        previous = entry;
        ++m;
    }
    return previous;
}

void hide_all(const std::vector<Inventory::NodeRef>& catalogue)
{
    for (const auto& ref : catalogue)
        if (Node* entry = ref.get())
            entry->set_active(false);
}

// Attaches the mark to the entry, to its right, so that it moves with the entry; no entry: the mark
// stays where it was.
void put_mark(Node* mark, Node* entry)
{
    if (!mark || !entry)
        return;
    // The parent is set first because the offset below is measured from the entry. Each kind has a
    // single mark node, so attaching it here also takes it off the entry chosen before.
    mark->set_parent(entry, platform::KeepWorld::No);
    mark->set_local_position({Inventory::kMarkOffset, 0, 0});
    mark->set_active(true);
    mark->set_as_last_sibling();
}

// Goes through the whole catalogue, so of several entries with the same name the last one is
// returned; null when there is none.
Node* entry_named(const std::vector<Inventory::NodeRef>& catalogue, const std::string& name)
{
    Node* found = nullptr;
    for (const auto& ref : catalogue)
        if (Node* entry = ref.get(); entry && entry->name() == name)
            found = entry;
    return found;
}

} // namespace

void Inventory::start()
{
    // SynsInventory() repeats this lookup, so it doesn't depend on start() having run.
    if (!camera)
        camera = engine().find("Main Camera");
}

void Inventory::SynsInventory()
{
    if (!camera)
        camera = engine().find("Main Camera");
    Node* menu_node = camera.get();
    auto* menu = menu_node ? menu_node->get_component<MainScript>() : nullptr;
    if (!menu) {
        platform::log("inventory: no main menu; nothing rebuilt");
        return;
    }
    const core::Player& p = menu->MineInfo;
    OwnedItems owned = owned_items_of(p);
    // Prefix and suffix must match the catalogue's naming: avatar "7" is looked for as
    // "7avatarka", table design "7" as "stol7".
    AwalbleAnims = owned_entries(anims, owned.kolods, "", "");
    AwalbleAvatrs = owned_entries(Avatars, owned.avatars, "", "avatarka");
    AwalbleRamki = owned_entries(Ramki, owned.ramki, "", "ramka");
    AwalbleStols = owned_entries(Stols, owned.stols, "stol", "");

    // Hiding comes before the layout, which only ever switches entries on; otherwise an entry that
    // is no longer owned would stay visible at its old place.
    for (auto* catalogue : {&anims, &Avatars, &Ramki, &Stols})
        hide_all(*catalogue);
    lay_out(AwalbleAnims, {{-500.95f, 787.19f}, spaec, spaec2, 3});
    lay_out(AwalbleAvatrs, {{-450.95f, 977.19f}, spaec, spaec2, 3});
    Node* last_frame = lay_out(AwalbleRamki, {{-450, -212.8f}, spaec32, spaec23, 3});
    // The table designs have no fixed top: they start 300 below NOT2, which itself hangs 450 below
    // the last row of frames. One row of frames at -212.8 puts NOT2 at -662.8 and the first tables
    // at -962.8. With no frame placed, NOT2 goes 25 below the height of NOT1 instead.
    float stols_y = 0;
    if (Node* between = NOT2.get()) {
        float y = 0;
        if (last_frame)
            y = last_frame->local_position().y - 450;
        else if (Node* above = NOT1.get())
            y = above->local_position().y - above->size().y - 25;
        between->set_local_position({0, y, 0});
        stols_y = y - 300;
    }
    lay_out(AwalbleStols, {{-342.7f, stols_y}, spaecSTx, spaecSTy, 2});

    auto& session = core::GameManager::of(engine());
    session.anim = p.Koloda;
    for (const auto& ref : anims)
        if (Node* entry = ref.get(); entry && entry->name() == p.Koloda && entry->child_count() != 3)
            put_mark(OK.get(), entry);
    session.avatarka = p.Avatar;
    put_mark(OK2.get(), entry_named(Avatars, p.Avatar + "avatarka"));
    session.Ramka = p.Ramka;
    put_mark(OK3.get(), entry_named(Ramki, p.Ramka + "ramka"));
    session.Stol = p.StolSprite;
    put_mark(OK4.get(), entry_named(Stols, "stol" + p.StolSprite));
}

void Inventory::OtherPAge(int i)
{
    if (i < 0 || i > 2)
        return;
    // Only the index is stored for the tabs; update() notices the change on its next call. An
    // index out of range leaves both page and tabs as they were.
    id = i;
    const NodeRef* pages[3] = {&AnimsP, &AvatarsP, &acsseesP};
    for (int k = 0; k < 3; ++k)
        if (Node* page = pages[k]->get())
            page->set_active(k == i);
}

void Inventory::update(float)
{
    if (id < 0 || id > 2)
        return;
    Node* current = Buttons[static_cast<std::size_t>(id)].get();
    // The current tab's picture doubles as the "already painted" flag, so the loop below runs
    // after a page change and not on every frame.
    if (!current || (current->image() && current->image()->sprite == butn[1]))
        return;
    for (std::size_t k = 0; k < Buttons.size(); ++k)
        if (Node* tab = Buttons[k].get())
            tab->add_image().sprite = butn[k == static_cast<std::size_t>(id) ? 1 : 0];
}

void Inventory::choose(std::string_view kind, std::string_view name)
{
    // The connection is looked up at every choice instead of being kept. Without one the choice is
    // dropped, not queued for later.
    auto* client = engine().find_component<core::ClientSript>("Client");
    if (!client) {
        platform::log("inventory: no game connection; the choice is not sent");
        return;
    }
    client->SerAcces(kind, name);
}

void Inventory::ChoseAnim(std::string_view name) { choose("koloda", name); }
void Inventory::ChoseAvatar(std::string_view name) { choose("avatar", name); }
void Inventory::ChoseRamka(std::string_view name) { choose("ramka", name); }
void Inventory::ChoseStol(std::string_view name) { choose("stol", name); }

} // namespace durak::lobby
