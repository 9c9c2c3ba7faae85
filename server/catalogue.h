#pragma once
// The cosmetics that exist in the game: deck cosmetics (the throw animation sets), avatars, avatar
// frames and table designs, each with its price and the balance it is paid from. The catalogue is
// fixed data compiled into the server; the account store checks every choice and purchase against
// it. docs/server-storage.md lists it as a table.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace durak::server {

// --- Kinds and currencies -------------------------------------------------------------------------

enum class ItemKind { Koloda, Avatar, Ramka, Stol };

enum class Currency { Coins, PremiumCoins };

// The kind's word in commands and in storage: "koloda", "avatar", "ramka", "stol".
std::string_view item_kind_name(ItemKind kind);
// The kind named by that word; nothing for any other text (letter case matters).
std::optional<ItemKind> parse_item_kind(std::string_view name);

// --- Items ----------------------------------------------------------------------------------------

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

// --- Catalogue keys -------------------------------------------------------------------------------

// The name of the item's catalogue entry in the client: the identifier for a deck cosmetic,
// identifier + "avatarka", identifier + "ramka", "stol" + identifier. Keys are unique across kinds,
// so the shop's purchase request names an item by its key.
std::string item_key(ItemKind kind, std::string_view id);
// The item whose key is exactly that text, or null.
const CatalogueItem* find_item_by_key(std::string_view key);

// --- Defaults for new accounts --------------------------------------------------------------------

// The chosen item of a kind on a new account. The avatar is the one picked at registration, which
// must be a starting avatar ("1" or "12").
std::string_view starting_choice(ItemKind kind);

} // namespace durak::server
