// Game services: answers arrive in a later frame through the engine's pump; the contract both
// providers keep (signed out, nothing is opened or accepted; a commit is read back); and the local
// provider's files: the sign-in setting, saves and progress across restarts, damaged and
// unreadable files, failed writes, the picker and the achievements overlay.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/completion_queue.h"
#include "platform/engine.h"
#include "platform/game_services.h"
#include "platform/local_game_services.h"
#include "platform/log.h"

using namespace durak::platform;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

class TempDir {
public:
    TempDir()
    {
        // mkdtemp replaces the six X in place, so it needs a writable string of our own. The path
        // is taken over only if the folder was really created.
        std::string pattern = (fs::temp_directory_path() / "durak-services-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr)
            m_path = pattern;
    }
    ~TempDir()
    {
        // The overload with an error code does not report a failed removal by throwing; an
        // exception leaving a destructor would end the process.
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

Bytes bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

std::string file_text(const fs::path& path)
{
    auto content = read_file(path);
    return content && content->has_value() ? **content : std::string("<none>");
}

// Runs frames until `done` holds (a generous bound; answers come in the next frame).
void pump_until(Engine& engine, const std::function<bool()>& done)
{
    // The condition is tested before each step, so an answer that is already there costs no frame.
    // After ten frames the loop gives up silently, and the caller finds out from its empty
    // optional.
    for (int i = 0; i < 10 && !done(); ++i)
        engine.step(0.016);
}

// Drives a provider the way GPSManager does and waits for each answer.
struct Driver {
    Engine& engine;
    GameServices& services;

    bool sign_in()
    {
        std::optional<bool> heard;
        services.sign_in([&](bool ok) { heard = ok; });
        pump_until(engine, [&] { return heard.has_value(); });
        // A missing answer reads as a refusal here. The other methods call value(), which throws
        // when nothing was heard, so there a silent provider fails the test.
        return heard.value_or(false);
    }
    std::pair<SavedGameStatus, SavedGameMetadata> open(std::string_view name)
    {
        std::optional<std::pair<SavedGameStatus, SavedGameMetadata>> heard;
        services.open_saved_game(name, DataSource::CacheOrNetwork, ConflictRule::LongestPlayTime,
                                 [&](SavedGameStatus s, SavedGameMetadata g) { heard.emplace(s, std::move(g)); });
        pump_until(engine, [&] { return heard.has_value(); });
        return heard.value();
    }
    std::pair<SavedGameStatus, Bytes> read(const SavedGameMetadata& game)
    {
        std::optional<std::pair<SavedGameStatus, Bytes>> heard;
        services.read_saved_game(game, [&](SavedGameStatus s, Bytes d) { heard.emplace(s, std::move(d)); });
        pump_until(engine, [&] { return heard.has_value(); });
        return heard.value();
    }
    std::pair<SavedGameStatus, SavedGameMetadata> commit(const SavedGameMetadata& game, SavedGameUpdate update, Bytes data)
    {
        std::optional<std::pair<SavedGameStatus, SavedGameMetadata>> heard;
        services.commit_saved_game(game, std::move(update), std::move(data),
                                   [&](SavedGameStatus s, SavedGameMetadata g) { heard.emplace(s, std::move(g)); });
        pump_until(engine, [&] { return heard.has_value(); });
        return heard.value();
    }
    bool report(std::string_view id, double percent)
    {
        std::optional<bool> heard;
        services.report_progress(id, percent, [&](bool ok) { heard = ok; });
        pump_until(engine, [&] { return heard.has_value(); });
        return heard.value();
    }
    std::pair<PickerStatus, SavedGameMetadata> picker(bool allow_create)
    {
        std::optional<std::pair<PickerStatus, SavedGameMetadata>> heard;
        services.show_saved_games({"Saves", 0, allow_create, false},
                                  [&](PickerStatus s, SavedGameMetadata g) { heard.emplace(s, std::move(g)); });
        pump_until(engine, [&] { return heard.has_value(); });
        return heard.value();
    }
};

} // namespace

// ---- Delivery ------------------------------------------------------------------------------------

TEST(CompletionQueue, AnswersRunInALaterFrameInTheOrderPosted)
{
    Engine engine;
    CompletionQueue queue(engine);
    std::vector<std::string> ran;
    queue.post([&] { ran.push_back("a"); });
    queue.post([&] {
        ran.push_back("b");
        // Posted while the queue is running, so it belongs to the current frame and has to wait
        // like any other. Without that rule an answer that posts a new request could keep
        // run_due() going forever.
        queue.post([&] { ran.push_back("posted while running"); });
    });
    queue.run_due();
    EXPECT_TRUE(ran.empty()) << "not in the frame that posted them";
    engine.step(0.016);
    queue.run_due();
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b"}));
    // The step makes the remaining answer due, but the hold keeps it back. It is not lost: after
    // the release it runs without a further step.
    queue.set_held(true);
    engine.step(0.016);
    queue.run_due();
    EXPECT_EQ(ran.size(), 2u) << "held";
    queue.set_held(false);
    queue.run_due();
    EXPECT_EQ(ran.back(), "posted while running");
    EXPECT_EQ(queue.pending(), 0u);
}

TEST(GameServicesPump, OnePumpPollsWhicheverProviderIsInstalledAcrossScenes)
{
    Engine engine;
    engine.register_scene(1, [](Engine& e) { e.create_node("Scene object"); });
    auto first = std::make_shared<HeadlessGameServices>(engine);
    auto second = std::make_shared<HeadlessGameServices>(engine);
    // Installing twice replaces the service but must not add a second pump, or each frame would
    // poll the provider twice.
    install_game_services(engine, first);
    install_game_services(engine, second);
    EXPECT_EQ(engine.find_service<GameServices>(), second.get());
    ASSERT_EQ(engine.root_count(), 1u) << "one pump";
    // Were the pump's object not persistent, loading the scene below would remove it and no answer
    // would be delivered afterwards.
    EXPECT_TRUE(engine.is_persistent(*engine.root(0)));

    engine.load_scene(1);
    engine.step(0.016);
    second->initialise({});
    std::optional<bool> heard;
    second->sign_in([&](bool ok) { heard = ok; });
    // A single step is enough: the request was made after the previous frame, so its answer is due
    // in this one.
    engine.step(0.016);
    EXPECT_EQ(heard, true) << "delivered by the pump after a scene load";
}

// ---- The contract of both providers ------------------------------------------------------------

namespace {

// The contract test runs unchanged for every entry, so it can use only what GameServices offers.
// The folder is passed to each factory, and the headless provider ignores it.
struct Provider {
    const char* name;
    std::function<std::shared_ptr<GameServices>(Engine&, const fs::path&)> make;
};

const Provider kProviders[] = {
    {"headless", [](Engine& e, const fs::path&) { return std::make_shared<HeadlessGameServices>(e); }},
    {"local", [](Engine& e, const fs::path& dir) { return std::make_shared<LocalGameServices>(e, dir); }},
};

} // namespace

TEST(GameServicesContract, SignedOutNothingOpensAndNothingIsAccepted)
{
    for (const Provider& p : kProviders) {
        SCOPED_TRACE(p.name);
        // Each provider starts with an empty folder and an engine of its own, so nothing from the
        // round before can satisfy a check.
        TempDir dir;
        Engine engine;
        auto services = p.make(engine, dir.path());
        install_game_services(engine, services);
        Driver drive{engine, *services};

        // Even a refused sign-in is answered through the callback, here because initialise() has
        // not been called yet.
        EXPECT_FALSE(drive.sign_in()) << "before initialise";
        services->initialise({});
        // Initialised but not signed in: each request still gets its answer, with an
        // authentication error where the status can express one and false for the progress report.
        EXPECT_EQ(drive.open("Save").first, SavedGameStatus::AuthenticationError);
        EXPECT_FALSE(drive.report("a", 100));
        EXPECT_EQ(drive.picker(true).first, PickerStatus::AuthenticationError);
        EXPECT_FALSE(services->signed_in());

        EXPECT_TRUE(drive.sign_in());
        EXPECT_TRUE(services->signed_in());
        auto [opened, game] = drive.open("Save");
        ASSERT_EQ(opened, SavedGameStatus::Success);
        EXPECT_TRUE(game.is_open);
        EXPECT_EQ(game.filename, "Save");
        EXPECT_EQ(drive.read(game), (std::pair{SavedGameStatus::Success, Bytes{}})) << "a new save is empty";
        auto [committed, handle] = drive.commit(game, {"Saved Profile - 1 Вася", 90s}, bytes(R"({"nick":"Вася"})"));
        ASSERT_EQ(committed, SavedGameStatus::Success);
        // The commit returns an updated handle with the new description and played time. It is
        // still open, so it can be read at once without opening the save again.
        EXPECT_EQ(handle, (SavedGameMetadata{"Save", "Saved Profile - 1 Вася", 90s, true}));
        EXPECT_EQ(drive.read(handle).second, bytes(R"({"nick":"Вася"})"));
        EXPECT_TRUE(drive.report("a", 25));
    }
}

// ---- The local provider --------------------------------------------------------------------------

namespace {

// A restart is played by making a new provider over the same folder. The engine stays, so only
// what was written to files can pass from one provider to the next.
class LocalServices : public ::testing::Test {
protected:
    std::shared_ptr<LocalGameServices> restart(LocalGameServicesSettings settings = {})
    {
        services = std::make_shared<LocalGameServices>(engine, dir.path(), settings);
        install_game_services(engine, services);
        services->initialise({});
        return services;
    }
    // Built anew on each call, because restart() replaces `services`; a Driver kept across a
    // restart would still refer to the old provider.
    Driver drive() { return {engine, *services}; }
    fs::path file(std::string_view name) const { return dir.path() / LocalGameServices::kFolder / name; }
    void write(std::string_view name, std::string_view text)
    {
        // A test may write a file before any provider has created the folder.
        fs::create_directories(file(name).parent_path());
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the next provider looks for it.
        std::ofstream(file(name)) << text;
    }

    // Declared first and so destroyed last: the folder is removed only after the services and the
    // engine are gone.
    TempDir dir;
    Engine engine;
    std::shared_ptr<LocalGameServices> services;
};

} // namespace

TEST_F(LocalServices, SignInSucceedsUnlessASettingSaysItFails)
{
    struct Case {
        bool setting_fails;
        const char* account_file;  // nullptr: none
        bool signed_in;
    };
    // Either source alone makes the sign-in fail: the setting, or the flag in the account file. A
    // file that is not JSON counts as no flag, so sign-in succeeds.
    const Case cases[] = {
        {false, nullptr, true},
        {true, nullptr, false},
        {false, R"({"signed_in":true,"sign_in_fails":true})", false},
        {false, R"({"sign_in_fails":false})", true},
        {false, "not json", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.account_file ? c.account_file : "no account file");
        // Each attempt writes its outcome to the account file, so without this the next case would
        // start from the result of the last one.
        fs::remove_all(dir.path() / LocalGameServices::kFolder);
        if (c.account_file)
            write(LocalGameServices::kAccountFile, c.account_file);
        restart({.sign_in_fails = c.setting_fails});
        EXPECT_EQ(drive().sign_in(), c.signed_in);
        const std::string kept = file_text(file(LocalGameServices::kAccountFile));
        // The outcome is written in both directions. In the third case the file begins with
        // signed_in true and must end with false.
        EXPECT_NE(kept.find(c.signed_in ? R"("signed_in":true)" : R"("signed_in":false)"), std::string::npos) << kept;
    }
}

TEST_F(LocalServices, SavesAndProgressSurviveARestart)
{
    restart();
    ASSERT_TRUE(drive().sign_in());
    // Zero bytes at both ends, a byte that is not valid UTF-8 and a brace: a save handled as text
    // would come back cut short or altered.
    const Bytes data{0x00, 0xff, '{', 0x7f, 0x00};
    auto [status, game] = drive().open("Save");
    // 3723004 ms is 1 h 2 min 3 s and 4 ms, so a played time rounded to whole seconds would not
    // compare equal after the restart.
    ASSERT_EQ(drive().commit(game, {"Saved Profile - 1 Вася", 3723004ms}, data).first, SavedGameStatus::Success);
    EXPECT_TRUE(drive().report("ach_2", 25));
    EXPECT_TRUE(drive().report("ach_2", 75));
    // The report of 50 after 75 is answered with true, and the kept value remains the larger of
    // the two.
    EXPECT_TRUE(drive().report("ach_2", 50)) << "accepted, but progress never goes down";
    EXPECT_EQ(services->progress("ach_2"), 75);

    restart();
    EXPECT_FALSE(services->signed_in()) << "every run signs in anew";
    ASSERT_TRUE(drive().sign_in());
    auto [reopened, again] = drive().open("Save");
    EXPECT_EQ(again, (SavedGameMetadata{"Save", "Saved Profile - 1 Вася", 3723004ms, true}));
    EXPECT_EQ(drive().read(again).second, data);
    EXPECT_EQ(services->progress("ach_2"), 75);
    // An identifier that was never reported reads as 0 and is not an error.
    EXPECT_EQ(services->progress("never"), 0);
}

TEST_F(LocalServices, RefusedRequestsAreLoggedAndChangeNothing)
{
    restart();
    ASSERT_TRUE(drive().sign_in());
    auto [status, game] = drive().open("Save");
    ASSERT_EQ(drive().commit(game, {"d", 1s}, bytes("kept")).first, SavedGameStatus::Success);
    // Taken after a successful commit, so the comparison at the end shows that no refused request
    // rewrote the file.
    const std::string before = file_text(file(LocalGameServices::kSavesFile));

    struct Case {
        const char* what;
        std::function<bool()> refused;
    };
    // Put together by hand with the open flag set. The provider must go by the saves it has opened
    // itself, not by what the handle claims.
    SavedGameMetadata never_opened{"Other", "", 0s, true};
    // Each case has one fault and is otherwise well formed. NaN needs a case of its own: it
    // compares false with both 0 and 100, so a test for "below 0 or above 100" would let it
    // through.
    const Case cases[] = {
        {"reading a save not opened in this run", [&] { return drive().read(never_opened).first == SavedGameStatus::BadInputError; }},
        {"committing a save not opened", [&] { return drive().commit(never_opened, {"d", 1s}, bytes("x")).first == SavedGameStatus::BadInputError; }},
        {"a handle that is not open", [&] { return drive().commit({"Save", "", 0s, false}, {"d", 1s}, bytes("x")).first == SavedGameStatus::BadInputError; }},
        {"a negative played time", [&] { return drive().commit(game, {"d", -1ms}, bytes("x")).first == SavedGameStatus::BadInputError; }},
        {"a description that is not UTF-8", [&] { return drive().commit(game, {"\xff", 1s}, bytes("x")).first == SavedGameStatus::BadInputError; }},
        {"an empty save name", [&] { return drive().open("").first == SavedGameStatus::BadInputError; }},
        {"a percentage over 100", [&] { return !drive().report("a", 100.5); }},
        {"a negative percentage", [&] { return !drive().report("a", -1); }},
        {"a percentage that is not a number", [&] { return !drive().report("a", std::nan("")); }},
        {"an empty identifier", [&] { return !drive().report("", 50); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture for each case, so the message of an earlier refusal cannot satisfy this
        // one.
        LogCapture log;
        EXPECT_TRUE(c.refused());
        EXPECT_TRUE(log.contains("game services: refused")) << log.text();
    }
    EXPECT_EQ(file_text(file(LocalGameServices::kSavesFile)), before);
    // Every report in this test was refused, so the file must not even have been created.
    EXPECT_FALSE(fs::exists(file(LocalGameServices::kAchievementsFile)));
}

TEST_F(LocalServices, DamagedFilesReadAsEmptyAndTheNextChangeReplacesThem)
{
    // The first two are damaged as a whole; the other three are valid JSON whose entry for the
    // save has a wrong value or type.
    const char* damaged[] = {
        "{\"Save\":",                                                       // cut short
        "[1,2]",                                                            // not an object
        R"({"Save":{"description":"d","played_ms":-5,"data":""}})",         // negative time
        R"({"Save":{"description":"d","played_ms":5,"data":"no base64"}})", // data not Base64
        R"({"Save":"just text"})",
    };
    for (const char* text : damaged) {
        SCOPED_TRACE(text);
        write(LocalGameServices::kSavesFile, text);
        // In place before the restart, because the damage is reported while the new provider loads
        // its files.
        LogCapture log;
        restart();
        EXPECT_TRUE(log.contains("damaged")) << log.text();
        ASSERT_TRUE(drive().sign_in());
        auto [status, game] = drive().open("Save");
        EXPECT_EQ(drive().read(game).second, Bytes{}) << "reads as empty";
        ASSERT_EQ(drive().commit(game, {"d", 2s}, bytes("new")).first, SavedGameStatus::Success);
        // The whole file is compared, so nothing of the damaged text may remain. "bmV3" is the
        // Base64 form of the three bytes of "new", and 2 s is kept as 2000 ms.
        EXPECT_EQ(file_text(file(LocalGameServices::kSavesFile)),
                  R"({"Save":{"data":"bmV3","description":"d","played_ms":2000}})");
    }
}

TEST_F(LocalServices, AFileThatCannotBeReadIsNeverOverwritten)
{
    // A directory at that path exists but cannot be read as a file, which is a different case from
    // a damaged file: its content is unknown, so replacing it could destroy good saves.
    fs::create_directories(file(LocalGameServices::kSavesFile));  // a directory where the file should be
    LogCapture log;
    restart();
    EXPECT_TRUE(log.contains("cannot read")) << log.text();
    ASSERT_TRUE(drive().sign_in());
    auto [status, game] = drive().open("Save");
    // The commit is answered with an error and the entry on disk stays as it was.
    EXPECT_EQ(drive().commit(game, {"d", 1s}, bytes("x")).first, SavedGameStatus::InternalError);
    EXPECT_TRUE(fs::is_directory(file(LocalGameServices::kSavesFile)));
    EXPECT_TRUE(drive().report("a", 25)) << "the other files are written as usual";
}

TEST_F(LocalServices, AWriteThatFailsLeavesWhatWasKept)
{
    restart();
    ASSERT_TRUE(drive().sign_in());
    auto [status, game] = drive().open("Save");
    ASSERT_EQ(drive().commit(game, {"d", 1s}, bytes("kept")).first, SavedGameStatus::Success);
    ASSERT_TRUE(drive().report("a", 25));

    // The folder turns into a file: nothing can be written any more.
    fs::remove_all(dir.path() / LocalGameServices::kFolder);
    // With a regular file in the folder's place every write below it fails, even for root, whom
    // changed permissions would not stop.
    std::ofstream(dir.path() / LocalGameServices::kFolder) << "in the way";
    LogCapture log;
    EXPECT_EQ(drive().commit(game, {"d", 2s}, bytes("lost")).first, SavedGameStatus::InternalError);
    EXPECT_FALSE(drive().report("a", 50));
    EXPECT_TRUE(log.contains("not written")) << log.text();
    // The values in memory must go back with the failed write: the save still reads "kept" and the
    // progress is 25, not 50. Otherwise this run would show a state that is gone after a restart.
    EXPECT_EQ(drive().read(game).second, bytes("kept"));
    EXPECT_EQ(services->progress("a"), 25);
}

// The picker answers by itself: it selects a kept save if there is one, else a new save if that is
// allowed, else it reports that it was closed.
TEST_F(LocalServices, ThePickerChoosesWithoutAsking)
{
    restart();
    ASSERT_TRUE(drive().sign_in());
    EXPECT_EQ(drive().picker(false).first, PickerStatus::Closed) << "nothing to choose, nothing to make";
    auto [made, fresh] = drive().picker(true);
    EXPECT_EQ(made, PickerStatus::Selected);
    // An empty file name together with Selected is how the caller recognises the wish for a new
    // save.
    EXPECT_EQ(fresh.filename, "") << "new save";

    auto [status, game] = drive().open("Save");
    ASSERT_EQ(drive().commit(game, {"Saved Profile - 1 Вася", 5s}, bytes("x")).first, SavedGameStatus::Success);
    auto [chosen, save] = drive().picker(false);
    EXPECT_EQ(chosen, PickerStatus::Selected);
    // The handle comes back not open, so the caller has to open the save by its name before
    // reading or committing.
    EXPECT_EQ(save, (SavedGameMetadata{"Save", "Saved Profile - 1 Вася", 5s, false})) << "opened by name to be read";
}

TEST_F(LocalServices, TheAchievementsViewIsAnOverlayThatCloses)
{
    restart();
    // Signed out, the call has no effect, and no overlay object appears.
    services->show_achievements();
    EXPECT_EQ(engine.find(LocalGameServices::kOverlayName), nullptr) << "signed out";
    ASSERT_TRUE(drive().sign_in());
    ASSERT_TRUE(drive().report("durak_achievement_2", 25));

    services->show_achievements();
    services->show_achievements();  // already showing
    Node* overlay = engine.find(LocalGameServices::kOverlayName);
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay, services->achievements_overlay());
    EXPECT_TRUE(engine.is_persistent(*overlay));
    ASSERT_NE(overlay->find_child("Line0"), nullptr);
    EXPECT_EQ(overlay->find_child("Line0")->text()->text, "durak_achievement_2 — 25%");
    // The root created last is drawn on top, so the overlay has to be at the end of the list.
    EXPECT_EQ(engine.root(engine.root_count() - 1), overlay) << "last: drawn over the scene";

    ASSERT_TRUE(overlay->find_child("Close")->click());
    // The click only asks for the overlay to be destroyed; the object goes at the end of this
    // frame. After that the provider's own pointer must read null too.
    engine.step(0.016);
    EXPECT_EQ(engine.find(LocalGameServices::kOverlayName), nullptr);
    EXPECT_EQ(services->achievements_overlay(), nullptr);

    // With titles, every titled achievement shows by its title, reported or not; others by id.
    ASSERT_TRUE(drive().report("other_id", 50));
    services->set_achievement_titles({{"durak_achievement_1", "Добро пожаловать"}, {"durak_achievement_2", "Победитель"}});
    services->show_achievements();
    overlay = engine.find(LocalGameServices::kOverlayName);
    ASSERT_NE(overlay, nullptr);
    std::vector<std::string> lines;
    // The condition declares the line and ends the loop at the first number without a child, so
    // the lines have to be numbered from 0 without gaps.
    for (int i = 0; Node* line = overlay->find_child("Line" + std::to_string(i)); ++i)
        lines.push_back(line->text()->text);
    // Titled achievements come first, in the order of the titles and with 0% where nothing was
    // reported; the untitled one follows under its identifier.
    EXPECT_EQ(lines, (std::vector<std::string>{"Добро пожаловать — 0%", "Победитель — 25%", "other_id — 50%"}));
}
