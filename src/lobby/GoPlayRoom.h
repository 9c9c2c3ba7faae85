#pragma once
// GoPlayRoom: the join button on the body of a room list item. Touching the body joins that room
// through the game connection and notes its stake and the coins for the table's results screen.

#include <string>

#include "platform/engine.h"

namespace durak::lobby {

class GoPlayRoom final : public platform::ComponentOf<GoPlayRoom> {
public:
    platform::Ref<platform::Node> clientObject;  // the game connection, "Client"
    std::string code;                            // the room code, the name of the item's second child

    // Bound to its own node's button: sends "TakeRoom:" and sets the room, stake and coins.
    void GoPlay();

    void awake() override;  // binds the button: the template's copies carry no handler of their own
    void start() override;  // reads the code, which the browser writes after making the copy

private:
    void read_code();
};

} // namespace durak::lobby
