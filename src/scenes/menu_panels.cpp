/*
 * Builds the menu's inventory, shop, friends and settings panels as trees of nodes. Each builder
 * creates a panel, adds the lobby component that runs it, stores the nodes that component needs in
 * its fields and binds clicks to its methods, then hides the panel and leaves a pointer to it in
 * MainScript. The inventory and shop share the scrolling pages made here, whose content is resized
 * by a component as entries appear and disappear. Several nodes are found by child number, so the
 * order in which children are created is part of the contract.
 */
#include "scenes/menu_panels.h"

#include <algorithm>
#include <array>

#include "core/cosmetics.h"
#include "lobby/FriendsList.h"
#include "lobby/Inventory.h"
#include "lobby/Setttings.h"
#include "lobby/Shop.h"
#include "scenes/scene_widgets.h"
#include "platform/handlers.h"

namespace durak::scenes {

using core::CatalogueItem;
using core::ItemKind;
using lobby::MainScript;
using platform::Color;
using platform::Node;
using platform::Vec2;
using platform::call_on;

namespace {

constexpr Color kDarkInk{0.12f, 0.13f, 0.17f, 1};
constexpr Color kPanelShade{0, 0, 0, 0.7f};
constexpr Vec2 kPanelSize{1700, 840};
constexpr Vec2 kViewport{1600, 600};
// Centres the viewport below the tabs: with a height of 600 it spans 205 down to -395 in the
// panel, while the tabs, 80 high at 285, end at 245.
constexpr float kViewportY = -95;

// The names the deck cosmetics go by on screen: each is a set of throw and take animations, and is
// named for what they show.
struct DeckName {
    std::string_view id;
    std::string_view shown;
};
// The ids must equal the catalogue's ids of the deck items, since deck_name compares them exactly.
constexpr DeckName kDeckNames[] = {{"def", "Обычная"}, {"ay", "Двор"},  {"kv", "Ковбой"},
                                   {"jk", "Джокер"},   {"pk", "Гроза"}, {"pr", "Драконы"}};

// An id without an entry in the table is shown as it is. In that case the result views the
// caller's characters, so they must outlive its use.
std::string_view deck_name(std::string_view id)
{
    for (const DeckName& d : kDeckNames)
        if (d.id == id)
            return d.shown;
    return id;
}

// The entry picture of a deck cosmetic: its card back with the emblem of its animations.
std::string deck_picture(std::string_view id) { return "anim_" + std::string(id); }

std::string price_text(std::int32_t price)
{
    std::string digits = std::to_string(price);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A space goes in wherever a multiple of three digits remains: for 12500 that is at i = 2,
        // with 3 digits left, giving "12 500". The check on i keeps 500000 from starting with a
        // space.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ' ';
        out += digits[i];
    }
    return out;
}

// Keeps a scroll area's content as tall as what it shows: from its top down to the lowest shown
// entry under `origin`, and never shorter than the viewport. The content's pivot is its top.
class FitToEntries final : public platform::ComponentOf<FitToEntries> {
public:
    // `least` is the height the content never goes below. The origin is held through a Ref, so
    // update() can tell when the node is gone and do nothing.
    FitToEntries(Node& origin, float least) : m_origin(&origin), m_least(least) {}
    void update(float) override
    {
        Node* origin = m_origin.get();
        if (!origin)
            return;
        float lowest = 0;
        for (std::size_t i = 0; i < origin->child_count(); ++i) {
            Node* entry = origin->child(i);
            // Hidden entries take no room, so the content shrinks or grows when entries are
            // switched off or on.
            if (!entry->active_self())
                continue;
            // The bottom edge is the centre less half the height. Only direct children of the
            // origin are measured, not the labels and buttons inside them.
            lowest = std::min(lowest, entry->local_position().y - entry->size().y / 2);
        }
        // The origin's y is negative when it lies below the content's top, so negating it adds
        // that distance; 40 is left free at the bottom. With the origin at -10 and the lowest edge
        // at -600 the height is 10 + 600 + 40 = 650.
        float height = std::max(m_least, origin->local_position().y * -1 - lowest + 40);
        // Differences of up to half a unit are ignored, so the size is not set again in each
        // frame. The width is kept.
        if (std::fabs(node().size().y - height) > 0.5f)
            node().set_size({node().size().x, height});
    }

private:
    platform::Ref<Node> m_origin;
    float m_least;
};

// A scrolling page of a panel: a viewport, its content (pivot at the top) and, inside it, the
// origin of the page's own coordinates, `shift` below the content's top.
Node& scrolling_page(Node& panel, std::string_view name, float shift)
{
    // Returns the outer view, which is the node to switch on and off for a whole page. Entries
    // belong under the inner origin, reached with origin_of.
    Node& view = group(panel, name, {0, kViewportY}, kViewport);
    Node& content = group(view, "Content", {0, kViewport.y / 2}, {kViewport.x, kViewport.y});
    content.set_pivot({0.5f, 1});
    // Set again after the pivot change, so that the content's top edge, not its centre, lies on
    // the viewport's top edge at 300.
    content.set_local_position({0, kViewport.y / 2, 0});
    view.add_scroll_area().content = &content;
    // Anchored to the content's top, so that the content can grow downwards under it.
    Node& origin = group(content, "Origin", {0, -shift}, {0, 0});
    origin.set_anchors({0.5f, 1});
    origin.set_anchored_position({0, -shift});
    content.add_component<FitToEntries>(origin, kViewport.y);
    return view;
}

// Works only on a node returned by scrolling_page: it relies on the content being the view's first
// child and the origin the content's first child. Nothing may be added in front of them.
Node& origin_of(Node& page) { return *page.child(0)->child(0); }

Node& tab(Node& parent, std::string_view name, Vec2 at, std::string_view caption, bool current)
{
    // `current` picks only the picture the tab starts with; later changes are up to whoever holds
    // the node.
    Node& t = button(parent, name, at, {380, 80}, caption, current ? "tab_current" : "tab", 34);
    return t;
}

Node& dark_label(Node& parent, std::string_view name, Vec2 at, Vec2 size, std::string_view text, float font)
{
    Node& l = label(parent, name, at, size, text, font);
    l.set_color(kDarkInk);
    return l;
}

// A price: the amount and the coin it is paid in.
void price_tag(Node& parent, Vec2 at, const CatalogueItem& item)
{
    // The starting items are every player's: no price to show.
    label(parent, "Price", {at.x + 20 + 75, at.y}, {150, 50}, item.starting ? "" : price_text(item.price), 32,
          platform::TextAlign::MiddleLeft);
    // The coin reaches 2 to the right of `at` and the amount starts 20 to the right, so the two
    // stay 18 apart.
    Node& coin = image(parent, "Coin", {at.x - 20, at.y}, {44, 44},
                       item.currency == core::Currency::Coins ? "coin" : "coin_premium");
    coin.set_raycast_target(false);
    // For a starting item the coin is hidden rather than left out, and its price label is empty,
    // so the child numbers given in build_shop hold for those items too.
    coin.set_active(!item.starting);
}

// A buy button whose first child is its caption.
Node& buy_button(Node& parent, Vec2 at, lobby::Shop& shop, std::string key, bool starting)
{
    Node& b = button(parent, kBuyButton, at, {220, 70}, starting ? lobby::Shop::kBought : lobby::Shop::kBuy,
                     "button_green", 30);
    // Every player owns the starting items; their buttons never sell.
    clicks(b).interactable = !starting;
    // The key is captured by copy, because the click comes long after the builder's own string is
    // gone.
    clicks(b).on_click.add(call_on(shop, [key](lobby::Shop& s) { s.Buy_Somthink(key); }));
    return b;
}

} // namespace

// ---- Inventory -----------------------------------------------------------------------------------

void build_inventory(Node& page, MainScript& menu)
{
    Node& panel = image(page, "Inventory", {0, -40}, kPanelSize, "panel");
    label(panel, "Title", {0, 370}, {800, 80}, "Инвентарь", 52);
    auto& inventory = panel.add_component<lobby::Inventory>();
    // These spacing values are only stored here. The entries below are all created at {0, 0}, so
    // their places are not decided in this function.
    inventory.spaec = 500;
    inventory.spaec2 = 320;
    inventory.spaec32 = 450;
    inventory.spaec23 = 280;
    inventory.spaecSTx = 685.4f;
    inventory.spaecSTy = 300;

    const char* captions[3] = {"Колоды", "Аватары", "Аксессуары"};
    for (int i = 0; i < 3; ++i) {
        // The tabs stand at x = -420, 0 and 420. The same index picks the caption, the node name,
        // the slot in Buttons and the argument of OtherPAge, so these orders must agree.
        Node& t = tab(panel, kInventoryTabs[i], {-420.0f + 420.0f * static_cast<float>(i), 285}, captions[i], i == 0);
        clicks(t).on_click.add(call_on(inventory, [i](lobby::Inventory& inv) { inv.OtherPAge(i); }));
        inventory.Buttons[static_cast<std::size_t>(i)] = &t;
    }

    // The page coordinates put the first row of each kind at the top of its viewport.
    Node& anims = scrolling_page(panel, "AnimsP", 930);
    Node& avatars = scrolling_page(panel, "AvatarsP", 1090);
    Node& accessories = scrolling_page(panel, "acsseesP", 10);
    // The decks page alone stays active, matching the tab drawn as current above.
    avatars.set_active(false);
    accessories.set_active(false);
    inventory.AnimsP = &anims;
    inventory.AvatarsP = &avatars;
    inventory.acsseesP = &accessories;

    for (const CatalogueItem& item : core::catalogue_items()) {
        std::string key = core::item_key(item.kind, item.id);
        // An owned copy of the id for the click handlers below, which keep it after this loop has
        // ended.
        std::string id(item.id);
        Node* entry = nullptr;
        switch (item.kind) {
        case ItemKind::Koloda: {
            // A deck's picture name comes from deck_picture; the other kinds use the item key as
            // both node name and picture name.
            entry = &image(origin_of(anims), key, {0, 0}, {170, 240}, deck_picture(item.id));
            label(*entry, "Name", {0, -150}, {300, 50}, deck_name(item.id), 32);
            clicks(*entry).on_click.add(call_on(inventory, [id](lobby::Inventory& inv) { inv.ChoseAnim(id); }));
            inventory.anims.emplace_back(entry);
            break;
        }
        case ItemKind::Avatar:
            entry = &image(origin_of(avatars), key, {0, 0}, {200, 200}, key);
            clicks(*entry).on_click.add(call_on(inventory, [id](lobby::Inventory& inv) { inv.ChoseAvatar(id); }));
            inventory.Avatars.emplace_back(entry);
            break;
        // Frames and tables share the accessories page, so both kinds are children of the same
        // origin, though they are kept in separate lists.
        case ItemKind::Ramka:
            entry = &image(origin_of(accessories), key, {0, 0}, {200, 200}, key);
            clicks(*entry).on_click.add(call_on(inventory, [id](lobby::Inventory& inv) { inv.ChoseRamka(id); }));
            inventory.Ramki.emplace_back(entry);
            break;
        case ItemKind::Stol:
            entry = &image(origin_of(accessories), key, {0, 0}, {400, 225}, key);
            clicks(*entry).on_click.add(call_on(inventory, [id](lobby::Inventory& inv) { inv.ChoseStol(id); }));
            inventory.Stols.emplace_back(entry);
            break;
        }
        // Each case has to set `entry`; a new kind without a case would arrive here with a null
        // pointer. Entries start hidden, so FitToEntries does not count them until they are
        // switched on.
        entry->set_active(false);
    }
    inventory.NOT1 = &label(origin_of(accessories), "NOT1", {0, -40}, {800, 60}, "Рамки", 40);
    // While shown, the headings count as entries for FitToEntries: this one ends at -430, which
    // asks for 10 + 430 + 40 = 480, still under the minimum of 600.
    inventory.NOT2 = &label(origin_of(accessories), "NOT2", {0, -400}, {800, 60}, "Столы", 40);

    // Pointers to the four Ref fields let one loop create the marks and store each in its own
    // field. `homes` runs in step with it: decks, avatars, then the accessories page twice.
    std::array<platform::Ref<Node>*, 4> marks{&inventory.OK, &inventory.OK2, &inventory.OK3, &inventory.OK4};
    Node* homes[4] = {&origin_of(anims), &origin_of(avatars), &origin_of(accessories), &origin_of(accessories)};
    for (std::size_t k = 0; k < marks.size(); ++k) {
        // The marks are created after the entries, so as later children of the same origin they
        // lie over them.
        Node& mark = image(*homes[k], "OK" + std::to_string(k + 1), {0, 0}, {64, 64}, "check");
        mark.set_raycast_target(false);
        mark.set_active(false);
        *marks[k] = &mark;
    }

    panel.set_active(false);
    menu.Inventory = &panel;
}

// ---- Shop ----------------------------------------------------------------------------------------

void build_shop(Node& page, MainScript& menu)
{
    Node& panel = image(page, "Shop", {0, -40}, kPanelSize, "panel");
    label(panel, "Title", {0, 370}, {800, 80}, "Магазин", 52);
    auto& shop = panel.add_component<lobby::Shop>();

    const char* captions[3] = {"Колоды", "Аватары", "Столы"};
    std::array<Node*, 3> pages{};
    for (int i = 0; i < 3; ++i) {
        Node& t = tab(panel, kShopTabs[i], {-420.0f + 420.0f * static_cast<float>(i), 285}, captions[i], i == 0);
        clicks(t).on_click.add(call_on(shop, [i](lobby::Shop& s) { s.setPage(i); }));
        shop.Buttons.emplace_back(&t);
        // With a shift of 0 the origin lies at the content's top, so the entries below use
        // negative y values measured from there.
        pages[static_cast<std::size_t>(i)] = &scrolling_page(panel, "ShopPage" + std::to_string(i), 0);
        pages[static_cast<std::size_t>(i)]->set_active(i == 0);
        shop.ListShop.emplace_back(pages[static_cast<std::size_t>(i)]);
    }

    // One counter per page. An item's place depends on how many of its own kind came before it,
    // however the kinds are mixed in the catalogue.
    std::array<int, 3> placed{};
    for (const CatalogueItem& item : core::catalogue_items()) {
        std::string key = core::item_key(item.kind, item.id);
        switch (item.kind) {
        case ItemKind::Koloda: {
            // Children: name, price, coin, buy button (child 3).
            // One row: the whole page shows without scrolling.
            int n = placed[0]++;
            // Six decks fill the row: the last is centred at x = 675 and ends at 760, inside the
            // viewport's half width of 800. A seventh would be centred at 945, outside it.
            Vec2 at{-675.0f + 270.0f * static_cast<float>(n), -170};
            // Deck and table entries are named by the bare id, avatar entries by the full item
            // key; a search by node name has to follow this.
            Node& entry = image(origin_of(*pages[0]), item.id, at, {170, 240}, deck_picture(item.id));
            label(entry, "Name", {0, -150}, {250, 50}, deck_name(item.id), 32);
            price_tag(entry, {-40, -200}, item);
            buy_button(entry, {0, -265}, shop, key, item.starting);
            shop.Kolods.emplace_back(&entry);
            break;
        }
        case ItemKind::Avatar: {
            // Children: buy button (child 0), price, coin.
            int n = placed[1]++;
            // Five to a row: n = 7 is column 2 of row 1, so it stands at x = 0, y = -500.
            Vec2 at{-600.0f + 300.0f * static_cast<float>(n % 5), -140.0f - 360.0f * static_cast<float>(n / 5)};
            Node& entry = image(origin_of(*pages[1]), key, at, {200, 200}, key);
            // The button is made before the price here, unlike for the other two kinds, which is
            // what makes it child 0.
            buy_button(entry, {0, -185}, shop, key, item.starting);
            price_tag(entry, {-40, -130}, item);
            shop.Avatars.emplace_back(&entry);
            break;
        }
        case ItemKind::Stol: {
            // Children: price, coin, buy button (child 2).
            int n = placed[2]++;
            // Three to a row: n = 4 is column 1 of row 1, so it stands at x = 0, y = -530.
            Vec2 at{-500.0f + 500.0f * static_cast<float>(n % 3), -150.0f - 380.0f * static_cast<float>(n / 3)};
            Node& entry = image(origin_of(*pages[2]), item.id, at, {400, 225}, key);
            price_tag(entry, {-40, -145}, item);
            buy_button(entry, {0, -200}, shop, key, item.starting);
            shop.Stols.emplace_back(&entry);
            break;
        }
        case ItemKind::Ramka:
            break;  // frames are not sold in the shop
        }
    }

    panel.set_active(false);
    menu.Shop = &panel;
}

// ---- Friends -------------------------------------------------------------------------------------

namespace {

// The friend item: child 1 the position, child 2 the nickname, child 3 the remove control, the
// first child of child 4 the level.
Node& friend_item_template(platform::Engine& engine)
{
    // The item is a prefab, not a node of the page; FriendsList gets it as the template for its
    // entries. New parts belong at the end, so that the child numbers above stay true.
    Node& item = engine.create_prefab(kFriendItemTemplate);
    item.add_image().sprite = "panel_light";
    item.set_size({860, 120});
    // The remove control finds its FreidDelete when the copy wakes (FreidDelete::awake).
    item.add_component<lobby::FreidDelete>();
    // The accent strip takes child 0, which is why the numbered parts start at 1.
    image(item, "Accent", {-415, 0}, {16, 100}, "bar", {0.95f, 0.7f, 0.2f, 1}).set_raycast_target(false);
    dark_label(item, "Number", {-280, 0}, {80, 80}, "1", 40);
    Node& name = dark_label(item, "Name", {-20, 0}, {420, 80}, "", 40);
    name.text()->align = platform::TextAlign::MiddleLeft;
    name.set_local_position({-30, 0, 0});
    button(item, "Delete", {360, 0}, {110, 80}, "✕", "button_red", 40);
    Node& level = image(item, "Level", {250, 0}, {90, 90}, "level_badge");
    level.set_raycast_target(false);
    label(level, "Value", {0, 0}, {90, 90}, "1", 36).text()->bold = true;
    // Shown while the friend plays at a running table; FriendsList wires it to watch that table.
    button(item, "Watch", {110, 0}, {190, 80}, "Смотреть", "button_blue", 30).set_active(false);
    return item;
}

// Shows the friends panel's hint while the list is empty.
class EmptyHint final : public platform::ComponentOf<EmptyHint> {
public:
    EmptyHint(lobby::FriendsList& list, Node& hint) : m_list(&list), m_hint(&hint) {}
    void update(float) override
    {
        lobby::FriendsList* list = m_list.get();
        Node* hint = m_hint.get();
        // Compares first, so the hint is switched only when the list becomes empty or stops being
        // empty, not in each frame.
        if (list && hint && hint->active_self() != list->Frinds.empty())
            hint->set_active(list->Frinds.empty());
    }

private:
    platform::Ref<lobby::FriendsList> m_list;
    platform::Ref<Node> m_hint;
};

} // namespace

void build_friends(platform::Engine& engine, Node& page, MainScript& menu)
{
    Node& panel = image(page, "Firiends", {0, -40}, kPanelSize, "panel");
    label(panel, "Title", {0, 370}, {800, 80}, "Друзья", 52);
    auto& friends = panel.add_component<lobby::FriendsList>();
    friends.item_template = &friend_item_template(engine);

    // The list's viewport: its pivot lies under its bottom edge, so that the first item, at 964,
    // stands just inside its top and the rest position of the content is 0.
    Node& view = group(panel, "FriendsView", {-330, -60}, {900, 640});
    view.set_pivot({0.5f, -0.6f});
    // The pivot lies 0.6 × 640 = 384 under the bottom edge, so the centre is 704 above it;
    // subtracting 704 keeps the view centred at -60. Its top is then 1024 above the pivot, just
    // where an item 120 high at 964 ends.
    view.set_local_position({-330, -60 - 640 * 1.1f, 0});
    Node& content = group(view, "Content", {0, 0}, {900, 100});
    view.add_scroll_area().content = &content;
    friends.Content = &content;
    auto& limits = content.add_component<lobby::FriendScroll>();
    limits._ins = &content;
    limits.FriendPanel = &friends;
    Node& empty = label(panel, "NoFriends", {-330, 0}, {800, 200}, "Здесь появятся ваши друзья: найдите игрока справа и добавьте его.", 36);
    empty.set_color({1, 1, 1, 0.75f});

    Node& open = button(panel, kOpenSearch, {520, 250}, {480, 90}, "Найти игрока", "button_blue", 38);
    // SearchFrinds takes a number for the action. As wired here, 0 belongs to the button that
    // opens the search, 1 to the one that hides it, 2 to searching and 3 to adding.
    clicks(open).on_click.add(call_on(friends, [](lobby::FriendsList& f) { f.SearchFrinds(0); }));

    Node& search = image(panel, "PanelSerch", {520, -120}, {560, 560}, "panel_light");
    dark_label(search, "Title", {0, 220}, {500, 60}, "Поиск игрока", 38);
    Node& input = text_input(search, kSearchInput, {0, 130}, {480, 80}, "Ник игрока", 16);
    Node& find = button(search, kSearchButton, {-125, 30}, {230, 80}, "Искать", "button", 34);
    clicks(find).on_click.add(call_on(friends, [](lobby::FriendsList& f) { f.SearchFrinds(2); }));
    Node& add = button(search, kAddButton, {125, 30}, {230, 80}, "Добавить", "button_green", 34);
    // Adding starts disabled. Nothing in this function enables it; FriendsList has the button
    // through addTo.
    clicks(add).interactable = false;
    clicks(add).on_click.add(call_on(friends, [](lobby::FriendsList& f) { f.SearchFrinds(3); }));
    Node& info = dark_label(search, "InfoAb", {0, -110}, {500, 160}, lobby::FriendsList::kIntro, 30);
    Node& close = button(search, "Close", {0, -225}, {240, 70}, "Скрыть", "button_grey", 30);
    clicks(close).on_click.add(call_on(friends, [](lobby::FriendsList& f) { f.SearchFrinds(1); }));
    search.set_active(false);
    friends.PanelSerch = &search;
    friends.Saame = &input;
    friends.SercBut = &find;
    friends.addTo = &add;
    friends.InfoAb = &info;

    // The hint shows only while the list is empty.
    page.add_component<EmptyHint>(friends, empty);

    Node& back = button(panel, "Close", {-700, 370}, {220, 80}, "Назад", "button_grey", 34);
    // Going back is bound to the menu, not to the friends component, since MainScript holds the
    // panel in Friend_Panel.
    clicks(back).on_click.add(call_on(menu, [](MainScript& m) { m.OpenFriendList(0); }));
    panel.set_active(false);
    menu.Friend_Panel = &panel;
}

// ---- Settings ------------------------------------------------------------------------------------

namespace {

Node& dropdown(Node& parent, std::string_view name, Vec2 at, Vec2 size)
{
    // The list of choices is left empty here; Setttings receives the node through one of its
    // fields.
    Node& node = image(parent, name, at, size, "field");
    node.add_dropdown();
    return node;
}

Node& toggle(Node& parent, std::string_view name, Vec2 at, std::string_view caption)
{
    Node& node = group(parent, name, at, {60, 60});
    node.add_toggle();
    // The node is a plain group without a picture, so it is made a pointer target explicitly. The
    // caption starts at x = 40, 10 past the box's right edge.
    node.set_raycast_target(true);
    label(node, "Text", {250, 0}, {420, 60}, caption, 32, platform::TextAlign::MiddleLeft);
    return node;
}

} // namespace

void build_settings(Node& canvas, MainScript& menu)
{
    Node& shade = backdrop(canvas, "SettingsShade", kPanelShade);
    Node& panel = image(canvas, "Settings", {0, 0}, {1640, 1000}, "panel");
    shade_while_shown(shade, panel);
    label(panel, "Title", {0, 440}, {800, 80}, "Настройки", 52);
    auto& settings = panel.add_component<lobby::Setttings>();

    // The member pointer names the Setttings field that a row's dropdown is stored in, so adding a
    // dropdown takes one more line in the table.
    struct Row {
        const char* name;
        const char* caption;
        platform::Ref<Node> lobby::Setttings::*field;
    };
    const Row rows[] = {
        {"resolutions", "Разрешение", &lobby::Setttings::resolutions},
        {kQualityPreset, "Качество", &lobby::Setttings::qualityPreset},
        {"antiAliasing", "Сглаживание", &lobby::Setttings::antiAliasing},
        {"shadowQuality", "Тени", &lobby::Setttings::shadowQuality},
        {"shadowRes", "Разрешение теней", &lobby::Setttings::shadowRes},
        {"textureRes", "Текстуры", &lobby::Setttings::textureRes},
        {"anisotropic", "Анизотропия", &lobby::Setttings::anisotropic},
    };
    // The lower rows first, so that an open list of an upper row lies over them.
    for (int i = static_cast<int>(std::size(rows)) - 1; i >= 0; --i) {
        const Row& row = rows[i];
        // The place follows the row's index, not the order of creation: row 0 is at 330 and row 6
        // at 330 - 570 = -240.
        float y = 330 - 95 * static_cast<float>(i);
        label(panel, std::string(row.name) + "Caption", {-560, y}, {360, 70}, row.caption, 34,
              platform::TextAlign::MiddleRight);
        settings.*row.field = &dropdown(panel, row.name, {-120, y}, {460, 72});
    }

    settings.vSyncToggle = &toggle(panel, "vSyncToggle", {330, 330}, "Вертикальная синхронизация");
    settings.fullscreenToggle = &toggle(panel, "fullscreenToggle", {330, 240}, "Полный экран");
    settings.soundToggle = &toggle(panel, "SoundToggle", {330, 150}, "Звук");
    settings.sortHandToggle = &toggle(panel, "SortHandToggle", {330, 60}, "Сортировать карты в руке");

    // Apply and revert get no click handler here, unlike the other buttons of the panel; Setttings
    // is only given their nodes.
    settings.applyButton = &button(panel, kSettingsApply, {-350, -370}, {380, 90}, "Применить", "button_green", 38);
    settings.revertButton = &button(panel, "revertButton", {70, -370}, {380, 90}, "Как в пресете", "button_blue", 36);

    Node& services = group(panel, "Services", {520, -120}, {500, 200});
    label(services, "Caption", {0, 70}, {500, 60}, "Игровые сервисы", 34);
    Node& status_holder = group(services, "Textt", {0, 10}, {500, 60});
    settings.PlText = &label(status_holder, "PlText", {0, 0}, {500, 60}, lobby::Setttings::kNotSignedIn, 34);
    settings.Textt = &status_holder;
    Node& sign_in = button(services, "Auth", {0, -70}, {300, 80}, "Войти", "button_blue", 34);
    clicks(sign_in).on_click.add(call_on(settings, [](lobby::Setttings& s) { s.Auth(); }));
    settings.authButton = &sign_in;

    // The transfer code moves the account to another device; it is shown in a dialog of its own.
    Node& transfer = button(panel, kTransferCodeButton, {-640, 440}, {300, 70}, "Код переноса", "button_blue", 32);
    clicks(transfer).on_click.add(call_on(settings, [](lobby::Setttings& s) { s.AskTransferCode(); }));

    Node& erase = button(panel, kEraseData, {520, -300}, {420, 80}, "Сбросить данные", "button_red", 34);
    Node& done = button(panel, kSettingsClose, {520, -400}, {320, 80}, "Закрыть", "button_grey", 36);
    clicks(done).on_click.add(call_on(settings, [](lobby::Setttings& s) { s.CloseSettings(); }));

    Node& transfer_shade = backdrop(canvas, "TransferShade", kPanelShade);
    // The dialog is a child of the canvas, not of the settings panel, and is made after it. It
    // therefore lies over the panel and is not hidden along with it.
    Node& transfer_panel = image(canvas, kTransferPanel, {0, 0}, {1100, 520}, "panel");
    shade_while_shown(transfer_shade, transfer_panel);
    settings.transferPanel = &transfer_panel;
    settings.transferText = &label(transfer_panel, "Text", {0, 60}, {1000, 300}, lobby::Setttings::kTransferAsked, 40);
    // The handler keeps a Ref instead of a plain reference, so a click after the dialog is gone
    // does nothing.
    platform::Ref<Node> transfer_ref(&transfer_panel);
    Node& transfer_close = button(transfer_panel, kTransferClose, {0, -170}, {380, 100}, "Закрыть", "button_grey", 40);
    clicks(transfer_close).on_click.add([transfer_ref] {
        if (Node* p = transfer_ref.get())
            p->set_active(false);
    });
    transfer_panel.set_active(false);

    // Erasing forgets the nickname on this device: it is asked once more first.
    Node& confirm_shade = backdrop(canvas, "EraseShade", kPanelShade);
    Node& confirm = image(canvas, kEraseConfirm, {0, 0}, {1000, 480}, "panel");
    shade_while_shown(confirm_shade, confirm);
    label(confirm, "Text", {0, 80}, {900, 200},
          "Стереть сохранённый ник и настройки на этом устройстве? Аккаунт на сервере останется.", 38);
    platform::Ref<Node> confirm_ref(&confirm);
    Node& yes = button(confirm, kEraseYes, {-220, -150}, {380, 100}, "Стереть", "button_red", 40);
    // Confirming erases first and then hides the dialog. The call goes to MainScript, while the
    // dialog is reached through the captured Ref.
    clicks(yes).on_click.add(call_on(menu, [confirm_ref](MainScript& m) {
        m.DeleteKey();
        if (Node* c = confirm_ref.get())
            c->set_active(false);
    }));
    Node& no = button(confirm, "EraseNo", {220, -150}, {380, 100}, "Отмена", "button_grey", 40);
    clicks(no).on_click.add([confirm_ref] {
        if (Node* c = confirm_ref.get())
            c->set_active(false);
    });
    confirm.set_active(false);
    // Bound here and not where the button is made, because the handler needs the confirmation
    // dialog to exist. The button itself erases nothing; it only shows the question.
    clicks(erase).on_click.add([confirm_ref] {
        if (Node* c = confirm_ref.get())
            c->set_active(true);
    });

    panel.set_active(false);
    menu.Settings = &panel;
}

} // namespace durak::scenes
