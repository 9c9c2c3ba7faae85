/*
 * Builds what a table sends from plain values and keeps nothing between calls. A notification is a
 * keyword and its fields joined by colons, so the order of the parts is part of the protocol. For
 * a snapshot, table_config turns the room's settings into the rules' configuration, waiting_texts
 * gives the rules' side while no game runs, and tables_record joins that side with the table's own
 * fields.
 */
#include "server/game/table_texts.h"

#include "platform/json.h"
#include "server/net/replies.h"

#include <algorithm>
#include <array>

namespace durak::server {

bool is_skill_animation(std::string_view code)
{
    static constexpr std::array<std::string_view, 5> kCodes = {"pk", "pr", "jk", "kv", "ay"};
    // The match is exact and case-sensitive: "ay" is found, "AY" or an empty code is not.
    return std::find(kCodes.begin(), kCodes.end(), code) != kCodes.end();
}

// --- JSON records ---------------------------------------------------------------------------------

platform::Result<std::string> people_on_table_json(const std::vector<std::optional<FriendSummary>>& seats)
{
    std::vector<platform::JsonWriter> entries;
    entries.reserve(seats.size());
    for (const auto& seat : seats) {
        // An empty seat keeps its place in the list, since the client reads the list by seat.
        entries.push_back(friend_json(seat.value_or(FriendSummary{})));
    }
    platform::JsonWriter list;
    list.set_objects("ListOnStol", entries);
    return list.text();
}

platform::Result<std::string> table_design_json(std::string_view koloda, std::string_view stol)
{
    platform::JsonWriter design;
    design.set_string("KolodaAndStol", std::string(koloda) + ":" + std::string(stol));
    return design.text();
}

// --- Notifications --------------------------------------------------------------------------------

std::string seated_count_text(int seated, int seats)
{
    return "InfoAboutStolik:" + std::to_string(seated) + ":" + std::to_string(seats);
}

std::string card_played_text(int seat, int card_index, std::string_view target)
{
    return "KinulCarts:" + std::to_string(seat) + ":" + std::to_string(card_index) + ":" + std::string(target);
}

std::string covered_target(Card attack)
{
    return card_name(attack) + "(Clone)(Clone)";
}

std::string take_announced_text(int seat)
{
    return "SomeTakeCarts:" + std::to_string(seat);
}

std::string skill_throw_text(int seat, int card_index, std::string_view code)
{
    return "AnimKinut:" + std::to_string(seat) + ":" + std::to_string(card_index) + ":" + std::string(code);
}

std::string skill_take_text(int seat, std::string_view code)
{
    return "AnimationVzyat:" + std::to_string(seat) + ":" + std::string(code);
}

std::string bot_plays_text(int seat, bool on)
{
    return "BotPlaysFor:" + std::to_string(seat) + (on ? ":on" : ":off");
}

std::string ready_wait_text(std::chrono::milliseconds left)
{
    // A deadline already past gives a negative count, raised to 0 here so the text never shows a
    // number below zero. Adding 999 before the division rounds up: 59001 ms gives 60, 1 ms gives
    // 1, and 0 stays 0.
    const auto ms = std::max<std::chrono::milliseconds::rep>(left.count(), 0);
    return "ReadyWait:" + std::to_string((ms + 999) / 1000);
}

// --- The snapshot ---------------------------------------------------------------------------------

SnapshotTexts waiting_texts(const TableConfig& config)
{
    SnapshotTexts texts;
    texts.max_in_koloda = std::string(deck_size_text(config.deck));
    texts.MaxPlayersOnTable = config.seats;
    texts.Type = rule_flags_text(config.flags);
    // One entry per seat even with no cards dealt, so both lists can be indexed by seat.
    texts.playerKarts.assign(static_cast<std::size_t>(config.seats), std::string());
    texts.bito_pl.assign(static_cast<std::size_t>(config.seats), false);
    // The stock counter shows the whole deck, face-up trump card included.
    texts.kolvoVKolode = deck_card_count(config.deck) - 1;
    return texts;
}

core::Tables tables_record(const SnapshotTexts& rules, const TableFields& table)
{
    core::Tables record;
    record.max_in_koloda = rules.max_in_koloda;
    record.MaxPlayersOnTable = rules.MaxPlayersOnTable;
    // The same flag feeds nachalo below, so the two cannot disagree within a record.
    record.Can_Play = table.started;
    record.PlayersNow = table.seated;
    record.Type = rules.Type;
    record.Who_Deffense = rules.Who_Deffense;
    record.ready_pla = table.ready;
    record.playerKarts = rules.playerKarts;
    record.Players_Names = table.names;
    record.kolvoVKolode = rules.kolvoVKolode;
    record.cheyxos = rules.cheyxos;
    record.bito = rules.bito;
    record.carts_onStol = rules.carts_onStol;
    record.bito_pl = rules.bito_pl;
    record.timerXoda = table.timer;
    record.nachalo = table.started;
    record.kozr = rules.kozr;
    record.kozr2 = rules.kozr2;
    record.Who_Win = rules.Who_Win;
    record.Table_Win = rules.Table_Win;
    record.GameOver = rules.GameOver;
    // A broken-off game shows the table's notice in place of the rules' winner text; SomeWrong
    // comes from the same flag, so notice and mark go together.
    record.InfoAboutWinner = table.broken_off ? table.notice : rules.InfoAboutWinner;
    record.SomeWrong = table.broken_off;
    return record;
}

float shown_timer(std::chrono::milliseconds left)
{
    // At least 1 ms counts as left, so an expired move still shows 1.5 and not a waiting table's
    // value. 29001 ms gives 30.5, 29000 ms gives 29.5.
    const auto ms = std::max<std::int64_t>(left.count(), 1);
    const auto whole_seconds = (ms + 999) / 1000;
    return static_cast<float>(whole_seconds) + 0.5F;
}

TableConfig table_config(const RoomSettings& settings)
{
    TableConfig config;
    config.seats = settings.seats;
    // Any size other than 52 or 24 becomes the 36-card deck.
    config.deck = settings.deck == 52 ? DeckSize::Cards52 : settings.deck == 24 ? DeckSize::Cards24 : DeckSize::Cards36;
    // The flags go in by position, so this order must stay that of RuleFlags.
    config.flags = RuleFlags{settings.rules.transfer, settings.rules.throw_in_all, settings.rules.two_trumps};
    return config;
}

} // namespace durak::server
