/*
 * Pins down the item catalogue's contract: which ids exist, what a new account owns, how an item
 * maps to a key string and back, and how kind names parse. The tests share no state of their own
 * and read the catalogue through its lookup functions or by walking catalogue_items(). The
 * exact-list checks go through ids_of(), which keeps catalogue order, so reordering items fails
 * them just as adding or removing one does.
 */
#include "server/store/catalogue.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace durak::server {
namespace {

std::vector<std::string> ids_of(ItemKind kind, bool starting_only = false)
{
    std::vector<std::string> ids;
    for (const CatalogueItem& item : catalogue_items())
        if (item.kind == kind && (!starting_only || item.starting))
            ids.emplace_back(item.id);
    return ids;
}

TEST(CatalogueTest, HoldsTheGamesIdentifiers)
{
    EXPECT_EQ(ids_of(ItemKind::Koloda), (std::vector<std::string>{"def", "ay", "kv", "jk", "pk", "pr"}));
    // Looked up one by one, so order is free here; the "21avatarka" lookup further down guards the
    // upper end.
    for (int n = 1; n <= 20; ++n)
        EXPECT_NE(find_item(ItemKind::Avatar, std::to_string(n)), nullptr) << n;
    EXPECT_FALSE(ids_of(ItemKind::Ramka).empty());
    EXPECT_FALSE(ids_of(ItemKind::Stol).empty());
}

TEST(CatalogueTest, NewAccountsOwnTheDefaultsAndOnlyThoseAreFree)
{
    EXPECT_EQ(ids_of(ItemKind::Koloda, true), std::vector<std::string>{"def"});
    EXPECT_EQ(ids_of(ItemKind::Avatar, true), (std::vector<std::string>{"1", "12"}));
    EXPECT_EQ(ids_of(ItemKind::Ramka, true).size(), 1u);
    EXPECT_EQ(ids_of(ItemKind::Stol, true).size(), 1u);
    for (const CatalogueItem& item : catalogue_items()) {
        SCOPED_TRACE(item_key(item.kind, item.id));
        // Checks both directions: a free item that is not a starting one fails, and so does a
        // starting item with a price.
        EXPECT_EQ(item.price == 0, item.starting);
        EXPECT_GE(item.price, 0);
    }
    for (ItemKind kind : {ItemKind::Koloda, ItemKind::Avatar, ItemKind::Ramka, ItemKind::Stol}) {
        const CatalogueItem* chosen = find_item(kind, starting_choice(kind));
        // Must be fatal, since the next line dereferences the pointer.
        ASSERT_NE(chosen, nullptr);
        EXPECT_TRUE(chosen->starting);
    }
}

TEST(CatalogueTest, KeysNameOneItemEachAndLeadBackToIt)
{
    // The key's shape depends on the kind: a Koloda uses its bare id, Avatar and Ramka append a
    // suffix, and Stol puts its word first.
    struct Case {
        ItemKind kind;
        const char* id;
        const char* key;
    };
    const Case cases[] = {
        {ItemKind::Koloda, "pk", "pk"},
        {ItemKind::Avatar, "3", "3avatarka"},
        {ItemKind::Ramka, "1", "1ramka"},
        {ItemKind::Stol, "2", "stol2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(item_key(c.kind, c.id), c.key);
        const CatalogueItem* found = find_item_by_key(c.key);
        ASSERT_NE(found, nullptr) << c.key;
        EXPECT_EQ(found->kind, c.kind);
        EXPECT_EQ(found->id, c.id);
    }
    std::set<std::string> keys;
    // insert().second is false for a key already seen, so two items sharing a key fail here.
    for (const CatalogueItem& item : catalogue_items())
        EXPECT_TRUE(keys.insert(item_key(item.kind, item.id)).second) << item_key(item.kind, item.id);
    // Near misses: "3" is an avatar id without its suffix, and "PK" differs from a real key only
    // in case.
    for (const char* unknown : {"", "3", "avatarka", "stol", "21avatarka", "PK"})
        EXPECT_EQ(find_item_by_key(unknown), nullptr) << unknown;
}

TEST(CatalogueTest, KindWordsAreExact)
{
    for (ItemKind kind : {ItemKind::Koloda, ItemKind::Avatar, ItemKind::Ramka, ItemKind::Stol})
        EXPECT_EQ(parse_item_kind(item_kind_name(kind)), kind);
    EXPECT_EQ(item_kind_name(ItemKind::Ramka), "ramka");
    // Parsing must neither trim nor guess: "stol " fails for its trailing space.
    for (const char* word : {"Koloda", "avatars", "", "stol "})
        EXPECT_EQ(parse_item_kind(word), std::nullopt) << word;
}

} // namespace
} // namespace durak::server
