#pragma once
// What a table sends besides the rules' own texts: the people at the table and the table design as
// JSON, the table's notifications, and the `Tables` record put together from the rules' snapshot
// texts and the fields only the table knows (who sits, who is ready, the move timer, a game broken
// off). Pure values and functions; docs/server-protocol.md describes every text.

#include "core/records.h"
#include "platform/result.h"
#include "server/store/account_store.h"
#include "server/game/cards.h"
#include "server/game/room.h"
#include "server/game/snapshot_text.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace durak::server {

// --- Fixed texts ----------------------------------------------------------------------------------

inline constexpr std::string_view kPeoplePrefix = "INFO_ABOUTSTOLPLAYRES|"; // + Info_About_People_OnTable
inline constexpr std::string_view kDesignPrefix = "AboutYourStolLst!";      // + TablesV2
inline constexpr std::string_view kDiscardNotice = "CartsBito";
inline constexpr std::string_view kGoAwayNotice = "GoAwatPls!!";
inline constexpr std::string_view kAttackTarget = "no"; // "KinulCarts:" target of an attacking card

// The sentences of a game broken off, shown by the client as they stand.
inline constexpr std::string_view kLeaverText =
    "Нас покинул игрок. игрок теряет свою ставку, ставки остальных игроков возвращены.";
inline constexpr std::string_view kStoppedText = "Сервер остановлен, игра прервана. Ставки возвращены.";
// Why the table took a seat away, as the alert of the `Player` sent just before "GoAwatPls!!": the
// menu the client goes back to shows it.
inline constexpr std::string_view kNotReadyText =
    "Вы не нажали «ГОТОВ» вовремя, и место за столом освободилось.";
inline constexpr std::string_view kStakeNotCoveredText =
    "Монет не хватает на ставку этого стола, и место за столом освободилось.";

// The five deck cosmetics that carry a throw and a take animation ("def" carries none).
bool is_skill_animation(std::string_view code);

// --- JSON records ---------------------------------------------------------------------------------

// `Info_About_People_OnTable`: {"ListOnStol":[…]}, one `Friend` per seat in seat order; an empty
// seat is an entry whose members are all empty. An error only for text that is not UTF-8.
platform::Result<std::string> people_on_table_json(const std::vector<std::optional<FriendSummary>>& seats);
// `TablesV2`: {"KolodaAndStol":"def:1"}, the card-back design (a deck cosmetic) and the table design.
platform::Result<std::string> table_design_json(std::string_view koloda, std::string_view stol);

// --- Notifications --------------------------------------------------------------------------------

std::string seated_count_text(int seated, int seats);                            // "InfoAboutStolik:2:3"
std::string card_played_text(int seat, int card_index, std::string_view target); // "KinulCarts:1:14:no"
// The target of a covering card: the covered card's name with "(Clone)" twice, which is what the
// client compares with the name of its copy of that card plus "(Clone)".
std::string covered_target(Card attack);                                         // "10h(Clone)(Clone)"
std::string take_announced_text(int seat);                                       // "SomeTakeCarts:1"
std::string skill_throw_text(int seat, int card_index, std::string_view code);   // "AnimKinut:1:14:ay"
std::string skill_take_text(int seat, std::string_view code);                    // "AnimationVzyat:1:ay"
// Ours: the seat is played by the table's bot, or back in its player's hands.
std::string bot_plays_text(int seat, bool on);                                   // "BotPlaysFor:1:on"
// Ours: whole seconds left to press ready after a game, rounded up.
std::string ready_wait_text(std::chrono::milliseconds left);                     // "ReadyWait:60"
// `InfoAboutWinner` of a broken-off game ("…:yes:2"): the snapshot's own format.
using core::broken_off_notice;

// --- The snapshot ---------------------------------------------------------------------------------

// The fields of `Tables` that are the table's, not the rules'.
struct TableFields {
    bool started = false;           // `Can_Play` and `nachalo`: a game is under way
    int seated = 0;                 // `PlayersNow`, bots included
    std::vector<bool> ready;        // `ready_pla`, one per seat
    std::vector<std::string> names; // `Players_Names`, one per seat ("" for an empty one)
    float timer = 0.0F;             // `timerXoda`
    bool broken_off = false;        // `SomeWrong`
    std::string notice;             // `InfoAboutWinner` of a broken-off game; the rules' otherwise
};

// The rules' texts of a table that plays no game: empty hands and table, the whole deck in the
// stock, nobody attacking or defending.
SnapshotTexts waiting_texts(const TableConfig& config);
// One `Tables` record, field for field.
core::Tables tables_record(const SnapshotTexts& rules, const TableFields& table);

// `timerXoda` for the time left of a running move. The client shows the whole seconds rounded down
// and takes a value of 1 or less for a table that waits, so the value is the seconds left rounded
// up plus one half: 30.5 at the start of a 30 s move, 1.5 in its last second.
float shown_timer(std::chrono::milliseconds left);

// The rules' configuration of a room.
TableConfig table_config(const RoomSettings& settings);

} // namespace durak::server
