#pragma once
// What both account stores share: the limits and rules that do not depend on the database, and the
// texts built from stored rows. Only the stores include it.

#include "platform/result.h"
#include "server/store/account_store.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace durak::server {

inline constexpr std::int64_t kMaxBalance = std::numeric_limits<std::int32_t>::max();

// What a store operation does to the database: a read takes no write lock (SQLite) and is one
// statement (PostgreSQL); a write is one transaction that takes its locks first.
enum class Access { Read, Write };
inline constexpr std::size_t kMaxAlertBytes = 1024;

// One step of a store's schema: it brings a database from the previous version to its own. A store
// applies them in order, one transaction each; an entry is never changed once released, and a new
// need gets a new entry at the end.
struct Migration {
    int version;
    const char* sql;
};

// Text from outside goes into a log line shortened and without control characters.
std::string printable(std::string_view text);
std::string account_subject(AccountId account);

// The next level's threshold is the old one times 2.5, rounded up; it stops growing at the largest
// value the profile can carry, where it is in effect out of reach.
std::int64_t next_threshold(std::int64_t threshold);

platform::Status validate_achievement(std::int32_t number, std::int32_t step);
platform::Status validate_settings(const StoreSettings& s);

std::string join(const std::vector<std::string>& parts, char separator);
std::string join_numbers(const std::vector<AccountId>& numbers, std::string_view separator);

// One row of `accounts`, as both stores read it.
struct AccountRow {
    AccountId id = 0;
    std::string name_key;
    std::string name;
    std::int64_t coins = 0;
    std::int64_t premium_coins = 0;
    std::int64_t level = 0;
    std::int64_t points = 0;
    std::int64_t points_to_next = 0;
    std::int64_t wins = 0;
    std::string koloda;
    std::string avatar;
    std::string ramka;
    std::string stol;
    std::string alert;
    std::optional<std::int64_t> last_premium_video;
    std::int64_t held_stake = 0;
    std::string held_by; // the server holding the stake (PostgreSQL only)

    std::int64_t balance(Currency currency) const { return currency == Currency::Coins ? coins : premium_coins; }
    std::int64_t& balance(Currency currency) { return currency == Currency::Coins ? coins : premium_coins; }
};

// Points added to a level's progress, with every level-up they reach.
struct LevelProgress {
    std::int64_t points = 0;
    std::int64_t threshold = 0;
    std::int32_t gained = 0;
};
LevelProgress add_points(std::int64_t points, std::int64_t threshold, std::int64_t earned);

// A finished game applied to the account's row as read under its lock: the coins, the points with
// every level-up and the win. Refused, leaving the row as it was, when the points are negative or
// the coins would leave their range. Gives the levels gained.
platform::Result<std::int32_t> apply_settlement(AccountRow& row, const GameSettlement& settlement);

// The checks of a registration that need no database; the nickname's key when they pass.
platform::Result<std::string> check_registration(std::string_view nickname, std::string_view avatar,
                                                 std::optional<std::string_view> display);

// Device keys: a public key is 64 lower-case hex digits (32 bytes), a transfer code's digest 64 as
// well (SHA-256); a transfer code takes this many wrong tries before it is void.
inline constexpr std::int64_t kTransferCodeAttempts = 5;
platform::Status validate_device_key(std::string_view key);
platform::Status validate_digest(std::string_view digest);

// An achievement as `Player.Dostijeniy` lists it: "number", or "number-step".
std::string achievement_text(std::int64_t number, std::int64_t step);

// The records built from stored rows.
PlayerProfile make_profile(const AccountRow& row, const std::array<std::vector<std::string>, 4>& owned,
                           std::string friends, std::string achievements);
FriendSummary make_friend_summary(const AccountRow& row, std::string friends);

// The `WhatBotToJson` text of the owned identifiers, one list per kind indexed by ItemKind.
std::string what_bot_text(const std::array<std::vector<std::string>, 4>& owned);

// --- Statistics (ours) ------------------------------------------------------------------------------

// What the store keeps per account for its statistics.
struct StatsRow {
    AccountId account = 0;
    PlayerStats stats;
    std::int64_t week_start = 0;    // the week stats.week_wins counts in, seconds since 1970
};

// Monday 00:00 UTC of the week that holds the moment, in seconds since 1970.
std::int64_t week_start(std::int64_t unix_seconds);
// The figures as seen in the week starting at `week`: a row of an earlier week has no wins in it.
PlayerStats stats_in_week(const StatsRow& row, std::int64_t week);
// Counts one game's result into the row, in the week starting at `week`.
void count_result(StatsRow& row, GameResult result, std::int64_t week);

} // namespace durak::server
