/*
 * Builds the nodes of the table's quick phrases and wires them to a table::TableChat component
 * added to the room's own node. The code here sets only layout and starting visibility; clicks are
 * passed to the component, which gets a pointer to each node it works with. Places, own avatar and
 * players' panel are read from the room once, so one that is null at that moment is skipped and
 * its slots in the component stay unset.
 */
#include "scenes/room_chat.h"

#include <string>

#include "core/quick_phrases.h"
#include "platform/handlers.h"
#include "scenes/scene_widgets.h"
#include "table/RoomPlay.h"
#include "table/table_chat.h"

namespace durak::scenes {

using platform::Node;
using platform::Vec2;

namespace {

constexpr Vec2 kBubbleSize{640, 200};
constexpr platform::Color kBubbleText{0.12f, 0.1f, 0.08f, 1};

Node& make_bubble(Node& all, std::string_view name, Vec2 at)
{
    Node& bubble = image(all, name, at, kBubbleSize, "panel_light", {1, 1, 0.94f, 0.97f});
    bubble.set_raycast_target(false);
    label(bubble, "Text", {0, 0}, {610, 180}, "", 64).set_color(kBubbleText);
    Node& picture = image(bubble, "Emoji", {0, 0}, {180, 180}, "emoji_smile");
    picture.set_raycast_target(false);
    bubble.set_active(false);
    return bubble;
}

// Where a place's bubble shows: below its avatar, over the felt, clear of the name above it.
Vec2 bubble_at(const Node& place)
{
    // Bubbles and places are both children of "ALL", so their positions share one space. With a
    // 200-high bubble the top edge is 330 - 100 = 230 below the place's centre, under its turn
    // bar, which ends at 185.
    const auto p = place.local_position();
    return {p.x, p.y - 330};
}

} // namespace

void make_table_chat(platform::Engine&, table::RoomPlay& room, Node& all)
{
    auto& chat = room.node().add_component<table::TableChat>();
    chat.room = &room;

    // ---- The bubbles ----
    for (std::size_t i = 0; i < room.Avatars.size(); ++i)
        if (Node* place = room.Avatars[i].get())
            chat.bubbles[i] = &make_bubble(all, "Bubble" + std::to_string(i), bubble_at(*place));
    if (Node* mine = room.MyAvatar.get()) {
        const auto p = mine->local_position();
        chat.bubbles[table::TableChat::kOwnBubble] = &make_bubble(all, "BubbleOwn", {p.x + 560, p.y + 60});
    }

    // ---- The panel: the phrases in two columns, the emoji in a row under them ----
    Node& panel = image(all, kPhrasePanel, {1300, 380}, {1780, 1640}, "panel", {0.08f, 0.09f, 0.12f, 0.95f});
    label(panel, "Title", {-120, 700}, {1200, 120}, "Фразы", 64);
    for (int number = 0; number < core::kQuickPhraseCount; ++number) {
        Vec2 at;
        Vec2 size;
        if (core::is_emoji(number)) {
            const int column = number - core::kPhraseCount;
            at = {-700.0f + 200.0f * static_cast<float>(column), -640};
            size = {180, 180};
        } else {
            // Even numbers go left and odd ones right, and the integer division gives both of a
            // pair the same row: 4 and 5 land at y = 520 - 200 * 2 = 120.
            at = {number % 2 == 0 ? -420.0f : 420.0f, 520.0f - 200.0f * static_cast<float>(number / 2)};
            size = {800, 170};
        }
        Node& choice = core::is_emoji(number)
                           ? image(panel, "Phrase" + std::to_string(number), at, size, core::emoji_sprite(number))
                           : button(panel, "Phrase" + std::to_string(number), at, size, core::phrase_text(number),
                                    "button_blue", 50);
        // The number is captured by value because the click comes long after the loop has ended.
        clicks(choice).on_click.add(platform::call_on(chat, [number](table::TableChat& c) { c.say(number); }));
        // Pushed in number order, so an index in choices is also the phrase's number.
        chat.choices.push_back(&choice);
    }
    Node& close = button(panel, "Close", {790, 700}, {130, 130}, "X", "button_red", 56);
    clicks(close).on_click.add(platform::call_on(chat, [](table::TableChat& c) { c.open_panel(false); }));
    panel.set_active(false);
    chat.panel = &panel;

    // The panel's top edge is at 380 + 820 = 1200 and this button's bottom at 1380 - 65 = 1315, so
    // the open panel leaves it free for the closing tap.
    Node& open = button(all, kPhraseOpenButton, {2330, 1380}, {400, 130}, "ФРАЗЫ", "button_blue", 50);
    clicks(open).on_click.add(platform::call_on(chat, [](table::TableChat& c) {
        c.open_panel(!(c.panel && c.panel->active_self()));
    }));
    chat.opener = &open;
    // How many watch the table, under the button.
    Node& watchers = label(all, "Watchers", {2330, 1255}, {500, 90}, "", 52);
    watchers.set_active(false);
    chat.watchers = &watchers;

    // ---- Muting, on the players' panel under the nickname ----
    if (Node* about = room.PanelAbout.get()) {
        // Fits between the nickname, which ends at y = 90, and the friend button, which starts at
        // -165: this one spans 35 to -115.
        Node& mute = button(*about, kMuteButton, {300, -40}, {700, 150}, "Заглушить", "button_grey", 50);
        clicks(mute).on_click.add(platform::call_on(chat, [](table::TableChat& c) { c.toggle_mute(); }));
        mute.set_active(false);
        chat.mute_button = &mute;
        Node& figures = label(*about, "Figures", {0, -440}, {1400, 130}, "", 44);
        chat.figures = &figures;
    }
}

} // namespace durak::scenes
