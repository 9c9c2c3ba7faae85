#pragma once
// Platform game services: sign-in of the local player, saved games kept by the service (open by
// name, read, commit, the picker), achievement progress and the achievements view.
//
// Every answer comes back through the handler given with the request, later, on the frame-loop
// thread, inside poll(): never from inside the request itself. install_game_services() makes a
// provider the engine's service and calls its poll() once per frame. A handler may run after the
// object that asked is gone, so a component passes handlers that hold a Ref to it, not `this`.
// An empty handler is allowed: the answer is then dropped.
//
// Before initialise() every request fails, sign-in included. Until a player is signed in, saved-game
// requests answer AuthenticationError and progress reports are not accepted.
//
// Providers: HeadlessGameServices (below, for tests) and LocalGameServices (local_game_services.h,
// the desktop's files in the data directory).

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/completion_queue.h"
#include "platform/component.h"

namespace durak::platform {

class Engine;

// ---- Values --------------------------------------------------------------------------------------

using Bytes = std::vector<std::uint8_t>;  // as in crypto.h

enum class SavedGameStatus : std::uint8_t {
    Success,
    AuthenticationError, // not initialised, or nobody signed in
    TimeoutError,
    InternalError,       // the service could not do it (a file could not be written, …)
    BadInputError,       // a name, handle or update the service refuses
};
// "success", "authentication error", … for log lines.
std::string_view to_string(SavedGameStatus status);

// Where an open looks first, and how it settles two versions of one save.
enum class DataSource : std::uint8_t { CacheOrNetwork, NetworkOnly };
enum class ConflictRule : std::uint8_t { LongestPlayTime, MostRecentlySaved };

enum class PickerStatus : std::uint8_t { Selected, Closed, AuthenticationError, InternalError };

// One saved game as the service describes it. Handed out by open, commit and the picker; reading
// and committing need one that is open (opened or committed in this run).
struct SavedGameMetadata {
    std::string filename;                          // the save's name; empty: "make a new one" (picker)
    std::string description;
    std::chrono::milliseconds total_time_played{0};
    bool is_open = false;

    friend bool operator==(const SavedGameMetadata&, const SavedGameMetadata&) = default;
};

// What a commit writes besides the bytes.
struct SavedGameUpdate {
    std::string description;
    std::chrono::milliseconds total_time_played{0};

    friend bool operator==(const SavedGameUpdate&, const SavedGameUpdate&) = default;
};

struct GameServicesOptions {
    bool saved_games = true;  // saved games enabled
    bool debug_log = false;   // the service's own diagnostic lines
};

// The saved-game picker: its title, how many saves it lists (0: the service's default) and whether
// it offers "new save" and "delete".
struct PickerOptions {
    std::string title;
    unsigned max_shown = 0;
    bool allow_create = false;
    bool allow_delete = false;
};

using SignInHandler = std::function<void(bool signed_in)>;
using OpenHandler = std::function<void(SavedGameStatus status, SavedGameMetadata game)>;
using ReadHandler = std::function<void(SavedGameStatus status, Bytes data)>;
using CommitHandler = std::function<void(SavedGameStatus status, SavedGameMetadata game)>;
using PickerHandler = std::function<void(PickerStatus status, SavedGameMetadata game)>;
using ReportHandler = std::function<void(bool accepted)>;

// ---- The interface ---------------------------------------------------------------------------------

class GameServices {
public:
    virtual ~GameServices() = default;

    // ---- Start -----------------------------------------------------------------------------------
    virtual void initialise(GameServicesOptions options) = 0;   // once; later calls change nothing
    virtual bool initialised() const = 0;

    // ---- Sign-in ---------------------------------------------------------------------------------
    virtual void sign_in(SignInHandler done) = 0;               // the local player
    virtual bool signed_in() const = 0;                         // as of the last answer delivered

    // ---- Saved games -----------------------------------------------------------------------------
    // Opens the save of that name, making an empty one when there is none.
    virtual void open_saved_game(std::string_view name, DataSource source, ConflictRule rule, OpenHandler done) = 0;
    virtual void read_saved_game(const SavedGameMetadata& game, ReadHandler done) = 0;
    // Replaces the save's bytes, description and played time; answers with the save's new handle.
    virtual void commit_saved_game(const SavedGameMetadata& game, SavedGameUpdate update, Bytes data,
                                   CommitHandler done) = 0;
    // The picker: Selected with the chosen save, or with an empty filename for "new save".
    virtual void show_saved_games(PickerOptions options, PickerHandler done) = 0;

    // ---- Achievements ----------------------------------------------------------------------------
    // Progress in percent (0 to 100) of the achievement with that platform identifier.
    virtual void report_progress(std::string_view achievement_id, double percent, ReportHandler done) = 0;
    virtual void show_achievements() = 0;

    // ---- Delivery --------------------------------------------------------------------------------
    virtual void poll() = 0;                                    // runs the answers that are due

protected:
    GameServices() = default;
    GameServices(const GameServices&) = default;
    GameServices& operator=(const GameServices&) = default;
};

// ---- Wiring it into the engine ---------------------------------------------------------------------

// Makes `services` the engine's GameServices and, once per engine, puts up the persistent root
// "GameServicesPump" whose component polls whichever GameServices is installed, every frame.
void install_game_services(Engine& engine, std::shared_ptr<GameServices> services);

// The component of "GameServicesPump".
class GameServicesPump final : public ComponentOf<GameServicesPump> {
public:
    void update(float dt) override;
};

// ---- Headless, for tests -----------------------------------------------------------------------

// Keeps its saves in memory, records every request in `calls` and answers as the public fields
// script it, in the next frame (or when released, while held).
class HeadlessGameServices final : public GameServices {
public:
    explicit HeadlessGameServices(const Engine& engine) : m_answers(engine) {}

    // ---- Script ----------------------------------------------------------------------------------
    bool sign_in_succeeds = true;
    SavedGameStatus open_status = SavedGameStatus::Success;
    SavedGameStatus read_status = SavedGameStatus::Success;
    SavedGameStatus commit_status = SavedGameStatus::Success;
    PickerStatus picker_status = PickerStatus::Closed;
    SavedGameMetadata picker_choice;                  // what a Selected picker hands back
    bool reports_accepted = true;

    // The saves it holds by name: what opens and reads find, and what commits replace.
    struct Held {
        SavedGameMetadata game;
        Bytes data;
    };
    std::map<std::string, Held, std::less<>> saves;

    // ---- What was asked ----------------------------------------------------------------------------
    // In order: "initialise", "sign_in", "open Save", "read Save", "commit Save", "picker Saves",
    // "report <id> <percent>", "show_achievements".
    std::vector<std::string> calls;
    struct Commit {
        std::string name;
        SavedGameUpdate update;
        Bytes data;
    };
    std::vector<Commit> commits;
    struct Report {
        std::string id;
        double percent;
    };
    std::vector<Report> reports;
    GameServicesOptions options;                      // as initialised

    // ---- State and delivery --------------------------------------------------------------------------
    void set_signed_in(bool signed_in) { m_signed_in = signed_in; }  // as if a sign-in had answered
    void set_held(bool held) { m_answers.set_held(held); }           // answers wait while held
    std::size_t pending() const { return m_answers.pending(); }
    std::size_t count(std::string_view call) const;                  // calls that begin with `call`

    void initialise(GameServicesOptions options) override;
    bool initialised() const override { return m_initialised; }
    void sign_in(SignInHandler done) override;
    bool signed_in() const override { return m_signed_in; }
    void open_saved_game(std::string_view name, DataSource source, ConflictRule rule, OpenHandler done) override;
    void read_saved_game(const SavedGameMetadata& game, ReadHandler done) override;
    void commit_saved_game(const SavedGameMetadata& game, SavedGameUpdate update, Bytes data,
                           CommitHandler done) override;
    void show_saved_games(PickerOptions options, PickerHandler done) override;
    void report_progress(std::string_view achievement_id, double percent, ReportHandler done) override;
    void show_achievements() override;
    void poll() override { m_answers.run_due(); }

private:
    bool ready() const { return m_initialised && m_signed_in; }

    CompletionQueue m_answers;
    bool m_initialised = false;
    bool m_signed_in = false;
};

} // namespace durak::platform
