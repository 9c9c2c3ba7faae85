/*
 * Signs the player in through the platform's game services and carries the cloud save to and from
 * them, with one manager per engine. WriteSave, ReadSave and ShowSaveUi each check isAuth first,
 * so nothing reaches the cloud before a sign-in. Writes go through the handle in currentMetadata:
 * WriteSave opens the default save when there is none and parks the bytes in m_waiting, and commit
 * swaps the handle for the one the service returns. startDataTime marks where play time not yet
 * committed begins, and commit moves it forward.
 */
#include "startup/GPSManager.h"

#include <algorithm>
#include <utility>

#include "core/GameManager.h"
#include "core/json_records.h"
#include "platform/log.h"

namespace durak::startup {

using platform::log;
using platform::SavedGameMetadata;
using platform::SavedGameStatus;

GPSManager& GPSManager::of(platform::Engine& engine)
{
    GPSManager& manager = engine.global<GPSManager>();
    // m_engine is null until the first call, which fills in the engine and starts the play-time
    // clock. Later calls skip this block, so they do not restart the clock.
    if (!manager.m_engine) {
        manager.m_engine = &engine;
        manager.startDataTime = engine.wall_now();
    }
    return manager;
}

platform::GameServices* GPSManager::services() const
{
    return m_engine ? m_engine->find_service<platform::GameServices>() : nullptr;
}

// ---- Sign-in ---------------------------------------------------------------------------------------

void GPSManager::Initial(bool debug)
{
    if (auto* platform = services())
        platform->initialise({.saved_games = true, .debug_log = debug});
    else
        log("game services: none installed; the player is never signed in");
    // Runs with or without a service, and drops the time counted since of() first set the clock.
    if (m_engine)
        startDataTime = m_engine->wall_now();
}

void GPSManager::Auth(AuthHandler handler)
{
    auto* platform = services();
    if (!platform) {
        // Without a service the handler runs before Auth returns, so the caller must be ready for
        // it inside the call.
        if (handler)
            handler(false);
        return;
    }
    // The manager lives as long as the engine, and the engine's service answers only while it runs.
    platform->sign_in([this, platform, handler = std::move(handler)](bool success) {
        if (success)
            saveGameClient = platform;
        else
            log("game services: sign-in failed");
        if (handler)
            handler(success);
    });
}

bool GPSManager::isAuth() const
{
    // Asks the service on each call, so the answer follows its present state and not the result
    // Auth last saw.
    auto* platform = services();
    return platform && platform->initialised() && platform->signed_in();
}

// ---- The cloud save --------------------------------------------------------------------------------

std::string GPSManager::save_description(std::string_view nickname)
{
    return "Saved Profile - 1 " + std::string(nickname);
}

std::chrono::milliseconds GPSManager::played_time(const SavedGameMetadata& save) const
{
    if (!m_engine)
        return save.total_time_played;
    // With a saved total of 60000 ms and 5000 ms since startDataTime the result is 65000 ms. If
    // the clock went back by 5000 ms, the difference is negative, max turns it into 0 and the
    // total stays 60000 ms.
    auto since = std::chrono::duration_cast<std::chrono::milliseconds>(m_engine->wall_now() - startDataTime);
    return save.total_time_played + std::max(since, std::chrono::milliseconds(0));
}

// Empty bytes stand for failure, and WriteSave ignores empty bytes, so the result can be passed
// straight on without a check.
platform::Bytes GPSManager::GetData() const
{
    if (!m_engine)
        return {};
    auto text = core::write_save_google({core::GameManager::of(*m_engine).Name});
    if (!text) {
        log("cloud save: nothing to write: ", text.error());
        return {};
    }
    return platform::Bytes(text->begin(), text->end());
}

void GPSManager::WriteSave(platform::Bytes bytes)
{
    if (!isAuth() || bytes.empty())
        return;
    if (currentMetadata) {
        commit(std::move(bytes));
        return;
    }
    // Replaces bytes that are already parked. If A starts the open and B and C arrive before its
    // answer, only C is committed.
    m_waiting = std::move(bytes);
    if (m_opening)
        return;
    // Raised before the call, so that the answer, which lowers it, cannot be overwritten by a late
    // true.
    m_opening = true;
    services()->open_saved_game(DAFAULT_SAVE_NAME, platform::DataSource::CacheOrNetwork,
                                platform::ConflictRule::LongestPlayTime,
                                [this](SavedGameStatus status, SavedGameMetadata game) {
                                    m_opening = false;
                                    // Empties m_waiting whatever the outcome, so bytes parked for
                                    // an open that failed do not turn up in a later write.
                                    auto waiting = std::exchange(m_waiting, std::nullopt);
                                    if (status != SavedGameStatus::Success) {
                                        log("cloud save not written: the open failed (", platform::to_string(status), ")");
                                        return;
                                    }
                                    currentMetadata = std::move(game);
                                    if (waiting)
                                        commit(std::move(*waiting));
                                });
}

void GPSManager::commit(platform::Bytes bytes)
{
    auto* platform = services();
    if (!platform || !currentMetadata)
        return;
    // Built before startDataTime moves, because played_time measures from it; after the reset the
    // time played since the last commit would count as about zero.
    platform::SavedGameUpdate update{save_description(core::GameManager::of(*m_engine).Name),
                                     played_time(*currentMetadata)};
    startDataTime = m_engine->wall_now();
    platform->commit_saved_game(*currentMetadata, std::move(update), std::move(bytes),
                                [this](SavedGameStatus status, SavedGameMetadata game) {
                                    if (status == SavedGameStatus::Success) {
                                        // The next write finds this handle and commits without
                                        // another open, and played_time adds to the total it
                                        // holds.
                                        currentMetadata = std::move(game);
                                        return;
                                    }
                                    // The handle that failed is not used again: the next write opens anew.
                                    log("cloud save not written (", platform::to_string(status), ")");
                                    currentMetadata.reset();
                                });
}

void GPSManager::ReadSave(std::string_view name, ReadHandler handler)
{
    if (!isAuth()) {
        if (handler)
            handler(SavedGameStatus::AuthenticationError, {});
        return;
    }
    services()->open_saved_game(name, platform::DataSource::CacheOrNetwork, platform::ConflictRule::LongestPlayTime,
                                [this, handler = std::move(handler)](SavedGameStatus status, SavedGameMetadata game) {
                                    if (status != SavedGameStatus::Success) {
                                        log("cloud save not read: the open failed (", platform::to_string(status), ")");
                                        return;
                                    }
                                    // WriteSave uses this handle too, so after a read, writes go
                                    // to the save that was read, even if its name is not
                                    // DAFAULT_SAVE_NAME. It is copied, since the read below still
                                    // needs `game`.
                                    currentMetadata = game;
                                    if (auto* platform = services())
                                        platform->read_saved_game(game, handler);
                                });
}

void GPSManager::ShowSaveUi(ReadHandler read, CreateHandler create)
{
    if (!isAuth()) {
        if (read)
            read(SavedGameStatus::AuthenticationError, {});
        return;
    }
    platform::PickerOptions picker{"Saves", savesUi.MaxDisplayCount, savesUi.AllowCreate, savesUi.AllowDelete};
    services()->show_saved_games(std::move(picker), [this, read = std::move(read), create = std::move(create)](
                                                        platform::PickerStatus status, SavedGameMetadata game) {
        // Any other picker outcome ends here, and neither `read` nor `create` is called.
        if (status != platform::PickerStatus::Selected)
            return;
        if (game.filename.empty()) {
            if (create)
                create();
        } else {
            // ReadSave checks the sign-in again, so a sign-out while the picker was open reaches
            // `read` as AuthenticationError.
            ReadSave(game.filename, read);
        }
    });
}

} // namespace durak::startup
