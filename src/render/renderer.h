#pragma once
// The renderer: draws the engine's world through its camera into an SDL renderer, every frame.
// Active nodes are drawn depth first in child order (roots by draw order, then age), each with its
// rectangle transform, colour and opacity, then its user-interface parts: image (a sprite, or a
// plain rectangle in the node's colour), slider, toggle, drop-down, text input and text. A scroll
// area clips its children to its viewport. An open drop-down list and the caret of the focused
// text input come from the engine's Widgets and are drawn on top.
//
// A frame is first recorded as a DrawList and then drawn. Over SDL's software renderer two things
// make that fast: a target that keeps its pixels (set_retained) is redrawn only where this frame's
// list differs from the last one's, and a command that keeps coming back (a rotated card, a scaled
// picture, a panel, a tinted text) is baked into a texture of its own size and copied 1:1.
//
// Like Dear ImGui's SDL renderer backend it is a thin seam with one state object and three calls,
// and it leaves the SDL renderer as it found it (viewport, clip, draw colour and blend mode).
// Ownership: the SDL renderer is the caller's and must outlive shutdown(); the textures, fonts
// and caches are the Renderer's.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/engine.h"
#include "platform/result.h"
#include "platform/widgets.h"
#include "render/draw_list.h"
#include "render/layout.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace durak::render {

class BakedCache;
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
    void draw(platform::Engine& engine, const platform::Widgets* widgets = nullptr);
    // The target keeps its pixels from one draw() to the next and nothing else draws into the
    // viewport: draw() then clears (to black) and redraws only where the picture changed. Off at
    // first: the caller clears the target before every draw().
    void set_retained(bool retained);
    bool retained() const { return m_retained; }
    // The target's pixels are lost (cleared, resized): the next draw() redraws all of the viewport.
    void invalidate() { m_invalid = true; }
    // Paints a sprite now instead of when it is first seen: a card face takes several
    // milliseconds, so a loading screen may prepare a deck before the table shows it.
    void prepare(std::string_view sprite);

    // ---- For benchmarks and the demo ----------------------------------------------------------------
    struct FrameStats {
        int nodes = 0;                  // nodes visited
        int quads = 0;                  // draw commands recorded
        int drawn = 0;                  // commands drawn (each time it is, per damaged rectangle)
        std::int64_t redrawn_pixels = 0;  // pixels of the viewport drawn anew
        int sprites_painted = 0;        // since init
        int texts_rendered = 0;         // since init
        int baked = 0;                  // pictures baked since init
        int layered = 0;                // leading commands drawn from the layer
        int textures = 0;               // textures the caches hold
        std::size_t texture_bytes = 0;  // their pixels, 4 bytes each: the sum of
        std::size_t sprite_bytes = 0;   //   the painted sprites,
        std::size_t text_bytes = 0;     //   the rendered texts,
        std::size_t baked_bytes = 0;    //   the baked pictures
        std::size_t layer_bytes = 0;    //   and the layer
    };
    const FrameStats& stats() const { return m_stats; }
    // Executes whatever SDL still queues of the drawing, so a benchmark times all of it.
    void flush();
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

    void quad(const TextureRef& texture, const Affine2& to_screen, Vec2 lo, Vec2 hi, Vec2 uv0, Vec2 uv1,
              platform::Color color);
    void plain(const Affine2& to_screen, Vec2 lo, Vec2 hi, platform::Color color);
    void sprite(const std::string& name, const Affine2& to_screen, Vec2 lo, Vec2 hi, platform::Color color);
    void nine_slice(const TextureRef& texture, int border, Vec2 texture_size, const Affine2& to_screen, Vec2 lo,
                    Vec2 hi, platform::Color color);
    void placeholder(const Affine2& to_screen, Vec2 lo, Vec2 hi);
    void set_clip(const PixelRect& clip) { m_clip = clip; }
    // How light the background under a drop-down's or input's text is (its picture times its colour).
    float background_luminance(const platform::Node& node, platform::Color color);

    // Drawing the recorded list: into the damaged rectangles, each command clipped to its own clip
    // and to the rectangle; `shift` moves it, `replace` writes its pixels instead of blending them.
    void draw_list(const Damage& damage);
    void draw_range(std::size_t from, std::size_t to, const PixelRect& rect);
    void draw_command(const DrawCommand& command, const PixelRect& rect);
    void execute(const DrawCommand& command, Vec2 shift, bool replace);
    void apply_clip(const PixelRect& clip);
    void fill_black(const PixelRect& rect);
    // The last command in [from, to) that is opaque over all of `rect`, or `to` when none is.
    std::size_t opaque_cover(std::size_t from, std::size_t to, const PixelRect& rect) const;

    // The layer: a texture of the view holding the picture of the leading commands that have not
    // changed for half a second, so that redrawing a place starts from one copy of it instead of
    // everything under what moved there. Kept in step with the list before the frame is drawn.
    void update_layer();
    bool target_layer();
    void drop_layer();

    SDL_Renderer* m_target = nullptr;
    std::unique_ptr<Fonts> m_fonts;
    std::unique_ptr<SpriteCache> m_sprites;
    std::unique_ptr<TextCache> m_texts;
    std::unique_ptr<BakedCache> m_baked;      // over SDL's software renderer only

    // The frame being recorded and the last one drawn, and what differs between them.
    DrawList m_lists[2];
    DrawList* m_now = &m_lists[0];
    DrawList* m_before = &m_lists[1];
    DamageFinder m_finder;
    Damage m_damage;
    bool m_retained = false;
    bool m_invalid = true;
    std::vector<std::uint32_t> m_ages[2];     // per command of each list: frames it has not changed
    std::vector<std::uint32_t>* m_age_now = &m_ages[0];
    std::vector<std::uint32_t>* m_age_before = &m_ages[1];
    TextureRef m_layer;
    std::size_t m_layer_count = 0;           // leading commands of the last list the layer holds
    std::vector<PixelRect> m_raw_rects;
    Damage m_layer_damage;
    std::vector<platform::Node*> m_roots;
    std::vector<Vertex> m_shifted;
    TriangleList m_triangles;
    PixelRect m_applied_clip;
    bool m_clip_known = false;

    // Per frame.
    Affine2 m_camera;
    PixelRect m_view;
    PixelRect m_clip;
    float m_ui_scale = 1;          // viewport height / kDesignHeight
    float m_feather = 0;           // width in pixels of the soft edge of plain shapes; 0: hard edges
    int m_shadows = 0;             // 0 off, 1 hard, 2 soft
    int m_shadow_resolution = 1;
    double m_seconds = 0;          // the engine's clock, for the caret
    const platform::Widgets* m_widgets = nullptr;
    FrameStats m_stats;
};

} // namespace durak::render
