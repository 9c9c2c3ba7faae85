#pragma once
// TouchCreator: the platform's current touches as a new list, a development aid beside
// TouchCreatorr. Nothing in the game calls it.

#include <vector>

#include "platform/engine.h"
#include "platform/gestures.h"

namespace durak::table {

class TouchCreator {
public:
    static std::vector<platform::Touch> GetTouches(const platform::Engine& engine)
    {
        return platform::current_touches(engine);
    }
};

} // namespace durak::table
