#pragma once
// ScrollMainMenu: the main menu's horizontally paged strip, on the view element `Content`. It
// snaps to the nearest of its three pages every fixed step (with a bias toward the direction of the
// last movement, so a short drag flips the page), jumps to a page when a menu button asks, shows
// page 2's one-time hint, and drives the create-room panel on its pages.
//
// Its references point into the scene; the scene wires the controls to the operations below.

#include <array>
#include <string>
#include <vector>

#include "platform/devices.h"
#include "platform/engine.h"

namespace durak::lobby {

class ScrollMainMenu final : public platform::ComponentOf<ScrollMainMenu> {
public:
    // ---- Paging ----------------------------------------------------------------------------------
    std::vector<platform::Ref<platform::Node>> MainMenuKom;  // the pages; 0, 1 and 2 are used
    std::array<platform::Vec2, 3> MenuPos{};                 // strip position that shows page i
    platform::Ref<platform::Node> ContebtRect;               // the strip itself
    int ID = 0;                                              // the page chosen now
    float begin = 0;                                         // strip x at the last movement seen
    float prib = 0;                                          // snapping bias: +500 or -500
    bool isScroll = false;                                   // snapping suspended (a drag)
    float speed = 0.2f;                                      // snapping easing factor
    platform::Vec2 ContentVecrot{};                          // the strip position last written
    platform::Ref<platform::Node> InfoPanel;                 // page 2's one-time hint
    platform::Ref<platform::AudioSource> Audio;              // the click sound's source
    std::string Chponk = "click";                            // the click clip

    // ---- Create-room panel -----------------------------------------------------------------------
    std::array<platform::Ref<platform::Node>, 3> types;        // rule sliders "1TYPESlid" … (0 off, 1 on)
    std::array<platform::Ref<platform::Node>, 6> Buttypes;     // two buttons per rule flag
    std::array<platform::Ref<platform::Node>, 2> CostPlayers;  // "SliderCost", "SliderPlayers"
    std::array<platform::Ref<platform::Node>, 2> InfoAbt;      // their captions

    // ---- Bound in the view -----------------------------------------------------------------------
    void ButtonsKek(int index);   // jumps to page 0, 1 or 2; any index plays the click
    void Scrrooll(bool scrol);    // sets isScroll for the length of a drag
    void ChponkVoid();            // the click sound, once
    void CloseInfo();             // hides the hint and remembers it was shown
    void SetType(int who);        // 1, 2, 3: a rule switch; 21: the stake; 22: the seats

    // ---- Component -------------------------------------------------------------------------------
    void awake() override;        // reads "InfoPanel", computes MenuPos
    void fixed_update(float dt) override;  // snapping

private:
    platform::Routine hint_routine();
    platform::Node* strip() const;
};

} // namespace durak::lobby
