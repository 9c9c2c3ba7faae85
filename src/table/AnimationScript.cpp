#include "table/AnimationScript.h"

namespace durak::table {

// NOTE: the sequences are empty until their scenes and sounds exist; each ends in the frame it
// starts, which is what RoomPlay sees for a code that has no animation.
platform::Routine AnimationScript::PikaBall() { co_return; }
platform::Routine AnimationScript::Arbalet(float) { co_return; }
platform::Routine AnimationScript::JockerKinut(float) { co_return; }
platform::Routine AnimationScript::NOJ() { co_return; }
platform::Routine AnimationScript::SIGARET() { co_return; }

platform::Routine AnimationScript::PikaTake() { co_return; }
platform::Routine AnimationScript::DragonTake(int) { co_return; }
platform::Routine AnimationScript::JockerTake(int) { co_return; }
platform::Routine AnimationScript::Revolver() { co_return; }
platform::Routine AnimationScript::BITA(float) { co_return; }

} // namespace durak::table
