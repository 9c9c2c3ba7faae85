#include "scenes/menu_leaders.h"
#include "scenes/menu_scene.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/ClientSript.h"
#include "core/GameManager.h"
#include "core/commands.h"
#include "lobby/FriendsList.h"
#include "lobby/GoPlayRoom.h"
#include "lobby/Inventory.h"
#include "lobby/ListOfRooms.h"
#include "lobby/MainScript.h"
#include "lobby/ScrollMainMenu.h"
#include "lobby/Shop.h"
#include "scenes/menu_panels.h"
#include "scenes/scene_widgets.h"
#include "startup/LoadingScreen.h"
#include "startup/PingText.h"
#include "platform/handlers.h"

namespace durak::scenes {

using lobby::ListOfRooms;
using lobby::MainScript;
using lobby::ScrollMainMenu;
using platform::Color;
using platform::Node;
using platform::Vec2;
using platform::call_on;

namespace {

constexpr Color kFelt{0.05f, 0.27f, 0.13f, 1};
constexpr Color kShade{0, 0, 0, 0.85f};
constexpr Color kPanelShade{0, 0, 0, 0.7f};
constexpr Color kSortingOffColour{0.14f, 1, 0.17f, 1};
constexpr Color kDarkInk{0.12f, 0.13f, 0.17f, 1};
constexpr float kPageWidth = 1920;

// Under everything else on a page: a drag that starts on the page's free space moves the strip
// with the finger, and snapping waits until the finger lifts (ScrollMainMenu.Scrrooll).
class StripDrag final : public platform::ComponentOf<StripDrag> {
public:
    explicit StripDrag(ScrollMainMenu& strip) : m_strip(&strip) {}
    void on_pointer_down(const platform::PointerEvent&) override
    {
        if (ScrollMainMenu* s = m_strip.get())
            s->Scrrooll(true);
    }
    void on_pointer_drag(const platform::PointerEvent& e) override
    {
        ScrollMainMenu* s = m_strip.get();
        Node* strip = s ? s->ContebtRect.get() : nullptr;
        Node* parent = strip ? strip->parent() : nullptr;
        if (!parent)
            return;
        Vec2 from = parent->world_to_local(e.world_position - e.world_delta);
        Vec2 to = parent->world_to_local(e.world_position);
        platform::Vec3 at = strip->local_position();
        strip->set_local_position({at.x + (to.x - from.x), at.y, at.z});
    }
    void on_pointer_up(const platform::PointerEvent&) override
    {
        if (ScrollMainMenu* s = m_strip.get())
            s->Scrrooll(false);
    }

private:
    platform::Ref<ScrollMainMenu> m_strip;
};

// The panels page shows a panel only while the strip stands on it: once the strip has come back to
// the main page (a drag, a back control) the open panel closes, so the main page gets its buttons
// back. With no panel open the page offers its own way back.
class PanelsFollowPage final : public platform::ComponentOf<PanelsFollowPage> {
public:
    PanelsFollowPage(MainScript& menu, Node& idle) : m_menu(&menu), m_idle(&idle) {}
    void update(float) override
    {
        MainScript* m = m_menu.get();
        ScrollMainMenu* strip = m ? m->ScrollMenuScript.get() : nullptr;
        if (!m || !strip)
            return;
        auto open = [](const platform::Ref<Node>& panel) { return panel && panel->active_self(); };
        if (strip->ID == 0 && !strip->isScroll) {
            if (open(m->Shop))
                m->OpenShop(0);
            if (open(m->Inventory))
                m->OpentInventory(0);
            if (open(m->Friend_Panel))
                m->OpenFriendList(0);
        }
        if (Node* idle = m_idle.get()) {
            bool none = !open(m->Shop) && !open(m->Inventory) && !open(m->Friend_Panel);
            if (idle->active_self() != none)
                idle->set_active(none);
        }
    }

private:
    platform::Ref<MainScript> m_menu;
    platform::Ref<Node> m_idle;
};

// Shows the session's chosen table design ("stol" + GameManager.Stol) once a profile has named one.
class ChosenTable final : public platform::ComponentOf<ChosenTable> {
public:
    void update(float) override
    {
        const std::string& chosen = core::GameManager::of(engine()).Stol;
        if (chosen.empty() || !node().image())
            return;
        std::string sprite = "stol" + chosen;
        if (node().image()->sprite != sprite)
            node().image()->sprite = sprite;
    }
};

// The room list's empty state: a short text while no room is listed.
class EmptyRoomsText final : public platform::ComponentOf<EmptyRoomsText> {
public:
    EmptyRoomsText(Node& list, Node& text) : m_list(&list), m_text(&text) {}
    void update(float) override
    {
        Node* list = m_list.get();
        Node* text = m_text.get();
        if (!list || !text)
            return;
        bool any = false;
        for (std::size_t i = 0; i < list->child_count() && !any; ++i)
            any = !list->child(i)->destroy_requested() && list->child(i)->active_self();
        if (text->active_self() == any)
            text->set_active(!any);
    }

private:
    platform::Ref<Node> m_list;
    platform::Ref<Node> m_text;
};

Node& back_to_main(Node& page, ScrollMainMenu& strip)
{
    Node& back = button(page, kBackToMenu, {-820, 470}, {220, 80}, "Назад", "button_grey", 34);
    clicks(back).on_click.add(call_on(strip, [](ScrollMainMenu& s) { s.ButtonsKek(0); }));
    return back;
}

// The header. It holds two trios of premium coins, coins and level, and the menu raises the flag
// "net" (no) on the trio that is not wanted on the current page: the first trio shows on the
// pages of panels and rooms, the second, with the level's progress bar, on the main page. Both
// stand in the same place at the top right, so the header always reads as one row.
constexpr float kHeaderY = 490;
constexpr float kPremiumX = 200;
constexpr float kCoinsX = 420;
constexpr float kLevelX = 690;
constexpr float kLevelBarX = 730;     // the second level, which carries the progress bar

// One of the header's values: the value text first (the menu writes it), then its icon.
Node& header_value(Node& parent, std::string_view name, Vec2 at, std::string_view icon)
{
    Node& trio = group(parent, name, at, {240, 80});
    trio.add_component<platform::Animator>();
    label(trio, "Value", {30, 0}, {170, 70}, "0", 44, platform::TextAlign::MiddleLeft);
    image(trio, "Icon", {-85, 0}, {64, 64}, icon).set_raycast_target(false);
    return trio;
}

// Shows the header's values whose flag "net" is clear and hides those whose flag is set; a value
// that comes back slides down into its place.
class HeaderSwitch final : public platform::ComponentOf<HeaderSwitch> {
public:
    // A value hidden when it is added comes in from above when first shown.
    void add(Node& value)
    {
        m_values.push_back({&value, value.get_component<platform::Animator>(), value.local_position().y,
                            value.active_self() ? 0 : kLift});
    }

    void update(float dt) override
    {
        for (Entry& e : m_values) {
            Node* value = e.value.get();
            platform::Animator* flags = e.flags.get();
            if (!value || !flags)
                continue;
            bool wanted = !flags->get_bool("net");
            if (!wanted) {
                e.lift = kLift;
                value->set_active(false);
                continue;
            }
            if (!value->active_self())
                value->set_active(true);
            e.lift = std::max(0.0f, e.lift - kSlideSpeed * dt);
            platform::Vec3 at = value->local_position();
            value->set_local_position({at.x, e.rest_y + e.lift, at.z});
        }
    }

private:
    static constexpr float kLift = 80;
    static constexpr float kSlideSpeed = 400;
    struct Entry {
        platform::Ref<Node> value;
        platform::Ref<platform::Animator> flags;
        float rest_y = 0;
        float lift = 0;
    };
    std::vector<Entry> m_values;
};

// The level's progress bar: the window draws a slider with a handle; the bar's own fill image,
// cut at the value, shows the points without one.
class ProgressFill final : public platform::ComponentOf<ProgressFill> {
public:
    explicit ProgressFill(Node& fill) : m_fill(&fill) {}
    void update(float) override
    {
        Node* fill = m_fill.get();
        const platform::Slider* bar = node().slider();
        if (fill && fill->image() && bar)
            fill->image()->fill_amount = std::clamp(bar->normalized(), 0.0f, 1.0f);
    }

private:
    platform::Ref<Node> m_fill;
};

// A button whose first child is its selection marker, as the filter's rule buttons are read.
Node& marked_button(Node& parent, std::string_view name, Vec2 at, std::string_view caption, bool marked)
{
    Node& b = image(parent, name, at, {430, 80}, "button");
    b.add_button();
    Node& marker = image(b, "Marker", {-180, 0}, {50, 50}, "check");
    marker.set_raycast_target(false);
    marker.set_active(marked);
    label(b, "Text", {25, 0}, {360, 80}, caption, 32);
    return b;
}

// The room list item: the item and its second child carry the room code as their names; the body
// carries the join button and, by index, the texts and rule markers the browser fills.
Node& room_item_template(platform::Engine& engine)
{
    Node& item = engine.create_prefab(kRoomItemTemplate);
    item.set_size({1040, 130});
    Node& body = image(item, "Body", {0, 0}, {1040, 130}, "panel_light");
    body.add_button();
    body.add_component<lobby::GoPlayRoom>();
    // Dark ink on the light body: the texts the browser fills must read on it.
    label(body, "Stake", {-400, 22}, {200, 60}, "0", 40).set_color(kDarkInk);
    label(body, "Players", {-400, -35}, {200, 50}, "0/0", 32).set_color(kDarkInk);
    label(body, "Creator", {-90, 0}, {400, 70}, "", 40, platform::TextAlign::MiddleLeft).set_color(kDarkInk);
    const char* off[3] = {"TransferOff", "ThrowInOff", "TwoTrumpsOff"};
    const char* on[3] = {"TransferOn", "ThrowInOn", "TwoTrumpsOn"};
    for (int i = 0; i < 3; ++i)
        image(body, off[i], {190.0f + 65.0f * static_cast<float>(i), 0}, {54, 54}, "star_off").set_raycast_target(false);
    for (int i = 0; i < 3; ++i)
        image(body, on[i], {190.0f + 65.0f * static_cast<float>(i), 0}, {54, 54}, "star_on").set_raycast_target(false);
    label(body, "Deck", {440, 0}, {110, 70}, "36", 40).set_color(kDarkInk);
    // A room whose game runs says so under its creator and offers itself to watch: the body's tap
    // then watches (GoPlayRoom::watch); both stay hidden on a room that waits.
    Node& running = label(body, "Running", {-90, -42}, {400, 44}, ListOfRooms::kRunningText, 30,
                          platform::TextAlign::MiddleLeft);
    running.set_color({0.75f, 0.2f, 0.1f, 1});
    running.set_active(false);
    // Between the creator and the rule markers, which stay in view.
    Node& watch = image(body, "Watch", {75, 0}, {200, 84}, "button_blue");
    watch.set_raycast_target(false);
    label(watch, "Text", {0, 0}, {200, 84}, ListOfRooms::kWatchText, 30);
    watch.set_active(false);
    group(item, "Code", {0, 0}, {0, 0});
    return item;
}

struct Built {
    MainScript* menu = nullptr;
    ScrollMainMenu* strip = nullptr;
    std::string nickname;
};

void build_header(Node& canvas, MainScript& menu)
{
    Node& header = group(canvas, "Header", {0, 0}, {10, 10});
    auto& shown = header.add_component<HeaderSwitch>();

    menu.DonVal = &header_value(header, "DonVal", {kPremiumX, kHeaderY}, "coin_premium");
    menu.Val = &header_value(header, "Val", {kCoinsX, kHeaderY}, "coin");
    menu.Lvl = &header_value(header, "Lvl", {kLevelX, kHeaderY}, "level_badge");
    menu.DonVal2 = &header_value(header, "DonVal2", {kPremiumX, kHeaderY}, "coin_premium");
    menu.Val2 = &header_value(header, "Val2", {kCoinsX, kHeaderY}, "coin");

    // The second level shows the progress bar first, then the level; the level's number stands
    // on the badge. The bar's own children: a track, the fill, a handle nobody sees, the points.
    Node& level = group(header, "Lvl2", {kLevelBarX, kHeaderY}, {400, 80});
    level.add_component<platform::Animator>();
    Node& bar = slider(level, "Progress", {60, 0}, {260, 36}, 0, 1, 0, false);
    bar.set_raycast_target(false);
    image(bar, "Background", {0, 0}, {260, 36}, "bar", {0.16f, 0.18f, 0.24f, 1}).set_raycast_target(false);
    Node& fill = image(bar, "Fill", {0, 0}, {252, 28}, "bar", {0.3f, 0.8f, 0.3f, 1});
    fill.set_raycast_target(false);
    bar.add_component<ProgressFill>(fill);
    group(bar, "Handle", {0, 0}, {0, 0});
    label(bar, "Points", {0, 0}, {260, 36}, "0/0", 26);
    Node& number = image(level, "Level", {-150, 0}, {76, 76}, "level_badge");
    number.set_raycast_target(false);
    number.add_text().text = "0";
    number.text()->font_size = 36;
    number.text()->bold = true;
    menu.Lvl2 = &level;

    // The main page shows first: the second trio until the menu raises the flags.
    for (Node* value : {menu.DonVal.get(), menu.Val.get(), menu.Lvl.get()}) {
        value->set_active(false);
        shown.add(*value);
    }
    for (Node* value : {menu.DonVal2.get(), menu.Val2.get(), menu.Lvl2.get()})
        shown.add(*value);
}

void build_main_page(Node& page, const Built& built)
{
    MainScript& menu = *built.menu;
    ScrollMainMenu& strip = *built.strip;

    Node& profile = image(page, "Prof", {-520, 110}, {720, 380}, "panel");
    menu.Avatar = &image(profile, "Avatar", {-200, 0}, {240, 240}, "1avatarka");
    Node& frame = image(profile, "Ranka", {-200, 0}, {290, 290}, "1ramka");
    frame.set_raycast_target(false);
    frame.set_active(false);
    menu.Ranka = &frame;
    // The nickname is known from the start-up; the profile, when it comes, writes it again.
    menu.NameText = &label(profile, "NameText", {130, 60}, {400, 80}, built.nickname, 50);
    // The chosen table design, as the session holds it from the last profile.
    Node& table = image(profile, "ChosenStol", {130, -80}, {240, 135}, "stol1");
    table.set_raycast_target(false);
    table.add_component<ChosenTable>();
    menu.Prof = &profile;

    Node& play = button(page, "Play", {420, 220}, {640, 170}, "ИГРАТЬ", "button_green", 64);
    clicks(play).on_click.add(call_on(strip, [](ScrollMainMenu& s) { s.ButtonsKek(2); }));
    menu.Play = &play;
    Node& create = button(page, "Creat", {420, 20}, {640, 140}, "СОЗДАТЬ КОМНАТУ", "button_blue", 48);
    clicks(create).on_click.add(call_on(strip, [](ScrollMainMenu& s) { s.ButtonsKek(2); }));
    menu.Creat = &create;
    Node& quick = button(page, "QuickGame", {420, -150}, {640, 120}, "БЫСТРАЯ ИГРА", "button_green", 44);
    clicks(quick).on_click.add(call_on(menu, [](MainScript& m) { m.QuickGame(); }));

    // The caption says what the server pays; the word's form fits two to four coins.
    static_assert(core::kPremiumVideoCoins >= 2 && core::kPremiumVideoCoins <= 4);
    const std::string video_caption = "Видео: +" + std::to_string(core::kPremiumVideoCoins) + " премиум-монеты";
    Node& videos = button(page, "REKLAMA", {-520, -190}, {560, 90}, video_caption, "button_blue", 32);
    clicks(videos).on_click.add(call_on(menu, [](MainScript& m) { m.LookReklama(0); }));
    videos.set_active(false);
    menu.REKLAMA = &videos;
    // The other video earns nothing yet: its button asks for a kind that the menu does not offer.
    Node& other = button(page, "REKLAMAmon", {-520, -190}, {560, 90}, "Видео появится позже", "button_grey", 32);
    clicks(other).on_click.add(call_on(menu, [](MainScript& m) { m.LookReklama(1); }));
    other.set_active(false);
    menu.REKLAMAmon = &other;

    Node& buttons = group(page, "MainMenu", {0, -340}, {1800, 140});
    struct Entry {
        const char* name;
        const char* caption;
        void (*action)(MainScript&);
    };
    const Entry entries[] = {
        {"InventoryButton", "Инвентарь", [](MainScript& m) { m.OpentInventory(1); }},
        {"ShopButton", "Магазин", [](MainScript& m) { m.OpenShop(1); }},
        {"FriendsButton", "Друзья", [](MainScript& m) { m.OpenFriendList(1); }},
        {"SettingsButton", "Настройки", [](MainScript& m) { m.OpenSettings(); }},
        {"tratata", "Достижения", [](MainScript& m) { m.opetnUi(); }},
    };
    float x = -720;
    for (const Entry& entry : entries) {
        Node& b = button(buttons, entry.name, {x, 0}, {330, 110}, entry.caption, "button", 38);
        clicks(b).on_click.add(call_on(menu, entry.action));
        x += 360;
    }
    menu.MainMenu = &buttons;
    menu.tratata = buttons.find_child("tratata");

    Node& quit = button(page, "CloseBut", {830, -480}, {220, 80}, "Выход", "button_red", 34);
    clicks(quit).on_click.add(call_on(menu, [](MainScript& m) { m.CloseAplic(); }));
    menu.CloseBut = &quit;
}

void build_panels_page(platform::Engine& engine, Node& page, const Built& built)
{
    MainScript& menu = *built.menu;
    Node& idle = group(page, "NoPanel", {0, 0}, {10, 10});
    label(idle, "Text", {0, 0}, {1200, 200}, "Инвентарь, магазин и друзья открываются кнопками главного меню.", 44);
    back_to_main(idle, *built.strip);
    page.add_component<PanelsFollowPage>(menu, idle);
    build_inventory(page, menu);
    build_shop(page, menu);
    build_friends(engine, page, menu);

    Node& back = button(page, "back", {-720, 330}, {220, 80}, "Назад", "button_grey", 34);
    clicks(back).on_click.add(call_on(menu, [](MainScript& m) { m.OpentInventory(0); }));
    back.set_active(false);
    menu.back = &back;
    Node& back2 = button(page, "back2", {-720, 330}, {220, 80}, "Назад", "button_grey", 34);
    clicks(back2).on_click.add(call_on(menu, [](MainScript& m) { m.OpenShop(0); }));
    back2.set_active(false);
    menu.back2 = &back2;
}

void build_rooms_page(platform::Engine& engine, Node& page, const Built& built)
{
    MainScript& menu = *built.menu;
    ScrollMainMenu& strip = *built.strip;

    label(page, "RoomsTitle", {-380, 420}, {1000, 80}, "Открытые комнаты", 52);
    back_to_main(page, strip);

    // The list: a viewport whose pivot is its bottom edge, so that the list's rest position (0)
    // puts the first item, at 600, just under the viewport's top.
    Node& view = image(page, "RoomsView", {-380, -450}, {1100, 730}, "panel");
    view.set_pivot({0.5f, 0});
    view.set_local_position({-380, -450, 0});
    Node& list = group(view, "SrollRooms", {0, 0}, {1100, 100});
    auto& rooms = list.add_component<ListOfRooms>();
    view.add_scroll_area().content = &list;
    rooms.Content = &list;
    rooms.item_template = &room_item_template(engine);
    rooms.space = 20;
    rooms.speed = 0.2f;
    Node& none = label(view, "NoRooms", {0, 400}, {900, 200},
                       "Подходящих комнат пока нет. Создайте свою справа или измените фильтры.", 40);
    view.add_component<EmptyRoomsText>(list, none);

    Node& filters_button = button(page, "FilterButton", {-760, 330}, {280, 80}, "Фильтры", "button", 36);
    clicks(filters_button).on_click.add(call_on(rooms, [](ListOfRooms& r) { r.OpenSet(); }));
    // The browser colours the sorting caption green: a dark face keeps it readable.
    Node& sorting = image(page, "OFON", {-430, 330}, {320, 80}, "button_dark");
    clicks(sorting).interactable = false;
    clicks(sorting).on_click.add(call_on(rooms, [](ListOfRooms& r) { r.OFFSORT(); }));
    Node& sorting_caption = label(sorting, "FUCKOFF", {0, 0}, {320, 80}, ListOfRooms::kSortingOff, 34);
    sorting_caption.set_color(kSortingOffColour);
    rooms.OFON = &sorting;
    rooms.FUCKOFF = &sorting_caption;

    // The create-room panel: three rule switches, the stake and the seats, the speed switch.
    Node& create = image(page, "CreatePanel", {560, -40}, {720, 860}, "panel");
    label(create, "CreateTitle", {0, 370}, {650, 80}, "Новая комната", 48);
    const char* rule_names[3] = {"Перевод", "Подкидывают все", "Два козыря"};
    for (std::size_t k = 0; k < 3; ++k) {
        float y = 250 - 90 * static_cast<float>(k);
        label(create, std::string("RuleName") + std::to_string(k + 1), {-170, y}, {360, 70}, rule_names[k], 32,
              platform::TextAlign::MiddleLeft);
        // One switch per rule, showing its state. The rule's slider, which room creation reads by
        // name, stays in the scene unseen and follows the switch; the panel's two buttons per rule
        // are kept for ScrollMainMenu.SetType but never shown.
        Node& rule = slider(create, std::to_string(k + 1) + "TYPESlid", {55, y}, {90, 36}, 0, 1, 0);
        rule.set_color({1, 1, 1, 0});
        rule.set_raycast_target(false);
        rule.set_size({0, 0});
        Node& on = group(create, kRuleOnButton[k], {170, y}, {0, 0});
        on.add_button();
        Node& off = group(create, kRuleOffButton[k], {290, y}, {0, 0});
        off.add_button().interactable = false;
        Node& flip = group(create, kRuleToggle[k], {150, y}, {70, 70});
        flip.set_raycast_target(true);
        flip.add_toggle();
        Node& state = label(flip, "State", {110, 0}, {140, 70}, "Выкл", 32, platform::TextAlign::MiddleLeft);
        platform::Ref<Node> rule_ref(&rule);
        platform::Ref<Node> state_ref(&state);
        flip.toggle()->on_value_changed.add([rule_ref, state_ref](bool is_on) {
            if (Node* r = rule_ref.get())
                r->slider()->set_value(is_on ? 1 : 0);
            if (Node* t = state_ref.get())
                t->text()->text = is_on ? "Вкл" : "Выкл";
        });
        int who = static_cast<int>(k) + 1;
        rule.slider()->on_value_changed.add(call_on(strip, [who](ScrollMainMenu& s, float) { s.SetType(who); }));
        strip.types[k] = &rule;
        strip.Buttypes[2 * k] = &on;
        strip.Buttypes[2 * k + 1] = &off;
    }
    Node& stake_caption = label(create, "InfoAbtCost", {0, -20}, {650, 60}, "Ставка - 0", 38);
    Node& stake = slider(create, "SliderCost", {0, -80}, {580, 40}, 0, 13, 0);
    stake.slider()->on_value_changed.add(call_on(strip, [](ScrollMainMenu& s, float) { s.SetType(21); }));
    Node& seats_caption = label(create, "InfoAbtPlayers", {0, -150}, {650, 60}, "Игроков - 2", 38);
    Node& seats = slider(create, "SliderPlayers", {0, -210}, {580, 40}, 2, 6, 2);
    seats.slider()->on_value_changed.add(call_on(strip, [](ScrollMainMenu& s, float) { s.SetType(22); }));
    strip.CostPlayers = {&stake, &seats};
    strip.InfoAbt = {&stake_caption, &seats_caption};

    Node& speed = image(create, "YskorIm", {-200, -290}, {90, 90}, menu.Yskor[0]);
    clicks(speed).on_click.add(call_on(menu, [](MainScript& m) { m.SetScor(); }));
    label(create, "SpeedText", {60, -290}, {380, 70}, "Быстрая игра", 36, platform::TextAlign::MiddleLeft);
    menu.YskorIm = &speed;
    Node& make = button(create, kCreateButton, {0, -375}, {480, 100}, "Создать", "button_green", 44);
    clicks(make).on_click.add(call_on(menu, [](MainScript& m) { m.CreateRoom(0); }));

    // The filter panel lies over the list while it is open.
    Node& panel = image(page, "PanelWithRejims", {-380, -40}, {1000, 820}, "panel");
    label(panel, "Title", {0, 350}, {800, 80}, "Фильтры", 48);
    Node& cost_text = label(panel, "CostTExt", {0, 260}, {800, 60}, "Ставка >= 0", 38);
    Node& cost = slider(panel, "CostSl", {0, 200}, {700, 40}, 0, 13, 0);
    cost.slider()->on_value_changed.add(call_on(rooms, [](ListOfRooms& r, float) { r.SetCost(); }));
    Node& seats_text = label(panel, "PlarText", {0, 120}, {800, 60}, "Игроков - 2", 38);
    Node& seats_filter = slider(panel, "PlarSL", {0, 60}, {700, 40}, 2, 6, 2);
    seats_filter.slider()->on_value_changed.add(call_on(rooms, [](ListOfRooms& r, float) { r.SetPlayers(); }));
    rooms.CostSl = &cost;
    rooms.CostTExt = &cost_text;
    rooms.PlarSL = &seats_filter;
    rooms.PlarText = &seats_text;
    const char* rule_captions[6] = {"Без перевода", "Перевод", "Подкидывают соседи", "Подкидывают все", "Два козыря",
                                    "Один козырь"};
    // The markers start on the buttons that mean "off": 0, 2 and 5.
    const bool marked[6] = {true, false, true, false, false, true};
    for (std::size_t k = 0; k < 6; ++k) {
        float x = k % 2 == 0 ? -230.0f : 230.0f;
        float y = -40 - 100 * static_cast<float>(k / 2);
        Node& rule = marked_button(panel, "Rejim" + std::to_string(k), {x, y}, rule_captions[k], marked[k]);
        rooms.RejimiTog[k] = &rule;
        rooms.RejimiTogGam[k] = &rule;
    }
    Node& apply = button(panel, "Primenit", {0, -350}, {420, 90}, "Применить", "button_green", 40);
    clicks(apply).on_click.add(call_on(rooms, [](ListOfRooms& r) { r.Primenit(); }));
    panel.set_active(false);
    rooms.PanelWithRejims = &panel;

    Node& hint_shade = backdrop(page, "InfoShade", kPanelShade);
    Node& hint = image(page, "InfoPanel", {0, 0}, {900, 420}, "panel");
    shade_while_shown(hint_shade, hint);
    label(hint, "Text", {0, 50}, {800, 260},
          "Здесь открытые комнаты: нажмите на комнату, чтобы сесть за стол, или на идущую игру, чтобы "
          "посмотреть её. Свою комнату создайте справа.", 40);
    Node& got_it = button(hint, kHintClose, {0, -150}, {360, 90}, "Понятно", "button_green", 38);
    clicks(got_it).on_click.add(call_on(strip, [](ScrollMainMenu& s) { s.CloseInfo(); }));
    hint.set_active(false);
    strip.InfoPanel = &hint;
}

void build_overlays(Node& canvas, MainScript& menu)
{
    // Each panel over the pages has a shade under it, so that the page behind does not show
    // through the panel's picture.
    Node& alert_shade = backdrop(canvas, "AlertShade", kPanelShade);
    Node& alert = image(canvas, "ALERT_PANEL", {0, 0}, {1000, 560}, "panel");
    shade_while_shown(alert_shade, alert);
    label(alert, "Title", {0, 210}, {900, 80}, "Уведомление", 48);
    label(alert, "InviteText", {0, 60}, {900, 200}, "", 40);
    Node& accept = button(alert, kAlertAccept, {-220, -190}, {380, 100}, "Принять", "button_green", 40);
    clicks(accept).on_click.add(call_on(menu, [](MainScript& m) { m.ApllyInvite(); }));
    label(alert, "NoticeText", {0, 60}, {900, 200}, "", 40);
    Node& close = button(alert, kAlertClose, {220, -190}, {380, 100}, "Закрыть", "button_grey", 40);
    clicks(close).on_click.add(call_on(menu, [](MainScript& m) { m.AlertPanel("CLOSE"); }));
    alert.set_active(false);
    menu.ALERT_PANEL = &alert;

    // The deck choice: child 2 is the small deck, which cannot serve more than four players.
    Node& decks_shade = backdrop(canvas, "DecksShade", kPanelShade);
    Node& decks = image(canvas, "ChoseKolods", {0, 0}, {1000, 500}, "panel");
    shade_while_shown(decks_shade, decks);
    const char* sizes[3] = {"52", "36", "24"};
    for (std::size_t i = 0; i < 3; ++i) {
        Node& deck = button(decks, sizes[i], {-300.0f + 300.0f * static_cast<float>(i), 0}, {260, 200},
                            std::string(sizes[i]) + " карт", menu.ButonImag[0], 44);
        std::string name = sizes[i];
        clicks(deck).on_click.add(call_on(menu, [name](MainScript& m) { m.ChooseKolods(name); }));
        menu.ButtonsKoloda[i] = &deck;
    }
    Node& cancel = button(decks, "Close", {0, -180}, {320, 90}, "Отмена", "button_grey", 38);
    clicks(cancel).on_click.add(call_on(menu, [](MainScript& m) { m.CreateRoom(1); }));
    label(decks, "Title", {0, 180}, {800, 80}, "Колода", 48);
    decks.set_active(false);
    menu.ChoseKolods = &decks;

    build_settings(canvas, menu);

    Node& loading = image(canvas, "sl", {0, 0}, kReferenceResolution, "", kShade);
    label(loading, "Text", {0, 120}, {1000, 100}, "Загрузка...", 60);
    Node& progress = slider(loading, "Slider", {0, 0}, {900, 50}, 0, 1, 0, false);
    Node& percent = label(loading, "Percent", {0, -90}, {400, 80}, "0%", 48);
    auto& loader = loading.add_component<startup::LoadingScreen>();
    loader.slider = &progress;
    loader.textLoad = &percent;
    loading.set_active(false);
    menu.sl = &loading;
}

void build_persistent(platform::Engine& engine)
{
    // The game connection and its monitor come with the first menu and stay for the run; a menu
    // shown again finds them in place.
    Node* client = core::GameManager::of(engine).Client.get();
    if (!client) {
        client = &engine.create_node("Client");
        client->add_component<core::ClientSript>();
    }
    if (!engine.find("PingMonitor")) {
        Node& monitor = make_canvas(engine, "PingMonitor");
        Node& ping = label(monitor, "Ping", {0, 515}, {700, 44}, "", 30);
        auto& watcher = monitor.add_component<startup::PingText>();
        watcher.PingrText = &ping;
        watcher.Client = client;
    }
}

} // namespace

void build_menu_scene(platform::Engine& engine)
{
    build_persistent(engine);

    Node& camera = engine.create_node("Main Camera");
    auto& menu = camera.add_component<MainScript>();
    menu.speedSmoth = 0.1f;

    Node& canvas = make_canvas(engine);
    image(canvas, "ImageBGBG", {0, 0}, {kReferenceResolution.x + 1000, kReferenceResolution.y}, "", kFelt);

    Node& pages = group(canvas, "Content", {0, 0}, kReferenceResolution);
    auto& strip = pages.add_component<ScrollMainMenu>();
    auto& click = pages.add_component<platform::AudioSource>();
    click.clip = strip.Chponk;
    strip.Audio = &click;
    strip.ContebtRect = &pages;
    strip.speed = 0.2f;
    menu.Content = &pages;
    menu.ScrollMenuScript = &strip;

    Built built{&menu, &strip, core::GameManager::of(engine).Name};
    for (int i = 0; i < 3; ++i) {
        Node& page = group(pages, "Page" + std::to_string(i), {kPageWidth * static_cast<float>(i), 0}, kReferenceResolution);
        Node& catcher = image(page, "DragArea", {0, 0}, kReferenceResolution, "", {0, 0, 0, 0});
        catcher.add_component<StripDrag>(strip);
        strip.MainMenuKom.emplace_back(&page);
    }
    build_main_page(*strip.MainMenuKom[0], built);
    build_panels_page(engine, *strip.MainMenuKom[1], built);
    build_rooms_page(engine, *strip.MainMenuKom[2], built);
    build_header(canvas, menu);
    build_overlays(canvas, menu);
    make_leaderboard(canvas, *strip.MainMenuKom[0], menu);
}

} // namespace durak::scenes
