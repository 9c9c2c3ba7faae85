/*
 * Defines the byte layout of the records through the order of the visit calls. The record's type
 * selects the overload, and each field's C++ type then selects the visitor's operator, so changing
 * a field's type changes its encoding too. Fields carry no tags on the wire: adding, removing or
 * moving a line changes the format, and both ends must change together. The visitor's return value
 * is ignored and the walk cannot be stopped early, so a visitor that can fail has to remember that
 * itself, as FieldSkipper in records.cpp does.
 */
#pragma once
// The field list of each record kind, in wire order, written once: the encoder, the decoder and the
// wire tool all walk these lists, so a field can never be in one of them and missing in another.
//
// for_each_field(record, visit) calls visit(name, field) for every field in order; `record` may be
// const. The field types are int, float, bool, std::string and the three vectors.

#include "core/records.h"

#include <string_view>
#include <type_traits>

namespace durak::core {

// Removing const in the constraint lets one list serve both directions: encoding passes a const
// record, decoding a mutable one whose fields the visitor fills.
template <typename Record, typename Visit>
    requires std::same_as<std::remove_const_t<Record>, info>
void for_each_field(Record& r, Visit&& visit)
{
    visit(std::string_view("infstr"), r.infstr);
}

// Neighbours of the same type need the most care here. If kozr and kozr2 changed places, every
// record would still decode without an error, only with the two values exchanged.
template <typename Record, typename Visit>
    requires std::same_as<std::remove_const_t<Record>, Tables>
void for_each_field(Record& r, Visit&& visit)
{
    visit(std::string_view("max_in_koloda"), r.max_in_koloda);
    visit(std::string_view("MaxPlayersOnTable"), r.MaxPlayersOnTable);
    visit(std::string_view("Can_Play"), r.Can_Play);
    visit(std::string_view("PlayersNow"), r.PlayersNow);
    visit(std::string_view("Type"), r.Type);
    visit(std::string_view("Who_Deffense"), r.Who_Deffense);
    visit(std::string_view("ready_pla"), r.ready_pla);
    visit(std::string_view("playerKarts"), r.playerKarts);
    visit(std::string_view("Players_Names"), r.Players_Names);
    visit(std::string_view("kolvoVKolode"), r.kolvoVKolode);
    visit(std::string_view("koloda"), r.koloda);
    visit(std::string_view("cheyxos"), r.cheyxos);
    visit(std::string_view("players"), r.players);
    visit(std::string_view("bito"), r.bito);
    visit(std::string_view("carts_onStol"), r.carts_onStol);
    visit(std::string_view("bito_pl"), r.bito_pl);
    visit(std::string_view("vzyal"), r.vzyal);
    visit(std::string_view("bitoBool"), r.bitoBool);
    visit(std::string_view("timerXoda"), r.timerXoda);
    visit(std::string_view("nachalo"), r.nachalo);
    visit(std::string_view("xod"), r.xod);
    visit(std::string_view("kozr"), r.kozr);
    visit(std::string_view("kozr2"), r.kozr2);
    visit(std::string_view("Who_Win"), r.Who_Win);
    visit(std::string_view("Table_Win"), r.Table_Win);
    visit(std::string_view("GameOver"), r.GameOver);
    visit(std::string_view("InfoAboutWinner"), r.InfoAboutWinner);
    visit(std::string_view("KolodaAndStol"), r.KolodaAndStol);
    visit(std::string_view("SomeWrong"), r.SomeWrong);
    visit(std::string_view("Poxodil"), r.Poxodil);
    visit(std::string_view("Otbil"), r.Otbil);
}

// WhatBot is visited as plain text. The JSON inside it is not checked while decoding; that happens
// only when parse_what_bot is called on it.
template <typename Record, typename Visit>
    requires std::same_as<std::remove_const_t<Record>, Player>
void for_each_field(Record& r, Visit&& visit)
{
    visit(std::string_view("Name"), r.Name);
    visit(std::string_view("Friends"), r.Friends);
    visit(std::string_view("Monets"), r.Monets);
    visit(std::string_view("DonMonets"), r.DonMonets);
    visit(std::string_view("Llv"), r.Llv);
    visit(std::string_view("To_Next_Llv"), r.To_Next_Llv);
    visit(std::string_view("NowPoints"), r.NowPoints);
    visit(std::string_view("WhatBot"), r.WhatBot);
    visit(std::string_view("Dostijeniy"), r.Dostijeniy);
    visit(std::string_view("VIP"), r.VIP);
    visit(std::string_view("VWhenIWhen_Bot_VIP"), r.VWhenIWhen_Bot_VIP);
    visit(std::string_view("Alert"), r.Alert);
    visit(std::string_view("Avatar"), r.Avatar);
    visit(std::string_view("Ramka"), r.Ramka);
    visit(std::string_view("Koloda"), r.Koloda);
    visit(std::string_view("StolSprite"), r.StolSprite);
    visit(std::string_view("Pobed"), r.Pobed);
}

// Fields without a use must stay in the walk. Without timeOut, for instance, the decoder would
// take its bytes for the beginning of Stol. Note also that max_in_koloda comes last here but first
// in Tables.
template <typename Record, typename Visit>
    requires std::same_as<std::remove_const_t<Record>, modelroom>
void for_each_field(Record& r, Visit&& visit)
{
    visit(std::string_view("code"), r.code);
    visit(std::string_view("NameRoom"), r.NameRoom);
    visit(std::string_view("NameGlavnogo"), r.NameGlavnogo);
    visit(std::string_view("Type"), r.Type);
    visit(std::string_view("GoSpeed"), r.GoSpeed);
    visit(std::string_view("MaxPLayers"), r.MaxPLayers);
    visit(std::string_view("kolvoPlayers"), r.kolvoPlayers);
    visit(std::string_view("timeOut"), r.timeOut);
    visit(std::string_view("Stol"), r.Stol);
    visit(std::string_view("kolvokart"), r.kolvokart);
    visit(std::string_view("state"), r.state);
    visit(std::string_view("max_in_koloda"), r.max_in_koloda);
}

// This kind and roomlist have the same layout, a single list of strings, so only the type
// identifier in front tells them apart.
template <typename Record, typename Visit>
    requires std::same_as<std::remove_const_t<Record>, allrooms>
void for_each_field(Record& r, Visit&& visit)
{
    visit(std::string_view("alrom"), r.alrom);
}

template <typename Record, typename Visit>
    requires std::same_as<std::remove_const_t<Record>, roomlist>
void for_each_field(Record& r, Visit&& visit)
{
    visit(std::string_view("arrrooms"), r.arrrooms);
}

} // namespace durak::core
