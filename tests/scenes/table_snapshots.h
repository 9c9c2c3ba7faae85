#pragma once
// The snapshot the room scene's tests start from: a running 2-seat 36-card game of the plain
// rules in which seat 0 attacks seat 1.

#include <string>

#include "core/records.h"

namespace durak::scenes_test {

inline core::Tables two_seat_game(std::string hand, std::string other = "10:11:12:13:14:15")
{
    core::Tables t;
    t.max_in_koloda = "36";
    t.MaxPlayersOnTable = 2;
    t.PlayersNow = 2;
    t.Type = "0:0:0";
    t.Who_Deffense = 1;
    t.cheyxos = 0;
    t.playerKarts = {std::move(hand), std::move(other)};
    t.bito_pl = {false, false};
    t.kolvoVKolode = 20;
    t.timerXoda = 25;
    t.nachalo = true;
    return t;
}

} // namespace durak::scenes_test
