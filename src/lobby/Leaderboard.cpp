/*
 * Shows one leaderboard at a time and the player's own figures, both filled by server answers that
 * arrive later. Choosing a tab clears the rows, shows a waiting text and sends a request; the
 * answer is drawn only if its board is still the current tab. The own figures take a separate
 * path: update() asks for them once the profile name is known, and the answer goes to the profile
 * text.
 */
#include "lobby/Leaderboard.h"

#include "core/ClientSript.h"
#include "core/GameManager.h"
#include "core/unicode_text.h"
#include "lobby/MainScript.h"
#include "platform/view.h"

namespace durak::lobby {

namespace view = platform::view;
using platform::Node;

namespace {

core::ClientSript* connection(const platform::Engine& engine)
{
    return engine.find_component<core::ClientSript>("Client");
}

} // namespace

void LeaderboardPanel::open()
{
    if (Node* p = panel.get()) {
        p->set_active(true);
        p->set_as_last_sibling();
    }
    // Reopening keeps the last tab but asks the server again.
    show_tab(m_tab);
}

void LeaderboardPanel::close() { view::show(panel, false); }

void LeaderboardPanel::show_tab(int board)
{
    // Any number other than kBoardLevel selects the weekly wins, so m_tab stays one of the two
    // boards.
    m_tab = board == core::kBoardLevel ? core::kBoardLevel : core::kBoardWeekWins;
    for (std::size_t i = 0; i < tabs.size(); ++i)
        view::set_sprite(tabs[i].get(), static_cast<int>(i) == m_tab ? "tab_current" : "tab");
    // The old lines go at once, or they would stand under the new tab until its answer comes.
    for (auto& row : rows)
        view::show(row, false);
    view::set_text(own_line, "");
    view::show(waiting, true);
    view::set_text(waiting, "Загрузка…");
    if (core::ClientSript* client = connection(engine()))
        client->Leaders(m_tab);
}

void LeaderboardPanel::leaders(const core::LeadersBoard& board)
{
    if (board.board != m_tab)
        return;  // an answer for the tab left a moment ago
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Node* row = rows[i].get();
        if (!row)
            continue;
        // With 50 rows and 3 lines, rows 0 to 2 are filled and the rest hidden; lines beyond the
        // last row are not shown.
        if (i >= board.top.size()) {
            row->set_active(false);
            continue;
        }
        const core::LeaderLine& line = board.top[i];
        view::set_text(row->find_child("Rank"), std::to_string(line.rank));
        // A player without an avatar gets the picture "1avatarka".
        view::set_sprite(row->find_child("Avatar"), (line.Avatar.empty() ? "1" : line.Avatar) + "avatarka");
        view::set_text(row->find_child("Name"), line.Name);
        view::set_text(row->find_child("Level"), std::to_string(line.Llv));
        view::set_text(row->find_child("Figure"), core::leader_figure(board.board, line));
        row->set_active(true);
    }
    // The waiting line doubles as the empty-board message, so it stays visible only when no lines
    // came.
    view::show(waiting, board.top.empty());
    view::set_text(waiting, board.board == core::kBoardWeekWins ? "На этой неделе ещё никто не побеждал" : "Пока никого нет");
    view::set_text(own_line, own_text(board.board, board.own));
}

void LeaderboardPanel::player_figures(const core::PlayerFigures& figures)
{
    const std::string own = core::GameManager::of(engine()).Name;
    if (core::lower_case(figures.Name) == core::lower_case(own))
        view::set_text(profile_figures, profile_text(figures));
}

int LeaderboardPanel::rows_shown() const
{
    int shown = 0;
    for (const auto& row : rows)
        shown += view::shown(row.get()) ? 1 : 0;
    return shown;
}

std::string LeaderboardPanel::profile_text(const core::PlayerFigures& f)
{
    return "Игр: " + std::to_string(f.games) + " · Побед: " + std::to_string(f.wins) + " (" +
           std::to_string(core::win_rate_percent(f)) + "%) · Лучшая серия: " + std::to_string(f.best_streak);
}

std::string LeaderboardPanel::own_text(int board, const core::LeaderLine& own)
{
    // A rank of 0 or less means the player has no place on this board.
    if (own.rank <= 0)
        return board == core::kBoardWeekWins ? "Вы: на этой неделе ещё нет побед" : "Вы: пока без места";
    return "Вы: " + std::to_string(own.rank) + " место · " + core::leader_figure(board, own);
}

void LeaderboardPanel::update(float)
{
    // The own figures once a scene, when the server has answered the sign-in.
    if (m_asked_figures)
        return;
    const MainScript* m = menu.get();
    core::ClientSript* client = connection(engine());
    // Until the menu, the connection and the name are all there, each frame tries again; the flag
    // is set only after the request goes out.
    if (!m || !client || m->MineInfo.Name.empty())
        return;
    client->PlayerStats(m->MineInfo.Name);
    m_asked_figures = true;
}

} // namespace durak::lobby
