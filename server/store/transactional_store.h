#pragma once
// The account operations, each written once, over the few reads and writes a database gives inside
// one transaction. A backend (SQLite, PostgreSQL) implements `StoreTransaction` with its own SQL and
// `TransactionalStore::transact` with its own connection handling and retries; every rule of
// `AccountStore` (what a purchase checks, how a stake is held, how a table is settled) lives here
// and nowhere else, so the store suite that runs over both backends proves them equal.
//
// Only the stores include it.

#include "platform/result.h"
#include "server/store/account_store.h"
#include "server/store/store_rules.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace durak::server {

// --- What a transaction reads and writes ----------------------------------------------------------

// How a row is read: for a decision that a write follows (ForChange), or only to be shown. A row read
// ForChange stays as read until the transaction ends. PostgreSQL locks it (several servers write at
// once); SQLite's write transaction holds the whole database from its start (one writer at a time),
// so there the two reads are the same.
enum class RowLock { None, ForChange };

// The owned identifiers of an account, one list per kind, indexed by ItemKind.
using OwnedItems = std::array<std::vector<std::string>, 4>;

// Everything a profile is built from.
struct StoredProfile {
    AccountRow row;
    OwnedItems owned;
    std::string friends;        // the friends' display names joined by ':', in the order added
    std::string achievements;   // `Player.Dostijeniy`
};

// A friend as the friends list shows them: the row's name, level and chosen items, and that
// friend's own friends joined by ':'.
struct FriendRow {
    AccountRow row;
    std::string friends;
};

// A row's progress after a game, and the stake it held when it was read.
struct SettledRow {
    AccountRow row;
    std::int64_t held_before = 0;
};

// An account's device key and transfer code; empty texts stand for none.
struct DeviceRow {
    std::string public_key;       // hex
    std::string transfer_digest;  // hex of the code's SHA-256
    std::int64_t transfer_expires = 0;   // seconds since 1970
    std::int64_t transfer_attempts = 0;  // wrong codes tried against it
    bool operator==(const DeviceRow&) const = default;
};

// A new account as registration writes it.
struct NewAccount {
    std::string_view key;
    std::string_view name;
    std::string_view avatar;
    const StoreSettings& settings;
};

class StoreTransaction {
public:
    virtual ~StoreTransaction() = default;

    // Accounts
    virtual platform::Result<std::optional<AccountId>> find_by_key(std::string_view key) = 0;
    // Refused as "nickname is taken" when another server registered the key a moment before.
    virtual platform::Result<AccountId> insert_account(const NewAccount& account) = 0;
    // Refused as "no such account".
    virtual platform::Result<AccountRow> read_account(AccountId account, RowLock lock) = 0;
    // The rows found, in id order, each with its id; read ForChange they are locked in that order,
    // so that two servers locking rows of the same accounts cannot deadlock.
    virtual platform::Result<std::vector<AccountRow>> read_accounts(std::span<const AccountId> accounts,
                                                                     RowLock lock) = 0;
    virtual platform::Status write_name(AccountId account, std::string_view name) = 0;
    virtual platform::Status write_balances(AccountId account, std::int64_t coins, std::int64_t premium_coins) = 0;
    virtual platform::Status write_video_time(AccountId account, std::int64_t seconds) = 0;
    virtual platform::Status write_alert(AccountId account, std::string_view text) = 0;

    // Profiles: one per account found, in any order, each row with its id.
    virtual platform::Result<std::vector<StoredProfile>> read_profiles(std::span<const AccountId> accounts) = 0;
    // Nothing when the account does not exist.
    virtual platform::Result<std::optional<std::vector<FriendRow>>> read_friend_list(AccountId account) = 0;

    // Cosmetics
    virtual platform::Result<bool> owns(AccountId account, ItemKind kind, std::string_view id) = 0;
    virtual platform::Status add_item(AccountId account, ItemKind kind, std::string_view id) = 0;
    virtual platform::Status write_choice(AccountId account, ItemKind kind, std::string_view id) = 0;

    // Friends: one row a direction.
    virtual platform::Result<bool> is_friend(AccountId account, AccountId other) = 0;
    virtual platform::Status add_friend_row(AccountId account, AccountId other) = 0;
    virtual platform::Status remove_friend_row(AccountId account, AccountId other) = 0;

    // Device keys: what an account has (an empty row when nothing), and its replacement.
    virtual platform::Result<DeviceRow> read_device(AccountId account) = 0;
    virtual platform::Status write_device(AccountId account, const DeviceRow& row) = 0;

    // Achievements: true when newly recorded.
    virtual platform::Result<bool> add_achievement(AccountId account, std::int32_t number, std::int32_t step) = 0;

    // Stakes, each one conditional statement. The holder is this server's name, recorded with the
    // stake; empty where one server uses the database.
    virtual const std::string& holder() const = 0;
    // Holds `amount` only while no stake is held and the balance covers it; false when it did not.
    virtual platform::Result<bool> hold_stake(AccountId account, std::int64_t amount) = 0;
    // Gives back a stake this holder holds; false when there was none.
    virtual platform::Result<bool> release_stake(AccountId account) = 0;
    // Gives back every stake this holder holds; the number of accounts.
    virtual platform::Result<std::int64_t> release_all_stakes() = 0;
    // Writes the progress columns (coins, level, points, threshold, wins, held stake and holder) of
    // rows read ForChange, each only while its held stake is still `held_before`; where the
    // backend can, in one statement. The number of rows written.
    virtual platform::Result<std::int64_t> write_progress(std::span<const SettledRow> rows) = 0;

    // Other servers
    // Tells the other servers on the database, once the transaction commits, that the account's
    // friends or alert changed; nothing where no other server listens.
    virtual platform::Status announce(AccountId account) = 0;

protected:
    StoreTransaction() = default;
    StoreTransaction(const StoreTransaction&) = default;
    StoreTransaction& operator=(const StoreTransaction&) = default;
};

// --- The operations -------------------------------------------------------------------------------

class TransactionalStore : public AccountStore {
public:
    platform::Result<AccountId> register_account(std::string_view nickname, std::string_view avatar,
                                                 std::optional<std::string_view> display = std::nullopt,
                                                 std::optional<std::string_view> device_key = std::nullopt) override;
    platform::Result<std::optional<std::string>> device_key(AccountId account) override;
    platform::Result<bool> claim_device_key(AccountId account, std::string_view key) override;
    platform::Status set_transfer_code(AccountId account, std::string_view digest, StoreTime expires) override;
    platform::Result<bool> redeem_transfer_code(AccountId account, std::string_view digest, std::string_view key,
                                                StoreTime now) override;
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

protected:
    explicit TransactionalStore(StoreSettings settings) : m_settings(settings) {}
    TransactionalStore(TransactionalStore&&) noexcept = default;
    TransactionalStore& operator=(TransactionalStore&&) noexcept = default;

    using Body = std::function<platform::Status(StoreTransaction&)>;
    // Runs body as one transaction of the given access (store_rules.h): committed when it succeeds,
    // rolled back when it refuses or the database fails, with one log line "account store:
    // OPERATION for SUBJECT refused|failed: WHY" ("failed" when the database failed, which
    // `last_call_failed_in_database` then says). A backend may run the body again from the start
    // after a lost race; the first run then changed nothing.
    virtual platform::Status transact(Access access, std::string_view operation, const std::string& subject,
                                      const Body& body) = 0;
    const StoreSettings& settings() const { return m_settings; }

private:
    // `transact` for a body that gives a value: body(StoreTransaction&) returns Result<T>.
    template <typename T, typename Fn>
    platform::Result<T> transact_for(Access access, std::string_view operation, const std::string& subject, Fn&& body)
    {
        std::optional<T> value;
        auto done = transact(access, operation, subject, [&](StoreTransaction& t) -> platform::Status {
            platform::Result<T> result = body(t);
            if (!result)
                return platform::Error{result.error()};
            value = std::move(*result);
            return platform::Ok{};
        });
        if (!done)
            return platform::Error{done.error()};
        return std::move(*value);
    }

private:
    StoreSettings m_settings;
};

} // namespace durak::server
