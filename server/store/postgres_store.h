#pragma once
// The accounts in PostgreSQL, through libpq: one database shared by several game servers (shards),
// so that accounts, coins, cosmetics and friends are one economy. docs/server-storage.md describes
// the schema and docs/operations.md how shards share it.
//
// Every change runs in one transaction that locks the account rows it changes first, so two
// servers acting on one account at once are served one after the other and cannot overspend. Each
// held stake names the server that holds it: a server returns, settles and refunds only its own.
// Changes of friends and alerts are announced (NOTIFY) to the other servers, which hear of them
// through `take_remote_changes`.

#include "server/store/transactional_store.h"

#include <memory>
#include <string>
#include <string_view>

namespace durak::server {

class PostgresStore final : public TransactionalStore {
public:
    // Connects (a libpq connection URI, without a password: PGPASSWORD or a password file give it),
    // brings the schema up to date and listens for the other servers' changes. `server_name` is this
    // server's name among the servers of the database (1 to 64 bytes, printable ASCII); two servers
    // must not share one. Refuses a database whose schema is newer than this server knows, or one
    // that holds tables of another program, before writing anything to it. With the lease, the
    // session takes an advisory lock on the server's name before anything else and holds it while
    // the store is open (taking it again when a lost connection is opened again); another live
    // session holding it refuses the open, or fails every call after such a reconnection.
    static platform::Result<std::unique_ptr<PostgresStore>> open(std::string_view uri, StoreSettings settings,
                                                                 std::string_view server_name,
                                                                 Lease lease = Lease::None);

    ~PostgresStore() override;
    PostgresStore(const PostgresStore&) = delete;
    PostgresStore& operator=(const PostgresStore&) = delete;

    bool last_call_failed_in_database() const override;
    std::vector<AccountId> take_remote_changes() override;
    std::optional<std::int32_t> next_room_code() override;

    // Whether a connection URI names a password (which belongs in PGPASSWORD or a password file).
    static bool carries_password(std::string_view uri);
    // The URI with any password left out, for log lines and messages.
    static std::string describe(std::string_view uri);

private:
    platform::Status transact(Access access, std::string_view operation, const std::string& subject,
                              const Body& body) override;

    struct Impl;
    PostgresStore(std::unique_ptr<Impl> impl, StoreSettings settings);
    std::unique_ptr<Impl> m_impl;
};

} // namespace durak::server
