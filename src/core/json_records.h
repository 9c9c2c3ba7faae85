#pragma once
// Records that travel as JSON text inside notifications and profile fields, and the cloud save.
// Each parse gives a fresh record that belongs to the caller. Reading is lenient: a member that is
// missing, null or of another type reads as empty (empty text, 0, false, empty list), an element
// of a list that is not an object reads as an empty Friend (so seat order is kept), and unknown
// members are ignored. Text that is not JSON, is not valid UTF-8 or is not an object at the top is
// an error, logged here once, so callers only drop it.

#include "platform/result.h"

#include <string>
#include <string_view>
#include <vector>

namespace durak::core {

// --- The records ------------------------------------------------------------------------------

// The current table's card-back and table designs (notification "AboutYourStolLst").
struct TablesV2 {
    std::string KolodaAndStol;

    bool operator==(const TablesV2&) const = default;
};

// Owned cosmetics by kind, each a list of identifiers joined by ':' (`Player::WhatBot`).
struct WhatBotToJson {
    std::string Avatars;
    std::string Kolods;
    std::string Stols;
    std::string Ramki;

    bool operator==(const WhatBotToJson&) const = default;
};

// One person in a friends list or at a table.
struct Friend {
    std::string Name;
    int Llv = 0;
    bool VIP = false;
    std::string Avatar;
    std::string Ramka;
    std::string Koloda;
    std::string Friends; // nicknames joined by ':', as Player::Friends

    bool operator==(const Friend&) const = default;
};

// The friends list (notification "INFO_FREIND").
struct FriendListJson {
    std::vector<Friend> FriendList;

    bool operator==(const FriendListJson&) const = default;
};

// The people at the table, one per seat in seat order (notification "INFO_ABOUTSTOLPLAYRES").
struct Info_About_People_OnTable {
    std::vector<Friend> ListOnStol;

    bool operator==(const Info_About_People_OnTable&) const = default;
};

// The content of the cloud save.
struct SaveGoogle {
    std::string nick;

    bool operator==(const SaveGoogle&) const = default;
};

// --- Reading ----------------------------------------------------------------------------------

platform::Result<TablesV2> parse_tables_v2(std::string_view json);
platform::Result<WhatBotToJson> parse_what_bot(std::string_view json);
platform::Result<FriendListJson> parse_friend_list(std::string_view json);
platform::Result<Info_About_People_OnTable> parse_people_on_table(std::string_view json);
platform::Result<SaveGoogle> parse_save_google(std::string_view json);

// --- Writing ----------------------------------------------------------------------------------

// Compact JSON, {"nick":"..."}, UTF-8. An error when the nickname is not valid UTF-8.
platform::Result<std::string> write_save_google(const SaveGoogle& save);

} // namespace durak::core
