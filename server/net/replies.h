#pragma once
// What the servers send back: the fixed notification texts the client matches, the `Player` record
// built from an account's profile, the friends list as JSON, the invitation alert, the
// achievement notices, and the Russian texts of the refusals a player is shown.

#include "core/alerts.h"
#include "core/records.h"
#include "platform/result.h"
#include "platform/json.h"
#include "server/store/account_store.h"

#include <string>
#include <string_view>
#include <vector>

namespace durak::server {

// --- Fixed texts ----------------------------------------------------------------------------------

// Entry server
inline constexpr std::string_view kRegistered = "OkIAmRegistedYou";
inline constexpr std::string_view kBadName = "BadNameBad";
inline constexpr std::string_view kSessionYes = "ChechSesion:yes";
inline constexpr std::string_view kSessionNo = "ChechSesion:no";

// Game server
inline constexpr std::string_view kTakeRoomOk = "TakeRoomRespon:OK";
// The alert of a room creation or a seat refused while the server drains before it stops.
inline constexpr std::string_view kDrainingAlert =
    "Сервер скоро перезапустится: новые столы сейчас не открываются. Зайдите через пару минут.";
inline constexpr std::string_view kSeatPrefix = "YourNumberInRoom:";   // + seat
inline constexpr std::string_view kCreatedPrefix = "GoToCreatedRoom:"; // + room code
inline constexpr std::string_view kFriendsPrefix = "INFO_FREIND|";     // + FriendListJson
inline constexpr std::string_view kSearchYes = "SerchFriend:yes";
inline constexpr std::string_view kSearchNo = "SerchFriend:no";
inline constexpr std::string_view kFirstWinNotice = "Achivment:5";
inline constexpr std::string_view kFirstSixSeatWinNotice = "Achivment:7";

// Refusals shown in the notice panel (rooms have theirs in room.h)
inline constexpr std::string_view kAlertNoSuchItem = "Такого предмета нет";
inline constexpr std::string_view kAlertNotOwned = "Этот предмет ещё не куплен";
inline constexpr std::string_view kAlertAlreadyOwned = "Этот предмет уже куплен";
inline constexpr std::string_view kAlertNoCoins = "Недостаточно монет для покупки";
inline constexpr std::string_view kAlertNoPremiumCoins = "Недостаточно премиум-монет для покупки";
inline constexpr std::string_view kAlertVideoTooSoon = "Награду за этот ролик можно получить раз в 2 часа";
inline constexpr std::string_view kAlertNoSuchPlayer = "Такого игрока нет";
inline constexpr std::string_view kAlertSelfFriend = "Нельзя добавить в друзья самого себя";
inline constexpr std::string_view kAlertAlreadyFriend = "Этот игрок уже у вас в друзьях";
inline constexpr std::string_view kAlertNotFriend = "Этого игрока нет в списке друзей";
inline constexpr std::string_view kAlertAdminStays = "Этого друга удалить нельзя";
inline constexpr std::string_view kAlertFailed = "Не получилось, попробуйте ещё раз";
inline constexpr std::string_view kAlertNoGameOffer = "Предложение после игры уже недоступно";

// --- Records --------------------------------------------------------------------------------------

// The `Player` record of a profile, field for field.
core::Player player_record(const PlayerProfile& profile);

// `FriendListJson` text: {"FriendList":[{"Name":…,"Llv":…,"VIP":…,"Avatar":…,"Ramka":…,
// "Koloda":…,"Friends":…},…]}. An error only for text that is not UTF-8, which the store never holds.
platform::Result<std::string> friend_list_json(const std::vector<FriendSummary>& friends);
// One person as a `Friend` object, as both the friends list and the table's people list carry it.
platform::JsonWriter friend_json(const FriendSummary& person);

// Appends one `info` record holding `text`.
platform::Status append_notice(std::vector<std::uint8_t>& out, std::string_view text);

// The client finds a notification by the first of its patterns ("YourNumberInRoom", "CartsBito",
// "INFO_FREIND", …) that the text contains, and the friends list is a notification that holds
// nicknames. True for a nickname that holds one of those patterns in any letter case: such a name,
// in a friend's list, would make the client take that list for another notification.
bool holds_notification_pattern(std::string_view nickname);

// --- Texts built from values ----------------------------------------------------------------------

// The alert set on an invited friend: core/alerts.h.
using core::invitation_alert;

// The notices to send a player after a game: "Achivment:5" for a won game while achievement 5 is
// not recorded, "Achivment:7" for a won game at a 6-seat table while 7 is not. `recorded` is the
// profile's Dostijeniy (recorded achievements joined by ':'). Nothing is recorded here: the client
// reports back ("AchivmentSuccses:") once the platform has accepted, so a rejected report is
// offered again after the next such win.
std::vector<std::string> achievement_notices(std::string_view recorded, bool won, int seats);

} // namespace durak::server
