#pragma once
// Inventory: the inventory panel's controller (the menu's `Inventory`). It lists the cosmetics the
// player owns on three pages (deck cosmetics, avatars, accessories: frames and table designs),
// marks the chosen one of each kind and sends a choice request when an owned entry is touched. The
// server answers with the next profile, which moves the marks; nothing changes here before that.
//
// The catalogues are scene data: one entry per item of the game, named by its catalogue key
// (identifier, identifier + "avatarka", identifier + "ramka", "stol" + identifier). The main menu also takes its profile pictures from `Avatars` and `Ramki`.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.h"

namespace durak::lobby {

class Inventory final : public platform::ComponentOf<Inventory> {
public:
    using NodeRef = platform::Ref<platform::Node>;

    // ---- Catalogues and what is owned ------------------------------------------------------------
    std::vector<NodeRef> anims;    // deck cosmetics: the identifier
    std::vector<NodeRef> Avatars;  // identifier + "avatarka"
    std::vector<NodeRef> Ramki;    // identifier + "ramka"
    std::vector<NodeRef> Stols;    // "stol" + identifier
    // The owned entries of each kind in catalogue order; one slot per owned identifier, and the
    // slots of identifiers without an entry stay empty at the end.
    std::vector<NodeRef> AwalbleAnims, AwalbleAvatrs, AwalbleRamki, AwalbleStols;

    // ---- View ------------------------------------------------------------------------------------
    NodeRef OK, OK2, OK3, OK4;            // marks of the chosen deck cosmetic, avatar, frame, table
    NodeRef AnimsP, AvatarsP, acsseesP;   // the three pages
    std::array<NodeRef, 3> Buttons;       // their tabs
    std::array<std::string, 2> butn{"tab", "tab_current"};  // a tab's picture: normal, current
    int id = 0;                           // the current page
    NodeRef NOT1;                         // fixed, above the frames
    NodeRef NOT2;                         // placed between the frames and the table designs
    float spaec = 260, spaec2 = 300;      // deck cosmetics and avatars: across, down
    float spaec32 = 260, spaec23 = 260;   // frames
    float spaecSTx = 480, spaecSTy = 300; // table designs
    NodeRef camera;                       // "Main Camera", the source of the profile

    // ---- Operations ------------------------------------------------------------------------------
    void SynsInventory();                 // rebuilds from the menu's profile
    void OtherPAge(int i);                // shows page i (0 to 2) only
    void ChoseAnim(std::string_view name);    // "SetAccesss:koloda:…"
    void ChoseAvatar(std::string_view name);  // "SetAccesss:avatar:…"
    void ChoseRamka(std::string_view name);   // "SetAccesss:ramka:…"
    void ChoseStol(std::string_view name);    // "SetAccesss:stol:…"

    // ---- Component -------------------------------------------------------------------------------
    void start() override;                // finds "Main Camera"
    void update(float dt) override;       // the current tab's picture

    // A mark stands this far right of its entry.
    static constexpr float kMarkOffset = 142;

private:
    void choose(std::string_view kind, std::string_view name);
};

} // namespace durak::lobby
