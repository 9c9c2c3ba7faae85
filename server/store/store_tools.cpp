/*
 * Carries out three store tasks that stand outside the server's normal run: describing a store,
 * copying a SQLite file, and filling a PostgreSQL database from a SQLite one. Small helpers wrap
 * the two C libraries, so that handles close themselves and failures come back as an Error with
 * the library's own message. The SQLite side is opened read-only wherever it is the source, and
 * its rows travel as text, with NULL kept apart, straight into libpq parameters. Both copies hold
 * back their result until it is whole: the backup behind a rename, the move to PostgreSQL behind a
 * single COMMIT.
 */
#include "server/store/store_tools.h"

#include "platform/log.h"
#include "server/store/postgres_store.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace durak::server {

namespace {

using platform::Error;
using platform::Result;
using platform::Status;

// sqlite3_close_v2 accepts a handle that still has open statements and puts off the real close
// until they are finalized, so an early return needs no particular order of clean-up.
struct SqliteClose {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Sqlite = std::unique_ptr<sqlite3, SqliteClose>;

// A connection that failed to open is still an object that PQfinish has to free. Closing one
// inside an open transaction makes the server roll that transaction back, which the copy's early
// returns rely on.
struct PgClose {
    void operator()(PGconn* conn) const { PQfinish(conn); }
};
using PgConnection = std::unique_ptr<PGconn, PgClose>;

// Text from PQgetvalue points into the result, so it can be read only while the owning PgResult
// lives.
struct PgResultClear {
    void operator()(PGresult* result) const { PQclear(result); }
};
using PgResult = std::unique_ptr<PGresult, PgResultClear>;

Result<Sqlite> open_sqlite(const std::filesystem::path& file, int flags);

// An existing store, opened read-only: what a backup and a copy read from.
Result<Sqlite> open_existing(const std::filesystem::path& file)
{
    // The error_code form does not throw; a path that cannot be examined gives false and is
    // reported as no database as well.
    std::error_code error;
    if (!std::filesystem::exists(file, error))
        return Error{"no database at " + file.string()};
    return open_sqlite(file, SQLITE_OPEN_READONLY);
}

// With SQLITE_OPEN_READONLY a missing file is an error; only flags that include SQLITE_OPEN_CREATE
// make one.
Result<Sqlite> open_sqlite(const std::filesystem::path& file, int flags)
{
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &raw, flags, nullptr);
    // Owned before the return code is looked at, because SQLite usually hands back a handle even
    // when opening fails, and that handle must be closed too. It is null only when there was no
    // memory for it, hence the two sources of the message below.
    Sqlite db(raw);
    if (rc != SQLITE_OK)
        return Error{"cannot open " + file.string() + ": " + (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc))};
    // A statement that meets another connection's lock retries for up to 5,000 ms before it
    // reports SQLITE_BUSY; without this it would fail at once while a server writes.
    sqlite3_busy_timeout(db.get(), 5'000);
    return db;
}

Result<std::int64_t> sqlite_integer(sqlite3* db, const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
        return Error{std::string("database: ") + sqlite3_errmsg(db)};
    const int rc = sqlite3_step(statement);
    const std::int64_t value = rc == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : 0;
    sqlite3_finalize(statement);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        return Error{std::string("database: ") + sqlite3_errmsg(db)};
    return value;
}

// The rows of one query, every column as text (NULL as nothing): what the copy hands to libpq.
using TextRow = std::vector<std::optional<std::string>>;
// Reads the complete result into memory before returning. A failure halfway gives only the error,
// and the rows read so far are dropped.
Result<std::vector<TextRow>> sqlite_rows(sqlite3* db, const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
        return Error{std::string("database: ") + sqlite3_errmsg(db)};
    std::vector<TextRow> rows;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        TextRow row;
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
            // The type is asked before the text, since a text conversion may change what
            // sqlite3_column_type reports. An empty string stays an empty string and only a real
            // NULL becomes an empty optional.
            if (sqlite3_column_type(statement, i) == SQLITE_NULL) {
                row.emplace_back();
            } else {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
                // The byte count is asked after the text, so it is the length of the converted
                // value; the string is a copy because SQLite's buffer lasts only until the next
                // step.
                row.emplace_back(std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, i))));
            }
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE)
        return Error{std::string("database: ") + sqlite3_errmsg(db)};
    return rows;
}

// A statement without rows ends in PGRES_COMMAND_OK and a query in PGRES_TUPLES_OK, even with zero
// rows. A null result reads as a fatal error in PQresultStatus, so it needs no check of its own.
Status pg_status(PGconn* conn, PGresult* result, const char* what)
{
    const ExecStatusType status = PQresultStatus(result);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        return platform::ok_status();
    std::string message = PQerrorMessage(conn);
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    return Error{std::string(what) + ": " + message};
}

// Runs one statement with its values bound to $1, $2 and so on, all sent as text. No types are
// given, so the server infers each from where the parameter stands. The extended protocol used
// here takes a single command per call.
Result<PgResult> pg_exec(PGconn* conn, const char* what, const char* sql, const TextRow& values = {})
{
    // These pointers reach into `values`, which outlives the blocking call below; a null pointer
    // is how libpq passes SQL NULL.
    std::vector<const char*> params;
    for (const auto& value : values)
        params.push_back(value ? value->c_str() : nullptr);
    PgResult result(PQexecParams(conn, sql, static_cast<int>(params.size()), nullptr, params.data(), nullptr, nullptr, 0));
    if (auto ok = pg_status(conn, result.get(), what); !ok)
        return Error{ok.error()};
    return result;
}

Result<PgConnection> pg_connect(std::string_view uri)
{
    // Refused before any connection is tried, and without repeating the address in the message.
    if (PostgresStore::carries_password(uri))
        return Error{"a PostgreSQL address must not carry a password: use PGPASSWORD or a password file"};
    PgConnection conn(PQconnectdb(std::string(uri).c_str()));
    if (!conn || PQstatus(conn.get()) != CONNECTION_OK) {
        std::string message = conn ? PQerrorMessage(conn.get()) : "out of memory";
        while (!message.empty() && message.back() == '\n')
            message.pop_back();
        return Error{"cannot connect to " + PostgresStore::describe(uri) + ": " + message};
    }
    // libpq's notices (a table that exists already, say) would go to standard error unprefixed.
    PQsetNoticeProcessor(conn.get(), [](void*, const char* message) {
        std::string text = message;
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        platform::log("postgresql: ", text);
    }, nullptr);
    return conn;
}

} // namespace

// The address alone decides which database is looked at; `sqlite_file` counts only when it is not
// a PostgreSQL one. A store that does not exist yet is a success with its own text, not an error.
Result<std::string> check_store(std::string_view store_uri, const std::filesystem::path& sqlite_file)
{
    if (is_postgres_uri(store_uri)) {
        auto conn = pg_connect(store_uri);
        if (!conn)
            return Error{conn.error()};
        // to_regclass gives NULL for an unknown table where a plain SELECT from it would fail, so
        // a new database can be told from a broken one. Booleans arrive as the text "t" or "f".
        auto exists = pg_exec(conn->get(), "schema", "SELECT to_regclass('schema_version') IS NOT NULL");
        if (!exists)
            return Error{exists.error()};
        if (std::string_view(PQgetvalue(exists->get(), 0, 0)) != "t")
            return "PostgreSQL " + PostgresStore::describe(store_uri) + ": no schema yet, the server makes it";
        auto version = pg_exec(conn->get(), "schema", "SELECT version FROM schema_version");
        if (!version)
            return Error{version.error()};
        if (PQntuples(version->get()) != 1)
            return Error{"PostgreSQL " + PostgresStore::describe(store_uri) + ": schema_version does not hold one row"};
        return "PostgreSQL " + PostgresStore::describe(store_uri) + ", schema version " +
               PQgetvalue(version->get(), 0, 0);
    }
    std::error_code error;
    if (!std::filesystem::exists(sqlite_file, error))
        return "SQLite file " + sqlite_file.string() + ": not there yet, the server makes it";
    auto db = open_sqlite(sqlite_file, SQLITE_OPEN_READONLY);
    if (!db)
        return Error{db.error()};
    auto version = sqlite_integer(db->get(), "PRAGMA user_version");
    if (!version)
        return Error{sqlite_file.string() + " is not a database the server can read (" + version.error() + ")"};
    // Reading sqlite_master makes SQLite load and parse the schema, which goes further than the
    // number in the file header that user_version returns.
    auto check = sqlite_integer(db->get(), "SELECT count(*) FROM sqlite_master");
    if (!check)
        return Error{sqlite_file.string() + " is not a database the server can read (" + check.error() + ")"};
    return "SQLite file " + sqlite_file.string() + ", schema version " + std::to_string(*version);
}

Status backup_sqlite(const std::filesystem::path& from, const std::filesystem::path& to)
{
    auto source = open_existing(from);
    if (!source)
        return Error{source.error()};
    std::error_code error;
    // For "/b/store.db" this is "/b/store.db.partial": the same directory, hence the same file
    // system, so the later rename replaces the target in one step. A leftover from an earlier run
    // is removed first.
    std::filesystem::path partial = to;
    partial += ".partial";
    std::filesystem::remove(partial, error);
    auto target = open_sqlite(partial, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!target)
        return Error{target.error()};
    sqlite3_backup* backup = sqlite3_backup_init(target->get(), "main", source->get(), "main");
    if (backup == nullptr)
        return Error{std::string("backup: ") + sqlite3_errmsg(target->get())};
    // Page by page, so a server writing meanwhile waits a moment at most; a write between steps
    // makes SQLite start over, which the loop allows.
    int rc = SQLITE_OK;
    do {
        // Copies up to 256 pages, 1 MiB at 4,096 bytes a page, and releases the source's read lock
        // before returning. SQLITE_OK means more pages remain and SQLITE_DONE ends the loop.
        rc = sqlite3_backup_step(backup, 256);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
        const std::string why = sqlite3_errstr(rc);
        // The database is closed before its file is removed, so SQLite holds nothing open on it.
        target.value().reset();
        std::filesystem::remove(partial, error);
        return Error{"backup: " + why};
    }
    // The copy stands alone: no write-ahead log beside it.
    if (sqlite3_exec(target->get(), "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const std::string why = sqlite3_errmsg(target->get());
        target.value().reset();
        std::filesystem::remove(partial, error);
        return Error{"backup: " + why};
    }
    // Closed first, so that SQLite has finished with the file before it is flushed and renamed.
    // The flush precedes the rename because the other order could put the final name on pages not
    // yet on disk. fsync acts on the file, so a read-only descriptor will do.
    target.value().reset();
    if (const int fd = ::open(partial.c_str(), O_RDONLY); fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
    std::filesystem::rename(partial, to, error);
    if (error) {
        std::filesystem::remove(partial, error);
        return Error{"backup: cannot put the copy at " + to.string() + " (" + error.message() + ")"};
    }
    return platform::ok_status();
}

Result<CopiedRows> copy_sqlite_to_postgres(const std::filesystem::path& from, std::string_view to_uri,
                                           const StoreSettings& settings, std::string_view server_name)
{
    auto source = open_existing(from);
    if (!source)
        return Error{source.error()};
    // SQLite reports user_version 0 for a file that never had one set, so a foreign or empty
    // database is turned away together with versions 1 and 2.
    auto version = sqlite_integer(source->get(), "PRAGMA user_version");
    if (!version || *version < 3)
        return Error{from.string() + " is not a store this server made, or an older one: start a server on it once first"};
    {
        // Opening the store brings the target's schema up to date (and refuses another program's
        // database) exactly as a server's start would.
        auto store = PostgresStore::open(to_uri, settings, server_name);
        if (!store)
            return Error{store.error()};
    }
    auto conn = pg_connect(to_uri);
    if (!conn)
        return Error{conn.error()};
    PGconn* pg = conn->get();
    auto any = pg_exec(pg, "the target's accounts", "SELECT EXISTS (SELECT 1 FROM accounts)");
    if (!any)
        return Error{any.error()};
    if (std::string_view(PQgetvalue(any->get(), 0, 0)) == "t")
        return Error{"the target database already holds accounts; --copy-store fills only an empty one"};

    // One table's copy: the columns of `select` must stand in the order of the parameters in
    // `insert`. `count` names the CopiedRows field to raise and also serves to recognise the
    // accounts table in the loop.
    struct Table {
        const char* what;
        const char* select;
        const char* insert;
        std::int64_t CopiedRows::*count;
    };
    const std::string holder(server_name);
    const Table tables[] = {
        {"accounts",
         "SELECT id, name_key, name, coins, premium_coins, level, points, points_to_next, wins, koloda, avatar, ramka,"
         " stol, alert, last_premium_video, held_stake FROM accounts ORDER BY id",
         "INSERT INTO accounts (id, name_key, name, coins, premium_coins, level, points, points_to_next, wins, koloda,"
         " avatar, ramka, stol, alert, last_premium_video, held_stake, held_by) VALUES ($1, $2, $3, $4, $5, $6, $7, $8,"
         " $9, $10, $11, $12, $13, $14, $15, $16, CASE WHEN $16::BIGINT > 0 THEN $17 ELSE '' END)",
         &CopiedRows::accounts},
        {"items", "SELECT account_id, kind, item FROM owned_items ORDER BY rowid",
         "INSERT INTO owned_items (account_id, kind, item) VALUES ($1, $2, $3)", &CopiedRows::items},
        {"friends", "SELECT account_id, friend_id FROM friends ORDER BY rowid",
         "INSERT INTO friends (account_id, friend_id) VALUES ($1, $2)", &CopiedRows::friendships},
        {"achievements", "SELECT account_id, number, step FROM achievements ORDER BY account_id, number, step",
         "INSERT INTO achievements (account_id, number, step) VALUES ($1, $2, $3)", &CopiedRows::achievements},
        {"device keys",
         "SELECT account_id, public_key, transfer_digest, transfer_expires, transfer_attempts FROM device_keys"
         " ORDER BY account_id",
         "INSERT INTO device_keys (account_id, public_key, transfer_digest, transfer_expires, transfer_attempts)"
         " VALUES ($1, $2, $3, $4, $5)",
         &CopiedRows::device_keys},
    };
    // One snapshot of the source for every table, and one transaction on the target: the copy is
    // whole or not there.
    if (sqlite3_exec(source->get(), "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        return Error{std::string("database: ") + sqlite3_errmsg(source->get())};
    if (auto begun = pg_exec(pg, "begin", "BEGIN"); !begun)
        return Error{begun.error()};
    CopiedRows copied;
    for (const Table& table : tables) {
        // SQLite's plain BEGIN is deferred: the snapshot starts with the first of these selects,
        // and the later tables are read from that same state.
        auto rows = sqlite_rows(source->get(), table.select);
        if (!rows)
            return Error{std::string(table.what) + ": " + rows.error()};
        for (TextRow& row : *rows) {
            if (table.count == &CopiedRows::accounts) {
                // Index 15 is held_stake, the sixteenth column and so $16. The server's name
                // follows as $17: a row with "50" is counted and gets that name in held_by, one
                // with "0" gets an empty text.
                if (row[15] && *row[15] != "0")
                    ++copied.held_stakes;
                row.emplace_back(holder);
            }
            if (auto inserted = pg_exec(pg, table.what, table.insert, row); !inserted)
                return Error{inserted.error()}; // the connection closes, the transaction rolls back
            ++(copied.*table.count);
        }
    }
    // New accounts must not take the numbers the copied ones brought with them.
    if (auto moved = pg_exec(pg, "the account numbers",
                             "SELECT setval(pg_get_serial_sequence('accounts', 'id'), GREATEST((SELECT MAX(id) FROM accounts), 1))");
        !moved)
        return Error{moved.error()};
    // PostgreSQL answers COMMIT in a failed transaction with a quiet rollback, but each failed
    // statement above has already returned, so this point is reached only when all of them
    // succeeded.
    if (auto committed = pg_exec(pg, "commit", "COMMIT"); !committed)
        return Error{committed.error()};
    return copied;
}

} // namespace durak::server
