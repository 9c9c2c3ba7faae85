#pragma once
// Tables over real ENet for the tests: rooms made and filled by protocol clients, the rules' moves
// written as the client's commands, and the server's own game read as an oracle that tells a test
// client which moves it may make. The moves still travel as commands and the server judges them.

#include "server/support/server_fixture.h"

#include "server/game/game_rules.h"
#include "server/game/table_game.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace durak::server::testing {

// What a room is made with: the `modelroom` fields the client fills.
struct TableSpec {
    int seats = 2;
    int deck = 36;
    std::string flags = "0:0:0";
    int stake = 100;
    bool fast = false;
};

// Records of one kind that a client has received so far.
std::size_t snapshots(const ProtocolClient& client);
const core::Tables* last_snapshot(const ProtocolClient& client);
// The info texts that start with `prefix`, in order.
std::vector<std::string> notices_starting(const ProtocolClient& client, std::string_view prefix);

class TableTest : public ServerFixture {
protected:
    // Whole games send more than the command rate allows within one instant of the test's clock,
    // which stands still unless a test moves it.
    TableTest() { settings.max_commands_per_second = 1'000'000; }

    // Registers and signs in one player per name; the first creates the room and every one takes
    // a seat in name order and opens the table ("AboutMyroomPLs:"). Gives the room's code.
    int open_table(const std::vector<std::string>& names, const TableSpec& wanted);
    // Everybody seated sends "IAmReady:true:"; the game starts with the last one.
    void ready_all();
    // A server without bots, and a started game of "anna" and "boris" at 24 cards.
    void start_game_of_two();

    TableSession& table();
    const Seat& table_seat(int seat); // who sits there now; fails the test when nobody does
    const GameRules& rules(); // the game under way; fails the test when there is none
    std::string room_text() const { return std::to_string(m_code); }

    // The command the client sends for a move of its seat.
    std::string command_for(int seat, const Move& move);
    // Sends the move from its seat's client and waits until the server has made it and the client
    // has a snapshot from after it.
    void play(int seat, const Move& move);
    // Plays the game to its end: at each turn a random seat that may move makes a random legal
    // move, or the advisor's move half the time. False when it did not end within the limit.
    bool play_to_the_end(std::uint64_t seed, int move_limit = 5000);

    // The account store as a second reader of the server's database.
    PlayerProfile stored_profile(std::string_view name);
    bool has_account(std::string_view name);

    std::vector<ProtocolClient*> seated; // by seat
    std::vector<std::string> names;      // by seat
    int m_code = 0;
};

} // namespace durak::server::testing
