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

#include "server/store/account_store.h"

#include <memory>
#include <string>
#include <string_view>

namespace durak::server {

class PostgresStore final : public AccountStore {
public:
    // Connects (a libpq connection URI, without a password: PGPASSWORD or a password file give it),
    // brings the schema up to date and listens for the other servers' changes. `server_name` is this
    // server's name among the servers of the database (1 to 64 bytes, printable ASCII); two servers
    // must not share one. Refuses a database whose schema is newer than this server knows, or one
    // that holds tables of another program, before writing anything to it.
    static platform::Result<std::unique_ptr<PostgresStore>> open(std::string_view uri, StoreSettings settings,
                                                                 std::string_view server_name);

    ~PostgresStore() override;
    PostgresStore(const PostgresStore&) = delete;
    PostgresStore& operator=(const PostgresStore&) = delete;

    platform::Result<AccountId> register_account(std::string_view nickname, std::string_view avatar,
                                                 std::optional<std::string_view> display = std::nullopt) override;
    platform::Status set_display_name(AccountId account, std::string_view display) override;
    platform::Result<std::optional<AccountId>> find_account(std::string_view nickname) override;
    platform::Result<PlayerProfile> load_profile(AccountId account) override;
    std::vector<platform::Result<PlayerProfile>> load_profiles(std::span<const AccountId> accounts) override;
    platform::Result<std::vector<FriendSummary>> load_friends(AccountId account) override;
    platform::Status choose_item(AccountId account, ItemKind kind, std::string_view id) override;
    platform::Status buy_item(AccountId account, ItemKind kind, std::string_view id) override;
    platform::Status credit(AccountId account, Currency currency, std::int32_t amount) override;
    platform::Status claim_video_reward(AccountId account, VideoReward reward, StoreTime now) override;
    platform::Status add_friend(AccountId account, std::string_view friend_nickname) override;
    platform::Status remove_friend(AccountId account, std::string_view friend_nickname) override;
    platform::Status set_alert(AccountId account, std::string_view text) override;
    platform::Result<bool> record_achievement(AccountId account, std::int32_t number, std::int32_t step) override;
    platform::Status take_stake(AccountId account, std::int32_t amount) override;
    platform::Status return_stake(AccountId account) override;
    platform::Result<std::int32_t> settle_game(AccountId account, const GameSettlement& settlement) override;
    std::vector<platform::Result<std::int32_t>> settle_table(std::span<const SeatSettlement> seats) override;
    platform::Result<std::int32_t> refund_held_stakes() override;
    std::vector<AccountId> take_remote_changes() override;
    std::optional<std::int32_t> next_room_code() override;

    // Whether a connection URI names a password (which belongs in PGPASSWORD or a password file).
    static bool carries_password(std::string_view uri);
    // The URI with any password left out, for log lines and messages.
    static std::string describe(std::string_view uri);

private:
    struct Impl;
    explicit PostgresStore(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace durak::server
