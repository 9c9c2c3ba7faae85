/*
 * Keeps one vector entry per flight, from launch until finish releases its copy and its card. laid
 * hands an entry the real card, step advances the copies by elapsed time and drops entries that
 * are done, and clear drops them all. The pose is worked out anew at each step from the start
 * point and the current target, so a card laid or moved in mid-flight just redirects the copy.
 * launch must come before laid, which ignores a card that has no flight.
 */
#include "table/card_flights.h"

#include <algorithm>

namespace durak::table {

using platform::Node;
using platform::Vec2;

namespace {

Vec2 world_scale(const Node* node) { return node ? node->world_matrix().scale() : Vec2{1, 1}; }

Vec2 lerp(Vec2 from, Vec2 to, float t) { return from + (to - from) * t; }

} // namespace

void CardFlights::launch(Node& copy, int index, Vec2 from, Vec2 slot)
{
    Flight flight;
    flight.copy = &copy;
    flight.index = index;
    flight.from = from;
    flight.slot = slot;
    // Taken before the first pose, which shrinks the copy to 0.4 of this scale; read afterwards,
    // the full size would be lost.
    flight.table_scale = copy.scale();
    pose(flight, 0);
    m_flights.push_back(flight);
}

void CardFlights::laid(int index, Node& card)
{
    auto found = std::find_if(m_flights.begin(), m_flights.end(),
                              [index](const Flight& f) { return f.index == index && f.copy; });
    if (found == m_flights.end())
        return;
    // A later call may bring a different node for the same card. The earlier one is unveiled
    // first, because the flight remembers a single card and would leave the other hidden.
    if (Node* before = found->laid.get(); before && before != &card)
        veil(*before, false);
    found->laid = &card;
    // The copy has landed and was only waiting, so the card is not veiled here: once the entry is
    // erased, no flight would unveil it.
    if (found->elapsed >= kFlightSeconds) {
        finish(*found);
        m_flights.erase(found);
        return;
    }
    veil(card, true);
}

void CardFlights::step(double seconds)
{
    for (auto it = m_flights.begin(); it != m_flights.end();) {
        Flight& f = *it;
        Node* copy = f.copy.get();
        // The copy can go from outside the flights; finish still runs, so a card veiled for it
        // shows again.
        if (!copy || copy->destroy_requested()) {
            finish(f);
            it = m_flights.erase(it);
            continue;
        }
        f.elapsed += seconds;
        float progress = static_cast<float>(std::min(1.0, f.elapsed / kFlightSeconds));
        pose(f, platform::smoothstep(0, 1, progress));
        if (progress >= 1) {
            f.landed_for += seconds;
            if (f.laid || f.landed_for >= kUnclaimedSeconds) {
                finish(f);
                it = m_flights.erase(it);
                continue;
            }
        }
        ++it;
    }
}

void CardFlights::clear()
{
    for (Flight& f : m_flights)
        finish(f);
    m_flights.clear();
}

bool CardFlights::flying() const
{
    return std::any_of(m_flights.begin(), m_flights.end(),
                       [](const Flight& f) { return f.copy && f.elapsed < kFlightSeconds; });
}

std::size_t CardFlights::copies() const
{
    return static_cast<std::size_t>(
        std::count_if(m_flights.begin(), m_flights.end(), [](const Flight& f) { return static_cast<bool>(f.copy); }));
}

Node* CardFlights::latest() const { return m_flights.empty() ? nullptr : m_flights.back().copy.get(); }

bool CardFlights::veiled(const Node& card) { return card.image() && card.image()->fill_amount <= 0; }

// ---- Helpers ---------------------------------------------------------------------------------------

void CardFlights::veil(Node& card, bool veiled)
{
    // Only the picture: the card keeps its drop zone, and cards laid on it still show.
    if (platform::Image* picture = card.image())
        picture->fill_amount = veiled ? 0.0f : 1.0f;
}

void CardFlights::finish(Flight& flight)
{
    if (Node* card = flight.laid.get())
        veil(*card, false);
    if (Node* copy = flight.copy.get())
        copy->engine().destroy(*copy);
    flight.copy.reset();
    flight.laid.reset();
}

void CardFlights::pose(Flight& f, float progress)
{
    Node* copy = f.copy.get();
    if (!copy)
        return;
    Node* layer = copy->parent();
    Vec2 to = f.slot;
    Vec2 end_scale = f.table_scale;
    float end_rotation = 0;
    if (const Node* card = f.laid.get()) {
        // End exactly where and as the laid card lies, whatever its parent: a covering card lies
        // turned on the card it covers.
        copy->set_pivot(card->pivot());
        copy->set_size(card->size());
        Vec2 card_scale = world_scale(card);
        Vec2 layer_scale = world_scale(layer);
        // set_scale is relative to the layer, so the layer's own scale is divided out: a card of
        // world scale 3 in a layer of scale 2 needs 1.5. A zero layer scale falls back to 1.
        end_scale = {layer_scale.x != 0 ? card_scale.x / layer_scale.x : 1,
                     layer_scale.y != 0 ? card_scale.y / layer_scale.y : 1};
        end_rotation = card->world_rotation() - (layer ? layer->world_rotation() : 0);
        to = card->world_position().xy();
    }
    float grow = kStartScale + (1 - kStartScale) * progress;
    copy->set_scale(end_scale * grow);
    copy->set_rotation(end_rotation * progress);
    copy->set_world_position({lerp(f.from, to, progress), copy->world_position().z});
    // Over every card the table laid since it set off.
    copy->set_as_last_sibling();
}

} // namespace durak::table
