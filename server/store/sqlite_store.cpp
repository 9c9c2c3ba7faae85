#include "server/store/sqlite_store.h"

#include "platform/log.h"
#include "server/store/store_rules.h"
#include "core/unicode_text.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

namespace durak::server {

using platform::Error;
using platform::Ok;
using platform::Result;
using platform::Status;

namespace {

constexpr int kBusyTimeoutMs = 5000;

// --- Schema ---------------------------------------------------------------------------------------

// Each entry brings a database from the previous version to its own; applied in order, one
// transaction each, and never changed once released: a new need gets a new entry.
struct Migration {
    int version;
    const char* sql;
};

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
};

constexpr int kSchemaVersion = kMigrations.back().version;

// --- Statements -----------------------------------------------------------------------------------

// A statement prepared once at open and reused for every call.
class Statement {
public:
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(m_stmt); }

    Status prepare(sqlite3* db, const char* sql)
    {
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
    explicit Use(const Statement& statement) : m_stmt(statement.get()) {}
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    ~Use()
    {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }

    Use& bind(int index, std::int64_t value)
    {
        remember(sqlite3_bind_int64(m_stmt, index, value));
        return *this;
    }
    Use& bind(int index, std::string_view value)
    {
        // An empty view may have no data pointer, which SQLite would store as NULL.
        const char* data = value.data() != nullptr ? value.data() : "";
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
        if (m_bind_error != SQLITE_OK)
            return Error{std::string("database: ") + sqlite3_errstr(m_bind_error)};
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        return Error{std::string("database: ") + sqlite3_errmsg(sqlite3_db_handle(m_stmt))};
    }
    // Runs a statement that returns no rows.
    Status run()
    {
        auto stepped = step();
        if (!stepped)
            return Error{stepped.error()};
        return Ok{};
    }

    std::int64_t integer(int column) const { return sqlite3_column_int64(m_stmt, column); }
    bool is_null(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }
    std::string text(int column) const
    {
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        return data != nullptr ? std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column)))
                               : std::string();
    }

private:
    void remember(int rc)
    {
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
        std::string text = std::string("database: ") + (message != nullptr ? message : sqlite3_errmsg(db));
        sqlite3_free(message);
        return Error{std::move(text)};
    }
    return Ok{};
}

Result<std::int64_t> query_integer(sqlite3* db, const char* sql)
{
    Statement statement;
    if (auto prepared = statement.prepare(db, sql); !prepared)
        return Error{prepared.error()};
    Use use(statement);
    auto row = use.step();
    if (!row)
        return Error{row.error()};
    if (!*row)
        return Error{"database: no value"};
    return use.integer(0);
}

Result<std::string> query_text(sqlite3* db, const char* sql)
{
    Statement statement;
    if (auto prepared = statement.prepare(db, sql); !prepared)
        return Error{prepared.error()};
    Use use(statement);
    auto row = use.step();
    if (!row)
        return Error{row.error()};
    if (!*row)
        return Error{"database: no value"};
    return use.text(0);
}

} // namespace

// --- The store ------------------------------------------------------------------------------------

struct SqliteStore::Impl {
    sqlite3* db = nullptr;
    StoreSettings settings;

    Statement begin_immediate, begin_deferred, commit, rollback;
    Statement insert_account, select_id_by_key, select_account;
    Statement insert_item, select_items, select_owns;
    std::array<Statement, 4> update_choice; // indexed by ItemKind
    Statement update_balances, update_video_time, update_alert, update_stake, update_progress, update_name;
    Statement select_friends, select_friend_pair, insert_friend, delete_friend;
    Statement insert_achievement, select_achievements;
    Statement refund_stakes;

    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl()
    {
        // The statements are finalized by their own destructors after this body; sqlite3_close_v2
        // defers the close until the last of them is gone.
        sqlite3_close_v2(db);
    }

    Status prepare_all();
    Status migrate(std::int64_t from_version);

    // Runs body as one transaction: committed when it succeeds, rolled back and logged when it
    // refuses or the database fails.
    template <typename T, typename Body>
    Result<T> transaction(Access access, std::string_view operation, const std::string& subject, Body&& body);

    void roll_back()
    {
        if (sqlite3_get_autocommit(db) == 0) {
            Use use(rollback);
            (void)use.run();
        }
    }

    Result<AccountRow> load_row(AccountId account);
    Result<std::optional<AccountId>> find_by_key(std::string_view key);
    Result<std::vector<std::pair<ItemKind, std::string>>> owned_items(AccountId account);
    Result<bool> owns(AccountId account, ItemKind kind, std::string_view id);
    Result<std::vector<std::pair<AccountId, std::string>>> friends_of(AccountId account);
    Result<bool> are_friends(AccountId account, AccountId other);
    Status store_balances(AccountId account, const AccountRow& row);
    Status add_item(AccountId account, ItemKind kind, std::string_view id);
    Result<std::string> friends_text(AccountId account);
    Result<std::string> achievements_text(AccountId account);
    Result<AccountId> require_account(std::string_view nickname);
};

Status SqliteStore::Impl::prepare_all()
{
    struct Entry {
        Statement* statement;
        const char* sql;
    };
    const Entry entries[] = {
        {&begin_immediate, "BEGIN IMMEDIATE"},
        {&begin_deferred, "BEGIN DEFERRED"},
        {&commit, "COMMIT"},
        {&rollback, "ROLLBACK"},
        {&insert_account,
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
        {&update_stake, "UPDATE accounts SET coins = ?2, held_stake = ?3 WHERE id = ?1"},
        {&update_progress,
         "UPDATE accounts SET coins = ?2, level = ?3, points = ?4, points_to_next = ?5, wins = ?6, held_stake = 0"
         " WHERE id = ?1"},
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
    };
    for (const Entry& entry : entries)
        if (auto prepared = entry.statement->prepare(db, entry.sql); !prepared)
            return prepared;
    return Ok{};
}

Status SqliteStore::Impl::migrate(std::int64_t from_version)
{
    for (const Migration& migration : kMigrations) {
        if (migration.version <= from_version)
            continue;
        // The version is read again under the write lock: another server opening the same file at
        // the same moment may have applied this step already.
        bool done_elsewhere = false;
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
        if (applied)
            applied = exec_sql(db, "COMMIT");
        if (!applied) {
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

template <typename T, typename Body>
Result<T> SqliteStore::Impl::transaction(Access access, std::string_view operation, const std::string& subject,
                                          Body&& body)
{
    {
        Use use(access == Access::Write ? begin_immediate : begin_deferred);
        if (auto begun = use.run(); !begun) {
            platform::log("account store: ", operation, " for ", subject, " failed: ", begun.error());
            return Error{begun.error()};
        }
    }
    Result<T> result = body();
    if (!result) {
        roll_back();
        platform::log("account store: ", operation, " for ", subject, " refused: ", result.error());
        return result;
    }
    Status committed = [&]() -> Status {
        Use use(commit);
        return use.run();
    }();
    if (!committed) {
        roll_back();
        platform::log("account store: ", operation, " for ", subject, " failed: ", committed.error());
        return Error{committed.error()};
    }
    return result;
}

Result<AccountRow> SqliteStore::Impl::load_row(AccountId account)
{
    Use use(select_account);
    use.bind(1, account);
    auto row = use.step();
    if (!row)
        return Error{row.error()};
    if (!*row)
        return Error{"no such account"};
    AccountRow out;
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
    if (!use.is_null(13))
        out.last_premium_video = use.integer(13);
    out.held_stake = use.integer(14);
    return out;
}

Result<std::optional<AccountId>> SqliteStore::Impl::find_by_key(std::string_view key)
{
    Use use(select_id_by_key);
    use.bind(1, key);
    auto row = use.step();
    if (!row)
        return Error{row.error()};
    if (!*row)
        return std::optional<AccountId>{};
    return std::optional<AccountId>{use.integer(0)};
}

Result<AccountId> SqliteStore::Impl::require_account(std::string_view nickname)
{
    const auto key = nickname_key(nickname);
    if (!key)
        return Error{"no player named " + printable(nickname)};
    auto found = find_by_key(*key);
    if (!found)
        return Error{found.error()};
    if (!*found)
        return Error{"no player named " + printable(nickname)};
    return **found;
}

Result<std::vector<std::pair<ItemKind, std::string>>> SqliteStore::Impl::owned_items(AccountId account)
{
    std::vector<std::pair<ItemKind, std::string>> out;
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
            out.emplace_back(*kind, use.text(1));
    }
    return out;
}

Result<bool> SqliteStore::Impl::owns(AccountId account, ItemKind kind, std::string_view id)
{
    Use use(select_owns);
    use.bind(1, account).bind(2, item_kind_name(kind)).bind(3, id);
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

Result<bool> SqliteStore::Impl::are_friends(AccountId account, AccountId other)
{
    Use use(select_friend_pair);
    use.bind(1, account).bind(2, other);
    return use.step();
}

Status SqliteStore::Impl::store_balances(AccountId account, const AccountRow& row)
{
    Use use(update_balances);
    use.bind(1, account).bind(2, row.coins).bind(3, row.premium_coins);
    return use.run();
}

Status SqliteStore::Impl::add_item(AccountId account, ItemKind kind, std::string_view id)
{
    Use use(insert_item);
    use.bind(1, account).bind(2, item_kind_name(kind)).bind(3, id);
    return use.run();
}

Result<std::string> SqliteStore::Impl::friends_text(AccountId account)
{
    auto friends = friends_of(account);
    if (!friends)
        return Error{friends.error()};
    std::vector<std::string> names;
    for (auto& [id, name] : *friends)
        names.push_back(std::move(name));
    return join(names, ':');
}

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

// --- Opening --------------------------------------------------------------------------------------

SqliteStore::SqliteStore(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
SqliteStore::SqliteStore(SqliteStore&&) noexcept = default;
SqliteStore& SqliteStore::operator=(SqliteStore&&) noexcept = default;
SqliteStore::~SqliteStore() = default;

Result<SqliteStore> SqliteStore::open(const std::filesystem::path& file, StoreSettings settings)
{
    const auto refuse = [&](const std::string& reason) -> Result<SqliteStore> {
        platform::log("account store: cannot open ", file.string(), ": ", reason);
        return Error{reason};
    };
    if (auto valid = validate_settings(settings); !valid)
        return refuse(valid.error());

    auto impl = std::make_unique<Impl>();
    impl->settings = settings;
    const int rc = sqlite3_open_v2(file.c_str(), &impl->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK)
        return refuse(std::string("database: ") +
                      (impl->db != nullptr ? sqlite3_errmsg(impl->db) : sqlite3_errstr(rc)));
    sqlite3_extended_result_codes(impl->db, 1);
    sqlite3_busy_timeout(impl->db, kBusyTimeoutMs);

    // Everything that can refuse the file is checked before the first write (the switch to WAL
    // rewrites the header), so a refused file stays as it was.
    auto version = query_integer(impl->db, "PRAGMA user_version");
    if (!version)
        return refuse(version.error());
    if (*version > kSchemaVersion)
        return refuse("database schema version " + std::to_string(*version) + " is newer than this server's " +
                      std::to_string(kSchemaVersion));
    if (*version == 0) {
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
    // ":memory:" is a store that lives and dies with the process (the command fuzzer's); SQLite
    // keeps its journal in memory then.
    const bool in_memory = file == ":memory:";
    if (*mode != "wal" && !(in_memory && *mode == "memory"))
        return refuse("the database cannot use write-ahead logging (journal mode " + *mode + ")");
    if (auto pragmas = exec_sql(impl->db, "PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON"); !pragmas)
        return refuse(pragmas.error());
    if (auto migrated = impl->migrate(*version); !migrated)
        return refuse(migrated.error());
    if (auto prepared = impl->prepare_all(); !prepared)
        return refuse(prepared.error());
    return SqliteStore(std::move(impl));
}

// --- Accounts -------------------------------------------------------------------------------------

Result<AccountId> SqliteStore::register_account(std::string_view nickname, std::string_view avatar,
                                                 std::optional<std::string_view> display)
{
    Impl& s = *m_impl;
    return s.transaction<AccountId>(Access::Write, "register", "nickname " + printable(nickname), [&]() -> Result<AccountId> {
        auto checked = check_registration(nickname, avatar, display);
        if (!checked)
            return Error{checked.error()};
        const std::string key = std::move(*checked);
        const std::string_view shown = display.value_or(nickname);
        auto taken = s.find_by_key(key);
        if (!taken)
            return Error{taken.error()};
        if (*taken)
            return Error{"nickname is taken"};

        {
            Use use(s.insert_account);
            use.bind(1, key)
                .bind(2, shown)
                .bind(3, s.settings.start_coins)
                .bind(4, s.settings.start_premium_coins)
                .bind(5, s.settings.start_level)
                .bind(6, s.settings.start_points_to_next)
                .bind(7, starting_choice(ItemKind::Koloda))
                .bind(8, avatar)
                .bind(9, starting_choice(ItemKind::Ramka))
                .bind(10, starting_choice(ItemKind::Stol));
            if (auto inserted = use.run(); !inserted)
                return Error{inserted.error()};
        }
        const AccountId account = sqlite3_last_insert_rowid(s.db);
        for (const CatalogueItem& item : catalogue_items())
            if (item.starting)
                if (auto added = s.add_item(account, item.kind, item.id); !added)
                    return Error{added.error()};
        return account;
    });
}

Status SqliteStore::set_display_name(AccountId account, std::string_view display)
{
    Impl& s = *m_impl;
    return s.transaction<Ok>(Access::Write, "set display name", account_subject(account), [&]() -> Status {
        if (auto valid = validate_nickname(display); !valid)
            return Error{"display form: " + valid.error()};
        auto row = s.load_row(account);
        if (!row)
            return Error{row.error()};
        if (nickname_key(display) != row->name_key)
            return Error{"display form " + printable(display) + " is not the same nickname"};
        Use use(s.update_name);
        use.bind(1, account).bind(2, display);
        return use.run();
    });
}

Result<std::optional<AccountId>> SqliteStore::find_account(std::string_view nickname)
{
    const auto key = nickname_key(nickname);
    if (!key)
        return std::optional<AccountId>{};
    return m_impl->transaction<std::optional<AccountId>>(Access::Read, "find", "nickname " + printable(nickname),
                                                         [&] { return m_impl->find_by_key(*key); });
}

Result<PlayerProfile> SqliteStore::load_profile(AccountId account)
{
    Impl& s = *m_impl;
    using Profile = PlayerProfile;
    return s.transaction<Profile>(Access::Read, "load profile", account_subject(account), [&]() -> Result<Profile> {
        auto row = s.load_row(account);
        if (!row)
            return Error{row.error()};
        auto items = s.owned_items(account);
        if (!items)
            return Error{items.error()};
        auto friends = s.friends_text(account);
        if (!friends)
            return Error{friends.error()};
        auto achievements = s.achievements_text(account);
        if (!achievements)
            return Error{achievements.error()};

        std::array<std::vector<std::string>, 4> owned;
        for (auto& [kind, id] : *items)
            owned[static_cast<int>(kind)].push_back(std::move(id));
        return make_profile(*row, owned, std::move(*friends), std::move(*achievements));
    });
}

Result<std::vector<FriendSummary>> SqliteStore::load_friends(AccountId account)
{
    Impl& s = *m_impl;
    using List = std::vector<FriendSummary>;
    return s.transaction<List>(Access::Read, "load friends", account_subject(account), [&]() -> Result<List> {
        if (auto row = s.load_row(account); !row)
            return Error{row.error()};
        auto friends = s.friends_of(account);
        if (!friends)
            return Error{friends.error()};
        List out;
        for (const auto& [id, name] : *friends) {
            auto row = s.load_row(id);
            if (!row)
                return Error{row.error()};
            auto their_friends = s.friends_text(id);
            if (!their_friends)
                return Error{their_friends.error()};
            out.push_back(make_friend_summary(*row, std::move(*their_friends)));
        }
        return out;
    });
}

// --- Cosmetics ------------------------------------------------------------------------------------

Status SqliteStore::choose_item(AccountId account, ItemKind kind, std::string_view id)
{
    Impl& s = *m_impl;
    return s.transaction<Ok>(Access::Write, "choose", account_subject(account), [&]() -> Status {
        if (auto row = s.load_row(account); !row)
            return Error{row.error()};
        if (find_item(kind, id) == nullptr)
            return Error{"no " + std::string(item_kind_name(kind)) + " item " + printable(id)};
        auto owned = s.owns(account, kind, id);
        if (!owned)
            return Error{owned.error()};
        if (!*owned)
            return Error{std::string(item_kind_name(kind)) + " item " + printable(id) + " is not owned"};
        Use use(s.update_choice[static_cast<int>(kind)]);
        use.bind(1, account).bind(2, id);
        return use.run();
    });
}

Status SqliteStore::buy_item(AccountId account, ItemKind kind, std::string_view id)
{
    Impl& s = *m_impl;
    return s.transaction<Ok>(Access::Write, "buy", account_subject(account), [&]() -> Status {
        auto row = s.load_row(account);
        if (!row)
            return Error{row.error()};
        const CatalogueItem* item = find_item(kind, id);
        if (item == nullptr)
            return Error{"no " + std::string(item_kind_name(kind)) + " item " + printable(id)};
        auto owned = s.owns(account, kind, id);
        if (!owned)
            return Error{owned.error()};
        if (*owned)
            return Error{std::string(item_kind_name(kind)) + " item " + printable(id) + " is already owned"};
        if (row->balance(item->currency) < item->price)
            return Error{item->currency == Currency::Coins ? "not enough coins" : "not enough premium coins"};
        row->balance(item->currency) -= item->price;
        if (auto stored = s.store_balances(account, *row); !stored)
            return stored;
        return s.add_item(account, kind, id);
    });
}

// --- Balances -------------------------------------------------------------------------------------

Status SqliteStore::credit(AccountId account, Currency currency, std::int32_t amount)
{
    Impl& s = *m_impl;
    return s.transaction<Ok>(Access::Write, "credit", account_subject(account), [&]() -> Status {
        if (amount <= 0)
            return Error{"credit of " + std::to_string(amount) + " is not positive"};
        auto row = s.load_row(account);
        if (!row)
            return Error{row.error()};
        if (row->balance(currency) + amount > kMaxBalance)
            return Error{"balance would exceed its limit"};
        row->balance(currency) += amount;
        return s.store_balances(account, *row);
    });
}

Status SqliteStore::claim_video_reward(AccountId account, VideoReward reward, StoreTime now)
{
    Impl& s = *m_impl;
    return s.transaction<Ok>(Access::Write, "video reward", account_subject(account), [&]() -> Status {
        auto row = s.load_row(account);
        if (!row)
            return Error{row.error()};
        const std::int64_t now_seconds = now.time_since_epoch().count();
        if (reward == VideoReward::Don) {
            if (row->last_premium_video &&
                now_seconds < *row->last_premium_video + s.settings.don_video_interval.count())
                return Error{"the premium-coin video was already rewarded within the interval"};
            row->premium_coins = std::min(kMaxBalance, row->premium_coins + s.settings.don_video_premium_coins);
            Use use(s.update_video_time);
            use.bind(1, account).bind(2, now_seconds);
            if (auto stored = use.run(); !stored)
                return stored;
        } else {
            row->coins = std::min(kMaxBalance, row->coins + s.settings.mon_video_coins);
        }
        return s.store_balances(account, *row);
    });
}

// --- Friends --------------------------------------------------------------------------------------

Status SqliteStore::add_friend(AccountId account, std::string_view friend_nickname)
{
    Impl& s = *m_impl;
    return s.transaction<Ok>(Access::Write, "add friend", account_subject(account), [&]() -> Status {
        if (auto row = s.load_row(account); !row)
            return Error{row.error()};
        auto other = s.require_account(friend_nickname);
        if (!other)
            return Error{other.error()};
        if (*other == account)
            return Error{"a player cannot befriend themselves"};
        auto already = s.are_friends(account, *other);
        if (!already)
            return Error{already.error()};
        if (*already)
            return Error{printable(friend_nickname) + " is already a friend"};
        for (auto [from, to] : {std::pair{account, *other}, std::pair{*other, account}}) {
            Use use(s.insert_friend);
            use.bind(1, from).bind(2, to);
            if (auto inserted = use.run(); !inserted)
                return inserted;
        }
        return Ok{};
    });
}

Status SqliteStore::remove_friend(AccountId account, std::string_view friend_nickname)
{
    Impl& s = *m_impl;
    return s.transaction<Ok>(Access::Write, "remove friend", account_subject(account), [&]() -> Status {
        if (auto row = s.load_row(account); !row)
            return Error{row.error()};
        if (nickname_key(friend_nickname) == "admin")
            return Error{"the friend \"admin\" cannot be removed"};
        auto other = s.require_account(friend_nickname);
        if (!other)
            return Error{other.error()};
        auto friends = s.are_friends(account, *other);
        if (!friends)
            return Error{friends.error()};
        if (!*friends)
            return Error{printable(friend_nickname) + " is not a friend"};
        for (auto [from, to] : {std::pair{account, *other}, std::pair{*other, account}}) {
            Use use(s.delete_friend);
            use.bind(1, from).bind(2, to);
            if (auto deleted = use.run(); !deleted)
                return deleted;
        }
        return Ok{};
    });
}

// --- Alert ----------------------------------------------------------------------------------------

Status SqliteStore::set_alert(AccountId account, std::string_view text)
{
    Impl& s = *m_impl;
    return s.transaction<Ok>(Access::Write, "set alert", account_subject(account), [&]() -> Status {
        if (!core::decode_utf8(text))
            return Error{"alert text is not valid UTF-8"};
        if (text.size() > kMaxAlertBytes)
            return Error{"alert text is longer than " + std::to_string(kMaxAlertBytes) + " bytes"};
        if (auto row = s.load_row(account); !row)
            return Error{row.error()};
        Use use(s.update_alert);
        use.bind(1, account).bind(2, text);
        return use.run();
    });
}

// --- Achievements ---------------------------------------------------------------------------------

Result<bool> SqliteStore::record_achievement(AccountId account, std::int32_t number, std::int32_t step)
{
    Impl& s = *m_impl;
    return s.transaction<bool>(Access::Write, "achievement", account_subject(account), [&]() -> Result<bool> {
        if (auto valid = validate_achievement(number, step); !valid)
            return Error{valid.error()};
        if (auto row = s.load_row(account); !row)
            return Error{row.error()};
        Use use(s.insert_achievement);
        use.bind(1, account).bind(2, number).bind(3, step);
        if (auto inserted = use.run(); !inserted)
            return Error{inserted.error()};
        return sqlite3_changes(s.db) > 0;
    });
}

// --- Games ----------------------------------------------------------------------------------------

Status SqliteStore::take_stake(AccountId account, std::int32_t amount)
{
    Impl& s = *m_impl;
    return s.transaction<Ok>(Access::Write, "take stake", account_subject(account), [&]() -> Status {
        if (amount <= 0)
            return Error{"stake of " + std::to_string(amount) + " is not positive"};
        auto row = s.load_row(account);
        if (!row)
            return Error{row.error()};
        if (row->held_stake != 0)
            return Error{"a stake is already held"};
        if (row->coins < amount)
            return Error{"not enough coins for the stake"};
        Use use(s.update_stake);
        use.bind(1, account).bind(2, row->coins - amount).bind(3, amount);
        return use.run();
    });
}

Status SqliteStore::return_stake(AccountId account)
{
    Impl& s = *m_impl;
    return s.transaction<Ok>(Access::Write, "return stake", account_subject(account), [&]() -> Status {
        auto row = s.load_row(account);
        if (!row)
            return Error{row.error()};
        if (row->held_stake == 0)
            return Error{"no stake is held"};
        Use use(s.update_stake);
        use.bind(1, account).bind(2, std::min(kMaxBalance, row->coins + row->held_stake)).bind(3, std::int64_t{0});
        return use.run();
    });
}

Result<std::int32_t> SqliteStore::settle_game(AccountId account, const GameSettlement& settlement)
{
    Impl& s = *m_impl;
    return s.transaction<std::int32_t>(Access::Write, "settle", account_subject(account), [&]() -> Result<std::int32_t> {
        if (settlement.points < 0)
            return Error{"points of " + std::to_string(settlement.points) + " are negative"};
        auto row = s.load_row(account);
        if (!row)
            return Error{row.error()};
        const std::int64_t limit = kMaxBalance;
        if (settlement.coins_delta < -row->coins || settlement.coins_delta > limit - row->coins)
            return Error{"coins change of " + std::to_string(settlement.coins_delta) +
                         " leaves the balance out of range"};

        const auto [points, threshold, gained] = add_points(row->points, row->points_to_next, settlement.points);
        Use use(s.update_progress);
        use.bind(1, account)
            .bind(2, row->coins + settlement.coins_delta)
            .bind(3, row->level + gained)
            .bind(4, points)
            .bind(5, threshold)
            .bind(6, row->wins + (settlement.won ? 1 : 0));
        if (auto stored = use.run(); !stored)
            return Error{stored.error()};
        return gained;
    });
}

Result<std::int32_t> SqliteStore::refund_held_stakes()
{
    Impl& s = *m_impl;
    return s.transaction<std::int32_t>(Access::Write, "refund stakes", "all accounts", [&]() -> Result<std::int32_t> {
        Use use(s.refund_stakes);
        if (auto refunded = use.run(); !refunded)
            return Error{refunded.error()};
        const int count = sqlite3_changes(s.db);
        if (count > 0)
            platform::log("account store: returned held stakes to ", count, " accounts");
        return count;
    });
}

} // namespace durak::server
