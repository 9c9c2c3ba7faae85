#pragma once
// The six record kinds that travel as typed records, field by field in wire order, with the
// servers' own field names. The client decodes all six and sends `modelroom`; the reference server
// encodes all six. Fields the client does not use are still on the wire and kept here in place.
//
// Every kind carries its type name and its type identifier as constants, computed at compile time.

#include "core/wire_codec.h"
#include "platform/result.h"

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace durak::core {

// --- The records ------------------------------------------------------------------------------

// A notification from either server (dispatch: the game connection; entry replies: start-up).
struct info {
    static constexpr std::string_view kTypeName = "info";
    static constexpr std::uint64_t kTypeId = type_id(u"info");

    std::string infstr;

    bool operator==(const info&) const = default;
};

// A table snapshot: the single source of a table's state.
struct Tables {
    static constexpr std::string_view kTypeName = "Tables";
    static constexpr std::uint64_t kTypeId = type_id(u"Tables");

    std::string max_in_koloda;          // deck size as decimal text: "52", "36" or "24"
    int MaxPlayersOnTable = 0;          // seats, 2 to 6
    bool Can_Play = false;              // the opening deal may be shown
    int PlayersNow = 0;                 // players seated now
    std::string Type;                   // the three rule flags joined by ':'
    int Who_Deffense = 0;               // seat of the defender
    std::vector<bool> ready_pla;        // not used by the client
    std::vector<std::string> playerKarts; // one hand per seat, in seat order
    std::vector<std::string> Players_Names; // not used by the client
    int kolvoVKolode = 0;               // face-down cards left in the stock
    std::vector<int> koloda;            // not used by the client
    int cheyxos = 0;                    // seat of the attacker, or -1
    std::vector<int> players;           // not used by the client
    std::string bito;                   // the covered pairs on the table
    std::string carts_onStol;           // the attacking cards on the table
    std::vector<bool> bito_pl;          // per seat: has declared done
    bool vzyal = false;                 // not used by the client
    bool bitoBool = false;              // not used by the client
    float timerXoda = 0.0F;             // seconds left for the move; 1 or less: waiting
    bool nachalo = false;               // a game is under way
    bool xod = false;                   // not used by the client
    int kozr = 0;                       // card index of the trump card
    int kozr2 = 0;                      // card index of the second trump (two-trump variant)
    int Who_Win = 0;                    // result of a finished game; -2 is a draw
    std::vector<int> Table_Win;         // seats in the order they came out of the game
    bool GameOver = false;              // the game has ended normally
    std::string InfoAboutWinner;        // notice about a broken-off or finished game
    std::string KolodaAndStol;          // not used in this record
    bool SomeWrong = false;             // the game was broken off
    bool Poxodil = false;               // not used by the client
    bool Otbil = false;                 // not used by the client

    bool operator==(const Tables&) const = default;
};

// The player's profile.
struct Player {
    static constexpr std::string_view kTypeName = "Player";
    static constexpr std::uint64_t kTypeId = type_id(u"Player");

    std::string Name;               // nickname
    std::string Friends;            // friends' nicknames joined by ':'
    int Monets = 0;                 // coins
    int DonMonets = 0;              // premium coins
    int Llv = 0;                    // level
    int To_Next_Llv = 0;            // points needed for the next level
    int NowPoints = 0;              // points toward the next level
    std::string WhatBot;            // owned cosmetics as WhatBotToJson text
    std::string Dostijeniy;         // not used by the client
    bool VIP = false;               // not used by the client
    std::string VWhenIWhen_Bot_VIP; // not used by the client
    std::string Alert;              // pending notice, for example an invitation
    std::string Avatar;             // chosen avatar
    std::string Ramka;              // chosen frame, or none
    std::string Koloda;             // chosen deck cosmetic (selects the throw and take animations)
    std::string StolSprite;         // chosen table design
    int Pobed = 0;                  // games won

    bool operator==(const Player&) const = default;
};

// A room summary; the client sends one to create a room and reads only `state` from those it gets.
struct modelroom {
    static constexpr std::string_view kTypeName = "modelroom";
    static constexpr std::uint64_t kTypeId = type_id(u"modelroom");

    int code = 0;              // the room's code
    std::string NameRoom;      // room name
    std::string NameGlavnogo;  // nickname of the room's creator
    std::string Type;          // rule flags as in Tables::Type
    bool GoSpeed = false;      // fast game
    int MaxPLayers = 0;        // seats
    int kolvoPlayers = 0;      // players seated now
    float timeOut = 0.0F;      // not used; the client sends 0
    std::string Stol;          // stake in coins as decimal text
    int kolvokart = 0;         // not used; the client sends 0
    std::string state;         // the room's state, shown unchanged
    std::string max_in_koloda; // deck size as decimal text

    bool operator==(const modelroom&) const = default;
};

// All rooms, one short room line each (see room_lines.h).
struct allrooms {
    static constexpr std::string_view kTypeName = "allrooms";
    static constexpr std::uint64_t kTypeId = type_id(u"allrooms");

    std::vector<std::string> alrom;

    bool operator==(const allrooms&) const = default;
};

// The room list, one long room line each (see room_lines.h).
struct roomlist {
    static constexpr std::string_view kTypeName = "roomlist";
    static constexpr std::uint64_t kTypeId = type_id(u"roomlist");

    std::vector<std::string> arrrooms;

    bool operator==(const roomlist&) const = default;
};

// One of the six kinds above.
template <typename Kind>
concept RecordKind = std::same_as<Kind, info> || std::same_as<Kind, Tables> || std::same_as<Kind, Player> ||
                     std::same_as<Kind, modelroom> || std::same_as<Kind, allrooms> || std::same_as<Kind, roomlist>;

// --- Encoding ---------------------------------------------------------------------------------

// Appends one typed record (type identifier, then every field in order) to `out`. Fails only for a
// string or array too long for the wire; `out` is then left as it was.
platform::Status append_record(std::vector<std::uint8_t>& out, const info& record);
platform::Status append_record(std::vector<std::uint8_t>& out, const Tables& record);
platform::Status append_record(std::vector<std::uint8_t>& out, const Player& record);
platform::Status append_record(std::vector<std::uint8_t>& out, const modelroom& record);
platform::Status append_record(std::vector<std::uint8_t>& out, const allrooms& record);
platform::Status append_record(std::vector<std::uint8_t>& out, const roomlist& record);

// --- Decoding ---------------------------------------------------------------------------------

// Decodes the fields of one record (the type identifier already read) into `target`, in place.
// All or nothing: when the bytes end before the last field, returns false and neither `target`
// nor the reader's position changes.
bool decode_fields(WireReader& reader, info& target);
bool decode_fields(WireReader& reader, Tables& target);
bool decode_fields(WireReader& reader, Player& target);
bool decode_fields(WireReader& reader, modelroom& target);
bool decode_fields(WireReader& reader, allrooms& target);
bool decode_fields(WireReader& reader, roomlist& target);

} // namespace durak::core
