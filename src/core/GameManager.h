#pragma once
// GameManager: who the player is and where the client stands, shared by the three scenes. Data only.
//
// There is one per run of the client. It lives in the engine (Engine::global), so it is created
// empty with the run and survives every scene change, and each test's engine has its own.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/records.h"
#include "platform/engine.h"

namespace durak::core {

struct GameManager {
    using Time = std::chrono::system_clock::time_point;

    bool ingame = false;            // accepted into a room
    int room = 0;                   // code of the room joined or sat in
    int yourNumver = 0;             // own seat at the table; -1 while watching (no seat)
    bool spectating = false;        // watching the table of `room` ("WatchRoom:"), not seated
    int lvl = 0;
    int NowPoints = 0;              // points toward the next level
    int ToNextLvl = 0;              // points needed for the next level
    int Monets = 0;                 // coins as the table and results screen know them
    int MineHowInRoom = 0;          // stake of the current room
    std::string anim;               // chosen deck cosmetic: the special throw and take animations
    std::string avatarka;
    std::string Ramka;
    std::string Stol;
    platform::Ref<platform::Node> Client;  // the game connection's object
    bool podnyal = false;           // a hand card is lifted under the pointer
    std::string Name;               // nickname
    std::string Scene;              // "main" or "room"
    std::string Friends;            // friends list taken when a room accepted the player
    Time UsingReklama = Time::min();  // when the last premium-coin video finished
    Time Delet = Time::min();
    bool AuthGoogleee = false;
    bool Jylik = false;             // the last snapshot had the two-trump variant on
    bool SentInfo = false;          // "MyNameInfo:" sent in this run
    int InfoPanelRead = 0;
    // The own profile as last received, wherever it arrived: the menu asks for it once per run,
    // so it shows this one on every later visit (a profile that came at the table included).
    // Its alert is kept only until the menu has shown it.
    std::optional<Player> last_profile;
    // Why the table sent the player back to the menu (the server's reason): the menu says it once.
    std::string farewell;
    // The private half of this device's key (core/device_proof.h), as stored beside the nickname;
    // a secret, never logged. Empty until the start-up has read or made it.
    std::vector<std::uint8_t> device_seed;

    static GameManager& of(platform::Engine& engine) { return engine.global<GameManager>(); }
};

} // namespace durak::core
