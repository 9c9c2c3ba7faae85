#pragma once
// The `durak` program's command line.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace durak::app {

struct Options {
    bool help = false;
    bool headless = false;               // no window: the logic runs on its own clock
    bool autoplay = false;               // the built-in pilot plays
    std::string data_dir;                // per-device storage; empty: the user's data directory
    std::string config;                  // deployment configuration file
    std::string screenshot;              // PNG path pattern for screenshots (with --autoplay)
    std::string name;                    // nickname the pilot registers
    std::string game;                    // HOST:PORT of the game server
    std::string entry;                   // HOST:PORT of the entry server
    int games = 1;                       // games the pilot plays; 0 ends once the menu shows
    int create_seats = 0;                // the pilot creates a room of this many seats; 0: joins
    bool join_any = false;
    bool quick = false;                  // the pilot starts its games with "БЫСТРАЯ ИГРА"
    std::string deck = "36";
    std::string rules = "0:0:0";         // transfer : throw-in by all : two trumps
    int stake_position = 0;              // of a created room: the stake slider's position, 0 to 13
    bool lobby_tour = false;             // the pilot tours the menu's panels instead of playing
    std::string friend_name;             // with lobby_tour: the player looked up and added
    double time_scale = 1;               // headless only: the client's clock runs this much faster
    bool skill = false;                  // the pilot makes a skill throw in every game it can
    bool offer = false;                  // the pilot takes the results' offer whenever there is one
    bool chat = false;                   // the pilot says one quick phrase a game
    bool watch = false;                  // the pilot watches running tables instead of playing
    std::string invite;                  // the pilot invites this friend while its table waits
    bool accept_invite = false;          // the pilot waits in the menu for an invitation and takes it
    bool idle_after_first_move = false;  // the pilot looks away after its first move until the
                                         // table's bot takes its seat, then takes it back
    int drop_after = 0;                  // the pilot's process vanishes this many seconds into its
                                         // first game, as a lost connection would; 0: never
    bool secure_websocket = false;       // in a page: the servers are wss:// (from its address)
};

// Parses the arguments after the program name. An unknown option or a bad value is an error that
// names it.
platform::Result<Options> parse_options(const std::vector<std::string_view>& args);

// The text of --help.
std::string usage();

} // namespace durak::app
