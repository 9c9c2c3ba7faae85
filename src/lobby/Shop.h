#pragma once
// Shop: the shop panel's controller. PLACEHOLDER: this file pair holds only the call the main menu
// makes with every profile, which does nothing yet. The real controller replaces this pair.

#include "core/records.h"
#include "platform/engine.h"

namespace durak::lobby {

class Shop final : public platform::ComponentOf<Shop> {
public:
    // Marks the bought items of a profile. Placeholder: nothing yet.
    void Refresh_Shop(const core::Player& /*pl*/) {}
};

} // namespace durak::lobby
