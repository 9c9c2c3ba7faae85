#pragma once
// Setttings: the graphics settings panel's controller (the menu's `Settings`). It offers the screen
// resolution, a quality preset and the individual options (anti-aliasing, shadows and their
// resolution, texture level, anisotropic filtering, vertical sync, full screen), applies them to
// the engine's GraphicsSettings, stores them per device and shows the game services' sign-in
// status with a sign-in button. The same panel carries the sound switch and the hand-order switch,
// stored per device under core/device_prefs.h's keys.
//
// Options take effect at once on a preset change, on apply and on revert; only apply stores them.
// The stored options are loaded when the panel is first shown in a visit of the menu.
//
// The panel also gives the player a transfer code ("Код переноса"): typed on another device's
// first screen with the nickname, it moves the account there once (core/device_proof.h).

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/devices.h"
#include "platform/engine.h"

namespace durak::lobby {

// ---- What the choices show ----------------------------------------------------------------------------

std::string anti_aliasing_name(int samples);          // "Выключено", "2x Multi Sampling"
std::string texture_name(int reduction);              // "Высокое" … "Минимальное", else "Error"
std::string anisotropic_name(int level);              // "Выключено", "8x"
std::string shadow_name(std::string_view level);      // "Disable" "Выключено", …, else "Error"
std::string shadow_resolution_name(std::string_view level);  // "Low" "Низкое", …, else "Error"
std::string quality_name(std::string_view level);     // "Fastest" "Минимум", …, else "Error"
std::string resolution_name(platform::Resolution r);  // "1920 x 1080"

// ---- Stored keys --------------------------------------------------------------------------------------

inline constexpr std::string_view kShadowQualityKey = "shadowQuality";
inline constexpr std::string_view kVSyncKey = "vSync";
inline constexpr std::string_view kAliasingKey = "aliasing";
inline constexpr std::string_view kTexResKey = "texRes";
inline constexpr std::string_view kShadowResKey = "shadowRes";
inline constexpr std::string_view kAnisoKey = "aniso";

// ---- Presets --------------------------------------------------------------------------------------------

struct GraphicsPreset {
    int vsync;
    int anti_aliasing;
    int texture_reduction;
    std::string_view shadows;
    std::string_view shadow_resolution;
    int anisotropic_choice;          // index into Setttings::af
};
// Presets 0 to 5, lowest first.
const std::array<GraphicsPreset, 6>& graphics_presets();

class Setttings final : public platform::ComponentOf<Setttings> {
public:
    using NodeRef = platform::Ref<platform::Node>;

    // ---- View ------------------------------------------------------------------------------------
    NodeRef resolutions, qualityPreset, antiAliasing, shadowQuality, shadowRes, textureRes, anisotropic;  // drop-downs
    NodeRef vSyncToggle, fullscreenToggle;  // toggles
    NodeRef applyButton, revertButton;
    NodeRef PlText;                         // the sign-in status
    NodeRef authButton;                     // available while not signed in
    NodeRef Textt;                          // hidden while a sign-in is on its way
    NodeRef soundToggle, sortHandToggle;    // per-device choices, stored at once
    NodeRef transferPanel, transferText;    // the transfer code's dialog and its text

    // ---- State -----------------------------------------------------------------------------------
    std::vector<int> aliasing{0, 2, 4, 8};
    std::vector<int> texRes{0, 1, 2, 3};
    std::vector<int> af{0, 2, 4, 8, 16};
    std::vector<std::string> shadowQualityList, shadowResolutionList, qualityNamesList;
    std::vector<platform::Resolution> resolutionsList;
    int aniso = 16;

    static constexpr std::string_view kSignedIn = "ПОДКЛЮЧЕНО";
    static constexpr std::string_view kNotSignedIn = "Не подключено";
    static constexpr std::string_view kTransferAsked = "Получаем код переноса…";

    // ---- Operations ------------------------------------------------------------------------------
    void ApplyPresets();                 // a new choice of preset: the platform's level, then the preset
    void PresetsSettings();              // the chosen preset's options; the choices follow the platform
    void ApplySettings();                // the individual options, then Save
    void Save();
    void AnisoFiltering(int value);      // ≤ 0 off, else forced on within [value, 16]
    void Auth();                         // signs in to the game services, unless signed in
    void CloseSettings();                // hides the panel
    void AskTransferCode();              // opens the dialog and asks the server for a code
    void ShowTransferCode(std::string_view digits);  // the server's code, in the open dialog

    // ---- Component -------------------------------------------------------------------------------
    void awake() override;               // the panel's creation: status, lists, stored options, choices

private:
    platform::GraphicsSettings& graphics();
    void load();
    void build_choices();
    void refresh_choices();
    void wire();
    void wire_device_choices();
    static int index_of(const std::vector<std::string>& names, std::string_view name);
};

} // namespace durak::lobby
