/*
 * Runs the account operations, from registration to the settling of a table, as bodies of
 * transactions: a body reads rows through the StoreTransaction it is handed, decides from them and
 * writes the result back. An Error returned from a body undoes what that body wrote, so a check
 * may come after a write. Where a new balance or statistic is worked out from a row, the row is
 * read with RowLock::ForChange first and stays locked until the transaction ends. A stake passes
 * through several calls: take_stake holds it under this server's name, then settle_table consumes
 * it, or return_stake or refund_held_stakes gives it back.
 */
#include "server/store/transactional_store.h"

#include "core/unicode_text.h"
#include "platform/log.h"

#include <algorithm>
#include <utility>

namespace durak::server {

using platform::Error, platform::Ok, platform::Result, platform::Status;

namespace {

// The account of a nickname that an operation names, refused when there is none.
Result<AccountId> require_account(StoreTransaction& t, std::string_view nickname)
{
    // A nickname that has no key cannot belong to an account, so it gets the same refusal as one
    // that is not found.
    const auto key = nickname_key(nickname);
    if (!key)
        return Error{"no player named " + printable(nickname)};
    // Two layers: the outer Result fails when the lookup itself failed, the inner optional is
    // empty when no account has the key.
    auto found = t.find_by_key(*key);
    if (!found)
        return Error{found.error()};
    if (!*found)
        return Error{"no player named " + printable(nickname)};
    return **found;
}

// Checks that the account exists (and, ForChange, holds its row to the end of the transaction).
Status require_row(StoreTransaction& t, AccountId account, RowLock lock)
{
    auto row = t.read_account(account, lock);
    if (!row)
        return Error{row.error()};
    return Ok{};
}

// Names the accounts a transaction is about. A single id reads as in the one-account calls;
// several are joined, so ids 3 and 7 give "accounts 3, 7".
std::string accounts_subject(const std::vector<AccountId>& ids)
{
    return ids.size() == 1 ? account_subject(ids.front()) : "accounts " + join_numbers(ids, ", ");
}

PlayerProfile profile_of(const StoredProfile& stored)
{
    return make_profile(stored.row, stored.owned, stored.friends, stored.achievements);
}

// Both directions of a friendship change together; the friend's server hears of it.
Status change_friendship(StoreTransaction& t, AccountId account, AccountId other, bool add)
{
    // The first pass writes account to other, the second other to account. If the second fails,
    // its error ends the caller's transaction and the first row goes with it, so a one-sided
    // friendship is never committed.
    for (auto [from, to] : {std::pair{account, other}, std::pair{other, account}}) {
        auto changed = add ? t.add_friend_row(from, to) : t.remove_friend_row(from, to);
        if (!changed)
            return changed;
    }
    return t.announce(other);
}

// Both rows locked, so that the two players adding each other on two servers at once are served
// one after the other and the second is told they are friends already.
Status lock_pair(StoreTransaction& t, AccountId account, AccountId other)
{
    // Both ids go into one read_accounts call. With two separate calls, A adding B while B adds A
    // would lock the rows in opposite orders, and each could wait for the other for good.
    const AccountId pair[] = {account, other};
    auto locked = t.read_accounts(pair, RowLock::ForChange);
    if (!locked)
        return Error{locked.error()};
    return Ok{};
}

} // namespace

// --- Accounts -------------------------------------------------------------------------------------

namespace {

// The account's device row, read after its account row is locked: the lock orders two servers
// claiming one account, or redeeming one code, at once.
Result<DeviceRow> locked_device(StoreTransaction& t, AccountId account)
{
    // The row's contents are not used: the read is there for the lock and to refuse an account
    // that does not exist. Reading the device row before it would let two callers decide from the
    // same old state.
    if (auto row = t.read_account(account, RowLock::ForChange); !row)
        return Error{row.error()};
    return t.read_device(account);
}

// A device row holding a key and no transfer code.
DeviceRow key_only(std::string_view key)
{
    DeviceRow row;
    row.public_key = std::string(key);
    return row;
}

} // namespace

Result<AccountId> TransactionalStore::register_account(std::string_view nickname, std::string_view avatar,
                                                       std::optional<std::string_view> display,
                                                       std::optional<std::string_view> device_key)
{
    // Everything from the nickname check to the device key is one transaction. A refusal at the
    // last step, such as a malformed device key, leaves neither an account nor its starting items
    // behind, and the nickname stays free.
    return transact_for<AccountId>(Access::Write, "register", "nickname " + printable(nickname),
                                   [&](StoreTransaction& t) -> Result<AccountId> {
        auto checked = check_registration(nickname, avatar, display);
        if (!checked)
            return Error{checked.error()};
        // The check hands back the nickname's key, the form by which accounts are looked up and
        // told apart. The nickname as typed is kept only as the display form, when no other was
        // given.
        const std::string key = std::move(*checked);
        auto taken = t.find_by_key(key);
        if (!taken)
            return Error{taken.error()};
        if (*taken)
            return Error{"nickname is taken"};
        auto inserted = t.insert_account({key, display.value_or(nickname), avatar, settings()});
        if (!inserted)
            return Error{inserted.error()};
        // Starting items are added with the account itself, so no other transaction finds a new
        // account that lacks them.
        for (const CatalogueItem& item : catalogue_items())
            if (item.starting)
                if (auto added = t.add_item(*inserted, item.kind, item.id); !added)
                    return Error{added.error()};
        if (device_key) {
            if (auto valid = validate_device_key(*device_key); !valid)
                return Error{valid.error()};
            if (auto written = t.write_device(*inserted, key_only(*device_key)); !written)
                return Error{written.error()};
        }
        return inserted;
    });
}

// --- Device keys ----------------------------------------------------------------------------------


Result<std::optional<std::string>> TransactionalStore::device_key(AccountId account)
{
    return transact_for<std::optional<std::string>>(
        Access::Read, "device key", account_subject(account), [&](StoreTransaction& t) -> Result<std::optional<std::string>> {
            // Checked first so that an unknown account is an error, while a known account without
            // a key gets an empty optional.
            if (auto row = require_row(t, account, RowLock::None); !row)
                return Error{row.error()};
            auto device = t.read_device(account);
            if (!device)
                return Error{device.error()};
            if (device->public_key.empty())
                return std::optional<std::string>{};
            return std::optional<std::string>{device->public_key};
        });
}

Result<bool> TransactionalStore::claim_device_key(AccountId account, std::string_view key)
{
    // The first key claimed stays. If the account holds K1, claiming K1 again answers true without
    // a write, so a repeated request does no harm, and claiming K2 answers false. False is an
    // ordinary answer here; an Error means a malformed key, an unknown account or a failed call.
    return transact_for<bool>(Access::Write, "claim device key", account_subject(account),
                              [&](StoreTransaction& t) -> Result<bool> {
        if (auto valid = validate_device_key(key); !valid)
            return Error{valid.error()};
        auto device = locked_device(t, account);
        if (!device)
            return Error{device.error()};
        if (!device->public_key.empty())
            return device->public_key == key;
        // Only the key changes in the row just read, so a transfer code already set on the account
        // survives the claim.
        device->public_key = std::string(key);
        if (auto written = t.write_device(account, *device); !written)
            return Error{written.error()};
        return true;
    });
}

Status TransactionalStore::set_transfer_code(AccountId account, std::string_view digest, StoreTime expires)
{
    return transact(Access::Write, "set transfer code", account_subject(account), [&](StoreTransaction& t) -> Status {
        if (auto valid = validate_digest(digest); !valid)
            return valid;
        auto device = locked_device(t, account);
        if (!device)
            return Error{device.error()};
        // A new code takes the place of the one before it and starts with a full set of tries. The
        // row is written back as read otherwise, so the current device key keeps working until the
        // code is redeemed.
        device->transfer_digest = std::string(digest);
        device->transfer_expires = expires.time_since_epoch().count();
        device->transfer_attempts = 0;
        return t.write_device(account, *device);
    });
}

Result<bool> TransactionalStore::redeem_transfer_code(AccountId account, std::string_view digest,
                                                      std::string_view key, StoreTime now)
{
    return transact_for<bool>(Access::Write, "redeem transfer code", account_subject(account),
                              [&](StoreTransaction& t) -> Result<bool> {
        // Checked before the code is looked at, so a malformed key does not use up one of the
        // tries.
        if (auto valid = validate_device_key(key); !valid)
            return Error{valid.error()};
        auto device = locked_device(t, account);
        if (!device)
            return Error{device.error()};
        // The expiry time itself is already too late: a code that expires at 1000 is good at 999
        // and refused at 1000. Neither a missing nor an expired code counts a try or writes
        // anything.
        if (device->transfer_digest.empty() || now.time_since_epoch().count() >= device->transfer_expires)
            return false;
        if (device->transfer_digest != digest) {
            // Guessing has five tries a code: nine digits leave 5 in a billion.
            if (++device->transfer_attempts >= kTransferCodeAttempts)
                *device = key_only(device->public_key);
            // Stores either the raised count or, once the limit is reached, a row with the current
            // key and no code. With a limit of 5, wrong tries 1 to 4 store their count and the
            // fifth removes the code, after which even the right digest answers false.
            if (auto written = t.write_device(account, *device); !written)
                return Error{written.error()};
            // This has to be a value and not an Error: an Error would roll the transaction back,
            // the count with it, and the tries would never run out.
            return false;
        }
        // The whole row is replaced: the new key takes over from the old one and the code
        // disappears in the same write, so a code can be redeemed only once.
        if (auto written = t.write_device(account, key_only(key)); !written)
            return Error{written.error()};
        return true;
    });
}

Status TransactionalStore::set_display_name(AccountId account, std::string_view display)
{
    return transact(Access::Write, "set display name", account_subject(account), [&](StoreTransaction& t) -> Status {
        if (auto valid = validate_nickname(display); !valid)
            return Error{"display form: " + valid.error()};
        auto row = t.read_account(account, RowLock::ForChange);
        if (!row)
            return Error{row.error()};
        // Only the way the name is written may change, never the key that finds the account. A
        // display form without a key is refused too, since an empty optional equals no string.
        if (nickname_key(display) != row->name_key)
            return Error{"display form " + printable(display) + " is not the same nickname"};
        // Every sign-in sends the name; one that is unchanged writes nothing.
        if (row->name == display)
            return Ok{};
        return t.write_name(account, display);
    });
}

Result<std::optional<AccountId>> TransactionalStore::find_account(std::string_view nickname)
{
    // A nickname without a key is answered as "no such account" without opening a transaction.
    // Here that is a normal result, whereas require_account makes it an error.
    const auto key = nickname_key(nickname);
    if (!key)
        return std::optional<AccountId>{};
    return transact_for<std::optional<AccountId>>(Access::Read, "find", "nickname " + printable(nickname),
                                                  [&](StoreTransaction& t) { return t.find_by_key(*key); });
}

Result<PlayerProfile> TransactionalStore::load_profile(AccountId account)
{
    using Profile = PlayerProfile;
    return transact_for<Profile>(Access::Read, "load profile", account_subject(account),
                                 [&](StoreTransaction& t) -> Result<Profile> {
        auto stored = t.read_profiles(std::span(&account, 1));
        if (!stored)
            return Error{stored.error()};
        // An unknown id is no failure of read_profiles; it merely brings back no row.
        if (stored->empty())
            return Error{"no such account"};
        return profile_of(stored->front());
    });
}

// One read for all of them: one snapshot however many players sit at the table.
std::vector<Result<PlayerProfile>> TransactionalStore::load_profiles(std::span<const AccountId> accounts)
{
    // Each slot starts as "no such account" and is overwritten when its row turns up, so the ids
    // that brought back no row need no search of their own.
    std::vector<Result<PlayerProfile>> out(accounts.size(), Error{"no such account"});
    if (accounts.empty())
        return out;
    const std::vector<AccountId> ids(accounts.begin(), accounts.end());
    auto loaded = transact(Access::Read, "load profiles", accounts_subject(ids), [&](StoreTransaction& t) -> Status {
        auto stored = t.read_profiles(accounts);
        if (!stored)
            return Error{stored.error()};
        // Rows are matched by id and not by position, as the answer may lack some of the ids.
        // Asked for 7, 3, 7, the row of 7 fills slots 0 and 2, so an account named twice gets its
        // profile in both places.
        for (const StoredProfile& profile : *stored)
            for (std::size_t i = 0; i < ids.size(); ++i)
                if (ids[i] == profile.row.id)
                    out[i] = profile_of(profile);
        return Ok{};
    });
    // A failed transaction makes every slot its error. Otherwise the body returned Ok, so the
    // transaction had no refusal to log and the unknown ids are logged here, one line each.
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (!loaded)
            out[i] = Error{loaded.error()}; // logged once, by the transaction
        else if (!out[i])
            platform::log("account store: load profile for ", account_subject(ids[i]), " refused: ", out[i].error());
    }
    return out;
}

Result<std::vector<FriendSummary>> TransactionalStore::load_friends(AccountId account)
{
    using List = std::vector<FriendSummary>;
    return transact_for<List>(Access::Read, "load friends", account_subject(account),
                              [&](StoreTransaction& t) -> Result<List> {
        auto list = t.read_friend_list(account);
        if (!list)
            return Error{list.error()};
        // An empty optional means the account does not exist; a player without friends has an
        // empty list, which is a success.
        if (!*list)
            return Error{"no such account"};
        List out;
        for (FriendRow& entry : **list)
            out.push_back(make_friend_summary(entry.row, std::move(entry.friends)));
        return out;
    });
}

// --- Cosmetics ------------------------------------------------------------------------------------

Status TransactionalStore::choose_item(AccountId account, ItemKind kind, std::string_view id)
{
    return transact(Access::Write, "choose", account_subject(account), [&](StoreTransaction& t) -> Status {
        if (auto row = require_row(t, account, RowLock::ForChange); !row)
            return row;
        // The catalogue is asked before ownership, so an item that is no longer in it cannot be
        // chosen even by a player who owns it.
        if (find_item(kind, id) == nullptr)
            return Error{"no " + std::string(item_kind_name(kind)) + " item " + printable(id)};
        auto owned = t.owns(account, kind, id);
        if (!owned)
            return Error{owned.error()};
        if (!*owned)
            return Error{std::string(item_kind_name(kind)) + " item " + printable(id) + " is not owned"};
        return t.write_choice(account, kind, id);
    });
}

Status TransactionalStore::buy_item(AccountId account, ItemKind kind, std::string_view id)
{
    return transact(Access::Write, "buy", account_subject(account), [&](StoreTransaction& t) -> Status {
        // Locked from the reading of the balance to its writing. With 100 coins and two purchases
        // of 80 at once, both would otherwise see 100 and both succeed; with the lock the second
        // reads 20 and is refused.
        auto row = t.read_account(account, RowLock::ForChange);
        if (!row)
            return Error{row.error()};
        const CatalogueItem* item = find_item(kind, id);
        if (item == nullptr)
            return Error{"no " + std::string(item_kind_name(kind)) + " item " + printable(id)};
        auto owned = t.owns(account, kind, id);
        if (!owned)
            return Error{owned.error()};
        if (*owned)
            return Error{std::string(item_kind_name(kind)) + " item " + printable(id) + " is already owned"};
        if (row->balance(item->currency) < item->price)
            return Error{item->currency == Currency::Coins ? "not enough coins" : "not enough premium coins"};
        // balance() gives access to the field of the item's currency, so the subtraction lands in
        // coins or premium_coins and both are then written, one of them unchanged. A price equal
        // to the balance is allowed and leaves zero.
        row->balance(item->currency) -= item->price;
        if (auto stored = t.write_balances(account, row->coins, row->premium_coins); !stored)
            return stored;
        // Last step of the same transaction as the payment: if the item cannot be added, the coins
        // are not taken either.
        return t.add_item(account, kind, id);
    });
}

// --- Balances -------------------------------------------------------------------------------------

Status TransactionalStore::credit(AccountId account, Currency currency, std::int32_t amount)
{
    return transact(Access::Write, "credit", account_subject(account), [&](StoreTransaction& t) -> Status {
        if (amount <= 0)
            return Error{"credit of " + std::to_string(amount) + " is not positive"};
        auto row = t.read_account(account, RowLock::ForChange);
        if (!row)
            return Error{row.error()};
        // A credit that does not fit is refused whole, where a video reward is cut to the limit
        // instead. Reaching kMaxBalance exactly is allowed.
        if (row->balance(currency) + amount > kMaxBalance)
            return Error{"balance would exceed its limit"};
        row->balance(currency) += amount;
        return t.write_balances(account, row->coins, row->premium_coins);
    });
}

Status TransactionalStore::claim_video_reward(AccountId account, VideoReward reward, StoreTime now)
{
    return transact(Access::Write, "video reward", account_subject(account), [&](StoreTransaction& t) -> Status {
        auto row = t.read_account(account, RowLock::ForChange);
        if (!row)
            return Error{row.error()};
        const std::int64_t now_seconds = now.time_since_epoch().count();
        // Only this reward has a waiting time. An account with no recorded time passes at once;
        // otherwise the claim is good from the moment the interval is over. With a last claim at
        // 1000 and an interval of 600, 1599 is refused and 1600 accepted.
        if (reward == VideoReward::Don) {
            if (row->last_premium_video &&
                now_seconds < *row->last_premium_video + settings().don_video_interval.count())
                return Error{"the premium-coin video was already rewarded within the interval"};
            // A balance near the limit is filled up to it and the rest of the reward is lost. The
            // claim still counts, and its time is recorded.
            row->premium_coins = std::min(kMaxBalance, row->premium_coins + settings().don_video_premium_coins);
            if (auto stored = t.write_video_time(account, now_seconds); !stored)
                return stored;
        } else {
            row->coins = std::min(kMaxBalance, row->coins + settings().mon_video_coins);
        }
        return t.write_balances(account, row->coins, row->premium_coins);
    });
}

// --- Friends --------------------------------------------------------------------------------------

Status TransactionalStore::add_friend(AccountId account, std::string_view friend_nickname)
{
    return transact(Access::Write, "add friend", account_subject(account), [&](StoreTransaction& t) -> Status {
        // Read without a lock on purpose. Locking this row here and the pair later would let two
        // players who add each other hold one row each and wait for the other's. lock_pair takes
        // both together.
        if (auto row = require_row(t, account, RowLock::None); !row)
            return row;
        auto other = require_account(t, friend_nickname);
        if (!other)
            return Error{other.error()};
        if (*other == account)
            return Error{"a player cannot befriend themselves"};
        if (auto locked = lock_pair(t, account, *other); !locked)
            return locked;
        // Asked only after both rows are locked. Asked earlier, the answer could be out of date by
        // the time the rows are written, and two requests could both find no friendship.
        auto already = t.is_friend(account, *other);
        if (!already)
            return Error{already.error()};
        if (*already)
            return Error{printable(friend_nickname) + " is already a friend"};
        return change_friendship(t, account, *other, true);
    });
}

Status TransactionalStore::remove_friend(AccountId account, std::string_view friend_nickname)
{
    return transact(Access::Write, "remove friend", account_subject(account), [&](StoreTransaction& t) -> Status {
        if (auto row = require_row(t, account, RowLock::None); !row)
            return row;
        // Compared by key, so any spelling that shares the key is refused as well. This comes
        // before the lookup and applies whether or not the two are friends.
        if (nickname_key(friend_nickname) == "admin")
            return Error{"the friend \"admin\" cannot be removed"};
        auto other = require_account(t, friend_nickname);
        if (!other)
            return Error{other.error()};
        if (auto locked = lock_pair(t, account, *other); !locked)
            return locked;
        auto friends = t.is_friend(account, *other);
        if (!friends)
            return Error{friends.error()};
        if (!*friends)
            return Error{printable(friend_nickname) + " is not a friend"};
        return change_friendship(t, account, *other, false);
    });
}

// --- Alert ----------------------------------------------------------------------------------------

Status TransactionalStore::set_alert(AccountId account, std::string_view text)
{
    return transact(Access::Write, "set alert", account_subject(account), [&](StoreTransaction& t) -> Status {
        // The text is checked before the database is asked for anything; the decoded form is not
        // kept. The limit below counts bytes, so text outside ASCII reaches it with fewer
        // characters.
        if (!core::decode_utf8(text))
            return Error{"alert text is not valid UTF-8"};
        if (text.size() > kMaxAlertBytes)
            return Error{"alert text is longer than " + std::to_string(kMaxAlertBytes) + " bytes"};
        if (auto row = require_row(t, account, RowLock::ForChange); !row)
            return row;
        // An empty text clears the alert: it is written like any other, but not announced.
        if (auto updated = t.write_alert(account, text); !updated)
            return updated;
        // An invitation for a player connected to another server reaches it this way.
        return text.empty() ? Status{Ok{}} : t.announce(account);
    });
}

// --- Achievements ---------------------------------------------------------------------------------

Result<bool> TransactionalStore::record_achievement(AccountId account, std::int32_t number, std::int32_t step)
{
    return transact_for<bool>(Access::Write, "achievement", account_subject(account),
                              [&](StoreTransaction& t) -> Result<bool> {
        if (auto valid = validate_achievement(number, step); !valid)
            return Error{valid.error()};
        // The account only has to exist. Nothing in its row is changed or used for the decision,
        // so it is not locked.
        if (auto row = require_row(t, account, RowLock::None); !row)
            return Error{row.error()};
        return t.add_achievement(account, number, step);
    });
}

// --- Games ----------------------------------------------------------------------------------------

Status TransactionalStore::take_stake(AccountId account, std::int32_t amount)
{
    return transact(Access::Write, "take stake", account_subject(account), [&](StoreTransaction& t) -> Status {
        if (amount <= 0)
            return Error{"stake of " + std::to_string(amount) + " is not positive"};
        // The check and the change are one step in hold_stake, so no row has to be read and locked
        // beforehand. The common case ends here; the read below only finds the words for a
        // refusal.
        auto taken = t.hold_stake(account, amount);
        if (!taken)
            return Error{taken.error()};
        if (*taken)
            return Ok{};
        // Nothing changed; the row says why.
        auto row = t.read_account(account, RowLock::None);
        if (!row)
            return Error{row.error()};
        // A stake already held is looked for first, because one account holds at most one. Once
        // that is ruled out, and the account is known to exist, a lack of coins is the reason
        // left.
        if (row->held_stake != 0)
            return Error{row->held_by == t.holder() ? "a stake is already held"
                                                    : "a stake is already held by server " + row->held_by};
        return Error{"not enough coins for the stake"};
    });
}

Status TransactionalStore::return_stake(AccountId account)
{
    return transact(Access::Write, "return stake", account_subject(account), [&](StoreTransaction& t) -> Status {
        auto returned = t.release_stake(account);
        if (!returned)
            return Error{returned.error()};
        if (*returned)
            return Ok{};
        // Nothing was released. An unknown account gets its own error here, so that the message
        // below is left for accounts that do exist.
        if (auto row = require_row(t, account, RowLock::None); !row)
            return row;
        return Error{"no stake is held by this server"};
    });
}

Result<std::int32_t> TransactionalStore::settle_game(AccountId account, const GameSettlement& settlement)
{
    const SeatSettlement seat{account, settlement};
    // settle_table returns one result for each seat passed in, so a table of one seat has a front
    // to take.
    return std::move(settle_table(std::span(&seat, 1)).front());
}

// One transaction for the whole table: a kill at any moment leaves either every seat settled or
// every stake still held (and returned at the next start), never a loser's stake gone with the
// winner unpaid. The rows are locked in one order, so that two servers settling tables that share
// a player cannot deadlock.
std::vector<Result<std::int32_t>> TransactionalStore::settle_table(std::span<const SeatSettlement> seats)
{
    std::vector<Result<std::int32_t>> out(seats.size(), Error{"not settled"});
    if (seats.empty())
        return out;
    std::vector<AccountId> ids;
    // Each account is listed once even if it sits in several seats, so its row is locked once and
    // written once, with the sum of its seats' changes.
    for (const SeatSettlement& seat : seats)
        if (std::find(ids.begin(), ids.end(), seat.account) == ids.end())
            ids.push_back(seat.account);
    bool refused_all = false;
    auto settled = transact(Access::Write, "settle", accounts_subject(ids), [&](StoreTransaction& t) -> Status {
        // Set again inside the body, so that a body run a second time takes over nothing from the
        // run before it.
        out.assign(seats.size(), Error{"not settled"});
        refused_all = false;
        auto locked = t.read_accounts(ids, RowLock::ForChange);
        if (!locked)
            return Error{locked.error()};
        // The rows as this transaction leaves them, in the order of `ids`.
        std::vector<std::optional<AccountRow>> rows(ids.size());
        // Rows are placed by id. An id that brought back no row keeps an empty slot, which refuses
        // its seats below.
        for (AccountRow& row : *locked) {
            const auto at = std::find(ids.begin(), ids.end(), row.id) - ids.begin();
            rows[static_cast<std::size_t>(at)] = std::move(row);
        }
        std::vector<bool> changed(ids.size(), false);
        std::vector<std::int64_t> held_before;
        // The stakes as they were read, noted before the loop below sets them to zero.
        // write_progress needs the old value to tell whether the stored row is still the one read
        // here.
        for (const auto& row : rows)
            held_before.push_back(row ? row->held_stake : 0);
        for (std::size_t i = 0; i < seats.size(); ++i) {
            const auto at = static_cast<std::size_t>(std::find(ids.begin(), ids.end(), seats[i].account) - ids.begin());
            if (!rows[at]) {
                out[i] = Error{"no such account"};
                continue;
            }
            // Worked on as a copy, so a refused seat leaves no half-made change in rows. A later
            // seat of the same account starts from what the earlier one left: with 50 held and two
            // seats that each claim a stake of 50, the first consumes it and the second finds 0
            // and is refused.
            AccountRow row = *rows[at];
            const std::int64_t stake = seats[i].settlement.stake;
            // A settlement without a stake skips this check. With one, both the amount and the
            // holder must match, so a stake that was returned or is now held by another server is
            // not paid out.
            if (stake > 0 && (row.held_stake != stake || row.held_by != t.holder())) {
                out[i] = Error{"the stake of " + std::to_string(stake) + " is no longer held by this server"};
                continue;
            }
            out[i] = apply_settlement(row, seats[i].settlement);
            if (!out[i])
                continue;
            // The game consumed the stake this server held; one another server holds for the same
            // account (a game there) stays held.
            if (row.held_stake > 0 && row.held_by == t.holder()) {
                row.held_stake = 0;
                row.held_by.clear();
            }
            rows[at] = std::move(row);
            changed[at] = true;
        }
        // A refused seat does not stop the others: only the rows that changed are written, and the
        // refused seats keep their own errors in out.
        std::vector<SettledRow> written;
        for (std::size_t at = 0; at < ids.size(); ++at)
            if (changed[at])
                written.push_back({*rows[at], held_before[at]});
        // Empty only when every seat was refused, so the first entry of out is certain to hold an
        // error. The flag tells the code after the transaction that this was no database failure,
        // and that each seat's own reason must stay.
        if (written.empty()) {
            // Nothing to write: rolled back rather than committed, so a refusal costs no sync.
            refused_all = true;
            return Error{out.front().error()};
        }
        // Each row written only while it holds the stake it was read with: the rows are held for
        // this change, so it always does, and a stake given back is never paid out again.
        auto stored = t.write_progress(written);
        if (!stored)
            return Error{stored.error()};
        // One row too few fails the whole table: if 4 rows were passed and 3 written, the Error
        // undoes those 3 as well.
        if (*stored != static_cast<std::int64_t>(written.size()))
            return Error{"a held stake changed while the table was settled"};
        return Ok{};
    });
    if (!settled && !refused_all) {
        // The transaction failed as a whole (and said so once): no seat was settled.
        for (auto& result : out)
            result = Error{settled.error()};
        return out;
    }
    // The transaction logged the first seat's refusal when it was the only one; each other seat
    // refused gets its own line.
    for (std::size_t i = 0; i < seats.size(); ++i)
        if (!out[i] && (settled || i > 0))
            platform::log("account store: settle for ", account_subject(seats[i].account), " refused: ",
                          out[i].error());
    return out;
}

Result<std::int32_t> TransactionalStore::refund_held_stakes()
{
    // The holder's name is only to be had inside the transaction, so it is copied out for the log
    // line. That line is written afterwards, so it reports only a refund that went through, and
    // nothing when no stake was held.
    std::string holder;
    auto refunded = transact_for<std::int32_t>(Access::Write, "refund stakes", "this server's stakes",
                                               [&](StoreTransaction& t) -> Result<std::int32_t> {
        holder = t.holder();
        auto count = t.release_all_stakes();
        if (!count)
            return Error{count.error()};
        return static_cast<std::int32_t>(*count);
    });
    if (refunded && *refunded > 0)
        platform::log("account store: ", holder.empty() ? std::string() : "server " + holder + " ",
                      "returned its held stakes to ", *refunded, " accounts");
    return refunded;
}

} // namespace durak::server
