#pragma once
// The leaderboards and a player's figures as they travel (ours; docs/server-protocol.md,
// "Leaderboards and statistics"). The client asks "Leaders:" board ":" own name and gets
// "Leaders:" board "|" a JSON text of the top lines and its own line; it asks "PlayerStats:"
// nickname and gets "PlayerStats|" a JSON text of that player's level and figures.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace durak::core {

// The boards by number, as in the command: the week's wins, the level with its experience.
inline constexpr int kBoardWeekWins = 0;
inline constexpr int kBoardLevel = 1;
inline constexpr std::size_t kLeadersShown = 50;

inline constexpr std::string_view kLeadersNotice = "Leaders:";
inline constexpr std::string_view kPlayerStatsNotice = "PlayerStats|";

// One line of a board; rank 0 for a player the board does not rank.
struct LeaderLine {
    int rank = 0;
    std::string Name;
    std::string Avatar;
    std::string Ramka;
    int Llv = 0;
    int points = 0;
    int week_wins = 0;
    bool operator==(const LeaderLine&) const = default;
};

struct LeadersBoard {
    int board = kBoardWeekWins;
    std::vector<LeaderLine> top;  // best first
    LeaderLine own;
    bool operator==(const LeadersBoard&) const = default;
};

// A player's level and figures.
struct PlayerFigures {
    std::string Name;
    int Llv = 0;
    int games = 0;
    int wins = 0;
    int losses = 0;
    int draws = 0;
    int streak = 0;
    int best_streak = 0;
    int week_wins = 0;
    bool operator==(const PlayerFigures&) const = default;
};

// The notices' texts; nothing only for text that is not UTF-8.
std::optional<std::string> leaders_notice(const LeadersBoard& board);
std::optional<std::string> player_stats_notice(const PlayerFigures& figures);
// Nothing for a text that is not such a notice (another notice, a board number outside 0..1, text
// that is not JSON).
std::optional<LeadersBoard> parse_leaders_notice(std::string_view text);
std::optional<PlayerFigures> parse_player_stats_notice(std::string_view text);

// What a board line shows as its figure: "12 побед" or "Ур. 5 · 120 оп."; the win rate of
// figures in whole percent (0 with no games).
std::string leader_figure(int board, const LeaderLine& line);
int win_rate_percent(const PlayerFigures& figures);

} // namespace durak::core
