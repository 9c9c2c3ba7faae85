#pragma once
// The desktop's GraphicsSettings. Resolutions and full screen come from SDL's display modes and act
// on the window; vertical sync acts on the SDL renderer (in place where SDL can, otherwise the
// window rebuilds its renderer); shadows, anti-aliasing, texture level and anisotropic filtering
// are held here and honoured by the renderer, which reads them every frame:
//   shadows           0 none, 1 a hard shadow under cards, 2 a soft one;
//   shadow resolution the size of the shadow's picture;
//   anti-aliasing     above 0, plain shapes get a one-pixel soft edge;
//   texture level     sprites painted at 1/2^level of their size;
//   anisotropic       above 0, the best filtering SDL's renderer offers.
// Out-of-range values are refused with a log line and change nothing.
//
// Ownership: the window owns the SDL objects and fills in the DisplayLink it shares with these
// settings; it clears the link when it closes, and the settings then only hold values.

#include <array>
#include <memory>

#include "platform/devices.h"

struct SDL_Window;
struct SDL_Renderer;

namespace durak::platform {

struct DisplayLink {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    bool rebuild_renderer = false;        // vertical sync changed where SDL cannot change it in place
};

class SdlGraphics final : public GraphicsSettings {
public:
    explicit SdlGraphics(std::shared_ptr<DisplayLink> link);

    // What set_quality_level applies for each of the six levels, lowest first.
    struct Preset {
        int vsync;
        int anti_aliasing;
        int texture_reduction;
        int shadows;
        int shadow_resolution;
        int anisotropic;                  // 0 off, else the minimum level (the maximum is 16)
    };
    static const std::array<Preset, 6>& presets();

    // ---- GraphicsSettings ----------------------------------------------------------------------------
    std::vector<Resolution> resolutions() const override;     // distinct display modes, smallest first
    Resolution current_resolution() const override;
    bool full_screen() const override;
    void set_resolution(Resolution resolution, bool full_screen) override;

    std::vector<std::string> quality_names() const override { return standard_quality_names(); }
    int quality_level() const override { return m_quality; }
    // Applies the level's preset; its anti-aliasing only with apply_expensive_changes.
    void set_quality_level(int level, bool apply_expensive_changes) override;

    std::vector<std::string> shadow_names() const override { return {"Disable", "HardOnly", "All"}; }
    int shadows() const override { return m_shadows; }
    void set_shadows(int level) override;
    std::vector<std::string> shadow_resolution_names() const override { return {"Low", "Medium", "High", "VeryHigh"}; }
    int shadow_resolution() const override { return m_shadow_resolution; }
    void set_shadow_resolution(int level) override;

    int anti_aliasing() const override { return m_anti_aliasing; }
    void set_anti_aliasing(int samples) override;
    int texture_reduction() const override { return m_texture_reduction; }
    void set_texture_reduction(int level) override;
    int vsync_count() const override { return m_vsync; }
    void set_vsync_count(int count) override;
    void set_anisotropic(int min_level, int max_level) override;
    std::pair<int, int> anisotropic() const override { return m_anisotropic; }

private:
    std::shared_ptr<DisplayLink> m_link;
    Resolution m_resolution{1280, 720};   // what was last asked for, shown while there is no window
    bool m_full_screen = false;
    int m_quality = 3;
    int m_shadows = 2;
    int m_shadow_resolution = 1;
    int m_anti_aliasing = 0;
    int m_texture_reduction = 0;
    int m_vsync = 1;
    std::pair<int, int> m_anisotropic{0, 0};
};

} // namespace durak::platform
