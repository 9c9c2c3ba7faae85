#pragma once
// FriendsList: the friends panel's controller, on "Firiends" (the menu's Friend_Panel).
// PLACEHOLDER: this file pair is the hook through which the main menu hands over each friends list
// and the game connection starts the search answer's routine; both do nothing visible yet. The
// real controller replaces this pair.

#include <string>
#include <vector>

#include "core/connection_targets.h"
#include "core/json_records.h"
#include "platform/engine.h"

namespace durak::lobby {

class FriendsList final : public platform::ComponentOf<FriendsList>, public core::FriendsListCalls {
public:
    std::vector<core::Friend> Frinds;  // the friends last received

    // A friends list arrived. Placeholder: it is kept, no items are built yet.
    void Friends(std::vector<core::Friend> frd) { Frinds = std::move(frd); }
    // The search panel's routine. Placeholder: it ends at once.
    platform::Routine whatWant(int si, std::string txt) override;
};

} // namespace durak::lobby
