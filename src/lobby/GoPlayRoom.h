#pragma once
// GoPlayRoom: the join button on the body of a room list item. Touching the body joins that room
// through the game connection and notes its stake and the coins for the table's results screen;
// on a room whose game runs ("СМОТРЕТЬ") it asks to watch the table instead.

#include <string>

#include "platform/engine.h"

namespace durak::lobby {

class GoPlayRoom final : public platform::ComponentOf<GoPlayRoom> {
public:
    platform::Ref<platform::Node> clientObject;  // the game connection, "Client"
    std::string code;                            // the room code, the name of the item's second child
    bool watch = false;                          // the room's game runs: watch it, take no seat

    // Bound to its own node's button: sends "TakeRoom:" and sets the room, stake and coins, or,
    // with `watch`, "WatchRoom:" (the server's "Watching:" then leads to the table).
    void GoPlay();

    void awake() override;  // binds the button: the template's copies carry no handler of their own
    void start() override;  // reads the code, which the browser writes after making the copy

private:
    void read_code();
};

} // namespace durak::lobby
