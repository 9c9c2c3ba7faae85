#pragma once
// ScriptForSkillCart: one card of the skill strip. A tap sends it as a skill throw with the
// player's animation set, closes the panel "SkillKInyt" and shows again what opened it.

#include "platform/engine.h"

namespace durak::table {

class ScriptForSkillCart final : public platform::ComponentOf<ScriptForSkillCart> {
public:
    void on_tap(const platform::PointerEvent& event) override;
};

} // namespace durak::table
