#pragma once
// The menu's leaderboards and the player's own figures (ours). "Рейтинг" opens a panel with two
// tabs, the wins of this week and the level; each lists the server's top 50 with avatar,
// nickname, level and figure, and the player's own place and figure under them, even outside the
// top. The profile panel shows the player's games, wins, win rate and best streak. Both ask the
// server (core/leaderboards.h) and fill in when it answers; the component sits on kLeadersHost,
// which stays active, so the connection finds it whether the panel shows or not.

#include <string>
#include <vector>

#include "core/connection_targets.h"
#include "core/leaderboards.h"
#include "platform/engine.h"

namespace durak::lobby {

class MainScript;

class LeaderboardPanel final : public platform::ComponentOf<LeaderboardPanel>, public core::LeadersCalls {
public:
    // ---- Scene references ----------------------------------------------------------------------
    platform::Ref<MainScript> menu;
    platform::Ref<platform::Node> panel;
    std::vector<platform::Ref<platform::Node>> tabs;    // by board number
    std::vector<platform::Ref<platform::Node>> rows;    // children "Rank", "Avatar", "Name", "Level", "Figure"
    platform::Ref<platform::Node> own_line, waiting;    // the own place; "Загрузка…" until the answer
    platform::Ref<platform::Node> profile_figures;      // the text on the profile panel

    // ---- Operations ------------------------------------------------------------------------------
    void open();
    void close();
    void show_tab(int board);
    void leaders(const core::LeadersBoard& board) override;
    void player_figures(const core::PlayerFigures& figures) override;

    // ---- Reading, for the pilot and tests ----------------------------------------------------------
    int tab() const { return m_tab; }
    int rows_shown() const;                              // rows filled from the latest answer
    static std::string profile_text(const core::PlayerFigures& figures);
    static std::string own_text(int board, const core::LeaderLine& own);

    void update(float dt) override;

private:
    int m_tab = core::kBoardWeekWins;
    bool m_asked_figures = false;
};

} // namespace durak::lobby
