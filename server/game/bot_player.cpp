/*
 * Creates the bots that sit at a table, describes them as profiles and paces their moves. A bot's
 * seat records its name but not its look, so the profile is found again by looking that name up in
 * the fixed table. Choosing a move is left to the move advisor, while names and delays draw on the
 * caller's seeded generator.
 */
#include "server/game/bot_player.h"

#include "server/game/move_advisor.h"

#include <array>
#include <string_view>
#include <vector>

namespace durak::server {

namespace {

struct BotLook {
    std::string_view name;
    std::string_view avatar; // one of the catalogue's avatars
};

// More names than a table has seats, so a table never runs out. The space keeps every one of them
// apart from the nicknames people register.
constexpr std::array<BotLook, 12> kBots = {{
    {"Бот Миша", "3"},
    {"Бот Саша", "5"},
    {"Бот Катя", "8"},
    {"Бот Петя", "2"},
    {"Бот Лена", "10"},
    {"Бот Дима", "4"},
    {"Бот Оля", "9"},
    {"Бот Ваня", "6"},
    {"Бот Таня", "11"},
    {"Бот Гоша", "7"},
    {"Бот Света", "12"},
    {"Бот Вова", "1"},
}};

bool name_taken(const Room& room, std::string_view name)
{
    // Empty seats are skipped before their name is read.
    for (const auto& seat : room.seats())
        if (seat && seat->name == name)
            return true;
    return false;
}

} // namespace

// --- Seating --------------------------------------------------------------------------------------

Seat make_bot(const Room& room, SeededRandom& random)
{
    std::vector<std::string_view> free;
    for (const BotLook& look : kBots)
        if (!name_taken(room, look.name))
            free.push_back(look.name);
    Seat bot;
    bot.bot = true;
    // With no free name the first one is reused and no draw is made, which also keeps a bound of 0
    // away from below().
    bot.name = std::string(free.empty() ? kBots[0].name : free[random.below(static_cast<std::uint32_t>(free.size()))]);
    return bot;
}

FriendSummary bot_summary(const Seat& bot)
{
    FriendSummary summary;
    summary.Name = bot.name;
    // Avatar "1" remains when the name is not in the table.
    summary.Llv = 1;
    summary.Avatar = "1";
    for (const BotLook& look : kBots)
        if (look.name == bot.name)
            summary.Avatar = std::string(look.avatar);
    summary.Ramka = "1";
    summary.Koloda = "def";
    return summary;
}

// --- Playing --------------------------------------------------------------------------------------

std::optional<Move> bot_move(const GameRules& game, int seat)
{
    return suggest_move(game, seat);
}

std::chrono::milliseconds bot_think_time(std::chrono::milliseconds typical, SeededRandom& random)
{
    // For 1000 ms the spread is 400, so the result lies between 800 and 1200 ms; the + 1 below
    // makes the upper end reachable. Under 3 ms the spread rounds to 0 and nothing is drawn.
    const auto spread = typical.count() * 2 / 5; // 0.8 to 1.2 times
    const auto offset = spread > 0 ? static_cast<std::int64_t>(random.below(static_cast<std::uint32_t>(spread + 1))) : 0;
    return std::chrono::milliseconds(typical.count() * 4 / 5 + offset);
}

} // namespace durak::server
