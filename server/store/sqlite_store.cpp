/*
 * Keeps the accounts in one SQLite file. Opening takes the optional lease, checks the file,
 * switches it to write-ahead logging, migrates the schema and prepares the statements, in that
 * order. After that a store operation arrives at `transact`, which begins a transaction, hands the
 * shared `Impl` to the operation's body as its `StoreTransaction`, and commits or rolls back. The
 * bodies reach the tables through prepared statements, each borrowed for one use at a time.
 * Failures of the database carry a fixed text prefix, and that prefix is how they are told apart
 * from refusals by a rule.
 */
#include "server/store/sqlite_store.h"

#include "platform/log.h"
#include "server/store/store_rules.h"
#include "server/store/transactional_store.h"
#include "core/unicode_text.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <array>
#include <functional>
#include <limits>
#include <utility>

namespace durak::server {

using platform::Error, platform::Ok, platform::Result, platform::Status;

namespace {

// How long SQLite keeps retrying a lock held by another connection before a statement fails as
// busy, in milliseconds.
constexpr int kBusyTimeoutMs = 5000;
// How every failure of the database itself begins, as against a rule's refusal.
constexpr std::string_view kDatabaseError = "database: ";

// --- Schema ---------------------------------------------------------------------------------------

// Each entry brings a database from the previous version to its own; applied in order, one
// transaction each, and never changed once released: a new need gets a new entry.
constexpr std::array kMigrations{
    Migration{1, R"sql(
        CREATE TABLE accounts (
            id             INTEGER PRIMARY KEY,
            name_key       TEXT NOT NULL UNIQUE,
            name           TEXT NOT NULL,
            coins          INTEGER NOT NULL CHECK (coins >= 0),
            premium_coins  INTEGER NOT NULL CHECK (premium_coins >= 0),
            level          INTEGER NOT NULL CHECK (level >= 1),
            points         INTEGER NOT NULL CHECK (points >= 0),
            points_to_next INTEGER NOT NULL CHECK (points_to_next >= 1),
            wins           INTEGER NOT NULL DEFAULT 0,
            koloda         TEXT NOT NULL,
            avatar         TEXT NOT NULL,
            ramka          TEXT NOT NULL,
            stol           TEXT NOT NULL,
            alert          TEXT NOT NULL DEFAULT ''
        ) STRICT;
        CREATE TABLE owned_items (
            account_id INTEGER NOT NULL REFERENCES accounts (id),
            kind       TEXT NOT NULL CHECK (kind IN ('koloda', 'avatar', 'ramka', 'stol')),
            item       TEXT NOT NULL,
            UNIQUE (account_id, kind, item)
        ) STRICT;
        CREATE TABLE friends (
            account_id INTEGER NOT NULL REFERENCES accounts (id),
            friend_id  INTEGER NOT NULL REFERENCES accounts (id),
            UNIQUE (account_id, friend_id)
        ) STRICT;
    )sql"},
    Migration{2, R"sql(
        CREATE TABLE achievements (
            account_id INTEGER NOT NULL REFERENCES accounts (id),
            number     INTEGER NOT NULL,
            step       INTEGER NOT NULL,
            UNIQUE (account_id, number, step)
        ) STRICT;
        ALTER TABLE accounts ADD COLUMN last_premium_video INTEGER;
        ALTER TABLE accounts ADD COLUMN held_stake INTEGER NOT NULL DEFAULT 0 CHECK (held_stake >= 0);
    )sql"},
    Migration{3, R"sql(
        CREATE TABLE device_keys (
            account_id        INTEGER PRIMARY KEY REFERENCES accounts (id),
            public_key        TEXT NOT NULL DEFAULT '',
            transfer_digest   TEXT NOT NULL DEFAULT '',
            transfer_expires  INTEGER NOT NULL DEFAULT 0,
            transfer_attempts INTEGER NOT NULL DEFAULT 0
        ) STRICT;
    )sql"},
    // The players' statistics, with the indexes the two leaderboards read in order.
    Migration{4, R"sql(
        CREATE TABLE player_stats (
            account_id  INTEGER PRIMARY KEY REFERENCES accounts (id),
            games       INTEGER NOT NULL DEFAULT 0,
            wins        INTEGER NOT NULL DEFAULT 0,
            losses      INTEGER NOT NULL DEFAULT 0,
            draws       INTEGER NOT NULL DEFAULT 0,
            streak      INTEGER NOT NULL DEFAULT 0,
            best_streak INTEGER NOT NULL DEFAULT 0,
            week_start  INTEGER NOT NULL DEFAULT 0,
            week_wins   INTEGER NOT NULL DEFAULT 0
        ) STRICT;
        CREATE INDEX player_stats_week ON player_stats (week_start, week_wins DESC, account_id);
        CREATE INDEX accounts_level ON accounts (level DESC, points DESC, id);
    )sql"},
};

// Follows the last migration, so appending an entry raises it by itself. The entries must stay in
// ascending order of version for this to be the newest.
constexpr int kSchemaVersion = kMigrations.back().version;

// --- Statements -----------------------------------------------------------------------------------

// A statement prepared once at open and reused for every call.
class Statement {
public:
    Statement() = default;
    // A copy would finalize the same handle twice. Declaring these also rules out moves, so a
    // statement stays at one address for as long as its owner lives.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    // Finalizing a null handle does nothing, so a statement that was never prepared, or whose
    // preparation failed, needs no special case.
    ~Statement() { sqlite3_finalize(m_stmt); }

    Status prepare(sqlite3* db, const char* sql)
    {
        // The length -1 reads the text up to its terminating zero, and the persistent flag tells
        // SQLite that the statement will be kept for a long time. The error text must begin
        // exactly like `kDatabaseError`, because callers compare that prefix.
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr) != SQLITE_OK)
            return Error{std::string("database: ") + sqlite3_errmsg(db)};
        return Ok{};
    }
    sqlite3_stmt* get() const { return m_stmt; }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

// One use of a prepared statement: bind, step, read columns. The statement is reset and its
// bindings cleared when the use ends, so the next use starts clean.
class Use {
public:
    // Borrows the handle, so the statement must outlive the use. Two uses of one statement at the
    // same time would share a cursor and its bindings: finish one before starting the next.
    explicit Use(const Statement& statement) : m_stmt(statement.get()) {}
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    ~Use()
    {
        // Resetting ends a read that stopped in the middle of its rows, which would otherwise stay
        // open past the call. Its return code only repeats a failure that `step` has already
        // reported. Resetting keeps the bindings, hence the second call.
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }

    Use& bind(int index, std::int64_t value)
    {
        // A bind failure is not returned here but kept for `step`, which allows binds to be
        // chained without a check after each one.
        remember(sqlite3_bind_int64(m_stmt, index, value));
        return *this;
    }
    Use& bind(int index, std::string_view value)
    {
        // An empty view may have no data pointer, which SQLite would store as NULL.
        const char* data = value.data() != nullptr ? value.data() : "";
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so a view of a temporary string
        // may be gone by the time the statement is stepped.
        remember(sqlite3_bind_text(m_stmt, index, data, static_cast<int>(value.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Use& bind_null(int index)
    {
        remember(sqlite3_bind_null(m_stmt, index));
        return *this;
    }

    // True for a row, false when done.
    Result<bool> step()
    {
        // A statement with a failed bind is not run at all: the parameter would count as NULL and
        // the query could match or store the wrong thing.
        if (m_bind_error != SQLITE_OK)
            return Error{std::string("database: ") + sqlite3_errstr(m_bind_error)};
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        // The message is read from the connection right after the failure, before another call on
        // that connection can replace it.
        return Error{std::string("database: ") + sqlite3_errmsg(sqlite3_db_handle(m_stmt))};
    }
    // Runs a statement that returns no rows.
    Status run()
    {
        // A row, should the statement give one, is dropped without notice; queries whose answer
        // matters go through `step`.
        auto stepped = step();
        if (!stepped)
            return Error{stepped.error()};
        return Ok{};
    }

    // SQLite converts a NULL to 0 here, so a column that may be NULL has to be asked with
    // `is_null` first. Columns count from 0, while bound parameters count from 1.
    std::int64_t integer(int column) const { return sqlite3_column_int64(m_stmt, column); }
    bool is_null(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }
    std::string text(int column) const
    {
        // The text is fetched before its length because fetching may convert the value, and the
        // length must be that of the converted text. The pointer is good only until the next step
        // or reset, so the bytes are copied into a string. NULL becomes an empty string.
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        return data != nullptr ? std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column)))
                               : std::string();
    }

private:
    void remember(int rc)
    {
        // Keeps the first failure; a later bind that succeeds must not hide it.
        if (m_bind_error == SQLITE_OK)
            m_bind_error = rc;
    }

    sqlite3_stmt* m_stmt;
    int m_bind_error = SQLITE_OK;
};

Status exec_sql(sqlite3* db, const std::string& sql)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        // SQLite allocates the message, so it is copied into our own text before being freed. The
        // connection's last error stands in when there is no message.
        std::string text = std::string("database: ") + (message != nullptr ? message : sqlite3_errmsg(db));
        sqlite3_free(message);
        return Error{std::move(text)};
    }
    return Ok{};
}

// The first column of a statement's first row, read by `read`.
template <typename T, typename Read>
Result<T> query_value(sqlite3* db, const char* sql, Read read)
{
    // Declared before the use, so it is destroyed after it: the use resets the handle first, and
    // only then is the handle finalized.
    Statement statement;
    if (auto prepared = statement.prepare(db, sql); !prepared)
        return Error{prepared.error()};
    Use use(statement);
    auto row = use.step();
    if (!row)
        return Error{row.error()};
    if (!*row)
        return Error{"database: no value"};
    // `read` runs while the row is still current. It has to return a value of its own, since
    // column data is gone once the use ends.
    return read(use);
}

Result<std::int64_t> query_integer(sqlite3* db, const char* sql)
{
    return query_value<std::int64_t>(db, sql, [](const Use& use) { return use.integer(0); });
}

// The server's lease on a database file: an exclusive lock on FILE.lock beside it, which the kernel
// lets go when the descriptor closes or the process ends however it ends, so a killed server never
// leaves it held. The lock is on a file of its own, not the database, so that tools and tests may
// still read the database beside a running server. The file itself stays: removed, a second
// server could lock a new one while the first still holds the old.
Result<int> take_file_lease(const std::filesystem::path& file)
{
    const std::string lease = file.string() + ".lock";
    // Close-on-exec keeps the descriptor out of programs this process may start; an inherited copy
    // would hold the lock after the server itself had ended. The mode lets only the owner read or
    // write the file.
    const int fd = ::open(lease.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return Error{"cannot open the lease file " + lease + ": " + std::strerror(errno)};
    // Does not wait: a lease that is taken is refused at once, and EWOULDBLOCK is the one error
    // that means another holder rather than a failed call.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, because closing the descriptor may overwrite errno.
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return Error{"another server process serves this database (it holds the lease " + lease +
                         "); stop that one first, or give this one a database of its own"};
        return Error{"cannot lock the lease file " + lease + ": " + std::strerror(error)};
    }
    // The caller now owns the descriptor and holds the lease for as long as it stays open.
    return fd;
}

Result<std::string> query_text(sqlite3* db, const char* sql)
{
    return query_value<std::string>(db, sql, [](const Use& use) { return use.text(0); });
}

} // namespace

// --- The store ------------------------------------------------------------------------------------

struct SqliteStore::Impl final : StoreTransaction {
    // May be non-null even after a failed open; the destructor closes it in either case.
    sqlite3* db = nullptr;
    int lease = -1; // the locked lease file's descriptor, when this store holds the lease
    // Whether the last transaction failed in the database rather than by a rule.
    bool failed_in_database = false;

    Statement begin_immediate, begin_deferred, commit, rollback;
    Statement insert_new_account, select_id_by_key, select_account;
    Statement insert_item, select_items, select_owns;
    // A column name cannot be a bound parameter, so each kind has its own UPDATE. The index is the
    // enum's numeric value, which must stay within 0 to 3.
    std::array<Statement, 4> update_choice; // indexed by ItemKind
    Statement update_balances, update_video_time, update_alert, update_progress, update_name;
    Statement hold_stake_if_free, release_held_stake;
    Statement select_friends, select_friend_pair, insert_friend, delete_friend;
    Statement insert_achievement, select_achievements;
    Statement refund_stakes;
    Statement select_device, upsert_device;
    Statement select_stats, upsert_stats, select_week_leaders, select_level_leaders, count_week, count_level;

    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl() override
    {
        // The statements are finalized by their own destructors after this body; sqlite3_close_v2
        // defers the close until the last of them is gone.
        sqlite3_close_v2(db);
        if (lease >= 0)
            ::close(lease);
    }

    Status prepare_all();
    Status migrate(std::int64_t from_version);
    Status transaction(Access access, std::string_view operation, const std::string& subject,
                       const std::function<Status()>& body);

    void roll_back()
    {
        // Autocommit is off only while a transaction is open. SQLite ends the transaction by
        // itself on some errors, such as a full disk, and a ROLLBACK after that would fail. The
        // result is ignored so that the caller reports the failure that led here.
        if (sqlite3_get_autocommit(db) == 0) {
            Use use(rollback);
            (void)use.run();
        }
    }

    // Runs a statement that returns no rows, with its parameters.
    template <typename... Values>
    Status run(const Statement& statement, const Values&... values)
    {
        Use use(statement);
        // Parameters are numbered from 1 and the fold below binds from left to right, so the
        // arguments must follow the order of ?1, ?2 and so on. `write_balances(7, 100, 5)` binds
        // account 7, 100 coins and 5 premium coins.
        int index = 0;
        (use.bind(++index, values), ...);
        return use.run();
    }
    // The same, for a statement that changes at most one row: whether it changed one.
    template <typename... Values>
    Result<bool> changed_one(const Statement& statement, const Values&... values)
    {
        if (auto ran = run(statement, values...); !ran)
            return Error{ran.error()};
        // Counts the rows that the statement matched, even where the new values equal the old.
        // SQLite changes this number only on INSERT, UPDATE and DELETE, so after any other
        // statement it would be a leftover from earlier.
        return sqlite3_changes(db) == 1;
    }

    // The one whole number a counting statement answers.
    template <typename... Values>
    Result<std::int64_t> count(const Statement& statement, const Values&... values)
    {
        Use use(statement);
        int index = 0;
        (use.bind(++index, values), ...);
        auto row = use.step();
        if (!row)
            return Error{row.error()};
        // COUNT(*) gives one row even when nothing matches; the 0 merely covers the branch without
        // a row.
        return *row ? use.integer(0) : 0;
    }

    // Both names and ids, in the order the friendships were added. The list is complete when it
    // returns, so the caller may use the same statement again at once.
    Result<std::vector<std::pair<AccountId, std::string>>> friends_of(AccountId account);
    Result<std::string> friends_text(AccountId account);
    Result<std::string> achievements_text(AccountId account);
    Result<OwnedItems> owned_items(AccountId account);

    // StoreTransaction
    Result<std::optional<AccountId>> find_by_key(std::string_view key) override;
    Result<AccountId> insert_account(const NewAccount& account) override;
    Result<AccountRow> read_account(AccountId account, RowLock lock) override;
    Result<std::vector<AccountRow>> read_accounts(std::span<const AccountId> accounts, RowLock lock) override;
    // Succeeds even when no account has this id, because `run` does not look at the number of
    // changed rows. The same holds for the other plain updates below.
    Status write_name(AccountId account, std::string_view name) override { return run(update_name, account, name); }
    Status write_balances(AccountId account, std::int64_t coins, std::int64_t premium_coins) override
    {
        return run(update_balances, account, coins, premium_coins);
    }
    Status write_video_time(AccountId account, std::int64_t seconds) override
    {
        return run(update_video_time, account, seconds);
    }
    Status write_alert(AccountId account, std::string_view text) override { return run(update_alert, account, text); }
    Result<DeviceRow> read_device(AccountId account) override;
    Status write_device(AccountId account, const DeviceRow& row) override
    {
        // Inserts the device row or replaces all of its fields, so the caller passes the complete
        // row, not just what changed.
        return run(upsert_device, account, std::string_view(row.public_key), std::string_view(row.transfer_digest),
                   row.transfer_expires, row.transfer_attempts);
    }
    Result<StatsRow> read_stats(AccountId account) override;
    Status write_stats(const StatsRow& row) override
    {
        const PlayerStats& s = row.stats;
        // The week's start goes before its wins, as ?8 and ?9. In the struct the wins belong to
        // the statistics and the start to the row, so the order here follows the statement rather
        // than the types.
        return run(upsert_stats, row.account, s.games, s.wins, s.losses, s.draws, s.streak, s.best_streak,
                   row.week_start, s.week_wins);
    }
    Result<std::vector<LeaderEntry>> read_leaders(Leaderboard board, std::int64_t week, std::int64_t limit) override;
    Result<std::int64_t> count_week_ahead(AccountId account, std::int64_t week, std::int64_t week_wins) override
    {
        // The account moves from first to last because the statement uses it as ?3, to break ties:
        // among equal wins, the lower id is ahead.
        return count(count_week, week, week_wins, account);
    }
    Result<std::int64_t> count_level_ahead(AccountId account, std::int64_t level, std::int64_t points) override
    {
        // Ordered by level, then points, then the lower id. At level 5 with 20 points, an account
        // at level 5 with 30 points is ahead and one at level 4 with 90 is not.
        return count(count_level, level, points, account);
    }
    Result<std::vector<StoredProfile>> read_profiles(std::span<const AccountId> accounts) override;
    Result<std::optional<std::vector<FriendRow>>> read_friend_list(AccountId account) override;
    Result<bool> owns(AccountId account, ItemKind kind, std::string_view id) override;
    Status add_item(AccountId account, ItemKind kind, std::string_view id) override
    {
        // The table allows an item once per account and kind, so adding one already owned fails as
        // a database error; `owns` answers beforehand.
        return run(insert_item, account, item_kind_name(kind), id);
    }
    Status write_choice(AccountId account, ItemKind kind, std::string_view id) override
    {
        return run(update_choice[static_cast<int>(kind)], account, id);
    }
    Result<bool> is_friend(AccountId account, AccountId other) override;
    // Writes one direction only. A friendship that holds both ways needs a second call with the
    // accounts swapped, and repeating a pair breaks the table's uniqueness and fails.
    Status add_friend_row(AccountId account, AccountId other) override { return run(insert_friend, account, other); }
    Status remove_friend_row(AccountId account, AccountId other) override
    {
        return run(delete_friend, account, other);
    }
    Result<bool> add_achievement(AccountId account, std::int32_t number, std::int32_t step) override
    {
        // True the first time a step is recorded, false when it was there already: the insert
        // ignores the duplicate and changes no row. A reward tied to this answer is thus given
        // once.
        return changed_one(insert_achievement, account, std::int64_t{number}, std::int64_t{step});
    }
    // One server uses a file: its stakes carry no holder.
    const std::string& holder() const override
    {
        static const std::string none;
        return none;
    }
    Result<bool> hold_stake(AccountId account, std::int64_t amount) override
    {
        // With 100 coins and nothing held, holding 30 leaves 70 and a stake of 30. A second hold
        // then changes no row and answers false, as does asking for 150 out of 100 coins. Too few
        // coins, a stake already held and an unknown account all look the same here.
        return changed_one(hold_stake_if_free, account, amount);
    }
    // Gives the stake back and clears it in one statement, so a repeated call finds nothing held
    // and answers false instead of paying twice.
    Result<bool> release_stake(AccountId account) override { return changed_one(release_held_stake, account); }
    Result<std::int64_t> release_all_stakes() override;
    Result<std::int64_t> write_progress(std::span<const SettledRow> rows) override;
    // Nobody else serves from this file.
    Status announce(AccountId) override { return Ok{}; }
};

// Has to run after the migrations, since preparing a statement fails when a table or column it
// names does not exist yet.
Status SqliteStore::Impl::prepare_all()
{
    struct Entry {
        Statement* statement;
        const char* sql;
    };
    // Numbered parameters let one bound value appear several times, as in the upserts, where the
    // insert and the update share it. Column order is a contract with the readers, which take
    // columns by position. Both leader queries return the same seven columns, the level board
    // filling the weekly wins with 0, so one loop reads either. The counting queries must repeat
    // the leader queries' ordering, ties included, or a player's rank would disagree with the
    // list.
    const Entry entries[] = {
        {&begin_immediate, "BEGIN IMMEDIATE"},
        {&begin_deferred, "BEGIN DEFERRED"},
        {&commit, "COMMIT"},
        {&rollback, "ROLLBACK"},
        {&insert_new_account,
         "INSERT INTO accounts (name_key, name, coins, premium_coins, level, points, points_to_next, wins,"
         " koloda, avatar, ramka, stol, alert, held_stake)"
         " VALUES (?1, ?2, ?3, ?4, ?5, 0, ?6, 0, ?7, ?8, ?9, ?10, '', 0)"},
        {&select_id_by_key, "SELECT id FROM accounts WHERE name_key = ?1"},
        {&select_account,
         "SELECT name_key, name, coins, premium_coins, level, points, points_to_next, wins, koloda, avatar, ramka,"
         " stol, alert, last_premium_video, held_stake FROM accounts WHERE id = ?1"},
        {&insert_item, "INSERT INTO owned_items (account_id, kind, item) VALUES (?1, ?2, ?3)"},
        {&select_items, "SELECT kind, item FROM owned_items WHERE account_id = ?1 ORDER BY rowid"},
        {&select_owns, "SELECT 1 FROM owned_items WHERE account_id = ?1 AND kind = ?2 AND item = ?3"},
        {&update_choice[static_cast<int>(ItemKind::Koloda)], "UPDATE accounts SET koloda = ?2 WHERE id = ?1"},
        {&update_choice[static_cast<int>(ItemKind::Avatar)], "UPDATE accounts SET avatar = ?2 WHERE id = ?1"},
        {&update_choice[static_cast<int>(ItemKind::Ramka)], "UPDATE accounts SET ramka = ?2 WHERE id = ?1"},
        {&update_choice[static_cast<int>(ItemKind::Stol)], "UPDATE accounts SET stol = ?2 WHERE id = ?1"},
        {&update_balances, "UPDATE accounts SET coins = ?2, premium_coins = ?3 WHERE id = ?1"},
        {&update_video_time, "UPDATE accounts SET last_premium_video = ?2 WHERE id = ?1"},
        {&update_alert, "UPDATE accounts SET alert = ?2 WHERE id = ?1"},
        {&update_name, "UPDATE accounts SET name = ?2 WHERE id = ?1"},
        // The stake is held only while the balance covers it and no other stake is held, in the same
        // statement that takes it.
        {&hold_stake_if_free,
         "UPDATE accounts SET coins = coins - ?2, held_stake = ?2 WHERE id = ?1 AND held_stake = 0 AND coins >= ?2"},
        {&release_held_stake,
         "UPDATE accounts SET coins = MIN(coins + held_stake, 2147483647), held_stake = 0"
         " WHERE id = ?1 AND held_stake > 0"},
        {&update_progress,
         "UPDATE accounts SET coins = ?2, level = ?3, points = ?4, points_to_next = ?5, wins = ?6, held_stake = ?7"
         " WHERE id = ?1 AND held_stake = ?8"},
        {&select_friends,
         "SELECT a.id, a.name FROM friends AS f JOIN accounts AS a ON a.id = f.friend_id"
         " WHERE f.account_id = ?1 ORDER BY f.rowid"},
        {&select_friend_pair, "SELECT 1 FROM friends WHERE account_id = ?1 AND friend_id = ?2"},
        {&insert_friend, "INSERT INTO friends (account_id, friend_id) VALUES (?1, ?2)"},
        {&delete_friend, "DELETE FROM friends WHERE account_id = ?1 AND friend_id = ?2"},
        {&insert_achievement, "INSERT OR IGNORE INTO achievements (account_id, number, step) VALUES (?1, ?2, ?3)"},
        {&select_achievements, "SELECT number, step FROM achievements WHERE account_id = ?1 ORDER BY number, step"},
        {&refund_stakes,
         "UPDATE accounts SET coins = MIN(coins + held_stake, 2147483647), held_stake = 0 WHERE held_stake > 0"},
        {&select_stats,
         "SELECT games, wins, losses, draws, streak, best_streak, week_start, week_wins FROM player_stats"
         " WHERE account_id = ?1"},
        {&upsert_stats,
         "INSERT INTO player_stats (account_id, games, wins, losses, draws, streak, best_streak, week_start, week_wins)"
         " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9) ON CONFLICT (account_id) DO UPDATE SET games = ?2, wins = ?3,"
         " losses = ?4, draws = ?5, streak = ?6, best_streak = ?7, week_start = ?8, week_wins = ?9"},
        {&select_week_leaders,
         "SELECT a.id, a.name, a.avatar, a.ramka, a.level, a.points, s.week_wins FROM player_stats AS s"
         " JOIN accounts AS a ON a.id = s.account_id WHERE s.week_start = ?1 AND s.week_wins > 0"
         " ORDER BY s.week_wins DESC, s.account_id LIMIT ?2"},
        {&select_level_leaders,
         "SELECT id, name, avatar, ramka, level, points, 0 FROM accounts ORDER BY level DESC, points DESC, id LIMIT ?1"},
        {&count_week,
         "SELECT COUNT(*) FROM player_stats WHERE week_start = ?1"
         " AND (week_wins > ?2 OR (week_wins = ?2 AND account_id < ?3))"},
        {&count_level,
         "SELECT COUNT(*) FROM accounts WHERE level > ?1 OR (level = ?1 AND (points > ?2 OR (points = ?2 AND id < ?3)))"},
        {&select_device,
         "SELECT public_key, transfer_digest, transfer_expires, transfer_attempts FROM device_keys WHERE account_id = ?1"},
        {&upsert_device,
         "INSERT INTO device_keys (account_id, public_key, transfer_digest, transfer_expires, transfer_attempts)"
         " VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT (account_id) DO UPDATE SET public_key = ?2, transfer_digest = ?3,"
         " transfer_expires = ?4, transfer_attempts = ?5"},
    };
    // Stops at the first statement that fails, and opening is then refused, so a store that did
    // open has every statement in the table ready.
    for (const Entry& entry : entries)
        if (auto prepared = entry.statement->prepare(db, entry.sql); !prepared)
            return prepared;
    return Ok{};
}

// Brings the file up to the newest version, one transaction for each step. If a step fails, those
// before it stay committed and the next opening resumes from there.
Status SqliteStore::Impl::migrate(std::int64_t from_version)
{
    // A file at version 2 skips entries 1 and 2 and applies 3 and 4; a new file starts at 0 and
    // gets all of them.
    for (const Migration& migration : kMigrations) {
        if (migration.version <= from_version)
            continue;
        // The version is read again under the write lock: another server opening the same file at
        // the same moment may have applied this step already.
        bool done_elsewhere = false;
        // Takes the write lock before the version is read. With a deferred start, another process
        // could still migrate between the read and the first change.
        Status applied = exec_sql(db, "BEGIN IMMEDIATE");
        if (applied) {
            auto version = query_integer(db, "PRAGMA user_version");
            if (!version)
                applied = Error{version.error()};
            else
                done_elsewhere = *version >= migration.version;
        }
        if (applied && !done_elsewhere)
            applied = exec_sql(db, migration.sql);
        if (applied && !done_elsewhere)
            applied = exec_sql(db, "PRAGMA user_version = " + std::to_string(migration.version));
        // Also reached when the step was done elsewhere, with nothing to write: the commit is then
        // what lets go of the write lock.
        if (applied)
            applied = exec_sql(db, "COMMIT");
        if (!applied) {
            // A failed BEGIN leaves no transaction open, while a failed step or COMMIT may; only
            // an open one can be rolled back.
            if (sqlite3_get_autocommit(db) == 0)
                (void)exec_sql(db, "ROLLBACK");
            return Error{"migration to schema version " + std::to_string(migration.version) +
                         " failed: " + applied.error()};
        }
        if (!done_elsewhere)
            platform::log("account store: schema migrated to version ", migration.version);
    }
    return Ok{};
}

// Runs `body` between BEGIN and COMMIT: an error from the body rolls everything back and is
// returned as it is. Afterwards `failed_in_database` describes this call alone. Transactions do
// not nest, as SQLite refuses a BEGIN inside another.
Status SqliteStore::Impl::transaction(Access access, std::string_view operation, const std::string& subject,
                                     const std::function<Status()>& body)
{
    // Set before anything runs, so the early returns for a failed BEGIN or COMMIT already count as
    // failures of the database.
    failed_in_database = true;
    {
        // A write takes the lock at the start, so what the body reads cannot be changed by another
        // connection before it writes. A read starts deferred and, under write-ahead logging, does
        // not wait for a writer. The enclosing block ends this use before the body runs.
        Use use(access == Access::Write ? begin_immediate : begin_deferred);
        if (auto begun = use.run(); !begun) {
            platform::log_error("account store: ", operation, " for ", subject, " failed: ", begun.error());
            return begun;
        }
    }
    Status result = body();
    if (!result) {
        roll_back();
        // Every failure of a statement here reads "database: …"; anything else is a rule's refusal.
        failed_in_database = result.error().starts_with(kDatabaseError);
        platform::log_at(failed_in_database ? platform::LogLevel::Error : platform::LogLevel::Warning, "account store: ",
                         operation, " for ", subject, failed_in_database ? " failed: " : " refused: ",
                      result.error());
        return result;
    }
    // The lambda ends the use of COMMIT before its result is examined, so the statement has been
    // reset by the time a rollback may follow.
    Status committed = [&]() -> Status {
        Use use(commit);
        return use.run();
    }();
    if (!committed) {
        // A COMMIT that fails, for example as busy, can leave the transaction open, and the next
        // BEGIN would then fail too.
        roll_back();
        platform::log_error("account store: ", operation, " for ", subject, " failed: ", committed.error());
        return committed;
    }
    failed_in_database = false;
    return result;
}

Result<StatsRow> SqliteStore::Impl::read_stats(AccountId account)
{
    Use use(select_stats);
    use.bind(1, account);
    auto row = use.step();
    if (!row)
        return Error{row.error()};
    StatsRow out;
    out.account = account;
    // An account that has not played yet has no row. It gets blank statistics under its own id,
    // ready to be counted on and written back, when the upsert creates the row.
    if (!*row)
        return out;
    // Column 6 is the week's start, which belongs to the row, so the statistics jump from column 5
    // to 7.
    out.stats = PlayerStats{use.integer(0), use.integer(1), use.integer(2), use.integer(3),
                            use.integer(4), use.integer(5), use.integer(7)};
    out.week_start = use.integer(6);
    return out;
}

Result<std::vector<LeaderEntry>> SqliteStore::Impl::read_leaders(Leaderboard board, std::int64_t week,
                                                                  std::int64_t limit)
{
    const bool level = board == Leaderboard::Level;
    // The two statements take different parameters: the level board only a limit, the weekly board
    // the week first. Rows last written in another week do not match, so old weekly wins drop off
    // without being reset.
    Use use(level ? select_level_leaders : select_week_leaders);
    if (level) {
        use.bind(1, limit);
    } else {
        use.bind(1, week);
        use.bind(2, limit);
    }
    std::vector<LeaderEntry> out;
    for (;;) {
        auto row = use.step();
        if (!row)
            return Error{row.error()};
        if (!*row)
            return out;
        // The rank stays 0 here; `load_leaders` numbers the entries from their order.
        out.push_back(LeaderEntry{0, use.integer(0), use.text(1), use.text(2), use.text(3), use.integer(4),
                                  use.integer(5), use.integer(6)});
    }
}

Result<DeviceRow> SqliteStore::Impl::read_device(AccountId account)
{
    Use use(select_device);
    use.bind(1, account);
    auto row = use.step();
    if (!row)
        return Error{row.error()};
    // No row means that no device data was stored for the account; the caller gets a blank one
    // rather than an error.
    if (!*row)
        return DeviceRow{};
    return DeviceRow{use.text(0), use.text(1), use.integer(2), use.integer(3)};
}

Result<AccountRow> SqliteStore::Impl::read_account(AccountId account, RowLock)
{
    // A write transaction holds the whole file from its start (BEGIN IMMEDIATE): no row lock.
    Use use(select_account);
    use.bind(1, account);
    auto row = use.step();
    if (!row)
        return Error{row.error()};
    // Lacks the database prefix on purpose: `transaction` then logs a refusal, and `read_accounts`
    // and `read_friend_list` can tell an unknown account from a failed query.
    if (!*row)
        return Error{"no such account"};
    AccountRow out;
    out.id = account;
    out.name_key = use.text(0);
    out.name = use.text(1);
    out.coins = use.integer(2);
    out.premium_coins = use.integer(3);
    out.level = use.integer(4);
    out.points = use.integer(5);
    out.points_to_next = use.integer(6);
    out.wins = use.integer(7);
    out.koloda = use.text(8);
    out.avatar = use.text(9);
    out.ramka = use.text(10);
    out.stol = use.text(11);
    out.alert = use.text(12);
    // A NULL would read as 0, which is also a moment in time, so the field is filled only when a
    // value is stored.
    if (!use.is_null(13))
        out.last_premium_video = use.integer(13);
    out.held_stake = use.integer(14);
    return out;
}

// Gives the rows in ascending order of id, each account once, and leaves out unknown ones. For ids
// 9, 4, 9 and 7, where 7 does not exist, the result is 4 and 9. Callers must match rows by id, not
// by position.
Result<std::vector<AccountRow>> SqliteStore::Impl::read_accounts(std::span<const AccountId> accounts, RowLock lock)
{
    std::vector<AccountId> ids(accounts.begin(), accounts.end());
    std::sort(ids.begin(), ids.end());
    // `std::unique` removes only neighbouring duplicates, so it depends on the sort above.
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    std::vector<AccountRow> out;
    for (const AccountId id : ids) {
        auto row = read_account(id, lock);
        if (row)
            out.push_back(std::move(*row));
        else if (row.error().starts_with(kDatabaseError))
            return Error{row.error()};
    }
    return out;
}

Result<std::optional<AccountId>> SqliteStore::Impl::find_by_key(std::string_view key)
{
    Use use(select_id_by_key);
    use.bind(1, key);
    auto row = use.step();
    if (!row)
        return Error{row.error()};
    // An unknown key is a normal answer, an empty optional; an error here means that the query
    // itself failed.
    if (!*row)
        return std::optional<AccountId>{};
    return std::optional<AccountId>{use.integer(0)};
}

// Inserts the account with the starting balances and cosmetics; the avatar comes from the
// registration, not from the defaults. A name key already in use breaks the column's uniqueness
// and comes back as a database error.
Result<AccountId> SqliteStore::Impl::insert_account(const NewAccount& account)
{
    const StoreSettings& s = account.settings;
    if (auto inserted = run(insert_new_account, account.key, account.name, std::int64_t{s.start_coins},
                            std::int64_t{s.start_premium_coins}, std::int64_t{s.start_level},
                            std::int64_t{s.start_points_to_next}, starting_choice(ItemKind::Koloda), account.avatar,
                            starting_choice(ItemKind::Ramka), starting_choice(ItemKind::Stol));
        !inserted)
        return Error{inserted.error()};
    // The id column is an INTEGER PRIMARY KEY, which in SQLite is the rowid itself, so the last
    // inserted rowid is the new account's id.
    return AccountId{sqlite3_last_insert_rowid(db)};
}

// Sorts the account's items into one list per kind, indexed by the enum's value. Within a list
// they keep the order in which they were added.
Result<OwnedItems> SqliteStore::Impl::owned_items(AccountId account)
{
    OwnedItems out;
    Use use(select_items);
    use.bind(1, account);
    for (;;) {
        auto row = use.step();
        if (!row)
            return Error{row.error()};
        if (!*row)
            break;
        // The schema allows only the four kind words, so parsing cannot fail on our own data.
        if (const auto kind = parse_item_kind(use.text(0)))
            out[static_cast<int>(*kind)].push_back(use.text(1));
    }
    return out;
}

Result<bool> SqliteStore::Impl::owns(AccountId account, ItemKind kind, std::string_view id)
{
    Use use(select_owns);
    use.bind(1, account).bind(2, item_kind_name(kind)).bind(3, id);
    // The query selects a constant, so whether there is a row is the whole answer.
    return use.step();
}

Result<std::vector<std::pair<AccountId, std::string>>> SqliteStore::Impl::friends_of(AccountId account)
{
    std::vector<std::pair<AccountId, std::string>> out;
    Use use(select_friends);
    use.bind(1, account);
    for (;;) {
        auto row = use.step();
        if (!row)
            return Error{row.error()};
        if (!*row)
            break;
        out.emplace_back(use.integer(0), use.text(1));
    }
    return out;
}

Result<bool> SqliteStore::Impl::is_friend(AccountId account, AccountId other)
{
    Use use(select_friend_pair);
    // Looks only for the row from `account` to `other`; the opposite direction is a row of its
    // own.
    use.bind(1, account).bind(2, other);
    return use.step();
}

Result<std::string> SqliteStore::Impl::friends_text(AccountId account)
{
    auto friends = friends_of(account);
    if (!friends)
        return Error{friends.error()};
    std::vector<std::string> names;
    // The list is local to this call, so the names are moved out of it instead of copied.
    for (auto& [id, name] : *friends)
        names.push_back(std::move(name));
    return join(names, ':');
}

// Joins the account's achievements with colons, sorted by number and then step, so the text does
// not depend on the order in which they were earned.
Result<std::string> SqliteStore::Impl::achievements_text(AccountId account)
{
    std::vector<std::string> parts;
    Use use(select_achievements);
    use.bind(1, account);
    for (;;) {
        auto row = use.step();
        if (!row)
            return Error{row.error()};
        if (!*row)
            break;
        parts.push_back(achievement_text(use.integer(0), use.integer(1)));
    }
    return join(parts, ':');
}

Result<std::vector<StoredProfile>> SqliteStore::Impl::read_profiles(std::span<const AccountId> accounts)
{
    // The result inherits this call's order and omissions: ascending ids, no duplicates, unknown
    // accounts left out. Errors in the reads below end the whole call, so a profile is not
    // returned half filled.
    auto rows = read_accounts(accounts, RowLock::None);
    if (!rows)
        return Error{rows.error()};
    std::vector<StoredProfile> out;
    for (AccountRow& row : *rows) {
        const AccountId id = row.id;
        auto owned = owned_items(id);
        if (!owned)
            return Error{owned.error()};
        auto friends = friends_text(id);
        if (!friends)
            return Error{friends.error()};
        auto achievements = achievements_text(id);
        if (!achievements)
            return Error{achievements.error()};
        out.push_back({std::move(row), std::move(*owned), std::move(*friends), std::move(*achievements)});
    }
    return out;
}

Result<std::optional<std::vector<FriendRow>>> SqliteStore::Impl::read_friend_list(AccountId account)
{
    // Separates three outcomes: a failed query is an error, an unknown account is an empty
    // optional, and a known account without friends is an empty list.
    if (auto row = read_account(account, RowLock::None); !row)
        return row.error().starts_with(kDatabaseError) ? Result<std::optional<std::vector<FriendRow>>>(Error{row.error()})
                                                       : std::optional<std::vector<FriendRow>>{};
    // Collected completely before the loop, because `friends_text` below runs the same prepared
    // statement for each friend and would reset a cursor still in use.
    auto friends = friends_of(account);
    if (!friends)
        return Error{friends.error()};
    std::vector<FriendRow> out;
    for (const auto& [id, name] : *friends) {
        // Here a missing account is an error, not something to skip: the foreign key ties each
        // friend row to an existing account.
        auto row = read_account(id, RowLock::None);
        if (!row)
            return Error{row.error()};
        auto their_friends = friends_text(id);
        if (!their_friends)
            return Error{their_friends.error()};
        out.push_back({std::move(*row), std::move(*their_friends)});
    }
    return std::optional<std::vector<FriendRow>>{std::move(out)};
}

Result<std::int64_t> SqliteStore::Impl::release_all_stakes()
{
    if (auto refunded = run(refund_stakes); !refunded)
        return Error{refunded.error()};
    // The number of accounts that had a stake to return. An account whose coins and stake together
    // exceed 2147483647 is set to that limit.
    return std::int64_t{sqlite3_changes(db)};
}

Result<std::int64_t> SqliteStore::Impl::write_progress(std::span<const SettledRow> rows)
{
    std::int64_t written = 0;
    for (const auto& [row, held_before] : rows) {
        // The update applies only while the stored stake still equals `held_before`. If the stake
        // has been released or settled since, the row is left alone, so old balances do not
        // overwrite newer ones.
        auto stored = changed_one(update_progress, row.id, row.coins, row.level, row.points, row.points_to_next,
                                  row.wins, row.held_stake, held_before);
        if (!stored)
            return Error{stored.error()};
        // Skipped rows are not an error but show in the count: four rows, one of them with its
        // stake already released, give 3.
        written += *stored ? 1 : 0;
    }
    return written;
}

// --- Opening --------------------------------------------------------------------------------------

SqliteStore::SqliteStore(std::unique_ptr<Impl> impl, StoreSettings settings)
    : TransactionalStore(settings), m_impl(std::move(impl))
{
}
// Defaulted here, not in the header, because destroying the pointer needs the complete `Impl`. A
// store that was moved from has no `Impl` and must not be called again.
SqliteStore::SqliteStore(SqliteStore&&) noexcept = default;
SqliteStore& SqliteStore::operator=(SqliteStore&&) noexcept = default;
SqliteStore::~SqliteStore() = default;

// Refuses by returning early. `impl` owns both the lease and the connection, so each refusal also
// closes whatever had been opened by then.
Result<SqliteStore> SqliteStore::open(const std::filesystem::path& file, StoreSettings settings, Lease lease)
{
    const auto refuse = [&](const std::string& reason) -> Result<SqliteStore> {
        platform::log("account store: cannot open ", file.string(), ": ", reason);
        return Error{reason};
    };
    if (auto valid = validate_settings(settings); !valid)
        return refuse(valid.error());

    // ":memory:" is a store that lives and dies with the process (the command fuzzer's); nobody
    // else can serve it.
    const bool in_memory = file == ":memory:";
    auto impl = std::make_unique<Impl>();
    if (lease == Lease::Hold && !in_memory) {
        // Taken before SQLite touches the path, so a second server is turned away before it can
        // create or change the database.
        auto held = take_file_lease(file);
        if (!held)
            return refuse(held.error());
        impl->lease = *held;
    }
    const int rc = sqlite3_open_v2(file.c_str(), &impl->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK)
        return refuse(std::string("database: ") +
                      (impl->db != nullptr ? sqlite3_errmsg(impl->db) : sqlite3_errstr(rc)));
    sqlite3_extended_result_codes(impl->db, 1);
    // Set before the first query, so that even the version check waits for a busy file instead of
    // failing at once.
    sqlite3_busy_timeout(impl->db, kBusyTimeoutMs);

    // Everything that can refuse the file is checked before the first write (the switch to WAL
    // rewrites the header), so a refused file stays as it was.
    auto version = query_integer(impl->db, "PRAGMA user_version");
    if (!version)
        return refuse(version.error());
    // An older server must not write to tables whose newer rules it does not know. A lower version
    // is accepted and migrated further down.
    if (*version > kSchemaVersion)
        return refuse("database schema version " + std::to_string(*version) + " is newer than this server's " +
                      std::to_string(kSchemaVersion));
    if (*version == 0) {
        // Version 0 is what SQLite reports for a new file, but also for a database of a program
        // that never sets the number. Only an empty schema is taken as new.
        auto objects = query_integer(impl->db, "SELECT count(*) FROM sqlite_schema");
        if (!objects)
            return refuse(objects.error());
        if (*objects != 0)
            return refuse("the database holds tables of another program");
    }

    // WAL lets readers go on while a change commits. FULL syncs the log at every commit: with
    // NORMAL a killed process would keep its commits too, but a power cut could take back the last
    // ones, and an acknowledged purchase must survive both.
    auto mode = query_text(impl->db, "PRAGMA journal_mode = WAL");
    if (!mode)
        return refuse(mode.error());
    // SQLite keeps the journal of a ":memory:" store in memory.
    if (*mode != "wal" && !(in_memory && *mode == "memory"))
        return refuse("the database cannot use write-ahead logging (journal mode " + *mode + ")");
    // Both settings belong to the connection and are not stored in the file, so they are made at
    // each opening. SQLite ignores a change of `foreign_keys` inside a transaction, so it comes
    // before the migrations begin theirs.
    if (auto pragmas = exec_sql(impl->db, "PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON"); !pragmas)
        return refuse(pragmas.error());
    if (auto migrated = impl->migrate(*version); !migrated)
        return refuse(migrated.error());
    if (auto prepared = impl->prepare_all(); !prepared)
        return refuse(prepared.error());
    return SqliteStore(std::move(impl), settings);
}

// --- Transactions ---------------------------------------------------------------------------------

Status SqliteStore::transact(Access access, std::string_view operation, const std::string& subject, const Body& body)
{
    Impl& s = *m_impl;
    // The `Impl` itself serves as the transaction object, so a body must not keep the reference or
    // use it after returning: later statements would run outside this transaction.
    return s.transaction(access, operation, subject, [&] { return body(s); });
}

bool SqliteStore::last_call_failed_in_database() const
{
    // Tells about the latest transaction only: false after a success or a rule's refusal, true
    // after a failed statement, BEGIN or COMMIT. Read it before the next call replaces it.
    return m_impl->failed_in_database;
}

} // namespace durak::server
