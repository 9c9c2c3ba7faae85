#pragma once
// AchivmentsManager: reports the seven achievements to the platform's game services (the engine's
// GameServices service) and, for each report the platform accepts, tells the game server through
// the game connection on "Client" (ClientSript): "AchivmentSuccses:" number for 1, 4, 5, 6 and 7,
// "IncrementAchivmentSuccses:" step, number for 2 and 3. A rejected report sends nothing and is not
// retried. Platform identifiers come from DeploymentConfig (its defaults without one).
//
//   number  when                                               percent
//   1       the main menu starts signed in; settings sign-in   100
//   2       a profile, by wins: 10-19, 20-49, 50-99, 100+      25, 50, 75, 100 (steps 1-4); <10 none
//   3       a profile, by coins: 1000-9999 … 1000000+          25, 50, 75, 100 (steps 1-4); <1000 none
//   4       the main menu starts signed in after a two-trump table   100
//   5, 7    the game server's "Achivment:5" / "Achivment:7"    100
//   6       a profile whose friends list has more than 9 names 100
//
// The reports are operations of the run, not of one object: they take the engine. The component on
// the persistent object "GPS.MANEGER" signs the player in when it starts and ignores the answer,
// and installs the core::AchievementReporter through which the game connection's notifications
// reach Get5Achv and Get7Achv.

#include <string_view>

#include "platform/engine.h"

namespace durak::startup {

class AchivmentsManager final : public platform::ComponentOf<AchivmentsManager> {
public:
    // ---- Reports (each makes at most one) ------------------------------------------------------
    static void Get1Achv(platform::Engine& engine);
    static void Get2Achv(platform::Engine& engine, int wins);
    static void Get3Achv(platform::Engine& engine, int coins);
    static void Get4Achv(platform::Engine& engine);
    static void Get5Achv(platform::Engine& engine);
    static void Get6Achv(platform::Engine& engine);
    static void Get7Achv(platform::Engine& engine);
    // Any of the seven by number; other numbers are refused (logged). Steps are taken from `value`
    // for 2 (wins) and 3 (coins) and ignored for the others.
    static void report(platform::Engine& engine, int number, int value = 0);

    // ---- The tables ----------------------------------------------------------------------------
    // What the player reads for achievement 1 to 7; empty for other numbers.
    static std::string_view title(int number);
    static int wins_step(int wins);      // 0 (nothing to report) to 4
    static int coins_step(int coins);    // 0 (nothing to report) to 4
    static double step_percent(int step);  // 25, 50, 75, 100 for steps 1 to 4
    // Names in a friends list: ':' trimmed from both ends, then split on ':' (so "" is one entry).
    static int friend_count(std::string_view friends);
    static bool friends_achievement_due(std::string_view friends) { return friend_count(friends) > 9; }

    // ---- The reporter service --------------------------------------------------------------------
    // Makes the engine's core::AchievementReporter report through here (awake does it).
    static void install_reporter(platform::Engine& engine);

    // ---- Component -------------------------------------------------------------------------------
    void awake() override;   // marks its object persistent and installs the reporter
    void start() override;   // asks the platform to sign in; the answer is ignored
};

} // namespace durak::startup
