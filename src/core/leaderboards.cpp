/*
 * Converts leaderboards and player figures to notice texts and back, and words the figures for
 * display. Each notice is a fixed prefix followed by JSON, with the board number and a bar in
 * between for leaderboards. The writers and parsers are pairs that must use the same member names.
 * A parser tests the prefix first and gives nothing for another notice, so a caller can try it on
 * a text of unknown kind.
 */
#include "core/leaderboards.h"

#include "core/text_fields.h"
#include "platform/json.h"

namespace durak::core {

namespace {

platform::JsonWriter line_json(const LeaderLine& line)
{
    platform::JsonWriter w;
    w.set_int("Rank", line.rank)
        .set_string("Name", line.Name)
        .set_string("Avatar", line.Avatar)
        .set_string("Ramka", line.Ramka)
        .set_int("Llv", line.Llv)
        .set_int("Points", line.points)
        .set_int("WeekWins", line.week_wins);
    return w;
}

// The values fill LeaderLine by position, so their order must follow its declaration: swapping two
// of the int members would still compile and put points in the wrong field.
LeaderLine line_of(const platform::JsonView& v)
{
    return LeaderLine{v.int_member("Rank"),  v.string_member("Name"),   v.string_member("Avatar"),
                      v.string_member("Ramka"), v.int_member("Llv"), v.int_member("Points"),
                      v.int_member("WeekWins")};
}

// Russian plural of "победа" after a count.
std::string_view wins_word(int n)
{
    const int tens = n % 100, ones = n % 10;
    // The teens go first because their last digit misleads: 11 and 112 take "побед", while 21
    // takes "победа" and 22 "победы".
    if (tens >= 11 && tens <= 14)
        return "побед";
    if (ones == 1)
        return "победа";
    if (ones >= 2 && ones <= 4)
        return "победы";
    return "побед";
}

} // namespace

std::optional<std::string> leaders_notice(const LeadersBoard& board)
{
    std::vector<platform::JsonWriter> lines;
    for (const LeaderLine& line : board.top)
        lines.push_back(line_json(line));
    platform::JsonWriter w;
    w.set_objects("Top", lines).set_object("Own", line_json(board.own));
    auto text = w.text();
    if (!text)
        return std::nullopt;
    // Board 1 gives "Leaders:1|" and then the JSON object.
    return std::string(kLeadersNotice) + std::to_string(board.board) + "|" + *text;
}

std::optional<LeadersBoard> parse_leaders_notice(std::string_view text)
{
    if (!text.starts_with(kLeadersNotice))
        return std::nullopt;
    text.remove_prefix(kLeadersNotice.size());
    // The first bar is the separator, as only the board number stands before it; later bars, say
    // in a nickname, stay in the JSON.
    const auto bar = text.find('|');
    if (bar == std::string_view::npos)
        return std::nullopt;
    const auto board = parse_decimal(text.substr(0, bar));
    if (!board || (*board != kBoardWeekWins && *board != kBoardLevel))
        return std::nullopt;
    auto doc = platform::JsonDocument::parse(text.substr(bar + 1));
    if (!doc)
        return std::nullopt;
    LeadersBoard out;
    out.board = *board;
    const platform::JsonView top = doc->root().array_member("Top");
    // Lines beyond the first 50 are dropped, which bounds the list whatever the text holds.
    for (std::size_t i = 0; i < top.size() && i < kLeadersShown; ++i)
        out.top.push_back(line_of(top.element(i)));
    out.own = line_of(doc->root().object_member("Own"));
    return out;
}

std::optional<std::string> player_stats_notice(const PlayerFigures& f)
{
    platform::JsonWriter w;
    w.set_string("Name", f.Name)
        .set_int("Llv", f.Llv)
        .set_int("Games", f.games)
        .set_int("Wins", f.wins)
        .set_int("Losses", f.losses)
        .set_int("Draws", f.draws)
        .set_int("Streak", f.streak)
        .set_int("BestStreak", f.best_streak)
        .set_int("WeekWins", f.week_wins);
    auto text = w.text();
    if (!text)
        return std::nullopt;
    return std::string(kPlayerStatsNotice) + *text;
}

std::optional<PlayerFigures> parse_player_stats_notice(std::string_view text)
{
    if (!text.starts_with(kPlayerStatsNotice))
        return std::nullopt;
    auto doc = platform::JsonDocument::parse(text.substr(kPlayerStatsNotice.size()));
    if (!doc)
        return std::nullopt;
    const platform::JsonView v = doc->root();
    // Filled by position as well: eight ints in a row, so keep them in PlayerFigures' order.
    return PlayerFigures{v.string_member("Name"),   v.int_member("Llv"),      v.int_member("Games"),
                         v.int_member("Wins"),      v.int_member("Losses"),   v.int_member("Draws"),
                         v.int_member("Streak"),    v.int_member("BestStreak"), v.int_member("WeekWins")};
}

std::string leader_figure(int board, const LeaderLine& line)
{
    // Any number other than kBoardLevel falls through to the week's wins.
    if (board == kBoardLevel)
        return "Ур. " + std::to_string(line.Llv) + " · " + std::to_string(line.points) + " оп.";
    return std::to_string(line.week_wins) + " " + std::string(wins_word(line.week_wins));
}

int win_rate_percent(const PlayerFigures& f)
{
    // Adding half of games before dividing rounds to nearest: 2 wins in 3 games give (200 + 1) / 3
    // = 67, not 66. The product is long long since wins * 100 would overflow a 32-bit int above
    // some 21 million.
    return f.games > 0 ? static_cast<int>((static_cast<long long>(f.wins) * 100 + f.games / 2) / f.games) : 0;
}

} // namespace durak::core
