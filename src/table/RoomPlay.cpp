/*
 * Sets up the card table when its scene starts and provides the lookups, copying and hand layout
 * that the table's logic builds on. awake completes the card templates and cuts the smaller decks
 * from them, start records the player's starting figures and asks the server for the table, and
 * from then on each fixed step runs table_step. Cards are identified by their index in Koloda52,
 * which card_template and index_of_name translate to and from objects. The hand layout keeps its
 * state between calls in m_laid_hand, m_hand_layout_due and each card's pois.
 */
#include "table/RoomPlay.h"

#include <algorithm>
#include <cmath>

#include "core/ClientSript.h"
#include "core/GameManager.h"
#include "core/device_prefs.h"
#include "platform/gestures.h"
#include "platform/key_value_store.h"
#include "platform/log.h"
#include "startup/LoadingScreen.h"
#include "table/AnimationScript.h"
#include "table/Winer.h"
#include "table/card_model.h"
#include "table/teststipt.h"

namespace durak::table {

using platform::log;

RoomPlay::RoomPlay()
{
    // The scene fills the 52 templates and their faces; the smaller decks are cut from them awake.
    Koloda52.resize(kFullDeck);
    Koloda52def.resize(kFullDeck);
    Koloda36.resize(36);
    Koloda24.resize(24);
    sprites.resize(kFullDeck);
    // Six empty places; present_nodes skips those that no card has filled.
    mineKoloda.resize(6);
}

RoomPlay::~RoomPlay() = default;

// ---- Component -------------------------------------------------------------------------------------

void RoomPlay::awake()
{
    // The smaller decks are derived from this copy, so it has to be taken first, once the scene
    // has filled the templates.
    Koloda52def = Koloda52;
    Koloda36 = derive_deck(Koloda52def, 36);
    Koloda24 = derive_deck(Koloda52def, 24);
    // A face the scene did not name is the template's own picture.
    for (std::size_t i = 0; i < sprites.size() && i < Koloda52.size(); ++i)
        if (sprites[i].empty())
            if (Node* card = Koloda52[i].get(); card && card->image())
                sprites[i] = card->image()->sprite;
    // Taken after the gaps were filled, so the kept set includes the names read from the
    // templates.
    m_sprites52 = sprites;
    Client = engine().find("Client");
}

void RoomPlay::start()
{
    auto& session = core::GameManager::of(engine());
    session.Scene = "room";
    // The scene starts afresh for every game, with the profile of before it (no stake held).
    m_coins_at_start = session.last_profile ? session.last_profile->Monets : session.Monets;
    // -1 marks an unknown number of wins, which a real count of 0 could not.
    m_wins_at_start = session.last_profile ? session.last_profile->Pobed : -1;
    if (Node* pile = BITOSTOL.get())
        PosBito = pile->local_position();
    if (Node* stol = scene_object("STOL")) {
        // The table's rotation in degrees becomes a unit vector: 0 gives (1, 0) and 90 gives (0,
        // 1).
        float radians = stol->rotation() * 3.14159265358979323846f / 180.0f;
        stolSizeRG = {std::cos(radians), std::sin(radians)};
    }
    Client = engine().find("Client");
    // A spectator sends no table command; watching the table again brings its whole view.
    if (auto* client = connection())
        session.spectating ? client->WatchRoom(session.room) : client->AboutStol(session.room);
}

void RoomPlay::fixed_update(float) { table_step(); }

// ---- Shared helpers ----------------------------------------------------------------------------------

core::ClientSript* RoomPlay::connection() const
{
    Node* client = Client.get();
    return client ? client->get_component<core::ClientSript>() : nullptr;
}

int RoomPlay::me() const { return core::GameManager::of(engine()).yourNumver; }

// The objects that still exist, in their original order. A node whose destruction was requested
// can still be reached through its Ref, so it is filtered out here; otherwise a card on its way
// out would take a place in the fan.
std::vector<Node*> RoomPlay::present_nodes(const std::vector<Ref<Node>>& objects)
{
    std::vector<Node*> out;
    out.reserve(objects.size());
    for (const auto& ref : objects)
        if (Node* n = ref.get(); n && !n->destroy_requested())
            out.push_back(n);
    return out;
}

// Null for an index outside the deck as well as for an empty slot, so the -1 from index_of_name
// can be passed straight in.
const Node* RoomPlay::card_template(int index) const
{
    if (index < 0 || index >= static_cast<int>(Koloda52.size()))
        return nullptr;
    return Koloda52[static_cast<std::size_t>(index)].get();
}

int RoomPlay::index_of_name(std::string_view object_name) const
{
    std::string_view name = card_name_of(object_name);
    for (std::size_t i = 0; i < Koloda52.size(); ++i)
        if (const Node* card = Koloda52[i].get(); card && card->name() == name)
            return static_cast<int>(i);
    return -1;
}

// Whether the cards must stay where the player sees them. A press or touch anywhere holds them. A
// mouse merely resting over a card holds them too, but not while the hand is growing, so that new
// cards get their room.
bool RoomPlay::hand_held(bool growing) const
{
    const platform::Engine& e = engine();
    if (e.pointer_pressed(-1) || !platform::current_touches(e).empty())
        return true;
    if (growing)
        return false;
    using platform::Vec2;
    const Vec2 mouse = e.camera().screen_to_world(e.pointer_position(-1));
    for (Node* card : present_nodes(mineKoloda)) {
        const Vec2 size = card->size(), pivot = card->pivot();
        // Opposite corners measured from the pivot: a 200 by 300 card with its pivot at (0.5, 0.5)
        // runs from (-100, -150) to (100, 150) before conversion to world space.
        const Vec2 low = card->local_to_world({-size.x * pivot.x, -size.y * pivot.y});
        const Vec2 high = card->local_to_world({size.x * (1 - pivot.x), size.y * (1 - pivot.y)});
        // A turned or mirrored card can swap its corners in world space, hence the min and max on
        // both axes.
        if (mouse.x >= std::min(low.x, high.x) && mouse.x <= std::max(low.x, high.x) &&
            mouse.y >= std::min(low.y, high.y) && mouse.y <= std::max(low.y, high.y))
            return true;
    }
    return false;
}

// Spreads the hand into a fan, or leaves known cards in place while hand_held says so. With a
// start of -200 and a step of 100, the third card's slot is at x = 0. If a card leaves while the
// hand is held, the others keep their old places and m_hand_layout_due stays true; a call after
// the release moves them into their slots and clears it.
void RoomPlay::lay_out_hand()
{
    auto cards = present_nodes(mineKoloda);
    auto laid_before = [this](const Node* card) {
        return std::any_of(m_laid_hand.begin(), m_laid_hand.end(), [card](const Ref<Node>& r) { return r.get() == card; });
    };
    // True when at least one card was not in the previous layout. A hand that only lost cards does
    // not count as growing.
    const bool growing = !std::all_of(cards.begin(), cards.end(), laid_before);
    const bool hold = hand_held(growing);
    Fan fan = fan_layout(static_cast<int>(cards.size()), hand_width, hand_card_width);
    float x = fan.start;
    bool due = false;
    for (Node* card : cards) {
        auto* behaviour = card->get_component<teststipt>();
        const Vec3 slot{x, kFanY, 0};
        // Under a resting finger the card it would pick stays where it was seen.
        const Vec3 home = hold && behaviour && laid_before(card) ? behaviour->pois : slot;
        due = due || home != slot;
        const auto* grip = card->get_component<platform::Selectable>();
        // A selected card is in the player's grip, so it is not moved; its pois is still updated
        // below, which gives it the right place to return to.
        if (!(grip && grip->is_selected())) {
            card->set_local_position(home);
            card->set_rotation(0);
        }
        // A card that was played and comes back goes to its place in this fan, not to an old one.
        if (behaviour)
            behaviour->pois = home;
        // Advances for held and selected cards too, so each slot depends only on the card's
        // position in the hand.
        x += fan.step;
    }
    // Replaces the whole list, so a card that leaves and returns after a layout without it counts
    // as new and goes to its slot even under a hold.
    m_laid_hand.assign(cards.begin(), cards.end());
    m_hand_layout_due = due;
}

std::vector<int> RoomPlay::hand_order(std::vector<int> indices) const
{
    const auto* store = engine().find_service<platform::KeyValueStore>();
    // Sorting is on unless the setting is stored as 0; a missing key or a missing store also means
    // sorted.
    if (store && store->get_int(core::kSortHandKey, 1) == 0)
        return indices;
    // mast takes precedence; the first character of kozrstr is used while mast is empty. A blank
    // or empty result becomes '\0', meaning that no trump is known.
    std::string_view trump_suit = !mast.empty() ? std::string_view(mast) : std::string_view(kozrstr).substr(0, 1);
    char trump = trump_suit.empty() || trump_suit[0] == ' ' ? '\0' : trump_suit[0];
    // Stable, so cards that before_in_hand ranks equal keep the order they came in.
    std::stable_sort(indices.begin(), indices.end(), [&](int a, int b) {
        const Node* ca = card_template(a);
        const Node* cb = card_template(b);
        return ca && cb && before_in_hand(ca->name(), cb->name(), trump);
    });
    return indices;
}

platform::Routine RoomPlay::SortCarts() { co_await platform::next_frame(); }

void RoomPlay::run_sort() { start_routine(SortCarts()); }

Node* RoomPlay::scene_object(std::string_view name) const { return engine().find(name); }

Node* RoomPlay::hand_node() const
{
    // Found while the hand area is hidden too: a hand laid out under a special throw's scene.
    Node* took_me = MineStol ? MineStol->find_descendant("TookMe") : scene_object("TookMe");
    // The hand has no lookup of its own: it is the parent of "TookMe", and null when that child is
    // not found.
    return took_me ? took_me->parent() : nullptr;
}

// The index must belong to a filled template, such as one index_of_name found, because the pointer
// is dereferenced directly.
Node& RoomPlay::copy_card(int index, Node& parent) { return engine().instantiate(*card_template(index), &parent); }

// rybaxa must be set before the first call, for the same reason.
Node& RoomPlay::copy_back(Node& parent) { return engine().instantiate(*rybaxa, &parent); }

Node* RoomPlay::place_of(int seat) const
{
    if (seat < 0 || seat >= static_cast<int>(Posleds.size()))
        return nullptr;
    return Posleds[static_cast<std::size_t>(seat)].get();
}

Node* RoomPlay::place_child(int seat, std::size_t child) const
{
    Node* place = place_of(seat);
    return place ? place->child(child) : nullptr;
}

// Requests destruction of each object that still exists, then empties the list so that no later
// pass meets the old references.
void RoomPlay::destroy_all(std::vector<Ref<Node>>& objects)
{
    for (auto& ref : objects)
        if (Node* n = ref.get())
            engine().destroy(*n);
    objects.clear();
}

void RoomPlay::load_with_progress(int scene)
{
    Node* screen = LoadScreen.get();
    auto* loader = screen ? screen->get_component<startup::LoadingScreen>() : nullptr;
    if (!loader) {
        log("table: no loading screen; scene ", scene, " loads without progress");
        engine().load_scene(scene);
        return;
    }
    screen->set_active(true);
    // Started on the loader, so the routine belongs to the loading screen and not to this
    // component.
    loader->start_routine(loader->LoadScreen(scene));
}

void RoomPlay::note_bad_input(std::string_view what, std::string_view text)
{
    // The server repeats its snapshot many times a second; one line per distinct fault is enough.
    std::string key = std::string(what) + "|" + std::string(text);
    // Only the latest fault is remembered: A, A, B writes two lines, and another A after that
    // writes a third.
    if (key == m_last_bad_input)
        return;
    m_last_bad_input = std::move(key);
    log("table: ", what, " not understood: \"", text, "\"");
}

std::string RoomPlay::sprite_in(const SpriteSet& set, std::string_view name, bool* found) const
{
    // The name is returned only if the set contains it, otherwise an empty string. found is
    // optional and tells a miss apart from a match on an empty name.
    bool hit = std::find(set.begin(), set.end(), name) != set.end();
    if (found)
        *found = hit;
    return hit ? std::string(name) : std::string();
}

Winer* RoomPlay::results_screen() const
{
    return engine().find_component<Winer>("GameOver");
}

AnimationScript* RoomPlay::animations() const { return node().get_component<AnimationScript>(); }

// Does nothing when ALL is unset or has no animator, so callers need not check for either.
void RoomPlay::set_animator(std::string_view parameter, int value)
{
    if (Node* all = ALL.get())
        if (auto* animator = all->get_component<platform::Animator>())
            animator->set_integer(parameter, value);
}

} // namespace durak::table
