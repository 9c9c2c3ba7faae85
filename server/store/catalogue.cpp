/*
 * Maps each cosmetic kind to its stored word and back, and to the item a new account starts with;
 * parsing goes through the naming switch, so a word is spelled in one place and both directions
 * agree.
 */
#include "server/store/catalogue.h"

#include <algorithm>
#include <array>

namespace durak::server {

using enum ItemKind;

std::string_view item_kind_name(ItemKind kind)
{
    switch (kind) {
    case Koloda: return "koloda";
    case Avatar: return "avatar";
    case Ramka: return "ramka";
    case Stol: return "stol";
    }
    return {};
}

std::optional<ItemKind> parse_item_kind(std::string_view name)
{
    for (ItemKind kind : {Koloda, Avatar, Ramka, Stol})
        if (item_kind_name(kind) == name)
            return kind;
    return std::nullopt;
}

std::string_view starting_choice(ItemKind kind)
{
    switch (kind) {
    case Koloda: return "def";
    case Avatar: return "1";
    case Ramka: return "1";
    case Stol: return "1";
    }
    return {};
}

} // namespace durak::server
