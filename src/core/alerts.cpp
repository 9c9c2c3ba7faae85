/*
 * Composes room invitations and recognises them among alerts; the room code stands before the
 * first colon so that invitation_room can read it back.
 */
#include "core/alerts.h"

#include "core/text_fields.h"
#include "core/unicode_text.h"

namespace durak::core {

std::string invitation_alert(int code, int stake, std::string_view inviter)
{
    return std::to_string(code) + ":Вас пригласили в комнату со ставкой " + std::to_string(stake) + " игроком " +
           std::string(inviter);
}

// Counts characters, not bytes, so a single Cyrillic letter is still too short.
bool alert_to_show(std::string_view alert) { return character_count(alert) >= 2; }

bool is_invitation(std::string_view alert)
{
    return lower_case(alert).find("вас пригласили") != std::string::npos;
}

std::optional<int> invitation_room(std::string_view alert) { return parse_decimal(split_fields(alert, ':').front()); }

} // namespace durak::core
