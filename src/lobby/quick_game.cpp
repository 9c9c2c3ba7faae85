/*
 * Converts room settings to and from one colon-separated text and uses them to match or create
 * rooms. parse_choice is the single gate for bounds: the stored text and a room's own fields,
 * joined into the same form by choice_of, both go through it. pick_quick_room compares what comes
 * out with the wanted choice, and quick_room_to_create prepares the fallback when nothing was
 * picked.
 */
#include "lobby/quick_game.h"

#include "core/stakes.h"
#include "core/text_fields.h"
#include "platform/log.h"

#include <string>

namespace durak::lobby {

namespace {

// Leaves the stake out, because a stored choice carries none; pick_quick_room weighs it against
// the coins instead.
bool same_table(const core::RoomChoice& a, const core::RoomChoice& b)
{
    return a.seats == b.seats && a.deck == b.deck && a.transfer == b.transfer && a.throw_in_all == b.throw_in_all &&
           a.two_trumps == b.two_trumps;
}

std::optional<int> flag(std::string_view text)
{
    if (text == "0")
        return 0;
    if (text == "1")
        return 1;
    return std::nullopt;
}

// "seats:deck:a:b:c" as stored, or nothing when it is not one.
std::optional<core::RoomChoice> parse_choice(std::string_view text)
{
    const auto fields = core::split_fields(text, ':');
    // choice_of passes room.Type as one piece, so it must bring two colons of its own: "2", "36"
    // and "0:1:0" join into five fields.
    if (fields.size() != 5)
        return std::nullopt;
    const auto seats = core::parse_decimal(fields[0]);
    const auto a = flag(fields[2]);
    const auto b = flag(fields[3]);
    const auto c = flag(fields[4]);
    const bool deck_ok = fields[1] == "24" || fields[1] == "36" || fields[1] == "52";
    // The range test comes before the narrowing cast below. "4:24:0:0:0" passes, while
    // "5:24:0:0:0" is refused although five seats are fine with the larger decks.
    if (!seats || *seats < 2 || *seats > 6 || !deck_ok || !a || !b || !c || (fields[1] == "24" && *seats > 4))
        return std::nullopt;
    core::RoomChoice choice;
    choice.seats = static_cast<int>(*seats);
    choice.deck = std::string(fields[1]);
    choice.transfer = *a;
    choice.throw_in_all = *b;
    choice.two_trumps = *c;
    return choice;
}

} // namespace

core::RoomChoice load_quick_choice(const platform::KeyValueStore& store)
{
    if (auto stored = parse_choice(store.get_string(kQuickChoiceKey)))
        return *stored;
    return core::RoomChoice{};
}

void save_quick_choice(platform::KeyValueStore& store, const core::RoomChoice& choice)
{
    // The field order must match the indexes parse_choice reads, or saved choices stop loading or
    // change meaning.
    store.set_string(kQuickChoiceKey, std::to_string(choice.seats) + ":" + choice.deck + ":" +
                                          std::to_string(choice.transfer) + ":" + std::to_string(choice.throw_in_all) +
                                          ":" + std::to_string(choice.two_trumps));
}

void remember_quick_choice(platform::Engine& engine, const core::RoomChoice& choice)
{
    auto* store = engine.find_service<platform::KeyValueStore>();
    if (!store)
        return;
    save_quick_choice(*store, choice);
    if (auto saved = store->save(); !saved)
        platform::log("quick game: the choice is not stored: ", saved.error());
}

std::optional<core::RoomChoice> choice_of(const core::modelroom& room)
{
    auto choice = parse_choice(std::to_string(room.MaxPLayers) + ":" + room.max_in_koloda + ":" + room.Type);
    const auto stake = core::parse_decimal(room.Stol);
    if (!choice || !stake || *stake < 0)
        return std::nullopt;
    choice->stake = static_cast<int>(*stake);
    return choice;
}

std::optional<int> pick_quick_room(const std::vector<core::modelroom>& rooms, const core::RoomChoice& choice,
                                   int coins)
{
    const core::modelroom* best = nullptr;
    // Read only once best is set, so this 0 never competes with a real stake.
    int best_stake = 0;
    for (const core::modelroom& room : rooms) {
        const auto offered = choice_of(room);
        // A stake equal to the coins still qualifies. The test of offered must stay first, since
        // the later ones dereference it.
        if (!offered || !same_table(*offered, choice) || offered->stake > coins || room.kolvoPlayers >= room.MaxPLayers)
            continue;
        // Rooms come in creation order, so the first of equals is the oldest.
        if (!best || room.kolvoPlayers > best->kolvoPlayers ||
            (room.kolvoPlayers == best->kolvoPlayers && offered->stake < best_stake)) {
            // With enough coins, rooms of 1 player at stake 100, 2 at 200 and 2 at 100 each
            // replace the one before; a later room of 2 at 100 does not, as both comparisons are
            // strict.
            best = &room;
            best_stake = offered->stake;
        }
    }
    if (!best)
        return std::nullopt;
    return best->code;
}

core::RoomChoice quick_room_to_create(core::RoomChoice choice, int coins)
{
    // Relies on kStakes being non-empty with its lowest stake first.
    choice.stake = core::kStakes.front() <= coins ? core::kStakes.front() : 0;
    return choice;
}

} // namespace durak::lobby
