#pragma once
// AnimationScript: the special throw and take sequences, on "Main Camera Room" beside RoomPlay.
// Their scenes, sounds and timings come with their own issue; until then every sequence ends at
// once and shows nothing, and RoomPlay runs its own steps around them unchanged.

#include <array>

#include "platform/engine.h"

namespace durak::table {

class AnimationScript final : public platform::ComponentOf<AnimationScript> {
public:
    // ---- Fields RoomPlay uses ----------------------------------------------------------------------
    std::array<platform::Ref<platform::Node>, 2> Pokemon;        // "pk": 0 throw, 1 take
    std::array<platform::Ref<platform::Node>, 2> GameOfPrestol;  // "pr": 0 take, 1 throw

    // ---- Throw sequences ---------------------------------------------------------------------------
    platform::Routine PikaBall();                  // "pk"
    platform::Routine Arbalet(float rotate);       // "pr"; rotate 0 for the own throw, -180 otherwise
    platform::Routine JockerKinut(float rotate);   // "jk"
    platform::Routine NOJ();                       // "kv"
    platform::Routine SIGARET();                   // "ay"

    // ---- Take sequences ----------------------------------------------------------------------------
    platform::Routine PikaTake();                  // "pk"
    platform::Routine DragonTake(int who);         // "pr"
    platform::Routine JockerTake(int who);         // "jk"
    platform::Routine Revolver();                  // "kv"
    platform::Routine BITA(float rotate);          // "ay"
};

} // namespace durak::table
