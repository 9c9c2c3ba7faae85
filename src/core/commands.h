#pragma once
// The command words of the two servers and the fields that follow each, in order: one table that
// the client's encoders write from and the server's parser reads by, so the two cannot drift. A
// command string is a command word and its fields joined by ':'. The field kinds mark every field
// that names the sender, its room or its seat, which the game server checks in one place.

#include <array>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace durak::core {

inline constexpr std::size_t kMaxCommandFields = 4;       // fields after the word

enum class FieldKind {
    Text,    // any text up to kMaxFieldBytes
    Number,  // a decimal integer
    OwnName, // the sender's own nickname, any letter case
    OwnRoom, // the code of the room the sender sits in, a decimal integer
    OwnSeat, // the sender's seat at that room, a decimal integer
};

enum class CommandWord {
    // Entry server
    Register,
    ChechSesion,
    DeviceTransfer,
    // Both servers: the device key's proof (core/device_proof.h)
    DeviceNonce,
    DeviceProof,
    // Game server: the lobby
    MyNameInfo,
    TakeRoom,
    SetAccesss,
    IBuyWhat,
    ILookedReklama,
    SerchFriend,
    AddToFriend,
    DeleteFriend,
    InviteToStol,
    ClearAlert,
    AchivmentSuccses,
    IncrementAchivmentSuccses,
    TransferCode,
    // Game server: the table, served by the room's game
    AboutMyroomPLs,
    AddKartInRoom,
    PerevodKart,
    BitoCarts,
    IAmReady,
    IAmBito,
    TakeMB,
    TakeCarts,
    AnimationVzyat,
    AnimKinut,
    ILivedFormStol,
    IAmBack,
    QuickPhrase,     // a phrase or emoji of the fixed set, by number (core/quick_phrases.h)
    // Game server: statistics (ours; core/leaderboards.h)
    Leaders,
    PlayerStats,
    // Game server: spectators (ours; core/spectators.h)
    WatchRoom,
    StopWatching,
};

struct CommandForm {
    CommandWord id;
    std::string_view word;                        // as on the wire, letter case included
    std::size_t field_count;                      // fields after the word
    std::array<FieldKind, kMaxCommandFields> fields;
    bool table;                                   // served by the room's game, not the lobby
};

// The rewards "ILookedReklama:" names: the premium video, the coin video, and the results screen's
// offer (the last game's sum once more).
inline constexpr std::string_view kPremiumVideo = "don";
inline constexpr std::string_view kCoinVideo = "mon";
inline constexpr std::string_view kGameOfferVideo = "game";
// What the results' offer would pay, told with the settled profile ("GameOffer:" and the coins; 0:
// nothing to offer), so that the client never offers what the server would refuse.
inline constexpr std::string_view kGameOfferNotice = "GameOffer:";
// What the premium video pays: the reference server's default, and what the menu's button promises.
inline constexpr int kPremiumVideoCoins = 2;

// The two servers' tables; static storage.
std::span<const CommandForm> entry_commands();
std::span<const CommandForm> game_commands();

// The form of a word, from whichever table holds it.
const CommandForm& command_form(CommandWord word);

// The command string of a word with its fields in the table's order, joined by ':' ("TakeRoom:12:
// anna"; a word without fields is the word alone). A field may itself hold ':' where the table's
// fields travel as one piece (a friend pair), so the caller gives the pieces as they go out.
std::string command_text(CommandWord word, std::initializer_list<std::string_view> fields);

} // namespace durak::core
