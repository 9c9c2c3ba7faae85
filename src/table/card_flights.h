#pragma once
// CardFlights: the cards other players play, flying from their places onto the table.
//
// A flight is a face-up copy of the played card that moves, in a fixed fraction of a second, from
// where it starts to where the card lies on the table, growing from a small size to the card's
// own. The table never waits for a flight: a snapshot that holds the card lays it at once, with
// its drop zone, so the defender can beat it while the copy is still in the air. The table tells
// the flights what it laid (`laid`); while the copy of that card still flies, the laid card's
// picture is veiled, so the card shows once (in flight, then in its place) and never twice. When
// the copy lands it goes and the laid card shows.
//
// Nothing is left behind: a copy that has landed goes as soon as its card is laid, or after
// kUnclaimedSeconds when no snapshot lays it (the move was undone or never shown), and `clear`
// ends every flight at once (an empty table, a discard, a take, the end of a game).
//
// A plain class owned by RoomPlay, driven by its fixed step. It destroys only the copies it was
// given, and touches the laid cards only to veil and unveil their pictures.

#include <cstddef>
#include <vector>

#include "platform/engine.h"

namespace durak::table {

class CardFlights {
public:
    static constexpr double kFlightSeconds = 0.3;     // from the thrower's place to the table
    static constexpr double kUnclaimedSeconds = 2.5;  // a landed copy whose card is not laid
    static constexpr float kStartScale = 0.4f;        // of the card's size, when it sets off

    CardFlights() = default;
    CardFlights(const CardFlights&) = delete;
    CardFlights& operator=(const CardFlights&) = delete;

    // ---- Flights -----------------------------------------------------------------------------------
    // Starts the flight of `copy`, a face-up copy of card `index` posed as a card on the table and
    // made a child of the layer it flies in: from world point `from` toward world point `slot`,
    // where it waits until the table lays the card.
    void launch(platform::Node& copy, int index, platform::Vec2 from, platform::Vec2 slot);
    // The table laid card `index` as `card`: that card's flight now ends on it, and the card's
    // picture is veiled until the copy lands (at once when it has landed already).
    void laid(int index, platform::Node& card);
    // One step of the flights, `seconds` long.
    void step(double seconds);
    // Ends every flight: every copy goes, every veiled card shows.
    void clear();

    // ---- What is on the screen ----------------------------------------------------------------------
    bool flying() const;                    // a copy is still on its way
    std::size_t copies() const;             // copies on the screen, flying or landed
    platform::Node* latest() const;         // the copy launched last, while it is there
    // Whether `card` is veiled now: laid by the table and waiting for its copy to land.
    static bool veiled(const platform::Node& card);

private:
    struct Flight {
        platform::Ref<platform::Node> copy;
        platform::Ref<platform::Node> laid;
        int index = -1;
        platform::Vec2 from;                // world
        platform::Vec2 slot;                // world, until the card is laid
        platform::Vec2 table_scale{1, 1};   // the copy's scale as it lies on the table
        double elapsed = 0;
        double landed_for = 0;
    };

    static void veil(platform::Node& card, bool veiled);
    static void finish(Flight& flight);     // the copy goes, the laid card shows
    static void pose(Flight& flight, float progress);

    std::vector<Flight> m_flights;
};

} // namespace durak::table
