/*
 * Drives the account store as a game server does and reads profiles back to see what was kept.
 * AccountStoreTest runs each behaviour on SQLite and PostgreSQL through the common interface,
 * while SqliteStoreTest covers what belongs to the file: kills, migration and databases it must
 * refuse. The fixtures open the store on demand in a temporary folder, so a test can close and
 * reopen the same data. Stakes link many tests: take_stake moves coins out of the balance, and a
 * settlement, a return or a refund at the next start ends the hold.
 */
#include "server/store/account_store.h"
#include "server/support/postgres_cluster.h"
#include "server/support/run_program.h"
#include "server/store/sqlite_store.h"

#include "platform/log.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace durak::server {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Uses EXPECT because the ASSERT macros can stand only in functions returning void. A failed
// registration is reported and gives 0, so the test goes on and its later checks may fail as a
// consequence.
AccountId register_ok(AccountStore& store, std::string_view nickname, std::string_view avatar = "1")
{
    auto id = store.register_account(nickname, avatar);
    EXPECT_TRUE(id) << nickname << ": " << (id ? "" : id.error());
    return id ? *id : 0;
}

// A profile that cannot be loaded is reported as a failure and replaced by an empty one, so
// callers can compare fields without checking first.
PlayerProfile profile(AccountStore& store, AccountId account)
{
    auto loaded = store.load_profile(account);
    EXPECT_TRUE(loaded) << (loaded ? "" : loaded.error());
    return loaded ? *loaded : PlayerProfile{};
}

enum class Backend { Sqlite, Postgres };

// Becomes the suffix of the test names, so a failure says which store it happened on.
std::string backend_name(const ::testing::TestParamInfo<Backend>& info)
{
    return info.param == Backend::Sqlite ? "sqlite" : "postgresql";
}

// A fresh temporary folder per test; the SQLite store keeps its file there, the PostgreSQL store a
// fresh database of the process's throw-away cluster. Every behaviour below holds for both.
class AccountStoreTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "durak-store-test-XXXXXX").string();
        // mkdtemp writes the unique name over the six X characters in place, which is why the
        // pattern is a mutable string and is copied to m_dir only afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        // The cluster is shared by the tests of the process, and each test gets its own database
        // in it. Where no cluster can be had the test is skipped, not failed; GoogleTest still
        // runs TearDown() then, with m_store empty.
        if (GetParam() == Backend::Postgres) {
            std::string why;
            testing::PostgresCluster* cluster = testing::PostgresCluster::shared(why);
            if (cluster == nullptr)
                GTEST_SKIP() << "PostgreSQL store not tested: " << why;
            m_uri = cluster->create_database();
        }
    }
    void TearDown() override
    {
        // The store has to let go of its files before the folder is removed. The error code keeps
        // a failed clean-up from throwing out of TearDown().
        m_store.reset();
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    fs::path file() const { return AccountStore::default_path(m_dir); }

    // Closes the store opened before, if any, and opens the test's database again.
    AccountStore& open(StoreSettings settings = {})
    {
        // The old store is closed before the new one opens, so the two do not meet on the same
        // database. A reference returned by an earlier open() is dangling from here on.
        m_store.reset();
        auto store = open_account_store(m_uri, file(), settings, "test-server");
        if (!store)
            throw std::runtime_error("cannot open the store: " + store.error()); // fails the test
        m_store = std::move(*store);
        return *m_store;
    }

    // Another store on the test's database beside the one open(), as a second server process or a
    // reader would open it; the refusal when it cannot.
    platform::Result<std::unique_ptr<AccountStore>> open_beside(Lease lease, std::string_view server = "test-server")
    {
        // The caller owns this store and m_store is left alone, so a test decides itself when the
        // store closes and its lease ends.
        return open_account_store(m_uri, file(), {}, server, lease);
    }

private:
    fs::path m_dir;
    std::string m_uri; // empty for SQLite
    std::unique_ptr<AccountStore> m_store;
};

// Compares every field, so a refusal that changed anything at all shows.
void expect_same(const PlayerProfile& a, const PlayerProfile& b)
{
    // A field added to PlayerProfile needs a line here too, or a refusal that changed it would
    // pass unnoticed.
    EXPECT_EQ(a.Name, b.Name);
    EXPECT_EQ(a.Friends, b.Friends);
    EXPECT_EQ(a.Monets, b.Monets);
    EXPECT_EQ(a.DonMonets, b.DonMonets);
    EXPECT_EQ(a.Llv, b.Llv);
    EXPECT_EQ(a.To_Next_Llv, b.To_Next_Llv);
    EXPECT_EQ(a.NowPoints, b.NowPoints);
    EXPECT_EQ(a.WhatBot, b.WhatBot);
    EXPECT_EQ(a.Dostijeniy, b.Dostijeniy);
    EXPECT_EQ(a.Alert, b.Alert);
    EXPECT_EQ(a.Avatar, b.Avatar);
    EXPECT_EQ(a.Ramka, b.Ramka);
    EXPECT_EQ(a.Koloda, b.Koloda);
    EXPECT_EQ(a.StolSprite, b.StolSprite);
    EXPECT_EQ(a.Pobed, b.Pobed);
}

StoreTime at(std::chrono::seconds since_epoch)
{
    return StoreTime(since_epoch);
}

// --- Registration ---------------------------------------------------------------------------------

TEST_P(AccountStoreTest, RegistrationFollowsTheNicknameRules)
{
    struct Case {
        const char* nickname;
        bool accepted;
    };
    // Length is counted in code points, from 3 to 16, and not in bytes. Letters of any script
    // tried here, digits, the underscore and the hyphen pass; the colon cannot, since it separates
    // fields in commands and names in the friends list.
    const Case cases[] = {
        {"abc", true},
        {"игрок", true},
        {"Игрок_1-x", true},
        {"абв", true},                                     // 3 code points in 6 bytes
        {"абвгдеёжзийклмно", true},                        // 16 code points in 32 bytes
        {"παίκτης", true},
        {"玩家名", true},
        {"123", true},
        {"ab", false},
        {"абвгдеёжзийклмноп", false},                      // 17 code points
        {"", false},
        {"ab:c", false},
        {"a b", false},
        {"abc!", false},
        {"a.bc", false},
        {"ab\xF0\x9F\x98\x80", false},                     // an emoji is not a letter
        {"и\xCC\x86ка", false},                            // a combining mark is not a letter
        {"ab\xFF", false},                                 // not UTF-8
        {"ab\xC0\xAF", false},                             // overlong form of '/'
    };
    AccountStore& store = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nickname);
        platform::LogCapture log;
        auto id = store.register_account(c.nickname, "1");
        EXPECT_EQ(id.ok(), c.accepted) << (id ? "" : id.error());
        if (!c.accepted) {
            EXPECT_TRUE(log.contains("refused"));
        }
        // There are two layers here: the search itself succeeds even for a malformed nickname, and
        // the optional inside says whether an account exists. A refused registration must leave
        // that optional empty.
        auto found = store.find_account(c.nickname);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->has_value(), c.accepted);
    }
}

TEST_P(AccountStoreTest, NicknamesAreUniqueInAnyLetterCase)
{
    struct Case {
        const char* first;
        const char* second;
    };
    // The pairs change case in both directions and in several alphabets, so a comparison that
    // folds only ASCII letters would let the second registration through.
    const Case cases[] = {
        {"player", "PLAYER"},
        {"игрок", "ИГРОК"},
        {"ёжик", "ЁЖИК"},
        {"їжак", "ЇЖАК"},
        {"Ωmega", "ωMEGA"},
        {"Ärger", "äRGER"},
    };
    AccountStore& store = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        const AccountId first = register_ok(store, c.first);
        platform::LogCapture log;
        EXPECT_FALSE(store.register_account(c.second, "1"));
        EXPECT_TRUE(log.contains("taken"));
        // The other spelling leads to the first account, so searching and registering use the same
        // folded key.
        auto found = store.find_account(c.second);
        ASSERT_TRUE(found);
        EXPECT_EQ(*found, first);
    }
}

TEST_P(AccountStoreTest, TheDisplayFormIsKeptWhenItIsTheSameNickname)
{
    AccountStore& store = open();
    // The first argument gives the key and the third the spelling to show. They must fold to the
    // same nickname, which "Другая" below does not, and then no account is made at all.
    auto id = store.register_account("игрок", "12", std::string_view("ИгРоК"));
    ASSERT_TRUE(id) << id.error();
    EXPECT_EQ(profile(store, *id).Name, "ИгРоК");
    EXPECT_EQ(profile(store, *id).Avatar, "12");

    platform::LogCapture log;
    EXPECT_FALSE(store.register_account("другой", "1", std::string_view("Другая")));
    EXPECT_TRUE(log.contains("not the same nickname"));
    EXPECT_FALSE(store.find_account("другой")->has_value());
}

TEST_P(AccountStoreTest, TheDisplayFormChangesOnlyToTheSameNickname)
{
    AccountStore& store = open();
    const AccountId id = register_ok(store, "игрок");
    const AccountId other = register_ok(store, "другой");
    // A display form may differ from the key in letter case and in nothing else, so this call
    // cannot be used to rename an account.
    ASSERT_TRUE(store.set_display_name(id, "ИгРоК"));
    EXPECT_EQ(profile(store, id).Name, "ИгРоК");

    platform::LogCapture log;
    EXPECT_FALSE(store.set_display_name(id, "Другой")) << "another player's nickname";
    EXPECT_FALSE(store.set_display_name(id, "Иг Рок")) << "not a nickname at all";
    EXPECT_FALSE(store.set_display_name(other + 1, "Игрок")) << "no such account";
    // One capture covers the three refusals above, so this line shows that at least one of them
    // gave this reason, not that each did.
    EXPECT_TRUE(log.contains("not the same nickname")) << log.text();
    EXPECT_EQ(profile(store, id).Name, "ИгРоК");
    EXPECT_EQ(profile(store, other).Name, "другой");
    EXPECT_EQ(*store.find_account("игрок"), id) << "the key is unchanged";
}

TEST_P(AccountStoreTest, ANewAccountStartsFromTheSettings)
{
    // These values differ from the defaults the other tests count with, such as 1 000 coins and no
    // premium coins, so the profile below can have them only from the settings.
    StoreSettings settings;
    settings.start_coins = 750;
    settings.start_premium_coins = 3;
    settings.start_points_to_next = 40;
    AccountStore& store = open(settings);
    const PlayerProfile p = profile(store, register_ok(store, "novice"));
    EXPECT_EQ(p.Name, "novice");
    EXPECT_EQ(p.Monets, 750);
    EXPECT_EQ(p.DonMonets, 3);
    EXPECT_EQ(p.Llv, 1);
    EXPECT_EQ(p.NowPoints, 0);
    EXPECT_EQ(p.To_Next_Llv, 40);
    EXPECT_EQ(p.Pobed, 0);
    // Owned items are JSON text with colon-separated ids for each kind. Avatars 1 and 12 come with
    // the account, which is why a registration may choose "12" but not "5".
    EXPECT_EQ(p.WhatBot, R"({"Avatars":"1:12","Kolods":"def","Stols":"1","Ramki":"1"})");
    EXPECT_EQ(p.Avatar, "1");
    EXPECT_EQ(p.Ramka, "1");
    EXPECT_EQ(p.Koloda, "def");
    EXPECT_EQ(p.StolSprite, "1");
    EXPECT_EQ(p.Friends, "");
    EXPECT_EQ(p.Alert, "");

    platform::LogCapture log;
    EXPECT_FALSE(store.register_account("shopper", "5"));
    EXPECT_TRUE(log.contains("not a starting avatar"));
}

TEST_P(AccountStoreTest, OperationsOnAnUnknownAccountAreRefused)
{
    AccountStore& store = open();
    platform::LogCapture log;
    // Nobody has registered in this database, so id 42 belongs to no account. Each kind of call
    // has to refuse by itself instead of changing zero rows and reporting success.
    EXPECT_FALSE(store.load_profile(42));
    EXPECT_FALSE(store.credit(42, Currency::Coins, 10));
    EXPECT_FALSE(store.set_alert(42, "hi"));
    EXPECT_FALSE(store.settle_game(42, {}));
    EXPECT_TRUE(log.contains("no such account"));
}

// --- Cosmetics ------------------------------------------------------------------------------------

TEST_P(AccountStoreTest, BuyingAndChoosingRefuseWhatTheRulesForbid)
{
    AccountStore& store = open();
    const AccountId id = register_ok(store, "buyer");
    ASSERT_TRUE(store.credit(id, Currency::Coins, 4'000)); // 5 000 in all
    // One below the 25 that koloda "pk" costs. The single premium coin credited later makes the
    // same purchase succeed, so the price is tested from both sides.
    ASSERT_TRUE(store.credit(id, Currency::PremiumCoins, 24));

    struct Case {
        const char* what;
        bool buy; // false: choose
        ItemKind kind;
        const char* id;
        const char* reason;
    };
    // Each row breaks one rule, and the reason searched for in the log shows that this rule
    // refused it. "pk" exists as a koloda but not as a stol, so an id is looked up within its
    // kind.
    const Case refusals[] = {
        {"unknown item", true, ItemKind::Avatar, "99", "no avatar item"},
        {"owned already", true, ItemKind::Koloda, "def", "already owned"},
        {"one coin short", true, ItemKind::Avatar, "13", "not enough coins"},
        {"one premium coin short", true, ItemKind::Koloda, "pk", "not enough premium coins"},
        {"kind of another item", true, ItemKind::Stol, "pk", "no stol item"},
        {"not owned", false, ItemKind::Avatar, "2", "not owned"},
        {"unknown choice", false, ItemKind::Ramka, "-1", "no ramka item"},
    };
    // The refusals are compared with one snapshot taken before the loop, so small changes cannot
    // add up unseen from case to case.
    const PlayerProfile before = profile(store, id);
    for (const Case& c : refusals) {
        SCOPED_TRACE(c.what);
        platform::LogCapture log;
        const platform::Status done = c.buy ? store.buy_item(id, c.kind, c.id) : store.choose_item(id, c.kind, c.id);
        EXPECT_FALSE(done);
        EXPECT_TRUE(log.contains(c.reason)) << log.text();
        expect_same(profile(store, id), before);
    }

    ASSERT_TRUE(store.buy_item(id, ItemKind::Avatar, "2"));   // 5 000 coins, exactly the balance
    // The balance is 0 by now and the avatar is owned; a second purchase must not add the item
    // twice or take the balance below zero.
    EXPECT_FALSE(store.buy_item(id, ItemKind::Avatar, "2"));
    ASSERT_TRUE(store.credit(id, Currency::PremiumCoins, 1));
    ASSERT_TRUE(store.buy_item(id, ItemKind::Koloda, "pk")); // 25 premium coins
    ASSERT_TRUE(store.choose_item(id, ItemKind::Avatar, "2"));
    ASSERT_TRUE(store.choose_item(id, ItemKind::Koloda, "pk"));

    const PlayerProfile after = profile(store, id);
    EXPECT_EQ(after.Monets, 0);
    EXPECT_EQ(after.DonMonets, 0);
    // A bought item is added behind the ones owned before, so avatar 2 stands after 12.
    EXPECT_EQ(after.WhatBot, R"({"Avatars":"1:12:2","Kolods":"def:pk","Stols":"1","Ramki":"1"})");
    EXPECT_EQ(after.Avatar, "2");
    EXPECT_EQ(after.Koloda, "pk");
}

// --- Friends --------------------------------------------------------------------------------------

TEST_P(AccountStoreTest, FriendsAreAddedAndRemovedOnBothSides)
{
    AccountStore& store = open();
    const AccountId anna = register_ok(store, "anna");
    const AccountId boris = register_ok(store, "борис");
    const AccountId vera = register_ok(store, "vera", "12");
    // Friends are found by nickname in any letter case, but the list shows the name as registered:
    // "БОРИС" is typed and "борис" appears. One call fills in both lists, so Boris and Anna need
    // no second one.
    ASSERT_TRUE(store.add_friend(anna, "БОРИС"));
    ASSERT_TRUE(store.add_friend(vera, "Anna"));

    EXPECT_EQ(profile(store, anna).Friends, "борис:vera");
    EXPECT_EQ(profile(store, boris).Friends, "anna");
    EXPECT_EQ(profile(store, vera).Friends, "anna");

    auto friends = store.load_friends(anna);
    ASSERT_TRUE(friends);
    ASSERT_EQ(friends->size(), 2u);
    // load_friends keeps the order of the Friends text, where Vera is second after Boris.
    EXPECT_EQ((*friends)[1].Name, "vera");
    EXPECT_EQ((*friends)[1].Llv, 1);
    EXPECT_EQ((*friends)[1].Avatar, "12");
    EXPECT_EQ((*friends)[1].Ramka, "1");
    EXPECT_EQ((*friends)[1].Koloda, "def");
    EXPECT_EQ((*friends)[1].Friends, "anna");

    struct Case {
        AccountId who;
        const char* name;
        const char* reason;
    };
    // The second row comes from the other side: Boris never added Anna himself, yet she is already
    // his friend because Anna's call made the link both ways.
    const Case refused_adds[] = {
        {anna, "ANNA", "themselves"},
        {boris, "anna", "already a friend"},
        {anna, "nobody", "no player named"},
    };
    for (const Case& c : refused_adds) {
        SCOPED_TRACE(c.name);
        platform::LogCapture log;
        EXPECT_FALSE(store.add_friend(c.who, c.name));
        EXPECT_TRUE(log.contains(c.reason)) << log.text();
    }

    // Either side may end the friendship, and both lists lose it. That is why Anna's own attempt
    // two lines below finds nothing to remove.
    ASSERT_TRUE(store.remove_friend(boris, "Anna"));
    EXPECT_EQ(profile(store, anna).Friends, "vera");
    EXPECT_EQ(profile(store, boris).Friends, "");
    EXPECT_FALSE(store.remove_friend(anna, "борис"));
}

TEST_P(AccountStoreTest, AFriendNamedAdminCannotBeRemoved)
{
    AccountStore& store = open();
    const AccountId player = register_ok(store, "player");
    register_ok(store, "admin");
    ASSERT_TRUE(store.add_friend(player, "admin"));
    // The rule has to look at the folded nickname; comparing the typed text would let "Admin" or
    // "ADMIN" through.
    for (const char* spelling : {"admin", "Admin", "ADMIN"}) {
        SCOPED_TRACE(spelling);
        platform::LogCapture log;
        EXPECT_FALSE(store.remove_friend(player, spelling));
        EXPECT_TRUE(log.contains("cannot be removed"));
    }
    EXPECT_EQ(profile(store, player).Friends, "admin");
}

// --- Balances, alert, achievements ----------------------------------------------------------------

TEST_P(AccountStoreTest, ThePremiumVideoPaysOncePerTwoHours)
{
    StoreSettings settings;
    settings.don_video_premium_coins = 2;
    settings.mon_video_coins = 200;
    AccountStore& store = open(settings);
    const AccountId id = register_ok(store, "watcher");
    const auto t0 = 1'700'000'000s;

    struct Step {
        VideoReward reward;
        std::chrono::seconds when;
        bool paid;
    };
    // The steps run in order on one account, so each depends on those before it. A refused claim
    // must not restart the wait: if the one at t0 + 1s did, the claim at t0 + 2h would still be
    // too early.
    const Step steps[] = {
        {VideoReward::Don, t0, true},
        {VideoReward::Don, t0 + 1s, false},
        {VideoReward::Mon, t0 + 1s, true},           // the coin video has no wait
        {VideoReward::Mon, t0 + 2s, true},
        {VideoReward::Don, t0 + 2h - 1s, false},
        {VideoReward::Don, t0 + 2h, true},           // the window counts from the last paid video
        {VideoReward::Don, t0 + 4h - 1s, false},
        {VideoReward::Don, t0 + 4h, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE((step.when - t0).count());
        EXPECT_EQ(store.claim_video_reward(id, step.reward, at(step.when)).ok(), step.paid);
    }
    // Three paid premium videos at 2 make 6 premium coins. Two coin videos at 200 on top of the
    // starting 1 000 make 1 400 coins.
    const PlayerProfile p = profile(store, id);
    EXPECT_EQ(p.DonMonets, 3 * 2);
    EXPECT_EQ(p.Monets, 1'000 + 2 * 200);
    EXPECT_EQ(parse_video_reward("don"), VideoReward::Don);
    EXPECT_EQ(parse_video_reward("mon"), VideoReward::Mon);
    // The word is matched in its exact letter case, and an unknown one gives an empty optional.
    EXPECT_EQ(parse_video_reward("DON"), std::nullopt);
}

TEST_P(AccountStoreTest, CreditsStayWithinTheRecordsRange)
{
    AccountStore& store = open();
    const AccountId id = register_ok(store, "rich");
    // A credit can only add: zero and negative amounts are refused, so it cannot serve as a hidden
    // charge.
    EXPECT_FALSE(store.credit(id, Currency::Coins, 0));
    EXPECT_FALSE(store.credit(id, Currency::Coins, -5));
    // Brings the balance of 1 000 to exactly the largest 32-bit signed number. One coin more is
    // refused outright, and the balance neither wraps round to a negative value nor loses the coin
    // silently.
    ASSERT_TRUE(store.credit(id, Currency::Coins, 2'147'483'647 - 1'000));
    EXPECT_FALSE(store.credit(id, Currency::Coins, 1));
    EXPECT_EQ(profile(store, id).Monets, 2'147'483'647);
}

TEST_P(AccountStoreTest, TheAlertIsSetReplacedAndCleared)
{
    AccountStore& store = open();
    const AccountId id = register_ok(store, "friend");
    ASSERT_TRUE(store.set_alert(id, "1234:Вас пригласили в комнату"));
    ASSERT_TRUE(store.set_alert(id, "Добро пожаловать"));
    EXPECT_EQ(profile(store, id).Alert, "Добро пожаловать");
    // An alert that is too long or not valid UTF-8 is refused as a whole. It is not cut to fit,
    // and the alert stored before stays in place.
    EXPECT_FALSE(store.set_alert(id, std::string(1025, 'a')));
    EXPECT_FALSE(store.set_alert(id, "bad \xFF text"));
    EXPECT_EQ(profile(store, id).Alert, "Добро пожаловать");
    ASSERT_TRUE(store.clear_alert(id));
    EXPECT_EQ(profile(store, id).Alert, "");
}

TEST_P(AccountStoreTest, AnAchievementStepIsRecordedOnce)
{
    AccountStore& store = open();
    const AccountId id = register_ok(store, "achiever");
    struct Case {
        std::int32_t number;
        std::int32_t step;
        bool accepted;
        bool fresh;
    };
    // Numbers run from 1 to 7. Achievements 1 and 7 are recorded with step 0, while 2 needs a step
    // and takes neither 0 nor 5. Recording a step again is no error: the call succeeds and answers
    // false, so the caller can tell a new achievement from an old one.
    const Case cases[] = {
        {1, 0, true, true}, {1, 0, true, false}, {2, 1, true, true}, {2, 2, true, true},
        {2, 1, true, false}, {3, 4, true, true}, {7, 0, true, true},
        {0, 0, false, false}, {8, 0, false, false}, {2, 0, false, false}, {2, 5, false, false},
        {1, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.number) + "-" + std::to_string(c.step));
        auto recorded = store.record_achievement(id, c.number, c.step);
        ASSERT_EQ(recorded.ok(), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(*recorded, c.fresh);
        }
    }
    // Entries are joined by colons, and a step follows its number after a hyphen. The repeated
    // steps appear once, and the refused ones left nothing.
    EXPECT_EQ(profile(store, id).Dostijeniy, "1:2-1:2-2:3-4:7");
}

// --- Games ----------------------------------------------------------------------------------------

TEST_P(AccountStoreTest, SettlementLevelsUpAndCarriesThePointsOver)
{
    struct Case {
        const char* what;
        std::int32_t threshold;
        std::int32_t points;
        std::int32_t level;
        std::int32_t now_points;
        std::int32_t to_next;
    };
    // Reaching the threshold costs that many points and multiplies it by 2.5, rounded up. With 355
    // points: 355 - 100 = 255 gives level 2 and threshold 250, then 255 - 250 = 5 gives level 3
    // and threshold 625.
    const Case cases[] = {
        {"just short", 100, 99, 1, 99, 100},
        {"exactly the threshold", 100, 100, 2, 0, 250},
        {"carried over", 100, 130, 2, 30, 250},
        {"two levels at once", 100, 100 + 250 + 5, 3, 5, 625},
        {"rounded up", 3, 3 + 8 + 1, 3, 1, 20},       // 3 x 2.5 = 7.5 -> 8, 8 x 2.5 = 20
        {"no points", 100, 0, 1, 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StoreSettings settings;
        settings.start_points_to_next = c.threshold;
        AccountStore& store = open(settings);
        // open() comes back to the same database with new settings, so the accounts of earlier
        // cases are still there. The case's index in the array keeps the nicknames apart, from
        // gamer0 to gamer5.
        const AccountId id = register_ok(store, "gamer" + std::to_string(&c - cases));
        auto gained = store.settle_game(id, {0, c.points, false});
        ASSERT_TRUE(gained);
        // The answer is the number of levels gained in this settlement, not the level reached; a
        // new account starts at level 1.
        EXPECT_EQ(*gained, c.level - 1);
        const PlayerProfile p = profile(store, id);
        EXPECT_EQ(p.Llv, c.level);
        EXPECT_EQ(p.NowPoints, c.now_points);
        EXPECT_EQ(p.To_Next_Llv, c.to_next);
    }
}

TEST_P(AccountStoreTest, StakesAreHeldUntilTheGameIsSettledOrReturned)
{
    AccountStore& store = open();
    const AccountId winner = register_ok(store, "winner");
    const AccountId loser = register_ok(store, "loser");

    // One coin more than the starting balance of 1 000. A stake of 0 is refused as well, so a
    // table without a stake must not call take_stake.
    EXPECT_FALSE(store.take_stake(winner, 1'001));
    EXPECT_FALSE(store.take_stake(winner, 0));
    ASSERT_TRUE(store.take_stake(winner, 400));
    EXPECT_FALSE(store.take_stake(winner, 100)); // one table at a time
    ASSERT_TRUE(store.take_stake(loser, 400));
    EXPECT_EQ(profile(store, winner).Monets, 600);

    // The amount is added to a balance the stake has already left: 1 000 - 400 + 800 = 1 400 for
    // the winner, and the loser stays at 600. Together they still have 2 000.
    ASSERT_TRUE(store.settle_game(winner, {800, 20, true}));
    ASSERT_TRUE(store.settle_game(loser, {0, 5, false}));
    EXPECT_FALSE(store.return_stake(loser)); // the stake went with the game
    const PlayerProfile w = profile(store, winner);
    const PlayerProfile l = profile(store, loser);
    EXPECT_EQ(w.Monets, 1'400);
    EXPECT_EQ(w.Pobed, 1);
    EXPECT_EQ(w.NowPoints, 20);
    EXPECT_EQ(l.Monets, 600);
    EXPECT_EQ(l.Pobed, 0);

    // A new stake is possible after the settlement, which shows that the settled one no longer
    // counts as held.
    ASSERT_TRUE(store.take_stake(loser, 100));
    ASSERT_TRUE(store.return_stake(loser));
    EXPECT_EQ(profile(store, loser).Monets, 600);

    const PlayerProfile before = profile(store, loser);
    // With 600 coins, -601 would leave the balance at -1. Negative points are refused too, and the
    // win in that second settlement must not be counted either.
    EXPECT_FALSE(store.settle_game(loser, {-601, 0, false}));
    EXPECT_FALSE(store.settle_game(loser, {0, -1, true}));
    expect_same(profile(store, loser), before);
}

// Players registered at a table, each holding its stake (none for 0).
struct Staked {
    const char* name;
    std::int32_t stake;
};
// The ids come back in the order of the list, and the callers rely on that when they name them by
// index.
std::vector<AccountId> seat_players(AccountStore& store, std::initializer_list<Staked> players)
{
    std::vector<AccountId> ids;
    for (const Staked& p : players) {
        ids.push_back(register_ok(store, p.name));
        // take_stake refuses 0, so a player without a stake is registered and nothing more.
        if (p.stake > 0) {
            EXPECT_TRUE(store.take_stake(ids.back(), p.stake)) << p.name;
        }
    }
    return ids;
}

TEST_P(AccountStoreTest, ATableIsSettledSeatBySeat)
{
    AccountStore& store = open();
    const auto ids = seat_players(store, {{"winner", 400}, {"loser", 400}, {"broke", 0}});
    const AccountId winner = ids[0], loser = ids[1], broke = ids[2];
    const PlayerProfile broke_before = profile(store, broke);

    // A seat refused (an unknown account, a balance out of range) leaves the others settled.
    const SeatSettlement table[] = {
        {winner, {800, 120, true}}, {42, {100, 5, false}}, {loser, {0, 5, false}}, {broke, {-5'000, 0, false}}};
    // The answers stand in the order of the seats given, one for each, so a refusal is matched to
    // its seat by position.
    const auto results = store.settle_table(table);
    ASSERT_EQ(results.size(), std::size(table));
    ASSERT_TRUE(results[0]) << results[0].error();
    // 120 points pass the first threshold of 100, so the winner gains one level and keeps 20
    // points.
    EXPECT_EQ(*results[0], 1);
    EXPECT_FALSE(results[1]);
    ASSERT_TRUE(results[2]) << results[2].error();
    EXPECT_EQ(*results[2], 0);
    EXPECT_FALSE(results[3]);

    const PlayerProfile w = profile(store, winner);
    EXPECT_EQ(w.Monets, 1'400);
    EXPECT_EQ(w.Llv, 2);
    EXPECT_EQ(w.NowPoints, 20);
    EXPECT_EQ(w.Pobed, 1);
    const PlayerProfile l = profile(store, loser);
    EXPECT_EQ(l.Monets, 600);
    EXPECT_EQ(l.NowPoints, 5);
    EXPECT_EQ(l.Pobed, 0);
    expect_same(profile(store, broke), broke_before);
    EXPECT_FALSE(store.return_stake(winner)); // the stakes went with the game
    EXPECT_FALSE(store.return_stake(loser));

    // Every seat refused changes nothing; no seats, no answers.
    const SeatSettlement refused[] = {{winner, {0, -1, true}}, {broke, {-5'000, 0, false}}};
    // When no seat can be settled there is still one refusal per seat. The winner's second entry
    // must not add another win or points.
    const auto none = store.settle_table(refused);
    ASSERT_EQ(none.size(), 2u);
    EXPECT_FALSE(none[0]);
    EXPECT_FALSE(none[1]);
    expect_same(profile(store, winner), w);
    EXPECT_TRUE(store.settle_table({}).empty());
}

TEST_P(AccountStoreTest, ATablesProfilesComeInTheOrderAsked)
{
    AccountStore& store = open();
    const AccountId first = register_ok(store, "first");
    const AccountId second = register_ok(store, "second");
    // Gives this account coins, an achievement and an item that a new one lacks, so profiles mixed
    // up between the two would show.
    ASSERT_TRUE(store.credit(second, Currency::Coins, 30'250));
    ASSERT_TRUE(store.record_achievement(second, 3, 2));
    ASSERT_TRUE(store.buy_item(second, ItemKind::Stol, "2"));

    // The same id is asked for twice, with an unknown one in between. The result follows
    // positions: the repeated id gets its profile both times, and 42 gets a refusal without
    // shifting those behind it.
    const AccountId asked[] = {second, 42, first, second};
    const auto loaded = store.load_profiles(asked);
    ASSERT_EQ(loaded.size(), std::size(asked));
    EXPECT_FALSE(loaded[1]);
    for (const std::size_t i : {0u, 2u, 3u}) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(loaded[i]) << loaded[i].error();
        expect_same(*loaded[i], profile(store, asked[i]));
    }
    EXPECT_TRUE(store.load_profiles({}).empty());
}

TEST_P(AccountStoreTest, ASettlementPaysOnlyStakesThisServerStillHolds)
{
    AccountStore& store = open();
    const auto ids = seat_players(store, {{"winner", 400}, {"loser", 400}, {"other", 300}});
    const AccountId winner = ids[0], loser = ids[1], other = ids[2];
    // The loser's stake was given back meanwhile (a start returning the stakes of a run it thought
    // over); "other" holds a stake of another amount, for another game.
    ASSERT_TRUE(store.return_stake(loser));
    const PlayerProfile loser_before = profile(store, loser);
    const PlayerProfile other_before = profile(store, other);

    // The fourth value is the stake that must still be held for the settlement to count. The
    // winner holds 400 and is paid, the loser holds nothing, and "other" holds 300, so both of
    // these are refused. Earlier tests leave the value out and settle accounts that hold no stake.
    const SeatSettlement table[] = {
        {winner, {800, 20, true, 400}}, {loser, {0, 20, false, 400}}, {other, {800, 20, true, 400}}};
    const auto results = store.settle_table(table);
    ASSERT_EQ(results.size(), std::size(table));
    EXPECT_TRUE(results[0]) << results[0].error();
    EXPECT_FALSE(results[1]);
    EXPECT_FALSE(results[2]);
    EXPECT_EQ(profile(store, winner).Monets, 1'400);
    expect_same(profile(store, loser), loser_before);
    expect_same(profile(store, other), other_before);
    EXPECT_TRUE(store.return_stake(other)) << "a stake another game holds stays held";

    // The same result tried again (its answer was lost) pays nothing twice.
    const PlayerProfile winner_after = profile(store, winner);
    // The first settlement used up the winner's hold of 400, so the repeated one finds no matching
    // stake. That makes it harmless to send the same result again after a lost answer.
    for (const auto& again : store.settle_table(table))
        EXPECT_FALSE(again);
    expect_same(profile(store, winner), winner_after);
}

TEST_P(AccountStoreTest, ASecondServerOnTheSameAccountsIsRefusedAndChangesNothing)
{
    // The lease lasts as long as this object, and "first" refers to the store inside it, so it
    // must not be used after the reset below.
    auto serving = open_beside(Lease::Hold);
    ASSERT_TRUE(serving) << serving.error();
    AccountStore& first = **serving;
    const AccountId player = register_ok(first, "player");
    ASSERT_TRUE(first.take_stake(player, 400));

    auto second = open_beside(Lease::Hold);
    ASSERT_FALSE(second) << "a second server on the same accounts";
    EXPECT_NE(second.error().find("another server process serves"), std::string::npos) << second.error();
    // A reader beside the running server still opens, and sees the stake held.
    auto reader = open_beside(Lease::None);
    // The balance is 600 because taking the stake moved 400 coins out of it. A reader leaves the
    // hold alone: the stake is still there for the refund at the end.
    ASSERT_TRUE(reader) << reader.error();
    EXPECT_EQ(profile(**reader, player).Monets, 600);
    // Another server name on the same database is another server (PostgreSQL's shards).
    if (GetParam() == Backend::Postgres) {
        // The store opened here is a temporary and closes at the end of the statement, so its
        // lease does not disturb the steps that follow.
        EXPECT_TRUE(open_beside(Lease::Hold, "other-server"));
    }

    // Once the first has gone, the next start is the holder and returns the stake.
    serving->reset();
    // Opening alone returns nothing; the new holder asks for the refund itself. It counts one
    // stake, and 600 + 400 gives the player the full 1 000 back.
    auto next = open_beside(Lease::Hold);
    ASSERT_TRUE(next) << next.error();
    auto refunded = (*next)->refund_held_stakes();
    ASSERT_TRUE(refunded);
    EXPECT_EQ(*refunded, 1);
    EXPECT_EQ(profile(**next, player).Monets, 1'000);
}

// --- Persistence ----------------------------------------------------------------------------------

// Changes that touch every table, so a reopened store shows whether any of them was lost.
AccountId make_history(AccountStore& store)
{
    // The amounts used here are repeated in expect_history(), so the two functions have to be
    // changed together.
    const auto player = store.register_account("игрок", "12", std::string_view("Игрок"));
    EXPECT_TRUE(player);
    EXPECT_TRUE(store.register_account("друг", "1"));
    EXPECT_TRUE(store.add_friend(*player, "друг"));
    // Exactly the price of stol "2" bought next, so the two cancel out and the balance is back at
    // 1 000.
    EXPECT_TRUE(store.credit(*player, Currency::Coins, 30'000));
    EXPECT_TRUE(store.buy_item(*player, ItemKind::Stol, "2"));
    EXPECT_TRUE(store.choose_item(*player, ItemKind::Stol, "2"));
    EXPECT_TRUE(store.set_alert(*player, "Вас пригласили"));
    EXPECT_TRUE(store.record_achievement(*player, 3, 2));
    EXPECT_TRUE(store.claim_video_reward(*player, VideoReward::Don, StoreTime(1'700'000'000s)));
    EXPECT_TRUE(store.settle_game(*player, {150, 120, true}));
    // Must come after settle_game, which would use up a stake already held. Taken last, it is
    // still held when the store closes, and expect_history() can test that it survived.
    EXPECT_TRUE(store.take_stake(*player, 500));
    return *player;
}

void expect_history(AccountStore& store, AccountId player)
{
    auto p = store.load_profile(player);
    ASSERT_TRUE(p) << p.error();
    EXPECT_EQ(p->Name, "Игрок");
    EXPECT_EQ(p->Friends, "друг");
    EXPECT_EQ(p->Monets, 1'000 + 30'000 - 30'000 + 150 - 500);
    EXPECT_EQ(p->DonMonets, 2);
    EXPECT_EQ(p->Llv, 2);
    EXPECT_EQ(p->NowPoints, 20);
    EXPECT_EQ(p->Pobed, 1);
    EXPECT_EQ(p->StolSprite, "2");
    EXPECT_EQ(p->WhatBot, R"({"Avatars":"1:12","Kolods":"def","Stols":"1:2","Ramki":"1"})");
    EXPECT_EQ(p->Alert, "Вас пригласили");
    EXPECT_EQ(p->Dostijeniy, "3-2");
    // The video's time survived too: another premium video is still too early.
    EXPECT_FALSE(store.claim_video_reward(player, VideoReward::Don, StoreTime(1'700'000'000s + 1h)));
    // And the held stake: it comes back when the game server starts again.
    auto refunded = store.refund_held_stakes();
    // The refund changes the database, so expect_history() can run once on a given history: a
    // second run would find no stake to return and 500 coins more.
    ASSERT_TRUE(refunded);
    EXPECT_EQ(*refunded, 1);
    EXPECT_EQ(store.load_profile(player)->Monets, 1'000 + 150);
}

TEST_P(AccountStoreTest, ChangesSurviveCloseAndReopen)
{
    // The inner block ends the first reference before the second open() destroys the store it
    // refers to. What is read afterwards can come only from the database.
    AccountId player = 0;
    {
        AccountStore& store = open();
        player = make_history(store);
    }
    AccountStore& store = open();
    expect_history(store, player);
}

INSTANTIATE_TEST_SUITE_P(Stores, AccountStoreTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         backend_name);

// --- The SQLite file ------------------------------------------------------------------------------

class SqliteStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "durak-store-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    fs::path file() const { return AccountStore::default_path(m_dir); }

    // Unlike the fixture above, this one hands the store over by value. It lives in the test's own
    // scope and so closes before TearDown() removes the folder.
    SqliteStore open(StoreSettings settings = {})
    {
        auto store = SqliteStore::open(file(), settings);
        if (!store)
            throw std::runtime_error("cannot open the store: " + store.error()); // fails the test
        return std::move(store.value());
    }

private:
    fs::path m_dir;
};

TEST_F(SqliteStoreTest, AKilledServerLosesNoCommittedChange)
{
    // The child shares the temporary folder but opens its own connection after the fork, since an
    // SQLite connection must not be carried across one.
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // The server process: it makes its changes and dies without closing anything.
        auto store = SqliteStore::open(file());
        // _exit ends the child at once, without GoogleTest's reporting or the clean-up that
        // belongs to the parent.
        if (!store)
            ::_exit(1);
        // A failed check inside the child does not reach the parent's results; the parent learns
        // of it from expect_history() on the file left behind.
        make_history(*store);
        ::kill(::getpid(), SIGKILL);
        ::_exit(2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // SIGKILL has to be what ended the child. An ordinary exit with 1 means that it could not open
    // the store, and nothing after this would be worth checking.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child exited with " << WEXITSTATUS(status);
    // The committed changes sit in the write-ahead log that nobody checkpointed.
    EXPECT_TRUE(fs::exists(file().string() + "-wal"));

    SqliteStore store = open();
    auto player = store.find_account("ИГРОК");
    ASSERT_TRUE(player);
    ASSERT_TRUE(player->has_value());
    expect_history(store, **player);
}

// A kill at each disk sync of a settlement, made exact by strace's fault injection on fdatasync:
// whatever the file kept, after the restart (which returns every stake still held) the coins and
// the held stakes add up to what they were, and the table is settled for both seats or for neither.
TEST_F(SqliteStoreTest, AKillAtAnyDiskSyncOfASettlementMakesOrLosesNoCoins)
{
    if (!fs::exists("/usr/bin/strace"))
        GTEST_SKIP() << "strace is not installed here (scripts/setup installs it)";
    AccountId winner = 0, loser = 0;
    {
        // The block closes the store, so no connection is open while the files are copied below.
        SqliteStore store = open();
        winner = register_ok(store, "winner");
        loser = register_ok(store, "loser");
        ASSERT_TRUE(store.take_stake(winner, 400));
        ASSERT_TRUE(store.take_stake(loser, 400));
    }
    // The database as the game's end finds it, put back before every run.
    const fs::path folder = file().parent_path();
    const fs::path kept = folder / "before";
    fs::create_directory(kept);
    // The database, its write-ahead log and its shared-memory index belong together. They are
    // saved and restored as a set, because a log left by a killed run would be replayed into the
    // restored database.
    const char* const parts[] = {"", "-wal", "-shm"};
    for (const char* part : parts)
        if (fs::exists(file().string() + part))
            fs::copy_file(file().string() + part, kept / (file().filename().string() + part));
    const auto put_back = [&] {
        for (const char* part : parts) {
            // Removed even when no saved copy exists, so a file that a killed run created does not
            // stay for the next one.
            fs::remove(file().string() + part);
            if (fs::exists(kept / (file().filename().string() + part)))
                fs::copy_file(kept / (file().filename().string() + part), file().string() + part);
        }
    };
    // The settlement runs as a separate program, so that a kill hits it and not the test. It gets
    // the file, the stake and the two accounts, winner first.
    const std::vector<std::string> settle = {DURAK_SETTLE_TABLE_BINARY, file().string(), "400",
                                             std::to_string(winner), std::to_string(loser)};
    // The arguments are taken by value, so each call adds to its own copy. The options for strace
    // must come before the program's name, hence the order of the two inserts.
    const auto traced = [&](std::vector<std::string> strace) {
        // LeakSanitizer cannot work under a tracer, and says so by failing the program.
        strace.insert(strace.end(), {"-E", "ASAN_OPTIONS=detect_leaks=0"});
        strace.insert(strace.end(), settle.begin(), settle.end());
        return testing::run_program(strace, (folder / "settle.log").string());
    };

    // How many syncs a whole settlement makes.
    const fs::path syncs = folder / "syncs.trace";
    // This run completes and so settles the table for real; the loop below restores the files
    // before each kill.
    const int whole = traced({"strace", "-f", "-qq", "-e", "trace=fdatasync", "-o", syncs.string()});
    ASSERT_TRUE(WIFEXITED(whole) && WEXITSTATUS(whole) == 0) << "the settlement alone failed: " << whole;
    std::ifstream trace(syncs);
    int count = 0;
    // With -f a call may be split into two trace lines, but the second reads "resumed" and lacks
    // the opening bracket after the name. Searching for "fdatasync(" therefore counts each call
    // once.
    for (std::string line; std::getline(trace, line);)
        count += line.find("fdatasync(") != std::string::npos ? 1 : 0;
    // With a count of 0 the loop would not run, and the test would pass without having killed
    // anything.
    ASSERT_GE(count, 1) << "the settlement synced nothing to disk";

    for (int kill_at = 1; kill_at <= count; ++kill_at) {
        SCOPED_TRACE("killed at sync " + std::to_string(kill_at) + " of " + std::to_string(count));
        put_back();
        // "when" selects the call by its number, so each round stops the program one sync later
        // than the round before, up to the last.
        const int status = traced({"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=fdatasync", "-e",
                                   "inject=fdatasync:signal=SIGKILL:when=" + std::to_string(kill_at)});
        // The kill may show as the signal itself or as exit code 137, which is 128 + 9, the way a
        // parent process passes a signal on.
        EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) ||
                    (WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGKILL))
            << "status " << status;

        // The restart: the lease went with the killed process; the stakes still held come back.
        auto store = SqliteStore::open(file(), {}, Lease::Hold);
        ASSERT_TRUE(store) << store.error();
        // Before the outcome is read, stakes still held go back to their owners. Without this an
        // unsettled table would show 600 and 600, with 800 coins held outside the balances.
        ASSERT_TRUE(store->refund_held_stakes());
        const PlayerProfile w = profile(*store, winner);
        const PlayerProfile l = profile(*store, loser);
        EXPECT_EQ(w.Monets + l.Monets, 2'000);
        // The winner's win decides which outcome to expect. Settled gives 600 + 800 = 1 400 and
        // 600; not settled gives 600 + 400 = 1 000 twice. Both sum to 2 000, so the total alone
        // could not reveal a half-settled table.
        const bool settled = w.Pobed == 1;
        EXPECT_EQ(w.Monets, settled ? 1'400 : 1'000);
        EXPECT_EQ(l.Monets, settled ? 600 : 1'000);
        EXPECT_EQ(l.Llv, w.Llv) << "both seats settled, or neither";
    }
}

// --- Schema versions ------------------------------------------------------------------------------

void run_sql(const fs::path& file, const char* sql)
{
    // Works on the file through SQLite itself and past the store, to build states that the store
    // would not write. On success message stays null, which sqlite3_free accepts.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    EXPECT_EQ(rc, SQLITE_OK) << (message != nullptr ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

// A database as the first released schema left it: accounts, items and friends, but no
// achievements, no video time and no held stakes.
constexpr const char* kVersion1Database = R"sql(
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
    INSERT INTO accounts VALUES (7, 'ветеран', 'Ветеран', 5000, 4, 3, 10, 625, 12, 'jk', '12', '1', '1', '');
    INSERT INTO accounts VALUES (8, 'друг', 'друг', 1000, 0, 1, 0, 100, 0, 'def', '1', '1', '1', '');
    INSERT INTO owned_items VALUES (7, 'koloda', 'def'), (7, 'koloda', 'jk'), (7, 'avatar', '1'),
                                   (7, 'avatar', '12'), (7, 'ramka', '1'), (7, 'stol', '1');
    INSERT INTO friends VALUES (7, 8), (8, 7);
    PRAGMA user_version = 1;
)sql";

TEST_F(SqliteStoreTest, AnOlderSchemaIsMigratedWithItsData)
{
    // Written before the first open(), so opening has to find version 1 and migrate it.
    run_sql(file(), kVersion1Database);
    platform::LogCapture log;
    SqliteStore store = open();
    EXPECT_TRUE(log.contains("schema migrated to version 2"));

    auto veteran = store.find_account("ВЕТЕРАН");
    ASSERT_TRUE(veteran);
    // Found by capitals although the old row was inserted by hand: the migrated key is still the
    // one that nicknames are folded to.
    ASSERT_EQ(*veteran, AccountId{7});
    // The values differ from those of a new account, so a migration that reset or dropped a column
    // would show here.
    const PlayerProfile p = profile(store, 7);
    EXPECT_EQ(p.Name, "Ветеран");
    EXPECT_EQ(p.Monets, 5000);
    EXPECT_EQ(p.Llv, 3);
    EXPECT_EQ(p.Pobed, 12);
    EXPECT_EQ(p.Koloda, "jk");
    EXPECT_EQ(p.Friends, "друг");
    EXPECT_EQ(p.WhatBot, R"({"Avatars":"1:12","Kolods":"def:jk","Stols":"1","Ramki":"1"})");
    // What version 2 added works on the migrated rows.
    EXPECT_TRUE(store.record_achievement(7, 5, 0));
    EXPECT_TRUE(store.claim_video_reward(7, VideoReward::Don, StoreTime(1'700'000'000s)));
    EXPECT_TRUE(store.take_stake(7, 1000));
    EXPECT_TRUE(store.register_account("новичок", "1"));
}

TEST_F(SqliteStoreTest, ADatabaseItCannotUseIsRefusedAndLeftAsItWas)
{
    struct Case {
        const char* what;
        const char* content;   // written as a plain file, or run as SQL when sql is set
        bool sql;
        const char* reason;
    };
    // Each row is stopped by a different check: a user_version above the known one, content that
    // is not SQLite at all, and a database with tables but no version of its own, which must not
    // be taken for a fresh file.
    const Case cases[] = {
        {"a newer schema", "CREATE TABLE future (x); PRAGMA user_version = 9;", true, "newer than this server"},
        {"not a database", "these are not the droids you are looking for, just some text", false,
         "not a database"},
        {"another program's database", "CREATE TABLE accounts (x);", true, "tables of another program"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one path, so the previous file has to go before the next is written.
        fs::remove(file());
        if (c.sql) {
            run_sql(file(), c.content);
        } else {
            // The temporary stream closes at the end of the statement, so the text is on file
            // before it is read back.
            std::ofstream(file(), std::ios::binary) << c.content;
        }
        std::ifstream before_stream(file(), std::ios::binary);
        const std::string before{std::istreambuf_iterator<char>(before_stream), {}};

        platform::LogCapture log;
        EXPECT_FALSE(SqliteStore::open(file()));
        EXPECT_TRUE(log.contains(c.reason)) << log.text();

        std::ifstream after_stream(file(), std::ios::binary);
        const std::string after{std::istreambuf_iterator<char>(after_stream), {}};
        // Compared byte for byte, because even switching the file to write-ahead logging would
        // change its header.
        EXPECT_EQ(after, before);
    }
}

TEST_F(SqliteStoreTest, SettingsOutOfRangeAreRefused)
{
    StoreSettings settings;
    settings.start_points_to_next = 0; // would level up forever
    platform::LogCapture log;
    EXPECT_FALSE(SqliteStore::open(file(), settings));
    EXPECT_TRUE(log.contains("settings"));
    // The settings are checked before the file is touched, so a refused start does not leave an
    // empty database behind.
    EXPECT_FALSE(fs::exists(file()));
}

} // namespace
} // namespace durak::server
