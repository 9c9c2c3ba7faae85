#pragma once
// The accounts behind one interface: nickname, balances, level and points, wins, owned and chosen
// cosmetics, friends, the pending alert, achievements, the held stake and the time of the last
// premium-coin video. The lobby, the table and the entry server call it. Its rules are written once
// (`server/store/transactional_store.h`) over two backends:
// SQLite (`server/store/sqlite_store.h`, the embedded default, one server per file) and PostgreSQL
// (`server/store/postgres_store.h`, several game servers sharing one economy). `open_account_store`
// picks one from the `store` setting; docs/server-storage.md describes both schemas.
//
// Durability: every operation that changes something is one transaction, committed (and synced to
// disk) before the call returns, so a reply sent after a successful call never reflects a change
// that a killed server could lose. A refused operation changes nothing, logs one line saying why
// and returns the reason; callers need not log it again.
//
// Threads: a store is used from one thread at a time. Another thread or process opens its own store
// on the same database; the database's own locking keeps them consistent, and no change of coins or
// held stakes can overspend when two of them act on one account at once. A server's game thread
// reaches its store through a StoreWorker (`server/store/store_worker.h`), which runs posted work on
// a thread of its own and hands the results back; `post` is how a caller that can wait for its
// answer asks, and on any other store it runs at once.

#include "core/commands.h"
#include "platform/result.h"
#include "server/store/catalogue.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace durak::server {

// --- Values ---------------------------------------------------------------------------------------

using AccountId = std::int64_t;

// The server's own clock, passed in by the caller so that tests step it exactly.
using StoreTime = std::chrono::sys_seconds;

// The two rewards of a watched video: "don" (premium coins, once per interval) and "mon" (coins).
enum class VideoReward { Don, Mon };
std::optional<VideoReward> parse_video_reward(std::string_view word);

// Values the server is configured with; open refuses negative amounts, a level below 1 and a
// threshold below 1.
struct StoreSettings {
    std::int32_t start_coins = 1'000;            // a new account's balances, level and threshold
    std::int32_t start_premium_coins = 0;
    std::int32_t start_level = 1;
    std::int32_t start_points_to_next = 100;
    std::int32_t don_video_premium_coins = core::kPremiumVideoCoins; // paid for a "don" video
    std::int32_t mon_video_coins = 200;          // paid for a "mon" video
    std::chrono::seconds don_video_interval = std::chrono::hours(2);
};

// Everything the `Player` record carries, under the record's own field names.
struct PlayerProfile {
    std::string Name;               // display form of the nickname
    std::string Friends;            // friends' display names joined by ':', in the order added
    std::int32_t Monets = 0;
    std::int32_t DonMonets = 0;
    std::int32_t Llv = 0;
    std::int32_t To_Next_Llv = 0;
    std::int32_t NowPoints = 0;
    std::string WhatBot;            // `WhatBotToJson` text: owned identifiers per kind
    std::string Dostijeniy;         // recorded achievements: "number" or "number-step", joined by ':'
    bool VIP = false;
    std::string VWhenIWhen_Bot_VIP;
    std::string Alert;
    std::string Avatar;
    std::string Ramka;
    std::string Koloda;
    std::string StolSprite;
    std::int32_t Pobed = 0;
};

// One entry of a friends list, under the `Friend` record's field names.
struct FriendSummary {
    std::string Name;
    std::int32_t Llv = 0;
    bool VIP = false;
    std::string Avatar;
    std::string Ramka;
    std::string Koloda;
    std::string Friends;            // that friend's own friends, as in `PlayerProfile::Friends`
};

// --- Statistics and leaderboards (ours) -------------------------------------------------------------

// What one game counts in a player's statistics. Played: the player's game, which the table
// finished for them after their time-outs, so it is no win of theirs.
enum class GameResult : std::uint8_t { Uncounted, Win, Loss, Draw, Played };

// A player's figures. The weekly wins count from Monday 00:00 UTC of the week asked about.
struct PlayerStats {
    std::int64_t games = 0;
    std::int64_t wins = 0;
    std::int64_t losses = 0;        // left holding cards
    std::int64_t draws = 0;
    std::int64_t streak = 0;        // wins in a row up to the last game
    std::int64_t best_streak = 0;
    std::int64_t week_wins = 0;
    bool operator==(const PlayerStats&) const = default;
};

enum class Leaderboard : std::uint8_t { WeekWins, Level };

// One line of a leaderboard: the place (from 1; 0 for a player the board does not rank), who, and
// the figure it is ranked by (the week's wins, or the level with its points).
struct LeaderEntry {
    std::int64_t rank = 0;
    AccountId account = 0;
    std::string name;
    std::string avatar;
    std::string ramka;
    std::int64_t level = 0;
    std::int64_t points = 0;
    std::int64_t week_wins = 0;
};

// The outcome of one finished game for one player. The held stake is consumed; coins_delta is then
// applied to the balance (the winnings, the stake included; negative only for a penalty).
struct GameSettlement {
    std::int64_t coins_delta = 0;
    std::int32_t points = 0;        // experience points earned, 0 or more
    bool won = false;
    // The stake the seat played for, held for it by this server since it sat down; 0 for none. Such
    // a seat is settled only while this server still holds exactly that stake: one given back
    // meanwhile (returned at a start, by another process) is not paid out again.
    std::int64_t stake = 0;
    GameResult result = GameResult::Uncounted; // what the player's statistics count
    StoreTime at{};                 // when the game ended: the week its win counts in
};

// One seat's outcome of a finished table, for settling the whole table at once.
struct SeatSettlement {
    AccountId account = 0;
    GameSettlement settlement;
};

// --- Nicknames ------------------------------------------------------------------------------------

// 3 to 16 code points, each a letter of any script, a decimal digit, '_' or '-'.
platform::Status validate_nickname(std::string_view nickname);
// The form that uniqueness and look-ups compare: the full lower-case form. Nothing for invalid
// UTF-8.
std::optional<std::string> nickname_key(std::string_view nickname);

// --- The store ------------------------------------------------------------------------------------

class AccountStore {
public:
    virtual ~AccountStore() = default; // closes the database; nothing is pending, so there is no shutdown step

    // The database file the server uses when it is given a data directory and no file.
    static std::filesystem::path default_path(const std::filesystem::path& data_directory);

    // Accounts
    // Creates an account for a nickname as the entry server received it (lower-cased by the client),
    // with a starting avatar ("1" or "12"). The display form, when known, is the nickname as typed
    // and must lower-case to the same key. Refused when invalid or taken in any letter case.
    // `device_key`, when given, is the public key (hex) of the registering device, stored with the
    // account in the same transaction.
    virtual platform::Result<AccountId> register_account(std::string_view nickname, std::string_view avatar,
                                                         std::optional<std::string_view> display = std::nullopt,
                                                         std::optional<std::string_view> device_key = std::nullopt) = 0;
    // Replaces the display form (`Player.Name`) with the nickname as the player typed it; refused
    // unless it is a valid nickname with the same key as the account's.
    virtual platform::Status set_display_name(AccountId account, std::string_view display) = 0;
    // The account of a nickname in any letter case; nothing when there is none.
    virtual platform::Result<std::optional<AccountId>> find_account(std::string_view nickname) = 0;
    virtual platform::Result<PlayerProfile> load_profile(AccountId account) = 0;
    // The profiles of several accounts (the players of one table), each answer what `load_profile`
    // would answer for that account, in the same order, read in one snapshot.
    virtual std::vector<platform::Result<PlayerProfile>> load_profiles(std::span<const AccountId> accounts) = 0;
    virtual platform::Result<std::vector<FriendSummary>> load_friends(AccountId account) = 0;

    // Device keys: the public key (hex) of the device that holds the account, and a one-time code
    // that moves it to another device. The store keeps only a digest of the code.
    virtual platform::Result<std::optional<std::string>> device_key(AccountId account) = 0;
    // Gives `key` to an account that has none yet (one made before device keys). True when the
    // account's key is now `key`; false when another key holds it, which stays.
    virtual platform::Result<bool> claim_device_key(AccountId account, std::string_view key) = 0;
    // Keeps a new transfer code's digest until `expires`, replacing an earlier code.
    virtual platform::Status set_transfer_code(AccountId account, std::string_view digest, StoreTime expires) = 0;
    // Moves the account to `key` when `digest` is its code and the code has not expired; the code
    // is then used up. A wrong digest counts against the code, and the fifth voids it. True when
    // the account moved.
    virtual platform::Result<bool> redeem_transfer_code(AccountId account, std::string_view digest,
                                                        std::string_view key, StoreTime now) = 0;

    // Cosmetics
    // Makes an owned item the chosen one of its kind.
    virtual platform::Status choose_item(AccountId account, ItemKind kind, std::string_view id) = 0;
    // Pays the catalogue price from the item's currency and adds the item; refused when unknown,
    // already owned or unaffordable.
    virtual platform::Status buy_item(AccountId account, ItemKind kind, std::string_view id) = 0;

    // Balances
    virtual platform::Status credit(AccountId account, Currency currency, std::int32_t amount) = 0; // amount > 0
    // Pays a watched video's reward; "don" is refused until the interval has passed since the last.
    virtual platform::Status claim_video_reward(AccountId account, VideoReward reward, StoreTime now) = 0;

    // Friends: both sides change together.
    virtual platform::Status add_friend(AccountId account, std::string_view friend_nickname) = 0;
    // Refused for a friend named "admin" in any letter case.
    virtual platform::Status remove_friend(AccountId account, std::string_view friend_nickname) = 0;

    // Alert: one pending notice per account; setting replaces it.
    virtual platform::Status set_alert(AccountId account, std::string_view text) = 0;
    platform::Status clear_alert(AccountId account) { return set_alert(account, ""); }

    // Achievements: number 1 to 7; step 1 to 4 for achievements 2 and 3, 0 for the others.
    // True when newly recorded, false when it was recorded before.
    virtual platform::Result<bool> record_achievement(AccountId account, std::int32_t number, std::int32_t step) = 0;

    // Games
    // Moves a stake from the balance into the account's held stake; one stake at a time, and only
    // while the balance covers it, however many servers ask at once.
    virtual platform::Status take_stake(AccountId account, std::int32_t amount) = 0;
    // Gives the held stake back (a game that did not take place).
    virtual platform::Status return_stake(AccountId account) = 0;
    // Consumes the held stake, applies the coins, adds the points with level-ups and counts a win.
    // Returns the number of levels gained.
    virtual platform::Result<std::int32_t> settle_game(AccountId account, const GameSettlement& settlement) = 0;
    // Settles every seat of one finished table in one transaction: each answer is what
    // `settle_game` would answer for that seat, in the same order, and a seat refused changes
    // nothing for the others. A kill at any moment leaves either the whole table settled or none of
    // it; a failure of the database settles no seat (`last_call_failed_in_database`).
    virtual std::vector<platform::Result<std::int32_t>> settle_table(std::span<const SeatSettlement> seats) = 0;
    // Statistics (ours): the figures as of `now` (a new week has no wins yet); the top `limit` of
    // a board, best first, ties by the older account; one player's place and figure on a board,
    // rank 0 when it ranks nowhere (no win this week).
    virtual platform::Result<PlayerStats> load_stats(AccountId account, StoreTime now) = 0;
    virtual platform::Result<std::vector<LeaderEntry>> load_leaders(Leaderboard board, StoreTime now,
                                                                    std::int64_t limit) = 0;
    virtual platform::Result<LeaderEntry> load_rank(Leaderboard board, AccountId account, StoreTime now) = 0;
    // Gives back every stake this server held; the game server calls it at start, when none of its
    // games survived. Stakes that other servers on the same database hold stay held. Returns the
    // number of accounts refunded.
    virtual platform::Result<std::int32_t> refund_held_stakes() = 0;

    // Failures
    // Whether the last call failed in the database itself (the connection lost, the disk full)
    // rather than being refused by a rule: the same call may succeed later.
    virtual bool last_call_failed_in_database() const { return false; }

    // Other servers
    // Accounts whose friends or alert another server on the same database changed since the last
    // call, so that a player connected here hears of it; never blocks. Empty for a store that only
    // this server uses.
    virtual std::vector<AccountId> take_remote_changes() { return {}; }
    // A room code that no other server on the same database hands out, so that an invitation
    // from another server's room can never seat its guest at a room of this one; nothing when the
    // lobby's own count serves (one server per database).
    virtual std::optional<std::int32_t> next_room_code() { return std::nullopt; }

    // Work that can wait for its answer: `job` runs with the store, in the order posted, after every
    // call made before it; the completion it returns (empty: nothing to do) runs later on the
    // poster's thread. A StoreWorker runs the job on its own thread and gives the completion back
    // when its owner takes completions; any other store runs both at once, inside this call.
    using Completion = std::function<void()>;
    using Job = std::function<Completion(AccountStore&)>;
    virtual void post(Job job)
    {
        if (Completion done = job(*this))
            done();
    }

    // Operators' figures: told how long each transaction took (retries included), on the calling
    // thread; nothing by default.
    using CallObserver = std::function<void(std::chrono::nanoseconds)>;
    void set_call_observer(CallObserver observer) { m_call_observer = std::move(observer); }

protected:
    void observe_call(std::chrono::nanoseconds took) const
    {
        if (m_call_observer)
            m_call_observer(took);
    }

    AccountStore() = default;
    AccountStore(const AccountStore&) = default;
    AccountStore& operator=(const AccountStore&) = default;

private:
    CallObserver m_call_observer;
};

// --- Choosing one -----------------------------------------------------------------------------------

// Whether a store is the one a server serves from. That one holds the server's lease on what it
// serves (a lock on a file beside the SQLite file; with PostgreSQL an advisory lock on the server's
// name, held by the store's session) from before it touches anything until it closes, so that a
// second server process on the same accounts is refused at open and never returns or pays a stake
// of the first. Tools and tests that read beside a running server open without it.
enum class Lease { None, Hold };

// Where the accounts live: a PostgreSQL connection URI ("postgresql://…" or "postgres://…"), else
// the path of a SQLite file (empty: `default_file`). `server_name` names this server among the
// servers sharing one PostgreSQL database (the stakes it holds are its own); SQLite ignores it.
// A PostgreSQL URI that carries a password is refused: the password comes from PGPASSWORD or a
// password file (PGPASSFILE, ~/.pgpass), never from the settings or the command line.
bool is_postgres_uri(std::string_view store);
platform::Result<std::unique_ptr<AccountStore>> open_account_store(std::string_view store,
                                                                   const std::filesystem::path& default_file,
                                                                   const StoreSettings& settings,
                                                                   std::string_view server_name,
                                                                   Lease lease = Lease::None);

} // namespace durak::server
