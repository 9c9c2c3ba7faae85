#pragma once
// The accounts in one SQLite database file: the embedded default, for one game server (and its
// entry server) per file. docs/server-storage.md describes the schema and its migrations.

#include "server/store/account_store.h"

#include <filesystem>
#include <memory>

namespace durak::server {

class SqliteStore final : public AccountStore {
public:
    // Opens or creates the database in an existing folder (the data directory, created by the
    // program) and brings its schema up to date. Refuses a file that is not a database or whose
    // schema is newer than this server knows; such a file is left as it was.
    static platform::Result<SqliteStore> open(const std::filesystem::path& file, StoreSettings settings = {});

    SqliteStore(SqliteStore&&) noexcept;
    SqliteStore& operator=(SqliteStore&&) noexcept;
    ~SqliteStore() override;

    platform::Result<AccountId> register_account(std::string_view nickname, std::string_view avatar,
                                                 std::optional<std::string_view> display = std::nullopt) override;
    platform::Status set_display_name(AccountId account, std::string_view display) override;
    platform::Result<std::optional<AccountId>> find_account(std::string_view nickname) override;
    platform::Result<PlayerProfile> load_profile(AccountId account) override;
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
    // Every held stake in the file: one game server uses a file.
    platform::Result<std::int32_t> refund_held_stakes() override;

private:
    struct Impl;
    explicit SqliteStore(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace durak::server
