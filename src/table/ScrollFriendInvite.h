#pragma once
// ScrollFriendInvite: the list of the invite panel "FriendList", on the content of its scroll view.
// One entry per friend: a button named after the friend, its caption (first child) the name, and a
// ForButton that invites that friend. The list also holds its content within the entries' range.

#include <string>
#include <vector>

#include "platform/engine.h"

namespace durak::table {

class ScrollFriendInvite final : public platform::ComponentOf<ScrollFriendInvite> {
public:
    // ---- Fields ----------------------------------------------------------------------------------
    platform::Ref<platform::Node> Pref;               // one entry, kept hidden; copied per name
    std::vector<platform::Ref<platform::Node>> prefs; // the entries, in order
    platform::Ref<platform::Node> Content;            // the scrolled content
    platform::Ref<platform::Node> first;              // the first entry
    platform::Ref<platform::Node> last;               // the last entry

    static constexpr float kFirstY = -363.55f;        // the first entry's position
    static constexpr float kGap = 100;                // between two entries
    static constexpr float kTopMargin = 100;          // the content stops this far above the first entry
    static constexpr float kBottomMargin = 800;       // and this far from the last one

    // ---- Operations ------------------------------------------------------------------------------
    void SetIt(const std::vector<std::string>& Names);  // rebuilds the list

    // ---- Component -------------------------------------------------------------------------------
    void update(float dt) override;                    // the scroll limits
};

// The names of a friends text: ':' trimmed from both ends, split at ':' (an empty text gives one
// empty name).
std::vector<std::string> friend_names(std::string_view friends);

} // namespace durak::table
