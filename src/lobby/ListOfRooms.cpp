#include "lobby/ListOfRooms.h"

#include "core/snapshot_formats.h"
#include "core/stakes.h"
#include "core/text_fields.h"
#include "core/unicode_text.h"
#include "lobby/FriendsList.h"
#include "lobby/GoPlayRoom.h"
#include "lobby/MainScript.h"
#include "platform/handlers.h"
#include "platform/log.h"
#include "platform/view.h"

namespace durak::lobby {

using platform::Node;
using platform::log;

using platform::view::set_text;
using platform::view::show;

namespace {

constexpr platform::Color kSortingOnColour{1, 0.25f, 0.15f, 1};
constexpr platform::Color kSortingOffColour{0.14f, 1, 0.17f, 1};
constexpr float kFirstItemY = 600;

// Keeps the lines whose stake the browser can read; the others would show half-filled items.
std::vector<core::modelroom> with_decimal_stake(std::vector<core::modelroom> lines, std::string_view list)
{
    std::vector<core::modelroom> kept;
    kept.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (room_stake(lines[i])) {
            kept.push_back(std::move(lines[i]));
            continue;
        }
        log("room browser: ", list, " line ", i, " skipped: the stake \"", lines[i].Stol, "\" is not a decimal number");
    }
    return kept;
}

} // namespace

// ---- Component -----------------------------------------------------------------------------------

void ListOfRooms::awake()
{
    for (int k = 0; k < 6; ++k)
        if (Node* button = RejimiTog[static_cast<std::size_t>(k)].get())
            button->add_button().on_click.add(platform::call_on(*this, [k](ListOfRooms& list) { list.SetRejim(k); }));
    cam = engine().find("Main Camera");
    if (!Content)
        Content = &node();
}

int ListOfRooms::coins() const
{
    Node* menu = cam.get();
    auto* script = menu ? menu->get_component<MainScript>() : nullptr;
    return script ? script->Monets : 0;
}

RoomFilter ListOfRooms::filter() const { return {SORTING, cost, Players, perevoda, podkita, kozurs}; }

const core::modelroom* ListOfRooms::find_in_allrooms(int code) const
{
    for (const auto& line : allrooms)
        if (line.code == code)
            return &line;
    return nullptr;
}

// ---- Room lines ----------------------------------------------------------------------------------

void ListOfRooms::set_rooms(std::vector<core::modelroom> lines) { rooms = with_decimal_stake(std::move(lines), "roomlist"); }

void ListOfRooms::set_allrooms(std::vector<core::modelroom> lines)
{
    allrooms = with_decimal_stake(std::move(lines), "allrooms");
}

void ListOfRooms::set_statuses(std::vector<core::RoomStatus> lines) { statuses = std::move(lines); }

int ListOfRooms::running_table_of(std::string_view nickname) const
{
    const std::string wanted = core::lower_case(nickname);
    for (const core::RoomStatus& status : statuses)
        if (status.running)
            for (const std::string& person : status.people)
                if (core::lower_case(person) == wanted)
                    return status.code;
    return 0;
}

std::vector<core::modelroom> ListOfRooms::rooms_to_watch() const
{
    std::vector<core::modelroom> watched;
    const RoomFilter wanted = filter();
    for (const core::RoomStatus& status : statuses) {
        const core::modelroom* line = status.running ? find_in_allrooms(status.code) : nullptr;
        if (!line)
            continue;
        core::modelroom room = *line;
        // The short form writes the three rule flags as one field of digits ("101").
        if (room.Type.size() == 3 && room.Type.find(':') == std::string::npos)
            room.Type = std::string{room.Type[0], ':', room.Type[1], ':', room.Type[2]};
        room.max_in_koloda = status.deck;
        if (watch_listed(room, wanted))
            watched.push_back(std::move(room));
    }
    return watched;
}

void ListOfRooms::fill_item(Node& item, const core::modelroom& room, bool running) const
{
    using namespace room_item;
    std::string code = std::to_string(room.code);
    item.set_name(code);
    if (Node* code_child = item.child(kCode))
        code_child->set_name(code);
    Node* body = item.child(kBody);
    if (!body)
        return;
    set_text(body->child(kStake), room.Stol);
    set_text(body->child(kPlayers), std::to_string(room.kolvoPlayers) + "/" + std::to_string(room.MaxPLayers));
    set_text(body->child(kCreator), room.NameGlavnogo);
    set_text(body->child(kDeck), room.max_in_koloda);
    const core::RuleFlags rules = core::read_rule_flags(room.Type).flags;
    for (std::size_t flag = 0; flag < 3; ++flag) {
        bool on = rules.on(static_cast<int>(flag));
        show(body->child(kFlagOff + flag), !on);
        show(body->child(kFlagOn + flag), on);
    }
    show(body->child(kRunning), running);
    show(body->child(kWatch), running);
    if (auto* join = body->get_component<GoPlayRoom>())
        join->watch = running;
}

void ListOfRooms::AsynsRooms()
{
    Node* list = Content.get();
    if (list)
        for (std::size_t i = 0; i < list->child_count(); ++i)
            engine().destroy(*list->child(i));
    items.assign(rooms.size(), nullptr);
    watch_items.clear();
    watch_codes.clear();
    LastPref.reset();
    const Node* prototype = item_template.get();
    if (!list || !prototype) {
        log("room browser: no list or no item template; nothing listed");
        return;
    }

    RoomFilter wanted = filter();
    int money = coins();
    Node* previous = nullptr;
    auto lay = [&](const core::modelroom& room, bool running) -> Node& {
        Node& item = engine().instantiate(*prototype, list);
        fill_item(item, room, running);
        float y = previous ? previous->local_position().y - previous->size().y - space : kFirstItemY;
        item.set_local_position({0, y, item.local_position().z});
        previous = &item;
        return item;
    };
    for (std::size_t i = 0; i < rooms.size(); ++i)
        if (room_listed(rooms[i], wanted, money))
            items[i] = &lay(rooms[i], false);
    // The tables that play now come after those that wait: a seat first, a game to watch after.
    for (const core::modelroom& room : rooms_to_watch()) {
        watch_items.emplace_back(&lay(room, true));
        watch_codes.push_back(room.code);
    }
    LastPref = previous;
    fit_content(*list);
}

void ListOfRooms::fit_content(Node& list)
{
    // A scroll view measures its content by the content's own rectangle: it spans from the view's
    // top down to below the last item, so that every listed room can be scrolled to. The origin the
    // items are laid from stays where it is (the pivot moves instead). At rest that origin is the
    // view's own (the list eases back to 0), so the view's rectangle gives the content's top.
    const Node* view = list.parent();
    const float top = view ? view->rect_max().y : kFirstItemY;
    float bottom = view ? view->rect_min().y : 0;
    if (const Node* last = LastPref.get())
        bottom = std::min(bottom, last->local_position().y + last->rect_min().y - space);
    const float height = top - bottom;
    if (height <= 0)
        return;
    // The items hang from the content's anchor point, which moves with its rectangle: they are put
    // back where they were laid.
    std::vector<platform::Vec3> laid;
    for (std::size_t i = 0; i < list.child_count(); ++i)
        laid.push_back(list.child(i)->local_position());
    list.set_size({list.size().x, height});
    list.set_pivot({list.pivot().x, -bottom / height});
    for (std::size_t i = 0; i < list.child_count(); ++i)
        list.child(i)->set_local_position(laid[i]);
}

void ListOfRooms::SynsRooms()
{
    // Only the texts that an allrooms line carries are refreshed; which rooms are listed is the
    // business of the next roomlist.
    Node* list = Content.get();
    if (!list)
        return;
    for (std::size_t i = 0; i < list->child_count(); ++i) {
        Node* item = list->child(i);
        if (item->destroy_requested())
            continue;
        auto code = core::parse_decimal(item->name());
        const core::modelroom* line = code ? find_in_allrooms(*code) : nullptr;
        Node* body = item->child(room_item::kBody);
        if (!line || !body)
            continue;
        set_text(body->child(room_item::kStake), line->Stol);
        set_text(body->child(room_item::kPlayers),
                 std::to_string(line->kolvoPlayers) + "/" + std::to_string(line->MaxPLayers));
    }
    // The running rooms come with this list: when they are not the ones shown (a game began or
    // ended), the list is laid again.
    std::vector<int> running;
    for (const core::modelroom& room : rooms_to_watch())
        running.push_back(room.code);
    if (running != watch_codes)
        AsynsRooms();
    if (auto* friends = engine().find_component<FriendsList>("Firiends"))
        friends->show_tables();
}

// ---- Scrolling -----------------------------------------------------------------------------------

void ListOfRooms::Scrrooll(bool scrol) { isScroll = scrol; }

void ListOfRooms::fixed_update(float)
{
    Node* list = Content.get();
    if (isScroll || (items.empty() && watch_items.empty()) || !list)
        return;
    platform::Vec3 at = list->local_position();
    if (at.y < 0) {
        at = {0, platform::smoothstep(at.y, 0, speed), at.z};
        list->set_local_position(at);
    }
    Node* last = LastPref.get();
    if (!last || last->destroy_requested())
        return;
    float last_y = last->local_position().y;
    if (last_y - kFirstItemY > -at.y) {
        at.y = platform::smoothstep(at.y, -800 - last_y, speed);
        list->set_local_position(at);
    }
}

// ---- Filters -------------------------------------------------------------------------------------

void ListOfRooms::OpenSet() { show(PanelWithRejims.get(), true); }

void ListOfRooms::SetCost()
{
    Node* slider = CostSl.get();
    if (!slider || !slider->slider())
        return;
    int position = affordable_position(slider->slider()->value(), coins());
    if (position == 0) {
        slider->slider()->set_value_without_notify(0);
        return;
    }
    cost = core::stake_of_position(position);
    set_text(CostTExt.get(), filter_stake_text(position));
}

void ListOfRooms::SetPlayers()
{
    Node* slider = PlarSL.get();
    if (!slider || !slider->slider())
        return;
    float value = slider->slider()->value();
    Players = static_cast<int>(value);
    set_text(PlarText.get(), players_text(value));
}

void ListOfRooms::SetRejim(int num)
{
    if (num < 0 || num > 5)
        return;
    auto marker = [this](int k) -> Node* {
        Node* button = RejimiTogGam[static_cast<std::size_t>(k)].get();
        return button ? button->child(0) : nullptr;
    };
    int partner = num % 2 == 0 ? num + 1 : num - 1;
    show(marker(num), true);
    show(marker(partner), false);
    // Within each pair the odd button turns its flag on, except for flag c, where the even one does.
    bool odd = num % 2 == 1;
    switch (num / 2) {
    case 0: perevoda = odd; break;
    case 1: podkita = odd; break;
    case 2: kozurs = !odd; break;
    }
}

void ListOfRooms::Primenit()
{
    if (Node* button = OFON.get())
        button->add_button().interactable = true;
    if (Node* caption = FUCKOFF.get()) {
        caption->set_color(kSortingOnColour);
        set_text(caption, kSortingOn);
    }
    SORTING = true;
    show(PanelWithRejims.get(), false);
    // The list follows the filters the player applied now; waiting for the server's next room
    // list (sent when some room changes) left it as it was.
    AsynsRooms();
}

void ListOfRooms::OFFSORT()
{
    Node* caption = FUCKOFF.get();
    bool on_now = caption && caption->text() && caption->text()->text == kSortingOn;
    if (caption) {
        caption->set_color(on_now ? kSortingOffColour : kSortingOnColour);
        set_text(caption, on_now ? kSortingOff : kSortingOn);
    }
    SORTING = !on_now;
    AsynsRooms();
}

} // namespace durak::lobby
