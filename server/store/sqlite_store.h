#pragma once
// The accounts in one SQLite database file: the embedded default, for one game server (and its
// entry server) per file. docs/server-storage.md describes the schema and its migrations.

#include "server/store/transactional_store.h"

#include <filesystem>
#include <memory>

namespace durak::server {

class SqliteStore final : public TransactionalStore {
public:
    // Opens or creates the database in an existing folder (the data directory, created by the
    // program) and brings its schema up to date. Refuses a file that is not a database or whose
    // schema is newer than this server knows; such a file is left as it was. With the lease, the
    // file FILE.lock beside it is locked first (flock, released when the store closes or the
    // process ends), and a file another process serves is refused before it is opened.
    static platform::Result<SqliteStore> open(const std::filesystem::path& file, StoreSettings settings = {},
                                              Lease lease = Lease::None);

    SqliteStore(SqliteStore&&) noexcept;
    SqliteStore& operator=(SqliteStore&&) noexcept;
    ~SqliteStore() override;

    bool last_call_failed_in_database() const override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;

    SqliteStore(std::unique_ptr<Impl> impl, StoreSettings settings);
    // A write begins IMMEDIATE: the file has one writer from the transaction's first statement.
    platform::Status transact(Access access, std::string_view operation, const std::string& subject,
                              const Body& body) override;
};

} // namespace durak::server
