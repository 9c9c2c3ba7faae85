#pragma once
// The operators' tasks on a store that need no server running: checking that the store the
// settings name can be opened and read, a consistent copy of a SQLite store while a server runs on
// it, and moving a SQLite store's accounts into an empty PostgreSQL database so that a server can
// grow into shards without starting its players from zero. `durak-server --check-config`,
// `--backup` and `--copy-store` run them; docs/operations.md says when.

#include "platform/result.h"
#include "server/store/account_store.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace durak::server {

// Opens the store read-only and reads its schema version; a line describing it ("SQLite file …,
// schema version 3"), or why it cannot be used. A SQLite file that does not exist yet is fine: the
// server makes it. Nothing is written, not even a migration.
platform::Result<std::string> check_store(std::string_view store_uri, const std::filesystem::path& sqlite_file);

// Copies the SQLite database `from` into `to` with SQLite's online backup, consistent even while a
// server writes to it. The copy is written beside `to` and renamed into place when whole, so a
// failed backup leaves no half-written file.
platform::Status backup_sqlite(const std::filesystem::path& from, const std::filesystem::path& to);

struct CopiedRows {
    std::int64_t accounts = 0, items = 0, friendships = 0, achievements = 0, device_keys = 0, held_stakes = 0;
};

// Moves every account with its items, friends, achievements, device key and held stake from the
// SQLite file `from` into the PostgreSQL database `to_uri`, in one transaction. The target's schema
// is brought up to date first; a target that already holds accounts is refused and left as it
// was. Held stakes go to `server_name`, the server that will run on the copy, which returns them at
// its first start as after a crash.
platform::Result<CopiedRows> copy_sqlite_to_postgres(const std::filesystem::path& from, std::string_view to_uri,
                                                     const StoreSettings& settings, std::string_view server_name);

} // namespace durak::server
