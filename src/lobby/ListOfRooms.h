#pragma once
// ListOfRooms: the room browser on the scene object "SrollRooms". It keeps the room lines of the
// last `roomlist` (the rooms it lists) and of the last `allrooms` (every room, for invitations),
// builds one list item per room that passes its filters, and holds the list within its scroll
// limits. The list items are its children, copies of the item template; each carries GoPlayRoom.
//
// Owns nothing but its state: the items belong to the scene graph (they are its node's children),
// the template and the filter controls to the scene. The scene wires the filter controls to the
// operations below; the rule buttons it wires itself when it wakes.

#include <array>
#include <string>
#include <vector>

#include "core/connection_targets.h"
#include "core/records.h"
#include "core/room_lines.h"
#include "lobby/menu_texts.h"
#include "platform/engine.h"

namespace durak::lobby {

// The list item, by child index: the item itself and its second child are named after the room
// code; its first child, the body, carries the join button and the texts and markers below.
namespace room_item {
inline constexpr std::size_t kBody = 0;
inline constexpr std::size_t kCode = 1;
// Children of the body.
inline constexpr std::size_t kStake = 0;
inline constexpr std::size_t kPlayers = 1;
inline constexpr std::size_t kCreator = 2;
inline constexpr std::size_t kFlagOff = 3;  // 3, 4, 5: rule flags a, b, c off
inline constexpr std::size_t kFlagOn = 6;   // 6, 7, 8: the same flags on
inline constexpr std::size_t kDeck = 9;
// Ours: shown on a room whose game runs, which the body's tap then watches instead of joining.
inline constexpr std::size_t kRunning = 10;  // "Идёт игра"
inline constexpr std::size_t kWatch = 11;    // "СМОТРЕТЬ"
inline constexpr std::size_t kBodyChildren = 12;
} // namespace room_item

class ListOfRooms final : public platform::ComponentOf<ListOfRooms>, public core::ListOfRoomsCalls {
public:
    // ---- Room lines ------------------------------------------------------------------------------
    std::vector<core::modelroom> rooms;     // of the last roomlist, well-formed lines only
    std::vector<core::modelroom> allrooms;  // of the last allrooms, well-formed lines only
    std::vector<core::RoomStatus> statuses; // the same lines: which games run, who sits there

    // ---- The list --------------------------------------------------------------------------------
    std::vector<platform::Ref<platform::Node>> items;  // one slot per entry of rooms; empty: filtered out
    // Below the rooms that wait, the running ones that pass the filters, to watch; their codes.
    std::vector<platform::Ref<platform::Node>> watch_items;
    std::vector<int> watch_codes;
    platform::Ref<platform::Node> item_template;        // the list item (a template)
    platform::Ref<platform::Node> LastPref;             // the last item built: the bottom scroll limit
    platform::Ref<platform::Node> Content;              // the list itself, "SrollRooms"
    float space = 20;                                   // vertical gap between items
    float speed = 0.2f;                                 // easing of the scroll limits
    bool isScroll = false;                              // the list is being dragged
    platform::Ref<platform::Node> cam;                  // "Main Camera": the coins

    // ---- Filters ---------------------------------------------------------------------------------
    bool SORTING = false;
    int cost = 0;
    int Players = 2;
    bool perevoda = false;
    bool podkita = false;
    bool kozurs = false;
    platform::Ref<platform::Node> CostSl;     // stake position slider
    platform::Ref<platform::Node> PlarSL;     // seats slider
    platform::Ref<platform::Node> CostTExt;   // its caption
    platform::Ref<platform::Node> PlarText;   // its caption
    std::array<platform::Ref<platform::Node>, 6> RejimiTog;     // rule buttons: k calls SetRejim(k)
    std::array<platform::Ref<platform::Node>, 6> RejimiTogGam;  // their objects; child 0 is the marker
    platform::Ref<platform::Node> PanelWithRejims;              // the filter panel
    platform::Ref<platform::Node> OFON;                         // the filters on/off button
    platform::Ref<platform::Node> FUCKOFF;                      // its caption

    // ---- What the game connection calls ----------------------------------------------------------
    void set_rooms(std::vector<core::modelroom> lines) override;     // drops lines with a bad stake
    void AsynsRooms() override;                                      // rebuilds the list
    void set_allrooms(std::vector<core::modelroom> lines) override;  // drops lines with a bad stake
    void set_statuses(std::vector<core::RoomStatus> lines) override;
    void SynsRooms() override;                                       // refreshes the listed items

    // ---- Bound in the view -----------------------------------------------------------------------
    void OpenSet();               // shows the filter panel
    void SetCost();               // the stake slider moved
    void SetPlayers();            // the seats slider moved
    void SetRejim(int num);       // rule button num (0 to 5)
    void Primenit();              // apply: filters on, the list rebuilt with them
    void OFFSORT();               // toggles the filters, the list rebuilt
    void Scrrooll(bool scrol);    // drag start and end

    // ---- Reading ---------------------------------------------------------------------------------
    RoomFilter filter() const;
    int coins() const;            // MainScript.Monets of "Main Camera"; 0 without one
    // The line of allrooms with that code, if any.
    const core::modelroom* find_in_allrooms(int code) const;
    // The room whose game runs with that person at it (any letter case), or 0: none.
    int running_table_of(std::string_view nickname) const;
    // The running rooms the list shows, as the filters pass them: long-form lines built from the
    // short ones (rules as "a:b:c", the deck from our server's deck field).
    std::vector<core::modelroom> rooms_to_watch() const;

    // ---- Component -------------------------------------------------------------------------------
    void awake() override;        // wires the rule buttons, finds "Main Camera"
    void fixed_update(float dt) override;  // scroll limits

    // Texts of the filters' on/off caption.
    static constexpr std::string_view kSortingOn = "ВЫКЛЮЧИТЬ";
    static constexpr std::string_view kSortingOff = "ВКЛЮЧИТЬ";
    static constexpr std::string_view kRunningText = "Идёт игра";
    static constexpr std::string_view kWatchText = "СМОТРЕТЬ";

private:
    void fill_item(platform::Node& item, const core::modelroom& room, bool running) const;
    void fit_content(platform::Node& list);  // the content's rectangle spans the listed rooms
};

} // namespace durak::lobby
