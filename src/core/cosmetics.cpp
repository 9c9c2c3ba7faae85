/*
 * Keeps the catalogue of cosmetics as one constant array and answers lookups in it. An item is
 * found either by kind and identifier together or by a single text key that item_key composes from
 * the two. Both lookups scan the array in order and return a pointer into it, or null when nothing
 * matches. The key format is written only in item_key, and the lookup by key goes through it too.
 */
#include "core/cosmetics.h"

#include <algorithm>
#include <array>

namespace durak::core {

namespace {

using enum ItemKind;
using enum Currency;

// Prices follow one idea: coins are earned at the table (stakes run from 100 to 1 000 000), premium
// coins only from the two-hourly video, so the premium items are the few that a player shows off
// with. The throw animations also unlock the skill cards, which is why they cost the most.
constexpr std::array kItems{
    CatalogueItem{Koloda, "def", Coins, 0, true},
    CatalogueItem{Koloda, "ay", Coins, 25'000, false},
    CatalogueItem{Koloda, "kv", Coins, 50'000, false},
    CatalogueItem{Koloda, "jk", Coins, 100'000, false},
    CatalogueItem{Koloda, "pk", PremiumCoins, 25, false},
    CatalogueItem{Koloda, "pr", PremiumCoins, 25, false},

    CatalogueItem{Avatar, "1", Coins, 0, true},
    CatalogueItem{Avatar, "2", Coins, 5'000, false},
    CatalogueItem{Avatar, "3", Coins, 5'000, false},
    CatalogueItem{Avatar, "4", Coins, 5'000, false},
    CatalogueItem{Avatar, "5", Coins, 5'000, false},
    CatalogueItem{Avatar, "6", Coins, 5'000, false},
    CatalogueItem{Avatar, "7", Coins, 5'000, false},
    CatalogueItem{Avatar, "8", Coins, 5'000, false},
    CatalogueItem{Avatar, "9", Coins, 5'000, false},
    CatalogueItem{Avatar, "10", Coins, 5'000, false},
    CatalogueItem{Avatar, "11", Coins, 5'000, false},
    CatalogueItem{Avatar, "12", Coins, 0, true},
    CatalogueItem{Avatar, "13", Coins, 15'000, false},
    CatalogueItem{Avatar, "14", Coins, 15'000, false},
    CatalogueItem{Avatar, "15", Coins, 15'000, false},
    CatalogueItem{Avatar, "16", Coins, 15'000, false},
    CatalogueItem{Avatar, "17", Coins, 15'000, false},
    CatalogueItem{Avatar, "18", PremiumCoins, 10, false},
    CatalogueItem{Avatar, "19", PremiumCoins, 10, false},
    CatalogueItem{Avatar, "20", PremiumCoins, 10, false},

    CatalogueItem{Ramka, "1", Coins, 0, true},
    CatalogueItem{Ramka, "2", Coins, 20'000, false},
    CatalogueItem{Ramka, "3", Coins, 20'000, false},
    CatalogueItem{Ramka, "4", Coins, 20'000, false},
    CatalogueItem{Ramka, "5", Coins, 20'000, false},
    CatalogueItem{Ramka, "6", PremiumCoins, 15, false},
    CatalogueItem{Ramka, "7", PremiumCoins, 15, false},
    CatalogueItem{Ramka, "8", PremiumCoins, 15, false},

    CatalogueItem{Stol, "1", Coins, 0, true},
    CatalogueItem{Stol, "2", Coins, 30'000, false},
    CatalogueItem{Stol, "3", Coins, 30'000, false},
    CatalogueItem{Stol, "4", Coins, 30'000, false},
    CatalogueItem{Stol, "5", PremiumCoins, 20, false},
    CatalogueItem{Stol, "6", PremiumCoins, 20, false},
};

} // namespace

std::span<const CatalogueItem> catalogue_items()
{
    return kItems;
}

const CatalogueItem* find_item(ItemKind kind, std::string_view id)
{
    // Both parts are needed because identifiers repeat across kinds: "1" is an avatar, a frame and
    // a table design.
    const auto it = std::find_if(kItems.begin(), kItems.end(),
                                 [&](const CatalogueItem& item) { return item.kind == kind && item.id == id; });
    // The pointer leads into the constant array, so callers may keep it but must test it for null
    // first.
    return it == kItems.end() ? nullptr : &*it;
}

std::string item_key(ItemKind kind, std::string_view id)
{
    // The added text keeps equal identifiers apart: "1" becomes "1avatarka", "1ramka" or "stol1".
    // A deck identifier is used bare, so a new one must not look like a key of another kind.
    switch (kind) {
    case Koloda: return std::string(id);
    case Avatar: return std::string(id) + "avatarka";
    case Ramka: return std::string(id) + "ramka";
    case Stol: return "stol" + std::string(id);
    }
    // Reached only by a value outside the enumerators, since each of the four returns above.
    return {};
}

const CatalogueItem* find_item_by_key(std::string_view key)
{
    // Composes the key of each item and compares, rather than taking the text apart, so a change
    // to item_key needs no matching change here. "2ramka" finds the second frame, while a bare "2"
    // finds nothing, as that avatar's key is "2avatarka". The cost is a short string per item
    // visited, up to 40 for an unknown key.
    const auto it = std::find_if(kItems.begin(), kItems.end(),
                                 [&](const CatalogueItem& item) { return item_key(item.kind, item.id) == key; });
    return it == kItems.end() ? nullptr : &*it;
}

} // namespace durak::core
