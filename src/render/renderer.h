#pragma once
// The renderer: draws the engine's world through its camera into an SDL renderer, every frame.
// Active nodes are drawn depth first in child order (roots in order), each with its rectangle
// transform, colour and opacity, then its user-interface parts: image (a sprite, or a plain
// rectangle in the node's colour), slider, toggle, drop-down, text input and text. A scroll area
// clips its children to its viewport. An open drop-down list and the caret of the focused text
// input come from the window's Controls and are drawn on top.
//
// Like Dear ImGui's SDL renderer backend it is a thin seam with one state object and three calls,
// and it leaves the SDL renderer as it found it (viewport, clip, draw colour and blend mode).
// Ownership: the SDL renderer is the caller's and must outlive shutdown(); the textures, fonts
// and caches are the Renderer's.

#include <memory>
#include <string_view>

#include "platform/engine.h"
#include "platform/result.h"
#include "render/controls.h"
#include "render/layout.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace durak::render {

class Fonts;
class SpriteCache;
class TextCache;

// Sprites are designed for a picture 1080 pixels high: nine-slice borders keep that size in
// pixels per 1080 of the viewport's height, whatever the node's scale.
inline constexpr float kDesignHeight = 1080;

class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // ---- Life ------------------------------------------------------------------------------------------
    // Starts drawing into `target`; without the fonts (logged) texts are not drawn.
    platform::Status init(SDL_Renderer* target);
    // Destroys every texture; init may be called again (with a new SDL renderer, for one).
    void shutdown();
    bool ready() const { return m_target != nullptr; }

    // ---- Drawing --------------------------------------------------------------------------------------
    // One frame of the world into the current viewport, which must be camera.screen_size large.
    // Reads the engine's graphics settings for shadows, anti-aliasing, texture level and filtering.
    void draw(platform::Engine& engine, const Controls* controls = nullptr);
    // Paints a sprite now instead of when it is first seen: a card face takes several
    // milliseconds, so a loading screen may prepare a deck before the table shows it.
    void prepare(std::string_view sprite);

    // ---- For benchmarks and the demo ----------------------------------------------------------------
    struct FrameStats {
        int nodes = 0;            // nodes visited
        int quads = 0;            // geometry submissions
        int sprites_painted = 0;  // since init
        int texts_rendered = 0;   // since init
    };
    const FrameStats& stats() const { return m_stats; }
    const Fonts* fonts() const { return m_fonts.get(); }

private:
    struct Style;
    void draw_node(platform::Node& node, const Affine2& parent_world, const Style& inherited);
    void draw_image(const platform::Node& node, const Affine2& to_screen, Vec2 lo, Vec2 hi, platform::Color color);
    void draw_slider(const platform::Node& node, const Affine2& to_screen, Vec2 lo, Vec2 hi, platform::Color color);
    void draw_toggle(const platform::Node& node, const Affine2& to_screen, Vec2 lo, Vec2 hi, platform::Color color);
    void draw_dropdown(const platform::Node& node, const Affine2& to_screen, Vec2 lo, Vec2 hi, platform::Color color);
    void draw_input(const platform::Node& node, const Affine2& to_screen, Vec2 lo, Vec2 hi, platform::Color color);
    void draw_open_list(const platform::Node& dropdown);
    // Text inside [lo, hi]; returns its width in local units. shift moves it along x.
    float draw_label(std::string_view text, float font_size, bool bold, platform::TextAlign align, bool wrap,
                     const Affine2& to_screen, Vec2 lo, Vec2 hi, platform::Color color, float shift = 0);
    float label_width(std::string_view text, float font_size, bool bold, const Affine2& to_screen);

    void quad(SDL_Texture* texture, const Affine2& to_screen, Vec2 lo, Vec2 hi, Vec2 uv0, Vec2 uv1, platform::Color color);
    void plain(const Affine2& to_screen, Vec2 lo, Vec2 hi, platform::Color color);
    void sprite(const std::string& name, const Affine2& to_screen, Vec2 lo, Vec2 hi, platform::Color color);
    void nine_slice(SDL_Texture* texture, int border, Vec2 texture_size, const Affine2& to_screen, Vec2 lo, Vec2 hi,
                    platform::Color color);
    void placeholder(const Affine2& to_screen, Vec2 lo, Vec2 hi);
    void set_clip(const PixelRect& clip);
    // How light the background under a drop-down's or input's text is (its picture times its colour).
    float background_luminance(const platform::Node& node, platform::Color color);

    SDL_Renderer* m_target = nullptr;
    std::unique_ptr<Fonts> m_fonts;
    std::unique_ptr<SpriteCache> m_sprites;
    std::unique_ptr<TextCache> m_texts;

    // Per frame.
    Affine2 m_camera;
    PixelRect m_view;
    PixelRect m_clip;
    float m_ui_scale = 1;          // viewport height / kDesignHeight
    bool m_feather = false;        // anti-aliased edges on plain shapes
    int m_shadows = 0;             // 0 off, 1 hard, 2 soft
    int m_shadow_resolution = 1;
    double m_seconds = 0;          // the engine's clock, for the caret
    const Controls* m_controls = nullptr;
    FrameStats m_stats;
};

} // namespace durak::render
