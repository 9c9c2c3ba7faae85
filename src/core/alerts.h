#pragma once
// The alert a profile carries (`Player.Alert`): a refusal or a notice in plain Russian, or an
// invitation to a friend's table, which the server writes and the menu reads back. The invitation's
// form is defined here once: the room code as its first ':'-separated field, then a sentence
// holding "Вас пригласили", the stake and the inviter. Pure functions, no engine.

#include <optional>
#include <string>
#include <string_view>

namespace durak::core {

std::string invitation_alert(int code, int stake, std::string_view inviter);

// Whether an alert says anything: one of fewer than two characters (the server's "" or " ") shows
// nothing.
bool alert_to_show(std::string_view alert);

// An alert is an invitation when it holds "вас пригласили" in any letter case.
bool is_invitation(std::string_view alert);

// The room an invitation names: its first field as a decimal number; nothing when it is not one.
std::optional<int> invitation_room(std::string_view alert);

} // namespace durak::core
