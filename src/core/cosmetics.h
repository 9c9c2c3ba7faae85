#pragma once
// The cosmetics that exist in the game: deck cosmetics (the throw animation sets), avatars, avatar
// frames and table designs, each with its price and the balance it is paid from. The server checks
// every choice and purchase against this table; the client's shop shows the same prices, so the two
// cannot disagree. docs/server-storage.md lists it as a table.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace durak::core {

enum class ItemKind { Koloda, Avatar, Ramka, Stol };

enum class Currency { Coins, PremiumCoins };

struct CatalogueItem {
    ItemKind kind;
    std::string_view id;   // the identifier in profiles and commands: "pk", "12"
    Currency currency;     // the balance the price is paid from
    std::int32_t price;    // 0 for the items every new account owns
    bool starting;         // owned by every new account
};

// Every item, grouped by kind in the order Koloda, Avatar, Ramka, Stol; static storage.
std::span<const CatalogueItem> catalogue_items();

// The item of that kind and identifier, or null; points into static storage.
const CatalogueItem* find_item(ItemKind kind, std::string_view id);

// The name of the item's catalogue entry in the client: the identifier for a deck cosmetic,
// identifier + "avatarka", identifier + "ramka", "stol" + identifier. Keys are unique across kinds,
// so the shop's purchase request names an item by its key.
std::string item_key(ItemKind kind, std::string_view id);
// The item whose key is exactly that text, or null.
const CatalogueItem* find_item_by_key(std::string_view key);

} // namespace durak::core
