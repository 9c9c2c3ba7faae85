#pragma once
// Inventory: the inventory panel's controller. PLACEHOLDER: this file pair holds only what the main
// menu needs of it today, the avatar and frame catalogues (the menu takes its profile pictures from
// them) and the rebuild call, which does nothing yet. The real controller replaces this pair.

#include <vector>

#include "platform/engine.h"

namespace durak::lobby {

class Inventory final : public platform::ComponentOf<Inventory> {
public:
    // Catalogue entries, one per item of the game, named by their catalogue key; scene data.
    std::vector<platform::Ref<platform::Node>> anims;    // deck cosmetics: the identifier
    std::vector<platform::Ref<platform::Node>> Avatars;  // identifier + "avatarka"
    std::vector<platform::Ref<platform::Node>> Ramki;    // identifier + "ramka"
    std::vector<platform::Ref<platform::Node>> Stols;    // "stol" + identifier

    // Rebuilds the owned items from the menu's profile. Placeholder: nothing yet.
    void SynsInventory() {}
};

} // namespace durak::lobby
