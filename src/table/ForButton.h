#pragma once
// ForButton: one entry of the invite list. Pressed, it invites the friend it is named after to the
// current room and locks the whole list for 15 s (RoomPlay.Disable_Invite, run on this entry).

#include "platform/engine.h"

namespace durak::table {

class ForButton final : public platform::ComponentOf<ForButton> {
public:
    void Go();
};

} // namespace durak::table
