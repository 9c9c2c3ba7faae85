// Local storage on the object "Save": the keys it writes and reads, the nickname in its encrypted
// form, the app's pause/resume/quit, and stored values that are damaged or of another shape.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "core/GameManager.h"
#include "core/deployment_config.h"
#include "platform/engine.h"
#include "platform/key_value_store.h"
#include "platform/log.h"
#include "startup/Savee.h"
#include "startup/app_lifecycle.h"
#include "startup/nickname_cipher.h"

using namespace durak;
using core::GameManager;
using platform::KeyValueCall;
using platform::MemoryKeyValueStore;
using startup::AppEvent;
using startup::AppLifecycle;
using startup::Savee;
using Kind = KeyValueCall::Kind;
using namespace std::chrono;

namespace {

// Local time is UTC while a test runs, so that stored times can be written out in full.
class UtcZone {
public:
    // The old value is copied before setenv(), which may invalidate the pointer getenv() returned.
    // tzset() then makes the C library take up the new zone.
    UtcZone()
    {
        if (const char* tz = std::getenv("TZ"))
            m_previous = tz;
        setenv("TZ", "UTC0", 1);
        tzset();
    }
    ~UtcZone()
    {
        // A variable that was not set has to be removed again: with glibc an empty TZ means UTC,
        // while a missing one means the system's zone.
        if (m_previous)
            setenv("TZ", m_previous->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Empty when TZ was not set at all, which is a different state from an empty text.
    std::optional<std::string> m_previous;
};

// Counts from the epoch in UTC whatever TZ says, so expected times do not depend on the conversion
// under test. With UtcZone active, utc(2024, 3, 5, 14, 7, 9) is written as "05/03/2024 14:07:09".
system_clock::time_point utc(int y, unsigned mo, unsigned d, int h, int mi, int s)
{
    return sys_days{year(y) / month(mo) / day(d)} + hours(h) + minutes(mi) + seconds(s);
}

// Each test gets an engine whose key-value store lives in memory and whose clock stands at `now`.
// The tests set the nickname in the session, act through Savee or AppLifecycle, and then look into
// the store or its list of calls.
class LocalStorage : public ::testing::Test {
protected:
    LocalStorage()
    {
        // The engine and the fixture share one store object, so a test sees directly what Savee
        // wrote and can plant values for it to read.
        engine.set_service<platform::KeyValueStore>(store);
        engine.set_wall_clock([this] { return now; });
    }

    // The object "Save" as the start-up scene makes it; started by one frame.
    Savee& make_save()
    {
        Savee& save = engine.create_node("Save").add_component<Savee>();
        engine.step(0.016);
        return save;
    }
    GameManager& session() { return GameManager::of(engine); }

    // First member, so UTC is in force before the others are built and is undone only after the
    // engine is gone.
    UtcZone zone;
    // Day and month differ, so a swapped order would show in the stored text.
    system_clock::time_point now = utc(2024, 3, 5, 14, 7, 9);
    std::shared_ptr<MemoryKeyValueStore> store = std::make_shared<MemoryKeyValueStore>();
    platform::Engine engine;
};

} // namespace

TEST_F(LocalStorage, NicknameIsStoredEncryptedAndReadBack)
{
    Savee& save = make_save();
    EXPECT_TRUE(engine.is_persistent(save.node()));
    session().Name = "Вася";
    save.JustSave();
    EXPECT_EQ(store->get_string("SaveName"), "jFF2uGW12X7L3XTE8ykPFw==") << "the default deployment's stored form";

    // Cleared so that the name can only come back from the store, not from what the session still
    // held.
    session().Name.clear();
    EXPECT_TRUE(save.GetName());
    EXPECT_EQ(session().Name, "Вася");
}

TEST_F(LocalStorage, TheDeploymentsCipherValuesAreUsed)
{
    core::DeploymentConfig config;
    config.cipher_pass_phrase = "OtherPass12345";
    config.cipher_salt = "0123456789abcdef";
    config.cipher_iv = "fedcba9876543210";
    engine.set_service<core::DeploymentConfig>(std::make_shared<core::DeploymentConfig>(config));
    Savee& save = make_save();
    // Despite its name, this field holds the cipher's pass phrase.
    EXPECT_EQ(save.dataTime, "OtherPass12345");
    session().Name = "Вася";
    save.JustSave();
    EXPECT_EQ(store->get_string("SaveName"), "eQFku0uIkMaYrUUSCvBA7Q==");
}

TEST_F(LocalStorage, PauseResumeAndQuitStoreTheNicknameOnceItIsKnown)
{
    make_save();
    auto& app = AppLifecycle::of(engine);
    app.notify(AppEvent::Paused);
    app.notify(AppEvent::Quitting);
    EXPECT_TRUE(store->calls().empty()) << "nothing is stored before a nickname is known";

    session().Name = "abcdefghijklmnopq";
    for (AppEvent event : {AppEvent::Paused, AppEvent::Resumed, AppEvent::Quitting})
        app.notify(event);
    // Seventeen bytes need two cipher blocks, 32 bytes or 44 Base64 characters. Comparing the
    // complete call list shows that each event writes once and touches no other key.
    const KeyValueCall stored{Kind::SetString, "SaveName", std::string("7/8Fv2yHw8EjG1/9X1MrqsWrowoHUz+URWu3IR/AuoU=")};
    EXPECT_EQ(store->calls(), (std::vector<KeyValueCall>{stored, stored, stored}));
}

TEST_F(LocalStorage, AGoneStorageObjectNoLongerHearsTheApp)
{
    Savee& save = make_save();
    // With a name known, a listener that was still attached would write on the pause below.
    // Without one the store would stay empty anyway and the test would prove nothing.
    session().Name = "Вася";
    engine.destroy(save.node());
    // Gives the destruction a frame to take effect before the app event is sent.
    engine.step(0.016);
    AppLifecycle::of(engine).notify(AppEvent::Paused);
    EXPECT_TRUE(store->calls().empty());
}

TEST_F(LocalStorage, StoredNicknamesThatCountAsNone)
{
    // Two groups count as none. A space or an empty text is still taken over into the session,
    // silently; a value that cannot be decrypted leaves "before" in place and is logged. A missing
    // key changes nothing and logs nothing.
    struct Case {
        const char* what;
        std::optional<std::string> stored;  // nullopt: no key
        bool counts;
        std::string name_after;             // the session's nickname was "before"
        bool logged;
    };
    const auto blank = startup::encrypt_nickname(" ", startup::nickname_secrets(core::DeploymentConfig{}));
    const Case cases[] = {
        {"no key", std::nullopt, false, "before", false},
        {"a valid nickname", "jFF2uGW12X7L3XTE8ykPFw==", true, "Вася", false},
        {"a single space", *blank, false, " ", false},
        {"an empty text", "", false, "", false},
        {"not Base64", "Вася!", false, "before", true},
        {"not whole blocks", "YWJj", false, "before", true},
        {"not UTF-8 once decrypted", "pcg69XxmNU3yluo33uKtbg==", false, "before", true},
    };
    Savee& save = make_save();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the previous case's key, without which "no key" could not be tested reliably in
        // any order.
        store->delete_all();
        if (c.stored)
            store->set_string("SaveName", *c.stored);
        session().Name = "before";
        platform::LogCapture log;
        EXPECT_EQ(save.GetName(), c.counts);
        EXPECT_EQ(session().Name, c.name_after);
        EXPECT_EQ(log.contains("stored nickname ignored"), c.logged) << log.text();
        EXPECT_FALSE(log.contains(save.dataTime)) << "the pass phrase is never logged";
    }
}

TEST_F(LocalStorage, SaveTimeStoresNowInTheDayMonthYearPattern)
{
    Savee& save = make_save();
    save.SaveTime();
    EXPECT_EQ(session().UsingReklama, now);
    EXPECT_EQ(store->get_string("SaveTime"), "05/03/2024 14:07:09");
    save.SaveInfoPanel();
    // Only the last call is compared, because SaveTime() has already written to the same store.
    EXPECT_EQ(store->calls().back(), (KeyValueCall{Kind::SetInt, "InfoPanel", 1}));
}

TEST_F(LocalStorage, StartRestoresTheVideoTimeAndTheHintFlag)
{
    struct Case {
        const char* what;
        std::optional<std::string> save_time;
        std::optional<int> info_panel;
        GameManager::Time using_reklama;
        int info_panel_read;
        const char* logged;  // a line that must be logged, or nullptr for none
        bool time_as_number = false;
    };
    // The earliest time there is stands for "no video time known", whether the key is missing or
    // unusable.
    const auto never = GameManager::Time::min();
    // 31/02/2024 has the right shape but no such day exists; it must be refused, not rolled over
    // to 2 March as mktime() would do. A bad time does not stop the hint flag from being restored:
    // it still reads 1.
    const Case cases[] = {
        {"slashes", "05/03/2024 14:07:09", 1, utc(2024, 3, 5, 14, 7, 9), 1, nullptr},
        {"dots between day, month and year", "05.03.2024 14:07:09", 1, utc(2024, 3, 5, 14, 7, 9), 1, nullptr},
        {"no keys at all", std::nullopt, std::nullopt, never, 0, "Ключа НЕТ"},
        {"a time that does not parse", "вчера", 1, never, 1, "\"SaveTime\" ignored"},
        {"a date that does not exist", "31/02/2024 10:00:00", 1, never, 1, "\"SaveTime\" ignored"},
        {"a time that is stored as a number", std::nullopt, 1, never, 1, "\"SaveTime\" ignored", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The values are restored when the component starts, so each case needs a new engine, with
        // its keys stored before the step below.
        platform::Engine fresh;
        auto kv = std::make_shared<MemoryKeyValueStore>();
        if (c.save_time)
            kv->set_string("SaveTime", *c.save_time);
        else if (c.time_as_number)
            kv->set_int("SaveTime", 20240305);
        if (c.info_panel)
            kv->set_int("InfoPanel", *c.info_panel);
        fresh.set_service<platform::KeyValueStore>(kv);
        platform::LogCapture log;
        fresh.create_node("Save").add_component<Savee>();
        fresh.step(0.016);
        EXPECT_EQ(GameManager::of(fresh).UsingReklama, c.using_reklama);
        EXPECT_EQ(GameManager::of(fresh).InfoPanelRead, c.info_panel_read);
        // With nullptr the log must stay completely empty, not merely lack one particular line.
        if (c.logged)
            EXPECT_TRUE(log.contains(c.logged)) << log.text();
        else
            EXPECT_EQ(log.text(), "");
    }
}

TEST(SaveTimeText, ReadsOnlyTheFullPattern)
{
    // The text holds local time, so the zone has to be fixed for the comparisons with utc().
    UtcZone zone;
    EXPECT_EQ(Savee::parse_save_time("29/02/2024 23:59:59"), utc(2024, 2, 29, 23, 59, 59));
    EXPECT_EQ(Savee::parse_save_time("01.01.2000 00:00:00"), utc(2000, 1, 1, 0, 0, 0));
    // Missing leading zeros, a short year, missing seconds, wrong separators, fields out of range
    // and a trailing blank are all refused. The last entry fails only because 2023 is no leap
    // year; the same day in 2024 is accepted above.
    for (const char* bad : {"", "5/3/2024 14:07:09", "05/03/24 14:07:09", "05/03/2024 14:07", "05/03/2024T14:07:09",
                            "05-03-2024 14:07:09", "05/13/2024 14:07:09", "00/03/2024 14:07:09",
                            "05/03/2024 24:00:00", "05/03/2024 14:60:00", "05/03/2024 14.07.09",
                            "05/03/2024 14:07:09 ", "29/02/2023 12:00:00"})
        EXPECT_FALSE(Savee::parse_save_time(bad)) << bad;
    // The 750 ms are cut off, not rounded: rounding would give 08:05:01.
    auto t = utc(2031, 12, 31, 8, 5, 0) + milliseconds(750);
    EXPECT_EQ(Savee::format_save_time(t), "31/12/2031 08:05:00") << "whole seconds";
}

TEST(LocalStorageOnDisk, ADamagedStorageFileMeansNoStoredNickname)
{
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "durak-savee-test-XXXXXX").string();
    // mkdtemp() replaces the X's inside the string itself, so the path is taken from `pattern`
    // only after this call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    // JSON that breaks off in the middle of a value. The temporary stream is closed at the end of
    // the statement, so the text is on disk before the store opens it.
    std::ofstream(dir / platform::FileKeyValueStore::kFileName) << "{\"SaveName\": \"jFF2uGW12X7L3XTE8y";

    {
        // The block ends this engine and its store before the directory is opened again, so the
        // second run can learn the name only from the file.
        platform::Engine engine;
        auto opened = platform::FileKeyValueStore::open(dir);
        ASSERT_TRUE(opened);
        engine.set_service<platform::KeyValueStore>(std::shared_ptr<platform::KeyValueStore>(std::move(*opened)));
        Savee& save = engine.create_node("Save").add_component<Savee>();
        engine.step(0.016);
        EXPECT_FALSE(save.GetName());
        EXPECT_EQ(GameManager::of(engine).Name, "");

        // The next nickname stored replaces the damaged file, and the next run finds it.
        GameManager::of(engine).Name = "Вася";
        save.JustSave();
    }
    platform::Engine next;
    auto reopened = platform::FileKeyValueStore::open(dir);
    ASSERT_TRUE(reopened);
    next.set_service<platform::KeyValueStore>(std::shared_ptr<platform::KeyValueStore>(std::move(*reopened)));
    Savee& save = next.create_node("Save").add_component<Savee>();
    // No frame has run in this engine: GetName() reads the store itself and does not rely on the
    // component having started.
    EXPECT_TRUE(save.GetName());
    EXPECT_EQ(GameManager::of(next).Name, "Вася");
    fs::remove_all(dir);
}
