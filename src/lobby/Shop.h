#pragma once
// Shop: the shop panel's controller (the menu's `Shop`). Its pages offer deck cosmetics, avatars
// and table designs; each entry has a buy button whose caption says "КУПИТЬ" or "КУПЛЕНО". A
// purchase is a request: every buy button stays unavailable until the next profile says what the
// player owns, so one tap can never become two purchases.

#include <string>
#include <string_view>
#include <vector>

#include "core/records.h"
#include "platform/engine.h"

namespace durak::lobby {

class Shop final : public platform::ComponentOf<Shop> {
public:
    using NodeRef = platform::Ref<platform::Node>;

    // ---- Catalogues (scene data) -------------------------------------------------------------------
    std::vector<NodeRef> Kolods;   // named by the identifier; buy button: child 3
    std::vector<NodeRef> Avatars;  // named starting with the identifier; buy button: child 0
    std::vector<NodeRef> Stols;    // named by the identifier; buy button: child 2
    // The buy button's first child is its caption.
    static constexpr std::size_t kKolodaBuy = 3, kAvatarBuy = 0, kStolBuy = 2;
    static constexpr std::string_view kBought = "КУПЛЕНО";
    static constexpr std::string_view kBuy = "КУПИТЬ";

    // ---- View ------------------------------------------------------------------------------------
    std::vector<NodeRef> ListShop; // the pages
    std::vector<NodeRef> Buttons;  // their tabs
    std::string Norm = "tab", Set = "tab_current";
    NodeRef Client;                // the game connection, "Client"

    // ---- Operations ------------------------------------------------------------------------------
    void Refresh_Shop(const core::Player& pl);  // marks what the profile owns
    void setPage(int id);
    void Buy_Somthink(std::string_view what);   // "IBuyWhat:" + what + ":" + nickname

    // The identifier of the avatar entry at `index`: the first character of its name for the first
    // nine entries, the first two after them.
    static std::string avatar_identifier(std::string_view name, std::size_t index);

    // ---- Component -------------------------------------------------------------------------------
    void update(float dt) override;             // finds "Client" while it has none

private:
    static void mark(platform::Node* entry, std::size_t buy_child, bool bought);
};

} // namespace durak::lobby
