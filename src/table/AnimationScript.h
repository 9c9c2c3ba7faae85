#pragma once
// AnimationScript: the special throw and take sequences of the five animation sets, on "Main Camera
// Room" beside RoomPlay. Each sequence is a timed routine that shows and hides its set's scenes,
// turns them towards the thrower, sets the table-wide motion "What" on the animator of `ALL`, plays
// its clips on `Audio` and ends by starting RoomPlay.SortCarts. The table events (RoomPlay) start
// them and never wait for them; two may run at once, each on its own objects.
//
// Sets: "pk" Pokemon, "pr" GameOfPrestol, "jk" Joker, "kv" Kovboy, "ay" AYE. In every group but
// Pokemon element 0 is the take scene and element 1 the throw scene; Pokemon is the other way
// round. "What": -1 no motion, 0 and 1 the "pk" take and throw, 2 the "pr" throw and the "jk" take,
// 3 the "kv" take, 4 the "ay" take.

#include <array>
#include <string>
#include <vector>

#include "platform/devices.h"
#include "platform/engine.h"

namespace durak::table {

class AnimationScript final : public platform::ComponentOf<AnimationScript> {
public:
    using Pair = std::array<platform::Ref<platform::Node>, 2>;

    // ---- Scenes (the room scene wires them) -------------------------------------------------------
    Pair GameOfPrestol;                              // "pr": 0 take, 1 throw
    Pair Joker;                                      // "jk": 0 take, 1 throw
    Pair Kovboy;                                     // "kv": 0 take, 1 throw
    Pair Pokemon;                                    // "pk": 0 throw, 1 take
    Pair AYE;                                        // "ay": 0 take, 1 throw
    platform::Ref<platform::Node> TolkachVShar;      // extra figure of the "pr" take
    platform::Ref<platform::Node> ALL;               // the table's content; its animator holds "What"
    platform::Ref<platform::Node> TolkachRevolver;   // the "kv" take's two flashes: children 0 and 1
    platform::Ref<platform::Node> Tolkach;           // extra figure of the "ay" take

    // ---- Sounds ----------------------------------------------------------------------------------
    std::string Cigaret, ArbaletS, Shar, Pika, BabAx, SmexJoker, DragonFire, GirlSmex, KyklaZavod, Molniya,
        NojVotknyl, RevolFire, TakeNojm, Bita;
    platform::Ref<platform::AudioSource> Audio;

    // ---- Throw sequences -------------------------------------------------------------------------
    platform::Routine PikaBall();                    // "pk"
    platform::Routine Arbalet(float rotate);         // "pr"; rotate 0 for the own throw, -180 otherwise
    platform::Routine JockerKinut(float rotate);     // "jk"; likewise
    platform::Routine NOJ();                         // "kv"
    platform::Routine SIGARET();                     // "ay"

    // ---- Take sequences --------------------------------------------------------------------------
    platform::Routine PikaTake();                    // "pk"
    platform::Routine DragonTake(int who);           // "pr"; who is not used
    platform::Routine JockerTake(int who);           // "jk"; who is not used
    platform::Routine Revolver();                    // "kv"
    platform::Routine BITA(float rotate);            // "ay"; rotate 0 when the local player takes

    // ---- For tests and the pilot -----------------------------------------------------------------
    bool sounding() const;                           // a clip started here still plays

private:
    void play(const std::string& clip);              // once, over whatever sounds
    void stop();                                     // everything on Audio
    void what(int value);                            // the table-wide motion
    void hide_hand();                                // RoomPlay.MineStol
    void sort_cards();                               // RoomPlay.SortCarts
    static void rotate_to(platform::Node* scene, float degrees);

    // The clips started on Audio: a stop silences every one of them, as a source's stop does for
    // what it plays, however they were started.
    std::vector<platform::PlaybackId> m_playing;
};

} // namespace durak::table
