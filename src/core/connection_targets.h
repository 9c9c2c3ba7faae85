#pragma once
// What the game connection calls on the controllers of the scenes. The controllers live in the
// layers above (lobby, table); each implements the matching interface beside its component base,
// and the game connection finds it on its named scene object:
//
//   "Main Camera"       MainScriptCalls     the main menu
//   "Main Camera Room"  RoomPlayCalls       the table
//   "SrollRooms"        ListOfRoomsCalls    the room browser
//   "Firiends"          FriendsListCalls    the friends panel
//
// Records passed by reference are the connection's decode targets: they are overwritten in place
// by the next record of their kind, so a receiver that keeps one sees the latest values.

#include <string>
#include <string_view>
#include <vector>

#include "platform/routine.h"

namespace durak::core {

struct Tables;
struct Player;
struct modelroom;
struct RoomStatus;
struct TablesV2;
struct LeadersBoard;
struct PlayerFigures;

class MainScriptCalls {
public:
    virtual ~MainScriptCalls() = default;
    virtual void ApllyOtvet(Player& record) = 0;          // a profile arrived
    virtual void SynsFriend(const std::string& json) = 0;  // the friends list, a FriendListJson text
    virtual void ShowLoadingOverlay() = 0;               // a table has been taken: into the room scene
    virtual std::string LatestFriends() const = 0;       // Friends of the latest profile handled
    virtual std::string ChosenDeck() const = 0;          // deck size text of the deck-choice panel
    virtual void ShowTransferCode(std::string_view digits) = 0;  // the settings panel's transfer code
};

class RoomPlayCalls {
public:
    virtual ~RoomPlayCalls() = default;
    virtual void SynsStol(Tables& table) = 0;
    virtual void ApllyOtvet(Player& record) = 0;
    virtual void SynsListPlayers(const std::string& json) = 0;  // an Info_About_People_OnTable text
    virtual void DesignStol(const TablesV2& record) = 0;
    virtual void setTextKolvoPl(const std::string& seated, const std::string& seats) = 0;
    virtual void BitoCart() = 0;
    virtual void VudachaCarts(const std::vector<std::string>& what) = 0;  // entries seat "!" count
    virtual void WhoKinulCarts(int seat, int card, const std::string& target) = 0;
    virtual void GoAway() = 0;
    // Timed routines; the game connection starts them on the table controller, which owns them.
    virtual platform::Routine SomeWrong(int how) = 0;
    virtual platform::Routine SomeTakeCarts(int seat) = 0;
    virtual platform::Routine Info(std::string text) = 0;
    virtual platform::Routine PicachuAnimationsTake(int seat, std::string animation) = 0;
    virtual platform::Routine AnimationKinut(int seat, int card, std::string animation) = 0;
    // Every notification while the table is up, before it is handled: what the table remembers
    // of the game (its move log) reads the texts themselves.
    virtual void table_notice(std::string_view) {}
    // Ours, beyond the game's: a take announced by any seat, the own seat played by the table's bot
    // (or back in the player's hands), the seconds left to press ready after a game.
    virtual void take_announced(int /*seat*/) {}
    virtual void bot_plays(bool /*on*/) {}
    virtual void ready_deadline(int /*seconds*/) {}
};

// The table's quick phrases (table/table_chat.h), on "Main Camera Room" beside the table.
class TableChatCalls {
public:
    virtual ~TableChatCalls() = default;
    virtual void quick_phrase(int seat, int number) = 0;  // a relayed "QuickPhrase:" seat ":" number
    virtual void spectators(int count) = 0;               // "Spectators:" count (core/spectators.h)
};

// The leaderboards and players' figures (core/leaderboards.h): in the menu on kLeadersHost, at the
// table on "Main Camera Room".
inline constexpr const char* kLeadersHost = "LeadersHost";
class LeadersCalls {
public:
    virtual ~LeadersCalls() = default;
    virtual void leaders(const LeadersBoard& board) = 0;
    virtual void player_figures(const PlayerFigures& figures) = 0;
};

class ListOfRoomsCalls {
public:
    virtual ~ListOfRoomsCalls() = default;
    virtual void set_rooms(std::vector<modelroom> rooms) = 0;        // from the last roomlist
    virtual void AsynsRooms() = 0;
    virtual void set_allrooms(std::vector<modelroom> rooms) = 0;     // from the last allrooms
    virtual void set_statuses(std::vector<RoomStatus> statuses) = 0; // the same lines' running rooms and people
    virtual void SynsRooms() = 0;
};

class FriendsListCalls {
public:
    virtual ~FriendsListCalls() = default;
    virtual platform::Routine whatWant(int si, std::string txt) = 0;
};

// Reports an achievement by its number (1 to 7) to the platform's game services; installed as an
// engine service by the start-up layer. Without one, reports go nowhere.
class AchievementReporter {
public:
    virtual ~AchievementReporter() = default;
    virtual void report(int number) = 0;
};

} // namespace durak::core
