/*
 * Turns store data and game outcomes into what the servers send back. Profiles become core
 * records, friend summaries become JSON objects in one list, and notices are appended to the
 * caller's byte buffer. No state is kept between calls, so they need no particular order.
 */
#include "server/net/replies.h"

#include "core/text_fields.h"
#include "platform/json.h"

#include <algorithm>

namespace durak::server {

// A profile field must be copied here to reach the record; one left out stays at the record's
// default without any error.
core::Player player_record(const PlayerProfile& profile)
{
    core::Player record;
    record.Name = profile.Name;
    record.Friends = profile.Friends;
    record.Monets = profile.Monets;
    record.DonMonets = profile.DonMonets;
    record.Llv = profile.Llv;
    record.To_Next_Llv = profile.To_Next_Llv;
    record.NowPoints = profile.NowPoints;
    record.WhatBot = profile.WhatBot;
    record.Dostijeniy = profile.Dostijeniy;
    record.VIP = profile.VIP;
    record.VWhenIWhen_Bot_VIP = profile.VWhenIWhen_Bot_VIP;
    record.Alert = profile.Alert;
    record.Avatar = profile.Avatar;
    record.Ramka = profile.Ramka;
    record.Koloda = profile.Koloda;
    record.StolSprite = profile.StolSprite;
    record.Pobed = profile.Pobed;
    return record;
}

platform::JsonWriter friend_json(const FriendSummary& person)
{
    platform::JsonWriter entry;
    entry.set_string("Name", person.Name)
        .set_int("Llv", person.Llv)
        .set_bool("VIP", person.VIP)
        .set_string("Avatar", person.Avatar)
        .set_string("Ramka", person.Ramka)
        .set_string("Koloda", person.Koloda)
        .set_string("Friends", person.Friends);
    return entry;
}

platform::Result<std::string> friend_list_json(const std::vector<FriendSummary>& friends)
{
    std::vector<platform::JsonWriter> entries;
    entries.reserve(friends.size());
    for (const FriendSummary& f : friends)
        entries.push_back(friend_json(f));
    platform::JsonWriter list;
    list.set_objects("FriendList", entries);
    return list.text();
}

platform::Status append_notice(std::vector<std::uint8_t>& out, std::string_view text)
{
    return core::append_record(out, core::info{std::string(text)});
}

bool holds_notification_pattern(std::string_view nickname)
{
    // Matched anywhere in the name, so "xReadyWait1" counts as well. A notification text added for
    // the client belongs here too, or a nickname could hold it.
    static constexpr std::string_view kPatterns[] = {
        "TakeRoomRespon:OK", "YourNumberInRoom", "GoToCreatedRoom", "SomeTakeCarts",   "CartsBito",
        "GiveCartsFor",      "AnimationVzyat",   "KinulCarts",      "AnimKinut",       "INFO_FREIND",
        "INFO_ABOUTSTOLPLAYRES", "AboutYourStolLst", "Achivment",   "InfoAboutStolik", "SerchFriend",
        "GoAwatPls!!",       "BotPlaysFor",      "ReadyWait",
    };
    // Lowering only A to Z is enough: the patterns are ASCII, and every byte of a multi-byte UTF-8
    // character lies outside that range.
    const auto lower = [](std::string_view text) {
        std::string out(text);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return out;
    };
    const std::string name = lower(nickname);
    return std::any_of(std::begin(kPatterns), std::end(kPatterns),
                       [&](std::string_view pattern) { return name.find(lower(pattern)) != std::string::npos; });
}

std::vector<std::string> achievement_notices(std::string_view recorded, bool won, int seats)
{
    std::vector<std::string> notices;
    if (!won)
        return notices;
    // Whole entries are compared, so a recorded "15" or "5-1" does not count as "5". With "5"
    // recorded, a win at six seats still yields the notice for 7; with nothing recorded it yields
    // both.
    const auto entries = core::split_fields(recorded, ':');
    const auto has = [&](std::string_view number) {
        return std::find(entries.begin(), entries.end(), number) != entries.end();
    };
    if (!has("5"))
        notices.emplace_back(kFirstWinNotice);
    if (seats == 6 && !has("7"))
        notices.emplace_back(kFirstSixSeatWinNotice);
    return notices;
}

} // namespace durak::server
