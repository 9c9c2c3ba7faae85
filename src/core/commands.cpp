/*
 * Keeps the rows that describe each command's wire word and fields, and builds command strings
 * from them. Both tables are constant arrays, reached from outside through spans; command_form
 * searches them by id, and command_text takes the word from the row it finds and appends the
 * caller's fields. Nothing here changes at run time, so no order of calls is needed.
 */
#include "core/commands.h"

#include <algorithm>
#include <cassert>

namespace durak::core {

namespace {

using K = FieldKind;
using W = CommandWord;

// The number in a row must equal the count of kinds listed after it. Unlisted places in the
// four-element array are zero-initialised, which reads as Text, so only field_count tells real
// fields from filler: Register has 2, yet its places 2 and 3 also hold Text.
constexpr CommandForm kEntryCommands[] = {
    {W::Register, "Register", 2, {K::Text, K::Text}, false},
    {W::ChechSesion, "ChechSesion", 1, {K::Text}, false},
    {W::DeviceNonce, "DeviceNonce", 0, {}, false},
    {W::DeviceProof, "DeviceProof", 3, {K::Text, K::Text, K::Text}, false},
    {W::DeviceTransfer, "DeviceTransfer", 4, {K::Text, K::Text, K::Text, K::Text}, false},
};

// The identity kinds mark every field that names the sender, its room or its seat, so the game
// server checks them all in one place before any handler runs.
constexpr CommandForm kGameCommands[] = {
    {W::DeviceNonce, "DeviceNonce", 0, {}, false},
    {W::DeviceProof, "DeviceProof", 3, {K::Text, K::Text, K::Text}, false},
    {W::MyNameInfo, "MyNameInfo", 1, {K::Text}, false},
    {W::TakeRoom, "TakeRoom", 2, {K::Number, K::OwnName}, false},
    {W::SetAccesss, "SetAccesss", 3, {K::Text, K::Text, K::OwnName}, false},
    {W::IBuyWhat, "IBuyWhat", 2, {K::Text, K::OwnName}, false},
    {W::ILookedReklama, "ILookedReklama", 2, {K::OwnName, K::Text}, false},
    {W::SerchFriend, "SerchFriend", 1, {K::Text}, false},
    {W::AddToFriend, "AddToFriend", 2, {K::Text, K::OwnName}, false},
    {W::DeleteFriend, "DeleteFriend", 2, {K::OwnName, K::Text}, false},
    {W::InviteToStol, "InviteToStol", 3, {K::Text, K::OwnRoom, K::OwnName}, false},
    {W::ClearAlert, "ClearAlert", 1, {K::OwnName}, false},
    {W::AchivmentSuccses, "AchivmentSuccses", 2, {K::Number, K::OwnName}, false},
    {W::IncrementAchivmentSuccses, "IncrementAchivmentSuccses", 3, {K::Number, K::Number, K::OwnName}, false},
    {W::TransferCode, "TransferCode", 0, {}, false},
    {W::AboutMyroomPLs, "AboutMyroomPLs", 1, {K::OwnRoom}, true},
    {W::AddKartInRoom, "AddKartInRoom", 4, {K::Number, K::OwnRoom, K::OwnSeat, K::Text}, true},
    {W::PerevodKart, "PerevodKart", 3, {K::Number, K::OwnRoom, K::OwnSeat}, true},
    {W::BitoCarts, "BitoCarts", 3, {K::Text, K::OwnRoom, K::OwnSeat}, true},
    {W::IAmReady, "IAmReady", 3, {K::Text, K::OwnRoom, K::OwnSeat}, true},
    {W::IAmBito, "IAmBito", 2, {K::OwnRoom, K::OwnSeat}, true},
    {W::TakeMB, "TakeMB", 2, {K::OwnRoom, K::OwnSeat}, true},
    {W::TakeCarts, "TakeCarts", 2, {K::OwnRoom, K::OwnSeat}, true},
    {W::AnimationVzyat, "AnimationVzyat", 3, {K::OwnRoom, K::OwnSeat, K::Text}, true},
    {W::AnimKinut, "AnimKinut", 4, {K::Number, K::OwnRoom, K::OwnSeat, K::Text}, true},
    {W::ILivedFormStol, "ILivedFormStol", 0, {}, true},
    // Ours: the seat back from the bot that plays it after two time-outs in a row.
    {W::IAmBack, "IAmBack", 2, {K::OwnRoom, K::OwnSeat}, true},
};

} // namespace

std::span<const CommandForm> entry_commands()
{
    return kEntryCommands;
}

std::span<const CommandForm> game_commands()
{
    return kGameCommands;
}

// A linear search by id, entry table first. DeviceNonce and DeviceProof stand in both tables, and
// the entry row is the one returned, so their two rows must stay identical.
const CommandForm& command_form(CommandWord word)
{
    // The list of spans is temporary, but the rows they view are static, so the returned reference
    // outlives the loop.
    for (std::span<const CommandForm> table : {entry_commands(), game_commands()})
        for (const CommandForm& form : table)
            if (form.id == word)
                return form;
    // Every word has its row; a word without one is a slip in the tables above.
    assert(false && "a command word without a row in the tables");
    return kGameCommands[0];
}

// Fields are neither counted nor checked against the row: number and order are the caller's duty.
// An empty field still adds its ':', which keeps later fields in place; "5", "", "0" after
// PerevodKart give "PerevodKart:5::0".
std::string command_text(CommandWord word, std::initializer_list<std::string_view> fields)
{
    const CommandForm& form = command_form(word);
    std::string text(form.word);
    for (std::string_view field : fields) {
        text += ':';
        text += field;
    }
    return text;
}

} // namespace durak::core
