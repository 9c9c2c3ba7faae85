#pragma once
// GPSManager: sign-in to the platform's game services and the cloud save "Save", which holds the
// nickname (a SaveGoogle JSON text) so that a reinstalled client finds it again. One per run (an
// engine global: GPSManager::of(engine)); it drives the engine's GameServices service, which the
// program installs (install_game_services). Without that service nobody is signed in: sign-in and
// reads answer failure at once, writes do nothing.
//
// Handlers run later, on the frame loop (see platform/game_services.h), except where an operation
// says "at once"; a component passes handlers that hold a Ref to it rather than `this`.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine.h"
#include "platform/game_services.h"

namespace durak::startup {

// Settings of the saved-game picker; nothing sets them, so the picker shows the service's default
// number of saves and offers neither "new" nor "delete".
struct SavesUiSettings {
    unsigned MaxDisplayCount = 0;
    bool AllowCreate = false;
    bool AllowDelete = false;
};

class GPSManager {
public:
    using Time = std::chrono::system_clock::time_point;
    using AuthHandler = std::function<void(bool success)>;
    using ReadHandler = std::function<void(platform::SavedGameStatus status, platform::Bytes data)>;
    using CreateHandler = std::function<void()>;

    // The one of this run.
    static GPSManager& of(platform::Engine& engine);

    // ---- State -------------------------------------------------------------------------------
    platform::GameServices* saveGameClient = nullptr;  // the service of the last successful sign-in; not owned
    std::optional<platform::SavedGameMetadata> currentMetadata;  // the save last opened or committed
    SavesUiSettings savesUi;
    Time startDataTime{};                             // start of the play time not yet in the cloud save
    std::string DAFAULT_SAVE_NAME = "Save";
    std::string ALERT;                                // empty; nothing uses it

    // ---- Operations --------------------------------------------------------------------------
    // Initialises the service (saved games on, debug lines as asked); play time counts from now.
    void Initial(bool debug);
    // Signs the player in; on success keeps the saved-games client; then the handler hears the result.
    void Auth(AuthHandler handler);
    // Initialised and signed in.
    bool isAuth() const;
    // The cloud save's bytes for GameManager.Name: SaveGoogle JSON; empty when it cannot be written.
    platform::Bytes GetData() const;
    // Signed in and not empty: commits to the open save, or opens "Save" first (once per run: the
    // handle is kept, and writes made while the open is on their way wait for it; the last wins).
    void WriteSave(platform::Bytes bytes);
    // Not signed in: the handler hears AuthenticationError at once. Otherwise opens the save and,
    // when that succeeds, keeps the handle and reads the bytes into the handler; a failed open is
    // logged and the handler never hears of it.
    void ReadSave(std::string_view name, ReadHandler handler);
    // Not signed in: `read` hears AuthenticationError at once. Otherwise the picker "Saves": a chosen
    // save is read into `read` (ReadSave), "new save" calls `create`, closing it does nothing.
    void ShowSaveUi(ReadHandler read, CreateHandler create);

    // ---- The cloud save's metadata -------------------------------------------------------------
    // "Saved Profile - 1 " followed by the nickname.
    static std::string save_description(std::string_view nickname);
    // The played time to commit: the save's total so far plus the time since startDataTime (a clock
    // that went back counts nothing).
    std::chrono::milliseconds played_time(const platform::SavedGameMetadata& save) const;

private:
    platform::GameServices* services() const;
    void commit(platform::Bytes bytes);

    platform::Engine* m_engine = nullptr;
    bool m_opening = false;                           // WriteSave's open is on its way
    std::optional<platform::Bytes> m_waiting;         // what to commit when it arrives
};

} // namespace durak::startup
