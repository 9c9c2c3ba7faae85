/*
 * Builds the leaderboard's nodes and hands them to one lobby::LeaderboardPanel. The component is
 * made first, because the figures line, tabs, rows and buttons are stored in its fields or bound
 * to its methods as they are created. The rows are made up front, blank and hidden, and the panel
 * itself starts hidden until the board's open() is called from the button on the main page.
 */
#include "scenes/menu_leaders.h"

#include <string>

#include "core/connection_targets.h"
#include "core/leaderboards.h"
#include "lobby/Leaderboard.h"
#include "lobby/MainScript.h"
#include "platform/handlers.h"
#include "scenes/scene_widgets.h"

namespace durak::scenes {

using platform::Node;
using platform::Vec2;

namespace {

constexpr float kRowStep = 84;
// 7.5 steps of 84 make the view 630 high, so the last visible row is cut in half.
constexpr Vec2 kViewport{1240, kRowStep * 7.5f};

Node& make_row(Node& content, std::size_t index)
{
    // Offsets run down from the content's top edge: row 0 is centred at -42, row 1 at -126. The
    // picture is 8 shorter than the step, which leaves the gap between rows.
    Node& row = image(content, "Row" + std::to_string(index), {0, -kRowStep * (static_cast<float>(index) + 0.5f)},
                      {1200, kRowStep - 8}, "panel_light", {1, 1, 1, index % 2 == 0 ? 0.16f : 0.08f});
    row.set_raycast_target(false);
    label(row, "Rank", {-540, 0}, {100, 70}, "", 38);
    Node& avatar = image(row, "Avatar", {-440, 0}, {70, 70}, "1avatarka");
    avatar.set_raycast_target(false);
    label(row, "Name", {-130, 0}, {520, 70}, "", 38, platform::TextAlign::MiddleLeft);
    Node& level = image(row, "LevelBadge", {230, 0}, {70, 70}, "level_badge");
    level.set_raycast_target(false);
    Node& level_text = label(row, "Level", {230, 0}, {70, 70}, "", 30);
    level_text.text()->bold = true;
    label(row, "Figure", {450, 0}, {320, 70}, "", 36, platform::TextAlign::MiddleRight);
    row.set_active(false);
    return row;
}

} // namespace

void make_leaderboard(Node& canvas, Node& main_page, lobby::MainScript& menu)
{
    // The component sits on a node of its own, not on the panel, because the panel is switched off
    // below.
    Node& host = group(canvas, core::kLeadersHost, {0, 0}, {10, 10});
    auto& board = host.add_component<lobby::LeaderboardPanel>();
    board.menu = &menu;

    // ---- The figures line on the profile panel, under the chosen table ----
    if (Node* profile = main_page.find_child("Prof")) {
        // Without a "Prof" node the figures line is not made and board.profile_figures stays
        // unset.
        Node& figures = label(*profile, kProfileFigures, {0, -162}, {700, 36}, "", 26);
        figures.set_color({0.9f, 0.92f, 1, 1});
        board.profile_figures = &figures;
    }

    // ---- The panel ----
    Node& shade = backdrop(canvas, "LeadersShade", {0, 0, 0, 0.6f});
    Node& panel = image(canvas, kLeadersPanel, {0, -20}, {1320, 1000}, "panel", {0.08f, 0.09f, 0.12f, 0.97f});
    label(panel, "Title", {-380, 440}, {500, 90}, "Рейтинг", 56);
    const char* captions[2] = {"За неделю", "По уровню"};
    for (int tab = 0; tab < 2; ++tab) {
        Node& t = button(panel, "Tab" + std::to_string(tab), {80.0f + 300.0f * static_cast<float>(tab), 440},
                         {280, 80}, captions[tab], "tab", 34);
        clicks(t).on_click.add(platform::call_on(board, [tab](lobby::LeaderboardPanel& b) { b.show_tab(tab); }));
        board.tabs.push_back(&t);
    }
    Node& close = button(panel, "Close", {590, 440}, {90, 90}, "X", "button_red", 44);
    clicks(close).on_click.add(platform::call_on(board, [](lobby::LeaderboardPanel& b) { b.close(); }));

    Node& view = group(panel, "Rows", {0, 20}, kViewport);
    Node& content = group(view, "Content", {0, kViewport.y / 2},
                          {kViewport.x, kRowStep * static_cast<float>(core::kLeadersShown)});
    content.set_pivot({0.5f, 1});
    // The position is set again after the pivot moved to the top edge, so that this edge meets the
    // view's top at 315.
    content.set_local_position({0, kViewport.y / 2, 0});
    view.add_scroll_area().content = &content;
    // Rows are added in index order, so board.rows[i] is the node named "Row" + i.
    for (std::size_t i = 0; i < core::kLeadersShown; ++i)
        board.rows.push_back(&make_row(content, i));
    Node& waiting = label(panel, "Waiting", {0, 100}, {1100, 80}, "", 38);
    board.waiting = &waiting;

    Node& own = image(panel, "Own", {0, -420}, {1200, 90}, "panel_light", {1, 0.85f, 0.3f, 0.25f});
    own.set_raycast_target(false);
    Node& own_text = label(own, "Text", {0, 0}, {1160, 80}, "", 40);
    board.own_line = &own_text;
    panel.set_active(false);
    shade_while_shown(shade, panel);
    board.panel = &panel;

    Node& open = button(main_page, kLeadersOpenButton, {-520, 365}, {320, 80}, "Рейтинг", "button_blue", 38);
    clicks(open).on_click.add(platform::call_on(board, [](lobby::LeaderboardPanel& b) { b.open(); }));
}

} // namespace durak::scenes
