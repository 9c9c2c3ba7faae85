/*
 * Checks, calculates and formats account data without touching a database: the functions work on
 * their arguments alone and share no state. Input checks return an Error with a readable message,
 * and outside text quoted in one goes through printable first. A finished game enters at
 * apply_settlement, which changes the caller's row in place and gets its level progress from
 * add_points and next_threshold. For output, make_profile and make_friend_summary turn a row, plus
 * lists already joined to text, into the records for a client.
 */
#include "server/store/store_rules.h"

#include "platform/crypto.h"

#include "core/prizes.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace durak::server {

using platform::Error;
using platform::Ok;
using platform::Status;

// Text from outside goes into a log line shortened and without control characters.
std::string printable(std::string_view text)
{
    constexpr std::size_t kMax = 48;
    // The limit counts bytes, not characters. With a three-byte UTF-8 character at bytes 47 to 49,
    // the cut at 48 lands on a continuation byte and moves back to 47, so the whole character is
    // dropped.
    std::size_t cut = std::min(text.size(), kMax);
    // Cut before a character, not inside one.
    while (cut > 0 && cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    std::string out = "\"";
    for (char c : text.substr(0, cut)) {
        // Where char is signed, bytes from 0x80 up are negative and would count as below 0x20; the
        // cast keeps UTF-8 text from turning into question marks.
        const auto byte = static_cast<unsigned char>(c);
        out.push_back(byte < 0x20 || byte == 0x7F ? '?' : c);
    }
    out += cut < text.size() ? "...\"" : "\"";
    return out;
}

std::string account_subject(AccountId account)
{
    return "account " + std::to_string(account);
}

// The next level's threshold (core/prizes.h); it stops growing at the largest value the profile can
// carry, where it is in effect out of reach.
std::int64_t next_threshold(std::int64_t threshold)
{
    return std::min(kMaxBalance, core::next_level_threshold(threshold));
}

Status validate_achievement(std::int32_t number, std::int32_t step)
{
    if (number < 1 || number > 7)
        return Error{"achievement number " + std::to_string(number) + " is not 1 to 7"};
    // Only achievements 2 and 3 have steps. For the others the step must be 0, the value
    // achievement_text leaves out.
    const bool stepped = number == 2 || number == 3;
    if (stepped && (step < 1 || step > 4))
        return Error{"achievement " + std::to_string(number) + " needs a step of 1 to 4"};
    if (!stepped && step != 0)
        return Error{"achievement " + std::to_string(number) + " has no steps"};
    return Ok{};
}

// Zero is fine for the coin amounts and the interval, but the first threshold must be at least 1:
// add_points subtracts it in a loop that a threshold of 0 would never leave.
Status validate_settings(const StoreSettings& s)
{
    if (s.start_coins < 0 || s.start_premium_coins < 0 || s.start_level < 1 || s.start_points_to_next < 1 ||
        s.don_video_premium_coins < 0 || s.mon_video_coins < 0 || s.don_video_interval.count() < 0)
        return Error{"store settings out of range"};
    return Ok{};
}

std::string join(const std::vector<std::string>& parts, char separator)
{
    std::string out;
    // The index decides where separators go, because a part may be empty: "" and "a" joined with
    // ':' give ":a", which a test for empty output would turn into "a".
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i != 0)
            out.push_back(separator);
        out += parts[i];
    }
    return out;
}

std::string join_numbers(const std::vector<AccountId>& numbers, std::string_view separator)
{
    std::string out;
    for (const AccountId n : numbers) {
        if (!out.empty())
            out += separator;
        out += std::to_string(n);
    }
    return out;
}

// The lists are indexed by the numeric value of ItemKind, so the caller must fill them in that
// order.
std::string what_bot_text(const std::array<std::vector<std::string>, 4>& owned)
{
    // The record's members in their documented order; the client reads them by name, but the
    // order keeps the text stable for whoever reads a capture.
    nlohmann::ordered_json what_bot;
    what_bot["Avatars"] = join(owned[static_cast<int>(ItemKind::Avatar)], ':');
    what_bot["Kolods"] = join(owned[static_cast<int>(ItemKind::Koloda)], ':');
    what_bot["Stols"] = join(owned[static_cast<int>(ItemKind::Stol)], ':');
    what_bot["Ramki"] = join(owned[static_cast<int>(ItemKind::Ramka)], ':');
    // With the replace handler, invalid UTF-8 in an item name becomes a replacement character; the
    // default handler would throw.
    return what_bot.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// One call can pass several levels, and the remainder carries over. With 90 points, a threshold of
// 100 and 50 earned, the sum of 140 gives one level and leaves 40, which is then compared with the
// next threshold. Reaching a threshold exactly also gains the level and leaves 0.
LevelProgress add_points(std::int64_t points, std::int64_t threshold, std::int64_t earned)
{
    LevelProgress out{points + earned, threshold, 0};
    while (out.points >= out.threshold) {
        out.points -= out.threshold;
        out.threshold = next_threshold(out.threshold);
        ++out.gained;
    }
    return out;
}

// Returns the number of levels gained, not the new level. Both checks come before the first
// assignment, so a refused settlement leaves the row unchanged.
platform::Result<std::int32_t> apply_settlement(AccountRow& row, const GameSettlement& settlement)
{
    if (settlement.points < 0)
        return Error{"points of " + std::to_string(settlement.points) + " are negative"};
    // The limits are compared with the change itself, so no sum can overflow before it is checked.
    // With 100 coins, a change of -100 is accepted and leaves 0, while -101 is refused.
    if (settlement.coins_delta < -row.coins || settlement.coins_delta > kMaxBalance - row.coins)
        return Error{"coins change of " + std::to_string(settlement.coins_delta) + " leaves the balance out of range"};
    const LevelProgress progress = add_points(row.points, row.points_to_next, settlement.points);
    row.coins += settlement.coins_delta;
    row.level += progress.gained;
    row.points = progress.points;
    row.points_to_next = progress.threshold;
    row.wins += settlement.won ? 1 : 0;
    return progress.gained;
}

// Returns the key derived from the nickname, not the nickname itself. A display form is optional,
// but must be valid on its own and give the same key.
platform::Result<std::string> check_registration(std::string_view nickname, std::string_view avatar,
                                                 std::optional<std::string_view> display)
{
    if (auto valid = validate_nickname(nickname); !valid)
        return Error{valid.error()};
    // Dereferenced without a test, which relies on validate_nickname having accepted the text just
    // above.
    std::string key = *nickname_key(nickname);
    if (display) {
        if (auto valid = validate_nickname(*display); !valid)
            return Error{"display form: " + valid.error()};
        if (nickname_key(*display) != key)
            return Error{"display form " + printable(*display) + " is not the same nickname"};
    }
    const CatalogueItem* chosen_avatar = find_item(ItemKind::Avatar, avatar);
    if (chosen_avatar == nullptr || !chosen_avatar->starting)
        return Error{"avatar " + printable(avatar) + " is not a starting avatar"};
    return key;
}

// Achievement 2 at step 4 becomes "2-4"; achievement 5 with step 0 becomes "5".
std::string achievement_text(std::int64_t number, std::int64_t step)
{
    std::string part = std::to_string(number);
    if (step != 0)
        part += "-" + std::to_string(step);
    return part;
}

PlayerProfile make_profile(const AccountRow& row, const std::array<std::vector<std::string>, 4>& owned,
                           std::string friends, std::string achievements)
{
    PlayerProfile p;
    p.Name = row.name;
    p.Friends = std::move(friends);
    // The casts to 32 bits check nothing, so the row must already be in range; apply_settlement
    // and next_threshold hold coins and the threshold to kMaxBalance.
    p.Monets = static_cast<std::int32_t>(row.coins);
    p.DonMonets = static_cast<std::int32_t>(row.premium_coins);
    p.Llv = static_cast<std::int32_t>(row.level);
    p.To_Next_Llv = static_cast<std::int32_t>(row.points_to_next);
    p.NowPoints = static_cast<std::int32_t>(row.points);
    p.WhatBot = what_bot_text(owned);
    p.Dostijeniy = std::move(achievements);
    p.Alert = row.alert;
    p.Avatar = row.avatar;
    p.Ramka = row.ramka;
    p.Koloda = row.koloda;
    p.StolSprite = row.stol;
    p.Pobed = static_cast<std::int32_t>(row.wins);
    return p;
}

// Carries less than the full profile: balances, points and wins are left out.
FriendSummary make_friend_summary(const AccountRow& row, std::string friends)
{
    FriendSummary f;
    f.Name = row.name;
    f.Llv = static_cast<std::int32_t>(row.level);
    f.Avatar = row.avatar;
    f.Ramka = row.ramka;
    f.Koloda = row.koloda;
    f.Friends = std::move(friends);
    return f;
}

namespace {

// 64 digits decode to 32 bytes, so the size test fixes the length. The error names the kind of
// value without repeating the text, which keeps a key or digest out of the message.
Status validate_hex32(std::string_view text, const char* what)
{
    auto bytes = platform::hex_decode(text);
    if (!bytes || bytes->size() != 32)
        return Error{std::string(what) + " is not 64 lower-case hex digits"};
    return Ok{};
}

} // namespace

Status validate_device_key(std::string_view key) { return validate_hex32(key, "device key"); }

Status validate_digest(std::string_view digest) { return validate_hex32(digest, "transfer code digest"); }

} // namespace durak::server
