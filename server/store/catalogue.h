#pragma once
// The server's side of the cosmetics catalogue (core/cosmetics.h): the kinds' words in commands and
// storage, and what a new account has chosen. The account store checks every choice and purchase
// against the catalogue; docs/server-storage.md lists it as a table.

#include <optional>
#include <string_view>

#include "core/cosmetics.h"

namespace durak::server {

// --- Kinds, items and keys: the table shared with the client ----------------------------------------

using core::CatalogueItem;
using core::Currency;
using core::ItemKind;
using core::catalogue_items;
using core::find_item;
using core::find_item_by_key;
using core::item_key;

// The kind's word in commands and in storage: "koloda", "avatar", "ramka", "stol".
std::string_view item_kind_name(ItemKind kind);
// The kind named by that word; nothing for any other text (letter case matters).
std::optional<ItemKind> parse_item_kind(std::string_view name);

// --- Defaults for new accounts --------------------------------------------------------------------

// The chosen item of a kind on a new account. The avatar is the one picked at registration, which
// must be a starting avatar ("1" or "12").
std::string_view starting_choice(ItemKind kind);

} // namespace durak::server
