/*
 * Connects a game services provider to the engine and implements the in-memory provider used by
 * tests. A headless request that takes a handler logs itself, settles its outcome at once from the
 * sign-in state and the scripted fields, and posts a closure to the completion queue. The handler
 * hears the result only when poll() drains that queue, which the pump component triggers from its
 * per-frame update. Opens, reads and commits share one map of saves, so a commit is visible to the
 * next open or read even before its own answer is delivered.
 */
#include "platform/game_services.h"

#include <sstream>
#include <utility>

#include "platform/engine.h"

namespace durak::platform {

std::string_view to_string(SavedGameStatus status)
{
    switch (status) {
    case SavedGameStatus::Success: return "success";
    case SavedGameStatus::AuthenticationError: return "authentication error";
    case SavedGameStatus::TimeoutError: return "timeout";
    case SavedGameStatus::InternalError: return "internal error";
    case SavedGameStatus::BadInputError: return "bad input";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "unknown status";
}

// ---- Wiring ----------------------------------------------------------------------------------------

namespace {
constexpr std::string_view kPumpName = "GameServicesPump";
}

void install_game_services(Engine& engine, std::shared_ptr<GameServices> services)
{
    // Replaces any earlier provider, even when a pump already exists and the loop below returns
    // early.
    engine.set_service<GameServices>(std::move(services));
    // The pump is created without a parent, so checking the roots is enough. One already marked
    // for destruction does not count, as it would soon stop polling.
    for (std::size_t i = 0; i < engine.root_count(); ++i)
        if (Node* root = engine.root(i); root->get_component<GameServicesPump>() && !root->destroy_requested())
            return;
    Node& pump = engine.create_node(kPumpName);
    pump.add_component<GameServicesPump>();
    // Without this a scene load would remove the pump and answers would stop arriving.
    engine.keep_on_load(pump);
}

void GameServicesPump::update(float)
{
    // Looked up on each update rather than cached, so a newly installed provider is picked up
    // without touching the pump.
    if (auto* services = engine().find_service<GameServices>())
        services->poll();
}

// ---- Headless ------------------------------------------------------------------------------------

std::size_t HeadlessGameServices::count(std::string_view call) const
{
    std::size_t n = 0;
    for (const auto& c : calls)
        if (std::string_view(c).substr(0, call.size()) == call)
            ++n;
    return n;
}

void HeadlessGameServices::initialise(GameServicesOptions chosen)
{
    // Logged before the check, so repeated calls show up in the log while the first options stay
    // in force.
    calls.push_back("initialise");
    if (m_initialised)
        return;
    m_initialised = true;
    options = chosen;
}

void HeadlessGameServices::sign_in(SignInHandler done)
{
    calls.push_back("sign_in");
    bool success = m_initialised && sign_in_succeeds;
    m_answers.post([this, success, done = std::move(done)] {
        // Changes on delivery, not on request, so ready() stays false until then. It is set before
        // the handler runs, letting the handler open a save straight away. A failed answer also
        // ends an earlier sign-in.
        m_signed_in = success;
        if (done)
            done(success);
    });
}

void HeadlessGameServices::open_saved_game(std::string_view name, DataSource, ConflictRule, OpenHandler done)
{
    calls.push_back("open " + std::string(name));
    SavedGameStatus status = !ready() ? SavedGameStatus::AuthenticationError
                             : name.empty() ? SavedGameStatus::BadInputError
                                            : open_status;
    SavedGameMetadata game;
    if (status == SavedGameStatus::Success) {
        // Leaves an existing save's bytes and description alone; only a new entry needs its
        // filename filled in.
        auto [it, made] = saves.try_emplace(std::string(name));
        if (made)
            it->second.game.filename = std::string(name);
        it->second.game.is_open = true;
        game = it->second.game;
    }
    m_answers.post([status, game = std::move(game), done = std::move(done)] {
        if (done)
            done(status, game);
    });
}

void HeadlessGameServices::read_saved_game(const SavedGameMetadata& game, ReadHandler done)
{
    calls.push_back("read " + game.filename);
    auto it = saves.find(game.filename);
    SavedGameStatus status = !ready()                                     ? SavedGameStatus::AuthenticationError
                             : !game.is_open || it == saves.end()         ? SavedGameStatus::BadInputError
                                                                          : read_status;
    Bytes data;
    if (status == SavedGameStatus::Success)
        data = it->second.data;
    m_answers.post([status, data = std::move(data), done = std::move(done)] {
        if (done)
            done(status, data);
    });
}

void HeadlessGameServices::commit_saved_game(const SavedGameMetadata& game, SavedGameUpdate update, Bytes data,
                                             CommitHandler done)
{
    calls.push_back("commit " + game.filename);
    // Refused commits are recorded too. The bytes are copied because the success path below moves
    // them into the save.
    commits.push_back({game.filename, update, data});
    SavedGameStatus status = !ready()                                 ? SavedGameStatus::AuthenticationError
                             : !game.is_open || game.filename.empty() ? SavedGameStatus::BadInputError
                                                                      : commit_status;
    SavedGameMetadata committed;
    if (status == SavedGameStatus::Success) {
        // Creates the entry if the map has none under that name.
        Held& held = saves[game.filename];
        held.game = {game.filename, update.description, update.total_time_played, true};
        held.data = std::move(data);
        committed = held.game;
    }
    m_answers.post([status, committed = std::move(committed), done = std::move(done)] {
        if (done)
            done(status, committed);
    });
}

void HeadlessGameServices::show_saved_games(PickerOptions picker, PickerHandler done)
{
    calls.push_back("picker " + picker.title);
    PickerStatus status = ready() ? picker_status : PickerStatus::AuthenticationError;
    // The scripted choice is passed on as it stands; unless its is_open is set, it must be opened
    // before a read or commit accepts it.
    SavedGameMetadata chosen = status == PickerStatus::Selected ? picker_choice : SavedGameMetadata{};
    m_answers.post([status, chosen = std::move(chosen), done = std::move(done)] {
        if (done)
            done(status, chosen);
    });
}

void HeadlessGameServices::report_progress(std::string_view achievement_id, double percent, ReportHandler done)
{
    std::ostringstream call;
    // Default stream formatting keeps six significant digits: 50.0 is logged as "50" and
    // 33.3333333 as "33.3333". The exact value goes into reports.
    call << "report " << achievement_id << ' ' << percent;
    calls.push_back(call.str());
    reports.push_back({std::string(achievement_id), percent});
    bool accepted = ready() && reports_accepted;
    m_answers.post([accepted, done = std::move(done)] {
        if (done)
            done(accepted);
    });
}

void HeadlessGameServices::show_achievements() { calls.push_back("show_achievements"); }

} // namespace durak::platform
