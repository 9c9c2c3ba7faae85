/*
 * Answers game-service requests from three JSON files, which the constructor loads into maps. A
 * request decides its outcome at once and, where it changes saves or progress, writes the file
 * before it replaces the map. The handler is not called inside the request: the answer is posted
 * to m_answers, whose due entries poll() runs. m_signed_in changes in such an answer too, so the
 * order is initialise(), sign_in(), a poll that delivers the answer, and then the other requests.
 * Saves must also be opened before they are read or committed.
 */
#include "platform/local_game_services.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/atomic_file.h"
#include "platform/crypto.h"
#include "platform/data_dir.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/screen_overlay.h"

namespace durak::platform {

using nlohmann::json;

namespace {

// The JSON text of a value; nullopt when a text in it is not valid UTF-8 (which nlohmann refuses).
std::optional<std::string> dump(const json& value)
{
    try {
        return value.dump();
    } catch (const json::exception&) {
        return std::nullopt;
    }
}

// Lets a request refuse bad text as its own input error before any file work. One bad name inside
// the map would otherwise make the dump of the whole file fail.
bool is_utf8(std::string_view text) { return dump(json(std::string(text))).has_value(); }

// Reads one of the provider's files. A missing file is empty; a damaged one is logged and empty;
// one that cannot be read is logged, empty, and marked so that it is never overwritten.
std::optional<json> read_object(const std::filesystem::path& path, bool& writable)
{
    auto content = read_file(path);
    if (!content) {
        log("game services: cannot read ", path.string(), " (", content.error(), "); it is left alone");
        writable = false;
        return std::nullopt;
    }
    // The outer layer of the result is a read error, the inner one a missing file. A missing file
    // leaves writable true, so the first write can create it.
    if (!content->has_value())
        return std::nullopt;
    // With exceptions off, a parse error comes back as a discarded value. Valid JSON of another
    // kind, such as an array, is refused as well, because load() looks members up by key.
    json parsed = json::parse(**content, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        log("game services: ", path.string(), " is damaged and reads as empty; the next change replaces it");
        return std::nullopt;
    }
    return parsed;
}

void log_damaged(const std::filesystem::path& path, std::string_view what)
{
    log("game services: ", path.string(), " is damaged (", what, ") and reads as empty; the next change replaces it");
}

std::string percent_text(double percent)
{
    char buffer[32];
    // %g drops trailing zeros and keeps six significant digits: 25.0 gives "25%", 12.5 gives
    // "12.5%", 33.3333333 gives "33.3333%".
    std::snprintf(buffer, sizeof buffer, "%g%%", percent);
    return buffer;
}

} // namespace

LocalGameServices::LocalGameServices(Engine& engine, const std::filesystem::path& data_dir,
                                     LocalGameServicesSettings settings)
    : m_engine(engine), m_folder(data_dir / kFolder), m_settings(settings), m_answers(engine)
{
    load();
}

// ---- Files ---------------------------------------------------------------------------------------

void LocalGameServices::load()
{
    // Only "sign_in_fails" is taken from the account. m_signed_in starts false, so every run needs
    // a sign_in() of its own.
    if (auto account = read_object(m_folder / kAccountFile, m_account_file.writable)) {
        // On a non-const object [] adds a null for a missing key, so an absent setting passes
        // quietly as "not set". Only the parsed copy changes, not the file.
        const json& fails = (*account)["sign_in_fails"];
        if (fails.is_boolean())
            m_file_says_fail = fails.get<bool>();
        else if (!fails.is_null())
            log_damaged(m_folder / kAccountFile, "\"sign_in_fails\" is not true or false");
    }

    if (auto saves = read_object(m_folder / kSavesFile, m_saves_file.writable)) {
        std::map<std::string, Save, std::less<>> read;
        bool damaged = false;
        for (auto& [name, entry] : saves->items()) {
            // The pointers are all null when the entry is not an object, so testing the first
            // covers the three. A missing member becomes a null value and fails its type check.
            // Adding members does not move earlier ones, as the object is a std::map.
            const json* description = entry.is_object() ? &entry["description"] : nullptr;
            const json* played = entry.is_object() ? &entry["played_ms"] : nullptr;
            const json* data = entry.is_object() ? &entry["data"] : nullptr;
            if (!description || !description->is_string() || !played->is_number_integer() ||
                played->get<std::int64_t>() < 0 || !data->is_string()) {
                damaged = true;
                break;
            }
            auto bytes = base64_decode(data->get<std::string>());
            if (!bytes) {
                damaged = true;
                break;
            }
            read[name] = {description->get<std::string>(), played->get<std::int64_t>(), std::move(*bytes)};
        }
        // All or nothing: entries gather in a local map that is taken over only if each one was
        // good. With a damaged second save out of three, m_saves stays empty, and the next commit
        // writes a file holding just the new save.
        if (damaged)
            log_damaged(m_folder / kSavesFile, "a save that is not {description, played_ms, data}");
        else
            m_saves = std::move(read);
    }

    if (auto achievements = read_object(m_folder / kAchievementsFile, m_achievements_file.writable)) {
        std::map<std::string, double, std::less<>> read;
        bool damaged = false;
        for (auto& [id, percent] : achievements->items()) {
            // The range report_progress() accepts; any value outside it makes the whole file read
            // as empty.
            if (!percent.is_number() || !(percent.get<double>() >= 0 && percent.get<double>() <= 100)) {
                damaged = true;
                break;
            }
            read[id] = percent.get<double>();
        }
        if (damaged)
            log_damaged(m_folder / kAchievementsFile, "a progress that is not a number from 0 to 100");
        else
            m_progress = std::move(read);
    }
}

// The one way to disk for all three files. The writable check comes before the folder is made, so
// a refused write touches nothing; the folder itself is first created here, not at load.
Status LocalGameServices::write(std::string_view file, const FileState& state, const std::string& text)
{
    std::filesystem::path path = m_folder / file;
    if (!state.writable)
        return Error{path.string() + " could not be read at start, so it is not overwritten"};
    if (auto made = create_data_dir(m_folder); !made)
        return Error{made.error()};
    return write_file_atomic(path, text);
}

Status LocalGameServices::write_account(bool signed_in)
{
    // "sign_in_fails" goes back as it was read, or this write would erase a switch set by hand.
    // The failure asked for through m_settings is not stored. With only booleans inside, a plain
    // dump() has no text to refuse.
    json account = {{"signed_in", signed_in}, {"sign_in_fails", m_file_says_fail}};
    return write(kAccountFile, m_account_file, account.dump());
}

// Takes the map to write as an argument instead of using m_saves, so the caller can keep the old
// map until the new one is on disk.
Status LocalGameServices::write_saves(const std::map<std::string, Save, std::less<>>& saves)
{
    // An explicit object, because a default json is null: an empty map would be written as "null",
    // which read_object() treats as damaged.
    json all = json::object();
    for (const auto& [name, save] : saves)
        all[name] = {{"description", save.description}, {"played_ms", save.played_ms}, {"data", base64_encode(save.data)}};
    auto text = dump(all);
    if (!text)
        return Error{"a saved game's name or description is not valid UTF-8"};
    return write(kSavesFile, m_saves_file, *text);
}

Status LocalGameServices::write_achievements(const std::map<std::string, double, std::less<>>& progress)
{
    json all = json::object();
    for (const auto& [id, percent] : progress)
        all[id] = percent;
    auto text = dump(all);
    if (!text)
        return Error{"an achievement identifier is not valid UTF-8"};
    return write(kAchievementsFile, m_achievements_file, *text);
}

// ---- Start and sign-in ---------------------------------------------------------------------------

void LocalGameServices::initialise(GameServicesOptions options)
{
    if (m_initialised)
        return;
    m_initialised = true;
    m_debug_log = options.debug_log;
}

void LocalGameServices::sign_in(SignInHandler done)
{
    bool success = m_initialised && !m_settings.sign_in_fails && !m_file_says_fail;
    if (!m_initialised)
        log("game services: sign-in before initialise fails");
    else if (!success)
        log("game services: sign-in fails, as the settings ask");
    // A failed write is only logged; the outcome of the sign-in stays as decided above.
    if (auto written = write_account(success); !written)
        log("game services: the signed-in state is not kept: ", written.error());
    // The state is set before the handler runs, so the handler can make its first request right
    // away. A failed sign-in also ends an earlier successful one.
    m_answers.post([this, success, done = std::move(done)] {
        m_signed_in = success;
        if (done)
            done(success);
    });
}

// ---- Saved games -----------------------------------------------------------------------------------

void LocalGameServices::open_saved_game(std::string_view name, DataSource, ConflictRule, OpenHandler done)
{
    SavedGameStatus status = SavedGameStatus::Success;
    SavedGameMetadata game;
    if (!ready()) {
        status = SavedGameStatus::AuthenticationError;
    } else if (name.empty() || !is_utf8(name)) {
        log("game services: refused to open a saved game whose name is empty or not UTF-8");
        status = SavedGameStatus::BadInputError;
    } else {
        // A save that does not exist yet exists from its first commit on.
        auto it = m_saves.find(name);
        // A name with no save yet still opens with Success, with an empty description and zero
        // played time, and nothing is written.
        game.filename = std::string(name);
        if (it != m_saves.end()) {
            game.description = it->second.description;
            game.total_time_played = std::chrono::milliseconds(it->second.played_ms);
        }
        game.is_open = true;
        // read_saved_game() and commit_saved_game() look for the name here. It is not removed
        // after a commit, so one opening serves any number of them in this run.
        m_open.insert(std::string(name));
        if (m_debug_log)
            log("game services: opened saved game \"", game.filename, "\"");
    }
    m_answers.post([status, game = std::move(game), done = std::move(done)] {
        if (done)
            done(status, game);
    });
}

void LocalGameServices::read_saved_game(const SavedGameMetadata& game, ReadHandler done)
{
    SavedGameStatus status = SavedGameStatus::Success;
    Bytes data;
    if (!ready()) {
        status = SavedGameStatus::AuthenticationError;
    } else if (!game.is_open || !m_open.contains(game.filename)) {
        log("game services: refused to read \"", game.filename, "\": it has not been opened");
        status = SavedGameStatus::BadInputError;
    } else if (auto it = m_saves.find(game.filename); it != m_saves.end()) {
        data = it->second.data;
    }
    m_answers.post([status, data = std::move(data), done = std::move(done)] {
        if (done)
            done(status, data);
    });
}

void LocalGameServices::commit_saved_game(const SavedGameMetadata& game, SavedGameUpdate update, Bytes data,
                                          CommitHandler done)
{
    SavedGameStatus status = SavedGameStatus::Success;
    SavedGameMetadata committed;
    if (!ready()) {
        status = SavedGameStatus::AuthenticationError;
    } else if (!game.is_open || !m_open.contains(game.filename)) {
        log("game services: refused to commit \"", game.filename, "\": it has not been opened");
        status = SavedGameStatus::BadInputError;
    } else if (update.total_time_played.count() < 0 || !is_utf8(update.description)) {
        log("game services: refused to commit \"", game.filename, "\": negative played time or a description that is not UTF-8");
        status = SavedGameStatus::BadInputError;
    } else {
        // Works on a copy, so a failed write leaves m_saves matching the file. The data can be
        // moved in, but the description is copied because the answer below uses it again.
        auto saves = m_saves;
        saves[game.filename] = {update.description, update.total_time_played.count(), std::move(data)};
        if (auto written = write_saves(saves); !written) {
            log("game services: saved game \"", game.filename, "\" not written: ", written.error());
            status = SavedGameStatus::InternalError;
        } else {
            m_saves = std::move(saves);
            committed = {game.filename, update.description, update.total_time_played, true};
        }
    }
    m_answers.post([status, committed = std::move(committed), done = std::move(done)] {
        if (done)
            done(status, committed);
    });
}

void LocalGameServices::show_saved_games(PickerOptions options, PickerHandler done)
{
    PickerStatus status = PickerStatus::Closed;
    SavedGameMetadata chosen;
    if (!ready()) {
        status = PickerStatus::AuthenticationError;
    } else if (!m_saves.empty()) {
        // The map sorts by character, not by number, so "Save 10" is chosen before "Save 2". The
        // choice is returned unopened; the caller has to pass its name to open_saved_game().
        const auto& [name, save] = *m_saves.begin();
        chosen = {name, save.description, std::chrono::milliseconds(save.played_ms), false};
        status = PickerStatus::Selected;
    } else if (options.allow_create) {
        status = PickerStatus::Selected;  // an empty filename: "new save"
    }
    m_answers.post([status, chosen = std::move(chosen), done = std::move(done)] {
        if (done)
            done(status, chosen);
    });
}

// ---- Achievements ----------------------------------------------------------------------------------

double LocalGameServices::progress(std::string_view achievement_id) const
{
    auto it = m_progress.find(achievement_id);
    return it == m_progress.end() ? 0 : it->second;
}

// Progress is only raised. With 25 recorded, a report of 10 is accepted without a write; so is 0
// for an unknown identifier, since progress() gives 0 for it, and no entry is made.
void LocalGameServices::report_progress(std::string_view achievement_id, double percent, ReportHandler done)
{
    bool accepted = false;
    if (!ready()) {
        // Nobody to hold the progress for: not accepted, as a real service answers.
    } else if (achievement_id.empty() || !is_utf8(achievement_id) || !(percent >= 0 && percent <= 100)) {
        log("game services: refused a progress report: an empty or non-UTF-8 identifier, or a percentage outside 0 to 100");
    } else if (progress(achievement_id) >= percent) {
        accepted = true;  // nothing to raise
    } else {
        // From here to the end of the branch this copy hides the method progress(). As with saves,
        // it replaces the member only after the write.
        auto progress = m_progress;
        progress[std::string(achievement_id)] = percent;
        if (auto written = write_achievements(progress); !written) {
            log("game services: achievement progress not written: ", written.error());
        } else {
            m_progress = std::move(progress);
            accepted = true;
        }
    }
    m_answers.post([accepted, done = std::move(done)] {
        if (done)
            done(accepted);
    });
}

void LocalGameServices::show_achievements()
{
    if (!ready()) {
        log("game services: the achievements view needs a signed-in player");
        return;
    }
    if (m_overlay)
        return;
    Node& overlay = create_screen_overlay(m_engine, kOverlayName);
    add_overlay_text(overlay, "Title", "Достижения", 400, 80);
    // Lines run from 260 down in steps of 70 while y is at least -300: the ninth lands exactly on
    // -300 and is drawn, a tenth at -370 is left out.
    float y = 260;
    int index = 0;
    auto line = [&](const std::string& text) {
        if (y < -300)
            return;  // the rest would run under the close button
        add_overlay_text(overlay, "Line" + std::to_string(index++), text, y, 44);
        y -= 70;
    };
    for (const AchievementTitle& t : m_titles)
        line(t.title + " — " + percent_text(progress(t.id)));
    // Adds the recorded achievements that have no title, so that none is listed twice.
    for (const auto& entry : m_progress) {
        const std::string& id = entry.first;  // clang 14 cannot capture a structured binding
        if (std::none_of(m_titles.begin(), m_titles.end(), [&](const AchievementTitle& t) { return t.id == id; }))
            line(id + " — " + percent_text(entry.second));
    }
    // line() has not run in this case, so the name "Line0" and the top position are still free.
    if (m_progress.empty() && m_titles.empty())
        add_overlay_text(overlay, "Line0", "Пока нет достижений", y, 44);
    Node& close = add_overlay_button(overlay, "Close", "Закрыть", -420);
    // A local reference lets the click handler capture the engine without capturing this. The
    // handler also tests for a destroy already requested, so a second click does not ask for
    // another.
    Engine& engine = m_engine;
    Ref<Node> panel(&overlay);
    close.button()->on_click.add([&engine, panel] {
        if (Node* node = panel.get(); node && !node->destroy_requested())
            engine.destroy(*node);
    });
    m_overlay = &overlay;
}

} // namespace durak::platform
