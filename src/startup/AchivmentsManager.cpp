/*
 * Turns an achievement number and an optional value into a progress report to the platform's game
 * services, and passes accepted reports on to the game server. The Get calls and the installed
 * reporter all go through report, which refuses unknown numbers, works out a step and stops at
 * step 0. The service answers later through a callback, and announce runs only from there, so the
 * server never hears of a report before the platform has accepted it. No record of earlier reports
 * is kept here, so calling again reports again.
 */
#include "startup/AchivmentsManager.h"

#include <array>
#include <memory>

#include "core/ClientSript.h"
#include "core/connection_targets.h"
#include "core/deployment_config.h"
#include "platform/game_services.h"
#include "platform/log.h"

namespace durak::startup {

using platform::Engine;
using platform::log;

namespace {

// Lower bounds of steps 1 to 4.
constexpr std::array<int, 4> kWinSteps{10, 20, 50, 100};
constexpr std::array<int, 4> kCoinSteps{1000, 10000, 100000, 1000000};

// Counts the bounds that value has reached, each bound included. With kWinSteps, 50 wins meet 10,
// 20 and 50 and give step 3, while 9 wins give 0. The bounds must ascend for step n to mean that
// the nth bound was reached.
int step_of(int value, const std::array<int, 4>& bounds)
{
    int step = 0;
    for (int bound : bounds)
        if (value >= bound)
            ++step;
    return step;
}

// Lets core code report by number without knowing AchivmentsManager. It passes no value, so 2 and
// 3 arrive with the default 0, come out at step 0 and report nothing.
class Reporter final : public core::AchievementReporter {
public:
    explicit Reporter(Engine& engine) : m_engine(engine) {}
    void report(int number) override { AchivmentsManager::report(m_engine, number); }

private:
    Engine& m_engine;  // the reporter is the engine's own service
};

// Tells the game server of an accepted report, through the game connection if there is one.
void announce(Engine& engine, int number, int step)
{
    // Looked up when the answer arrives rather than when the report is made, because the
    // connection may have come or gone in between.
    auto* connection = engine.find_component<core::ClientSript>("Client");
    if (!connection) {
        log("achievement ", number, " accepted, but there is no game connection to tell the server");
        return;
    }
    // The stepped achievements send their step before their number; the others have no step to
    // send.
    if (number == 2 || number == 3)
        connection->IncrementAchivmentSuccses(step, number);
    else
        connection->AchivmentSuccses(number);
}

} // namespace

// ---- The tables ------------------------------------------------------------------------------------

int AchivmentsManager::wins_step(int wins) { return step_of(wins, kWinSteps); }

int AchivmentsManager::coins_step(int coins) { return step_of(coins, kCoinSteps); }

double AchivmentsManager::step_percent(int step) { return step <= 0 ? 0 : step >= 4 ? 100 : 25.0 * step; }

int AchivmentsManager::friend_count(std::string_view friends)
{
    // Each separator between the trimmed ends starts another entry: ":anna:boris:" becomes
    // "anna:boris" and counts 2. Doubled separators inside still count, so "a::b" gives 3. A list
    // of nothing but ':' counts 1, like an empty one.
    std::size_t first = friends.find_first_not_of(':');
    if (first == std::string_view::npos)
        return 1;
    std::size_t last = friends.find_last_not_of(':');
    std::string_view names = friends.substr(first, last - first + 1);
    int count = 1;
    for (char c : names)
        if (c == ':')
            ++count;
    return count;
}

// ---- Reports -----------------------------------------------------------------------------------------

void AchivmentsManager::report(Engine& engine, int number, int value)
{
    // This check must stay ahead of the achievement_ids lookup, which indexes with number - 1.
    if (number < 1 || number > 7) {
        log("achievement ", number, " refused: there are seven, numbered 1 to 7");
        return;
    }
    // Achievements without steps take step 4, which step_percent turns into 100.
    int step = number == 2 ? wins_step(value) : number == 3 ? coins_step(value) : 4;
    if (step == 0)
        return;
    auto* services = engine.find_service<platform::GameServices>();
    if (!services) {
        log("achievement ", number, " not reported: no game services installed");
        return;
    }
    const auto* config = engine.find_service<core::DeploymentConfig>();
    // Held as a string of its own, because without a config the identifier comes from a temporary
    // that is gone after this statement.
    const std::string id = config ? config->achievement_ids[number - 1]
                                  : core::DeploymentConfig{}.achievement_ids[number - 1];
    // The engine outlives the answer: its service answers only while the engine runs.
    services->report_progress(id, step_percent(step), [&engine, number, step](bool accepted) {
        if (accepted)
            announce(engine, number, step);
    });
}

void AchivmentsManager::Get1Achv(Engine& engine) { report(engine, 1); }
void AchivmentsManager::Get2Achv(Engine& engine, int wins) { report(engine, 2, wins); }
void AchivmentsManager::Get3Achv(Engine& engine, int coins) { report(engine, 3, coins); }
void AchivmentsManager::Get4Achv(Engine& engine) { report(engine, 4); }
void AchivmentsManager::Get5Achv(Engine& engine) { report(engine, 5); }
void AchivmentsManager::Get6Achv(Engine& engine) { report(engine, 6); }
void AchivmentsManager::Get7Achv(Engine& engine) { report(engine, 7); }

// ---- The component and the reporter --------------------------------------------------------------

void AchivmentsManager::install_reporter(Engine& engine)
{
    engine.set_service<core::AchievementReporter>(std::make_shared<Reporter>(engine));
}

void AchivmentsManager::awake()
{
    engine().keep_on_load(node());
    install_reporter(engine());
}

void AchivmentsManager::start()
{
    if (auto* services = engine().find_service<platform::GameServices>())
        services->sign_in({});
}

std::string_view AchivmentsManager::title(int number)
{
    static constexpr std::string_view kTitles[7] = {
        "Добро пожаловать",        // signed in
        "Победитель",              // wins
        "Копилка",                 // coins
        "Два козыря",              // a two-trump table
        "Первая победа",
        "Душа компании",           // ten friends
        "Победа за полным столом", // a won game at six seats
    };
    // The range is tested before the index is formed. The returned view points at a string
    // literal, so it stays valid for the whole run.
    return number >= 1 && number <= 7 ? kTitles[number - 1] : std::string_view{};
}

} // namespace durak::startup
