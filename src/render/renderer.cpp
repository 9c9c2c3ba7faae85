/*
 * Walks the engine's nodes once a frame, records what they look like as draw commands in screen
 * pixels, and then draws that list through SDL. Recording goes from draw_node through the widget
 * parts down to quad, plain and nine_slice, which append to m_now under the current m_clip. In
 * retained mode the list is compared with last frame's in m_before, and only the rectangles that
 * differ are drawn again. A non-null m_baked marks the software renderer and turns on whole-pixel
 * placement, baked pictures and the layer of steady commands. init must come first, and the lists
 * are swapped only after drawing.
 */
#include "render/renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/log.h"
#include "render/fonts.h"
#include "render/texture_cache.h"

namespace durak::render {

using platform::Color;
using platform::Node;
using platform::TextAlign;

namespace {

// The soft edge of plain shapes for each anti-aliasing level: 2, 4 and 8 samples soften over
// about one, one and a half and two and a half pixels; 0 keeps hard edges.
float feather_pixels(int samples)
{
    if (samples <= 0)
        return 0;
    if (samples >= 8)
        return 2.5f;
    // Levels in between take the step below them: 3 softens like 2, and 5 to 7 like 4.
    return samples >= 4 ? 1.6f : 0.9f;
}

// Unavailable buttons are drawn dimmed, with everything on them; a pressed one darker, the one
// under the mouse a little lighter.
constexpr float kDimColour = 0.55f, kDimAlpha = 0.75f;
constexpr float kPressed = 0.82f;
// A share of the way to white, not a factor: a channel of 0.5 becomes 0.5 + 0.5 * 0.08 = 0.54, and
// 1 stays 1.
constexpr float kHovered = 0.08f;

constexpr Color kAccent{0.96f, 0.65f, 0.14f, 1};
constexpr Color kToggleOn{0.18f, 0.62f, 0.27f, 1};
constexpr Color kDarkInk{0.12f, 0.13f, 0.17f, 1};

// Rounds to the nearest byte, so an alpha below about 0.002 becomes 0 and the recording methods
// drop the shape. Their tests for a full 255 also work on these bytes, not on the floats.
SDL_Color to_sdl(Color c)
{
    auto b = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

// White counts as "no colour chosen" for sliders and toggles, which then use their own accent.
// Alpha is left out, so a fading white widget keeps its accent.
bool is_white(Color c) { return c.r > 0.99f && c.g > 0.99f && c.b > 0.99f; }

} // namespace

// How the buttons above a node change its colours. draw_node copies it for each node and hands the
// copy to the children, so a flag once set holds for the whole subtree and does not leak to
// siblings.
struct Renderer::Style {
    bool dim = false;
    bool pressed = false;
    bool hovered = false;

    Color apply(Color c) const
    {
        // The order is a ranking: a disabled button inside a hovered one is drawn dim. Only
        // dimming touches alpha.
        if (dim)
            return {c.r * kDimColour, c.g * kDimColour, c.b * kDimColour, c.a * kDimAlpha};
        if (pressed)
            return {c.r * kPressed, c.g * kPressed, c.b * kPressed, c.a};
        if (hovered)
            return {c.r + (1 - c.r) * kHovered, c.g + (1 - c.g) * kHovered, c.b + (1 - c.b) * kHovered, c.a};
        return c;
    }
};

Renderer::Renderer() = default;

// The SDL renderer has to be alive still, because shutdown destroys textures that belong to it.
Renderer::~Renderer() { shutdown(); }

// Fails only without a target, and then leaves an earlier setup as it was. Missing fonts are
// logged and drawing goes on without texts. It may be called again for another target.
platform::Status Renderer::init(SDL_Renderer* target)
{
    if (!target)
        return platform::Error{"render: no SDL renderer to draw into"};
    shutdown();
    m_target = target;
    auto fonts = Fonts::open();
    if (fonts)
        m_fonts = std::move(*fonts);
    else
        platform::log("render: texts will not be drawn: ", fonts.error());
    // Both caches receive the bare pointer to the fonts, which is why the fonts are opened before
    // them and released after them in shutdown.
    m_sprites = std::make_unique<SpriteCache>(target, m_fonts.get());
    m_texts = std::make_unique<TextCache>(target, m_fonts.get());
    // Only the software renderer gains from baking: everything else scales and turns on a GPU.
    SDL_RendererInfo info{};
    // Both flags are needed: baking and the layer draw into textures, which a renderer without
    // target textures cannot do.
    if (SDL_GetRendererInfo(target, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) &&
        (info.flags & SDL_RENDERER_TARGETTEXTURE))
        m_baked = std::make_unique<BakedCache>(target);
    m_invalid = true;
    return platform::ok_status();
}

// Releases in the reverse order of init. A second call finds everything empty and does nothing
// more, so the destructor can follow an explicit shutdown.
void Renderer::shutdown()
{
    drop_layer();
    m_baked.reset();
    m_texts.reset();
    m_sprites.reset();
    m_fonts.reset();
    m_target = nullptr;
    // Recorded commands name textures that are gone now, so neither list may survive to be
    // compared or drawn.
    m_lists[0].clear({});
    m_lists[1].clear({});
    m_invalid = true;
}

// Retained means that the target still holds the last frame's pixels when draw is called. After a
// switch that cannot be relied on, so the next frame is drawn in full.
void Renderer::set_retained(bool retained)
{
    m_retained = retained;
    m_invalid = true;
}

// ---- A frame -------------------------------------------------------------------------------------

void Renderer::draw(platform::Engine& engine, const platform::Widgets* widgets)
{
    if (!m_target)
        return;

    // Save what the caller set, as the SDL backends of Dear ImGui do, and put it back at the end.
    SDL_Rect saved_viewport, saved_clip;
    SDL_RenderGetViewport(m_target, &saved_viewport);
    // Asked separately from the rectangle, because an empty rectangle alone cannot tell "no
    // clipping" from "clip everything".
    SDL_bool saved_clip_on = SDL_RenderIsClipEnabled(m_target);
    SDL_RenderGetClipRect(m_target, &saved_clip);
    Uint8 saved_r, saved_g, saved_b, saved_a;
    SDL_GetRenderDrawColor(m_target, &saved_r, &saved_g, &saved_b, &saved_a);
    SDL_BlendMode saved_blend;
    SDL_GetRenderDrawBlendMode(m_target, &saved_blend);

    platform::GraphicsSettings& graphics = engine.graphics();
    // Settings are read anew every frame, so a change in the options takes effect without another
    // init.
    m_sprites->configure(graphics.texture_reduction(), graphics.anisotropic().first > 0);
    m_feather = feather_pixels(graphics.anti_aliasing());
    m_shadows = std::clamp(graphics.shadows(), 0, 2);
    m_shadow_resolution = graphics.shadow_resolution();
    m_seconds = engine.time();
    m_widgets = widgets;
    // m_before carries the view it was recorded for. A resized window makes its pixels useless,
    // and so does the first frame after init, when the list was cleared with an empty view.
    if (!(m_before->view() == PixelRect{0, 0, saved_viewport.w, saved_viewport.h}))
        m_invalid = true;

    m_camera = camera_matrix(engine.camera());
    m_view = {0, 0, saved_viewport.w, saved_viewport.h};
    // Screen pixels per design unit of height, used for nine-slice borders. The minimum of 1 keeps
    // it above zero for a viewport without height.
    m_ui_scale = static_cast<float>(std::max(1, saved_viewport.h)) / kDesignHeight;
    m_stats.nodes = 0;
    m_stats.quads = 0;
    m_stats.drawn = 0;
    m_stats.redrawn_pixels = 0;
    // Recording starts here. The list has to be empty and m_clip set before the first node, since
    // each command takes the clip of that moment with it.
    m_now->clear(m_view);
    set_clip(m_view);

    // Roots by draw order, then age: insertion sort keeps equal orders as they were made and
    // allocates nothing once the list has its capacity.
    m_roots.clear();
    for (std::size_t i = 0; i < engine.root_count(); ++i)
        if (Node* root = engine.root(i)) {
            m_roots.push_back(root);
            // The strict comparison stops at an equal order: roots of order 2, 1, 2 end as 1, 2, 2
            // with the older 2 still in front of the newer one.
            for (std::size_t j = m_roots.size() - 1; j > 0 && m_roots[j - 1]->draw_order() > root->draw_order(); --j)
                std::swap(m_roots[j], m_roots[j - 1]);
        }
    Style none;
    for (Node* root : m_roots)
        draw_node(*root, Affine2{}, none);

    // An open list is recorded last and under the full view, so it lies over every root and is not
    // cut by the scroll area its dropdown may sit in.
    set_clip(m_view);
    if (widgets)
        if (const Node* open = widgets->open_dropdown())
            draw_open_list(*open);
    m_stats.quads = static_cast<int>(m_now->commands().size());

    // The caller may have changed SDL's clip since the last frame, so the remembered one must not
    // be believed.
    m_clip_known = false;
    // Needs both lists as they are before the swap below. Besides the damage it yields the matches
    // that update_layer uses.
    if (m_retained)
        m_finder.find(*m_before, *m_now, m_damage);
    // A full redraw overrides whatever damage was found. The matches stay valid.
    if (!m_retained || m_invalid) {
        m_damage.full = true;
        m_damage.rects.clear();
    }
    // The layer stands for black under the leading commands: only a target that is the
    // renderer's own may start from it.
    if (m_baked && m_retained)
        update_layer();
    else if (m_layer.texture)
        drop_layer();
    // After update_layer, because it copies from the layer as m_layer_count describes it, and
    // before the swap, because it reads m_now.
    draw_list(m_damage);
    std::swap(m_now, m_before);
    // Ages are indexed by command number, so they change places together with the list they belong
    // to.
    std::swap(m_age_now, m_age_before);
    m_invalid = false;

    m_texts->end_frame();
    if (m_baked)
        m_baked->end_frame();
    m_stats.sprites_painted = m_sprites->painted();
    m_stats.texts_rendered = m_texts->rendered();
    m_stats.baked = m_baked ? m_baked->baked() : 0;
    m_stats.layered = static_cast<int>(m_layer_count);
    m_stats.textures = static_cast<int>(m_sprites->textures() + m_texts->size() + (m_baked ? m_baked->size() : 0));
    m_stats.sprite_bytes = m_sprites->bytes();
    m_stats.text_bytes = m_texts->bytes();
    m_stats.baked_bytes = m_baked ? m_baked->bytes() : 0;
    m_stats.layer_bytes = texture_bytes(m_layer);
    m_stats.texture_bytes = m_stats.sprite_bytes + m_stats.text_bytes + m_stats.baked_bytes + m_stats.layer_bytes;
    if (m_layer.texture)
        ++m_stats.textures;

    // A null rectangle switches clipping off, where the saved one would switch it on and hide
    // everything if it is empty.
    SDL_RenderSetClipRect(m_target, saved_clip_on ? &saved_clip : nullptr);
    SDL_SetRenderDrawColor(m_target, saved_r, saved_g, saved_b, saved_a);
    SDL_SetRenderDrawBlendMode(m_target, saved_blend);
    SDL_RenderSetViewport(m_target, &saved_viewport);
}

// SDL may queue drawing calls, and this sends them on for a caller that is about to use the target
// by other means.
void Renderer::flush()
{
    if (m_target)
        SDL_RenderFlush(m_target);
}

// Asks for the sprite ahead of the frame that shows it and ignores the entry. Before init there is
// no cache and nothing happens.
void Renderer::prepare(std::string_view sprite)
{
    if (m_sprites)
        m_sprites->get(std::string(sprite));
}

// Records the node's own parts first and its children after them, so children lie on top. An
// inactive node, or one about to be destroyed, hides its whole subtree.
void Renderer::draw_node(Node& node, const Affine2& parent_world, const Style& inherited)
{
    if (!node.active_self() || node.destroy_requested())
        return;
    ++m_stats.nodes;
    // A root takes its own matrix alone, and the identity passed in by draw goes unused.
    Affine2 world = node.parent() ? parent_world * node.local_matrix() : node.local_matrix();
    Affine2 to_screen = m_camera * world;
    Vec2 lo = node.rect_min(), hi = node.rect_max();

    Style style = inherited;
    // Only interactable buttons can look pressed or hovered. The flags add to the inherited ones,
    // so an enabled button inside a disabled one still looks dim.
    if (const platform::Button* button = node.button()) {
        if (!button->interactable)
            style.dim = true;
        else if (m_widgets && m_widgets->pressed_button() == &node)
            style.pressed = true;
        else if (m_widgets && m_widgets->hovered_button() == &node)
            style.hovered = true;
    }
    Color color = style.apply(node.color());

    // The upright box around the node, larger than the node itself when it is turned. Being
    // outside the clip skips only the node's own parts: children are visited anyway, as they may
    // reach beyond their parent.
    PixelRect box = bounding_rect(screen_quad(to_screen, lo, hi));
    if (!intersection(box, m_clip).empty()) {
        // The order is the stacking: the image lies lowest and the text highest.
        if (node.image())
            draw_image(node, to_screen, lo, hi, color);
        if (node.slider())
            draw_slider(node, to_screen, lo, hi, color);
        if (node.toggle())
            draw_toggle(node, to_screen, lo, hi, color);
        if (node.dropdown())
            draw_dropdown(node, to_screen, lo, hi, color);
        if (node.text_input())
            draw_input(node, to_screen, lo, hi, color);
        if (const platform::Text* text = node.text())
            draw_label(text->text, text->font_size, text->bold, text->align, text->wrap, to_screen, lo, hi, color);
    }

    // A scroll area narrows the clip for its children to its box. Intersecting with the current
    // clip keeps nested areas inside their outer ones, and the old clip must come back before the
    // next sibling is recorded.
    bool clips = node.scroll_area() != nullptr;
    PixelRect outer = m_clip;
    if (clips)
        set_clip(intersection(m_clip, box));
    for (std::size_t i = 0; i < node.child_count(); ++i)
        if (Node* child = node.child(i))
            draw_node(*child, world, style);
    if (clips)
        set_clip(outer);
}

// ---- Parts ---------------------------------------------------------------------------------------

void Renderer::draw_image(const Node& node, const Affine2& to_screen, Vec2 lo, Vec2 hi, Color color)
{
    const platform::Image& image = *node.image();
    float fill = std::clamp(image.fill_amount, 0.0f, 1.0f);
    if (fill <= 0)
        return;
    if (image.sprite.empty()) {
        plain(to_screen, {lo.x, lo.y}, {lo.x + (hi.x - lo.x) * fill, hi.y}, color);
        return;
    }
    const SpriteCache::Entry& entry = m_sprites->get(image.sprite);
    // No info means that the sprite's name is unknown, which is made visible. A known sprite that
    // merely has no texture falls back to a rectangle in the node's colour.
    if (!entry.info) {
        placeholder(to_screen, lo, hi);
        return;
    }
    if (!entry.texture.texture) {
        plain(to_screen, lo, hi, color);
        return;
    }
    const SpriteInfo& info = *entry.info;
    // A 250 × 350 picture in a 100 × 100 rectangle: want is 0.714, the rectangle is wider, so nw
    // is 71.4 and lo.x moves in by 14.3. The signs keep a mirrored rectangle mirrored.
    if (image.preserve_aspect && info.height > 0 && hi.y != lo.y) {
        // Fit the picture inside the rectangle, centred.
        float want = static_cast<float>(info.width) / static_cast<float>(info.height);
        float w = hi.x - lo.x, h = hi.y - lo.y;
        if (std::fabs(w / h) > want) {
            float nw = std::fabs(h) * want * (w < 0 ? -1.0f : 1.0f);
            lo.x += (w - nw) / 2;
            hi.x = lo.x + nw;
        } else {
            float nh = std::fabs(w) / want * (h < 0 ? -1.0f : 1.0f);
            lo.y += (h - nh) / 2;
            hi.y = lo.y + nh;
        }
    }
    bool card = info.kind == SpriteKind::CardFace || info.kind == SpriteKind::CardBack;
    // Cards, avatars and panels stand off what lies under them.
    bool casts = card || info.kind == SpriteKind::Avatar || info.kind == SpriteKind::DeckCosmetic ||
                 (info.kind == SpriteKind::Ui && info.name.starts_with("panel"));
    // Recorded before the picture itself, so it ends up underneath. Nearly invisible pictures cast
    // none.
    if (casts && m_shadows > 0 && color.a > 0.05f) {
        // The shadow picture has a margin of 25 around a 250 × 350 card; light falls from the top
        // left, so the shadow sits a little right of and below the card, on the screen.
        const TextureRef& shadow = m_sprites->shadow(m_shadows == 2, m_shadow_resolution);
        if (shadow.texture) {
            // The margins as shares of the card: a card of 100 × 140 units gets 10 on every side.
            // They carry the sign of the rectangle's size, so a mirrored card's shadow still grows
            // outwards.
            float mx = (hi.x - lo.x) * 0.1f, my = (hi.y - lo.y) * (25.0f / 350.0f);
            float card_pixels = std::fabs(hi.y - lo.y) * pixels_per_unit(to_screen).y;
            // In screen pixels: a card 200 pixels high has its shadow 4 to the right and 6 down.
            float dx = card_pixels * 0.02f, dy = card_pixels * 0.03f;
            if (!card) {
                // A panel's shadow keeps a card's margin and offset, not one grown with its size.
                float units = std::min(std::fabs(hi.x - lo.x), std::fabs(hi.y - lo.y));
                // A panel of 600 × 400 units would get a side margin of 60 by the card's rule and
                // gets 40, a tenth of its shorter side.
                mx = std::copysign(std::min(std::fabs(mx), units * 0.1f), mx);
                my = std::copysign(std::min(std::fabs(my), units * 0.1f), my);
                float side = units * pixels_per_unit(to_screen).y;
                // The caps of 6 and 9 pixels are reached when the shorter side is 300 pixels on
                // the screen.
                dx = std::min(side * 0.02f, 6.0f);
                dy = std::min(side * 0.03f, 9.0f);
            }
            // The offset is added to the translation, after any rotation, so a turned card's
            // shadow still falls to the lower right.
            Affine2 moved = to_screen;
            moved.tx += dx;
            moved.ty += dy;
            quad(shadow, moved, {lo.x - mx, lo.y - my}, {hi.x + mx, hi.y + my}, {0, 0}, {1, 1},
                 {0, 0, 0, (m_shadows == 2 ? 0.45f : 0.35f) * color.a});
        }
    }
    // Only a complete picture keeps fixed borders. A partly filled one is cut from the stretched
    // picture below.
    if (info.border > 0 && fill >= 1) {
        nine_slice(entry.texture, info.border, {static_cast<float>(info.width), static_cast<float>(info.height)},
                   to_screen, lo, hi, color);
        return;
    }
    if (fill < 1 && m_baked && to_screen.b == 0 && to_screen.c == 0) {
        // The filled part is the whole picture at the same scale, cut off: drawn so, it is one
        // picture for every fill, baked once, instead of one picture a frame while a bar fills.
        Quad part = screen_quad(to_screen, lo, {lo.x + (hi.x - lo.x) * fill, hi.y});
        PixelRect keep = bounding_rect(part);
        // The screen position where the filled part ends. Rounding it gives the clip a clean edge:
        // for a picture from pixel 10, 100 pixels wide and filled to 0.256, the edge 35.6 becomes
        // 36 and the clip is 26 wide.
        float edge = to_screen.apply({lo.x + (hi.x - lo.x) * fill, lo.y}).x;
        if (to_screen.a >= 0)
            keep.w = static_cast<int>(std::lround(edge)) - keep.x;
        else {
            // Mirrored on the screen, the filled part ends on the left, so the right end is held
            // and the left one moves.
            int right = keep.x + keep.w;
            keep.x = static_cast<int>(std::lround(edge));
            keep.w = right - keep.x;
        }
        PixelRect outer = m_clip;
        set_clip(intersection(m_clip, keep));
        quad(entry.texture, to_screen, lo, hi, {0, 0}, {1, 1}, color);
        set_clip(outer);
        return;
    }
    // The rectangle and its u range are shortened by the same share, so the picture is cut off and
    // not squeezed.
    quad(entry.texture, to_screen, lo, {lo.x + (hi.x - lo.x) * fill, hi.y}, {0, 0}, {fill, 1}, color);
}

void Renderer::draw_slider(const Node& node, const Affine2& to_screen, Vec2 lo, Vec2 hi, Color color)
{
    const platform::Slider& slider = *node.slider();
    float h = hi.y - lo.y;
    float handle = std::fabs(h);
    float mid = (lo.y + hi.y) / 2;
    float track = handle * 0.18f;
    // The knob is as wide as the node is high and stays inside the node. For 200 × 20 units at
    // 0.25, x is 10 + 180 * 0.25 = 55. A node narrower than its knob leaves it at the left end.
    float x = lo.x + handle / 2 + std::max(0.0f, (hi.x - lo.x) - handle) * std::clamp(slider.normalized(), 0.0f, 1.0f);
    Color fill = is_white(color) ? Color{kAccent.r, kAccent.g, kAccent.b, color.a} : color;
    sprite("bar", to_screen, {lo.x + handle * 0.25f, mid - track}, {hi.x - handle * 0.25f, mid + track},
           {0.16f, 0.18f, 0.24f, 0.9f * color.a});
    // The filled part ends under the middle of the knob, which is drawn next and hides the end.
    sprite("bar", to_screen, {lo.x + handle * 0.25f, mid - track}, {x, mid + track}, fill);
    sprite("knob", to_screen, {x - handle / 2, lo.y}, {x + handle / 2, hi.y}, {1, 1, 1, color.a});
}

void Renderer::draw_toggle(const Node& node, const Affine2& to_screen, Vec2 lo, Vec2 hi, Color color)
{
    // The box is a square at the left end of the node, as large as the shorter side allows and
    // centred vertically.
    float side = std::min(std::fabs(hi.y - lo.y), std::fabs(hi.x - lo.x));
    float mid = (lo.y + hi.y) / 2;
    Vec2 blo{lo.x, mid - side / 2}, bhi{lo.x + side, mid + side / 2};
    if (node.toggle()->is_on()) {
        Color on = is_white(color) ? Color{kToggleOn.r, kToggleOn.g, kToggleOn.b, color.a} : color;
        sprite("checkbox", to_screen, blo, bhi, on);
        sprite("checkmark", to_screen, blo, bhi, {1, 1, 1, color.a});
    } else {
        sprite("checkbox", to_screen, blo, bhi, color);
    }
}

void Renderer::draw_dropdown(const Node& node, const Affine2& to_screen, Vec2 lo, Vec2 hi, Color color)
{
    const platform::Dropdown& dropdown = *node.dropdown();
    // A node with an image has had it drawn already by draw_node, and a field on top would cover
    // it. draw_input does the same.
    if (!node.image())
        sprite("field", to_screen, lo, hi, color);
    float h = std::fabs(hi.y - lo.y);
    // Dark ink on light backgrounds and white on dark ones. It fades with the node through the
    // alpha below.
    Color ink = background_luminance(node, color) > 0.55f ? kDarkInk : Color{1, 1, 1, 1};
    ink.a *= color.a;
    int value = dropdown.value();
    // A value outside the options leaves the field without a label. The label stops one height
    // short of the right end, where the arrow stands.
    if (value >= 0 && value < static_cast<int>(dropdown.options.size()))
        draw_label(dropdown.options[static_cast<std::size_t>(value)], h * 0.45f, false, TextAlign::MiddleLeft, false,
                   to_screen, {lo.x + h * 0.3f, lo.y}, {hi.x - h, hi.y}, ink);
    float mid = (lo.y + hi.y) / 2;
    sprite("arrow_down", to_screen, {hi.x - h * 0.8f, mid - h * 0.22f}, {hi.x - h * 0.36f, mid + h * 0.22f}, ink);
}

void Renderer::draw_input(const Node& node, const Affine2& to_screen, Vec2 lo, Vec2 hi, Color color)
{
    const platform::TextInput& input = *node.text_input();
    if (!node.image())
        sprite("field", to_screen, lo, hi, color);
    float h = std::fabs(hi.y - lo.y);
    float pad = h * 0.3f;
    float size = h * 0.45f;
    Color ink = background_luminance(node, color) > 0.55f ? kDarkInk : Color{1, 1, 1, 1};
    ink.a *= color.a;
    Vec2 tlo{lo.x + pad, lo.y}, thi{hi.x - pad, hi.y};
    bool focused = m_widgets && m_widgets->focused_input() == &node;
    const std::string& text = input.text();

    PixelRect outer = m_clip;
    // Half the padding is left open on each side: sliding text cannot run over the field's border,
    // while the caret still has room beside the text.
    set_clip(intersection(m_clip, bounding_rect(screen_quad(to_screen, {lo.x + pad * 0.5f, lo.y}, {hi.x - pad * 0.5f, hi.y}))));
    float width = 0;
    // The width stays 0 here, so the caret stands at the start, in front of the placeholder.
    if (text.empty()) {
        if (!input.placeholder.empty())
            draw_label(input.placeholder, size, false, TextAlign::MiddleLeft, false, to_screen, tlo, thi,
                       {ink.r * 0.5f + 0.25f, ink.g * 0.5f + 0.25f, ink.b * 0.5f + 0.27f, ink.a * 0.8f});
    } else {
        // Text longer than the field slides left, so its end and the caret stay in view.
        float full = label_width(text, size, false, to_screen);
        float room = thi.x - tlo.x;
        // Text 130 units long in a room of 100 is shifted by -30. The returned width of 130 plus
        // the shift puts the caret at 100, the right end of the room. Without focus the start of
        // the text is shown instead.
        float shift = focused && full > room ? room - full : 0;
        width = draw_label(text, size, false, TextAlign::MiddleLeft, false, to_screen, tlo, thi, ink, shift) + shift;
    }
    // The caret shows for the first 0.55 of every second.
    if (focused && std::fmod(m_seconds, 1.0) < 0.55) {
        float mid = (lo.y + hi.y) / 2;
        float x = tlo.x + width + h * 0.03f;
        // The caret is at least 1.5 screen pixels wide, however small the field. The tiny minimum
        // keeps a scale of zero from dividing.
        plain(to_screen, {x, mid - h * 0.28f}, {x + std::max(h * 0.035f, 1.5f / std::max(1e-6f, pixels_per_unit(to_screen).x)), mid + h * 0.28f}, ink);
    }
    set_clip(outer);
}

// Runs after the walk over the nodes, so it builds the matrix from the dropdown's world matrix.
// m_widgets must be set, which draw has checked.
void Renderer::draw_open_list(const Node& node)
{
    const platform::Dropdown& dropdown = *node.dropdown();
    const platform::DropdownList& list = m_widgets->list();
    Affine2 to_screen = m_camera * node.world_matrix();
    Vec2 first_lo, first_hi, last_lo, last_hi;
    platform::dropdown_row_rect(node, list, 0, first_lo, first_hi);
    platform::dropdown_row_rect(node, list, list.rows - 1, last_lo, last_hi);
    // The smaller and the larger of the end rows, so the panel encloses the rows in whichever
    // direction they run.
    Vec2 lo{first_lo.x, std::min(first_lo.y, last_lo.y)}, hi{first_hi.x, std::max(first_hi.y, last_hi.y)};
    float h = std::fabs(first_hi.y - first_lo.y);
    sprite("panel_light", to_screen, {lo.x, lo.y - h * 0.08f}, {hi.x, hi.y + h * 0.08f}, {1, 1, 1, 1});
    int count = static_cast<int>(dropdown.options.size());
    for (int row = 0; row < list.rows; ++row) {
        // Rows count from the top of the visible window, options from the start of the list: with
        // first = 10, row 2 shows option 12.
        int option = list.first + row;
        if (option >= count)
            break;
        Vec2 rlo, rhi;
        platform::dropdown_row_rect(node, list, row, rlo, rhi);
        // The chosen option's mark wins over the one under the mouse.
        if (option == dropdown.value())
            sprite("bar", to_screen, {rlo.x + h * 0.12f, rlo.y + h * 0.08f}, {rhi.x - h * 0.12f, rhi.y - h * 0.08f},
                   {1.0f, 0.78f, 0.38f, 1});
        else if (row == m_widgets->hovered_row())
            sprite("bar", to_screen, {rlo.x + h * 0.12f, rlo.y + h * 0.08f}, {rhi.x - h * 0.12f, rhi.y - h * 0.08f},
                   {0.82f, 0.86f, 0.94f, 1});
        draw_label(dropdown.options[static_cast<std::size_t>(option)], h * 0.45f, false, TextAlign::MiddleLeft, false,
                   to_screen, {rlo.x + h * 0.3f, rlo.y}, {rhi.x - h * 0.3f, rhi.y}, kDarkInk);
    }
    if (count > list.rows) {
        // Where the shown rows lie in the whole list.
        float span = hi.y - lo.y;
        // With 20 options, 5 rows and first = 10, the bar reaches from one half to three quarters
        // of the way down. The test above also guarantees that count is not zero.
        float top = hi.y - span * static_cast<float>(list.first) / static_cast<float>(count);
        float bottom = hi.y - span * static_cast<float>(list.first + list.rows) / static_cast<float>(count);
        plain(to_screen, {hi.x - h * 0.12f, bottom}, {hi.x - h * 0.05f, top}, {0.45f, 0.48f, 0.56f, 0.8f});
    }
}

// ---- Text ----------------------------------------------------------------------------------------

namespace {

// Font pixel sizes are kept to this range; bigger text is rendered at the largest and scaled.
constexpr int kMinPixels = 3;
constexpr int kMaxPixels = 256;

} // namespace

// The width, in the node's units, that draw_label gives the same text without wrapping. draw_input
// relies on the two agreeing, so the steps for the pixel size have to stay alike in both.
float Renderer::label_width(std::string_view text, float font_size, bool bold, const Affine2& to_screen)
{
    Vec2 ppu = pixels_per_unit(to_screen);
    if (!m_texts || text.empty() || ppu.x <= 0 || ppu.y <= 0)
        return 0;
    float wanted = font_size * ppu.y;
    // Written as a negation so that a NaN is refused along with text below 3 pixels.
    if (!(wanted >= kMinPixels) || !std::isfinite(wanted))
        return 0;
    // Text is rendered at a whole size and scaled by the rest: 12.4 pixels are rendered at 12 and
    // stretched by 12.4 / 12, and 512 pixels at 256, doubled.
    int pixels = wanted > kMaxPixels ? kMaxPixels : static_cast<int>(std::lround(wanted));
    const TextCache::Entry& entry = m_texts->get(text, pixels, bold, 0, LineAlign::Left);
    return static_cast<float>(entry.width) * (wanted / static_cast<float>(pixels)) / ppu.x;
}

// Records one text block aligned inside lo..hi and returns its width in the node's units, without
// the shift. Returns 0 when there is nothing to draw.
float Renderer::draw_label(std::string_view text, float font_size, bool bold, TextAlign align, bool wrap,
                           const Affine2& to_screen, Vec2 lo, Vec2 hi, Color color, float shift)
{
    Vec2 ppu = pixels_per_unit(to_screen);
    if (!m_texts || text.empty() || color.a <= 0 || ppu.x <= 0 || ppu.y <= 0)
        return 0;
    float wanted = font_size * ppu.y;
    if (!(wanted >= kMinPixels) || !std::isfinite(wanted))
        return 0;
    int pixels = wanted > kMaxPixels ? kMaxPixels : static_cast<int>(std::lround(wanted));
    float k = wanted / static_cast<float>(pixels);
    // The box's width measured in rendered pixels: 600 screen pixels with k = 2 leave 300 to wrap
    // in.
    float wrap_pixels = std::fabs(hi.x - lo.x) * ppu.x / k;
    // 0 tells the text cache not to wrap, so a wrapped text gets at least 1.
    int wrap_width = wrap ? static_cast<int>(std::clamp(std::isfinite(wrap_pixels) ? wrap_pixels : 1.0f, 1.0f, 16384.0f)) : 0;
    LineAlign lines = line_align(align);
    const TextCache::Entry* found = &m_texts->get(text, pixels, bold, wrap_width, lines);
    // One word wider than its box (a long nickname) is cut in two by the wrap, which shows as a
    // block of more than one line (a line is about 1.2 pixel sizes high): it is drawn on one line at
    // the size that fits instead. Only such a text pays for the look at its unwrapped width.
    if (wrap_width > 0 && found->height > pixels * 3 / 2 && text.find_first_of(" \n") == std::string_view::npos) {
        const int one_line = m_texts->get(text, pixels, bold, 0, lines).width;
        // A word 160 pixels wide at size 20, with 100 to fit into, gives 0.97 * 20 * 100 / 160,
        // which is size 12. The 3 percent are room for widths that do not shrink exactly with the
        // size.
        const int fitting = static_cast<int>(0.97f * static_cast<float>(pixels) * static_cast<float>(wrap_width) /
                                             static_cast<float>(std::max(one_line, 1)));
        // k stays as it was, so the smaller font size also shows smaller. If it would fall below 3
        // screen pixels, the broken word is kept.
        if (one_line > wrap_width && fitting * k >= kMinPixels) {
            pixels = fitting;
            found = &m_texts->get(text, pixels, bold, 0, lines);
        }
    }
    const TextCache::Entry& entry = *found;
    if (!entry.texture.texture)
        return 0;
    float w = static_cast<float>(entry.width) * k / ppu.x;
    float h = static_cast<float>(entry.height) * k / ppu.y;

    float x0;
    switch (lines) {
    case LineAlign::Left: x0 = lo.x; break;
    case LineAlign::Right: x0 = hi.x - w; break;
    default: x0 = (lo.x + hi.x - w) / 2; break;
    }
    // Local y runs up, so the block hangs from its top: at hi.y for upper texts, at lo.y + h for
    // lower ones. In the middle of a box from 0 to 40, a block 20 high has its top at 30.
    float top;
    switch (align) {
    case TextAlign::UpperLeft:
    case TextAlign::UpperCenter:
    case TextAlign::UpperRight: top = hi.y; break;
    case TextAlign::LowerLeft:
    case TextAlign::LowerCenter:
    case TextAlign::LowerRight: top = lo.y + h; break;
    default: top = (lo.y + hi.y + h) / 2; break;
    }
    x0 += shift;
    quad(entry.texture, to_screen, {x0, top - h}, {x0 + w, top}, {0, 0}, {1, 1}, color);
    return w;
}

// ---- Recording -----------------------------------------------------------------------------------

namespace {

Vertex vertex(Vec2 p, SDL_Color c, float u, float v) { return {p.x, p.y, c.r, c.g, c.b, c.a, u, v}; }

bool whole(float v) { return std::floor(v) == v; }

// Corners as screen_quad gives them: bottom left, bottom right, top right, top left of the node.
bool axis_aligned(const Vertex* v)
{
    // Exact comparison: the slightest turn makes it false. A mirrored rectangle passes too, so
    // quad checks the direction on its own.
    return v[0].y == v[1].y && v[2].y == v[3].y && v[0].x == v[3].x && v[1].x == v[2].x;
}

bool grid_aligned(const Vertex* v)
{
    // The 16 points form an upright grid when every column has the x of the first row and every
    // row the y of its first point.
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            if (v[j * 4 + i].x != v[i].x || v[j * 4 + i].y != v[j * 4].y)
                return false;
    return true;
}

// SDL's software renderer copies an upright picture to whole pixels, dropping the fractions of its
// corner and its size. Rounding both first puts it where it belongs, by less than half a pixel, and
// makes a card in flight the same picture in every frame, drawn once and copied after.
void to_pixel_grid(Vertex* v)
{
    float x0 = std::min({v[0].x, v[1].x, v[2].x, v[3].x}), x1 = std::max({v[0].x, v[1].x, v[2].x, v[3].x});
    float y0 = std::min({v[0].y, v[1].y, v[2].y, v[3].y}), y1 = std::max({v[0].y, v[1].y, v[2].y, v[3].y});
    // Positions that are not finite or far beyond any screen are left alone.
    if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1) ||
        std::fabs(x0) > 1e7f || std::fabs(y0) > 1e7f || x1 - x0 > 1e7f || y1 - y0 > 1e7f)
        return;
    float nx0 = std::round(x0), ny0 = std::round(y0);
    // The size is rounded apart from the position: 10.4 to 60.8 becomes 10 to 60, and 10.6 to 61.0
    // becomes 11 to 61, both 50 wide. Rounding each end alone would give 51 and then 50, two
    // different pictures.
    float nx1 = nx0 + std::round(x1 - x0), ny1 = ny0 + std::round(y1 - y0);
    for (int i = 0; i < 4; ++i) {
        // x0 and y0 were picked from these very corners, so comparing for equality is exact. The
        // corners must be those of an upright rectangle.
        v[i].x = v[i].x == x0 ? nx0 : nx1;
        v[i].y = v[i].y == y0 ? ny0 : ny1;
    }
}

bool on_pixel_grid(const Vertex* v)
{
    for (int i = 0; i < 4; ++i)
        if (!whole(v[i].x) || !whole(v[i].y))
            return false;
    return true;
}

} // namespace

void Renderer::quad(const TextureRef& texture, const Affine2& m, Vec2 lo, Vec2 hi, Vec2 uv0, Vec2 uv1, Color color)
{
    // Texture rows run top down, local y runs up: the local top edge takes v = uv0.y.
    SDL_Color c = to_sdl(color);
    if (c.a == 0)
        return;
    Quad q = screen_quad(m, lo, hi);
    Vertex v[4] = {
        vertex(q.corner[0], c, uv0.x, uv1.y),
        vertex(q.corner[1], c, uv1.x, uv1.y),
        vertex(q.corner[2], c, uv1.x, uv0.y),
        vertex(q.corner[3], c, uv0.x, uv0.y),
    };
    bool aligned = axis_aligned(v);
    if (m_baked && upright_quad(v[0], v[1], v[2], v[3]))
        to_pixel_grid(v);
    // Tested after the rounding, so with m_baked an upright picture gets here on whole pixels.
    bool grid = aligned && on_pixel_grid(v);
    // A plain command is drawn directly by draw_command, without a baked picture: an upright
    // rectangle of one colour, or an untinted texture copied pixel for pixel.
    bool plain = false;
    if (!texture.texture) {
        plain = aligned;
    } else if (grid && c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255) {
        // One texel per pixel, the right way up: SDL copies the texture's pixels as they are.
        float w = v[1].x - v[0].x, h = v[0].y - v[3].y;
        // The texels covered by the uv range. A 64 × 64 texture over 64 × 64 pixels is plain, and
        // over 65 × 64 it is not.
        float tw = (uv1.x - uv0.x) * static_cast<float>(texture.width);
        float th = (uv1.y - uv0.y) * static_cast<float>(texture.height);
        plain = w > 0 && h > 0 && w == tw && h == th && whole(uv0.x * static_cast<float>(texture.width)) &&
                whole(uv0.y * static_cast<float>(texture.height));
    }
    // opaque_cover leaves out everything below such a command, so the flag is set only when the
    // whole-pixel rectangle hides what is under it. A wrong true would leave old pixels on the
    // screen.
    bool opaque = grid && c.a == 255 && (!texture.texture || texture.opaque);
    m_now->add(Shape::Quad, texture, v, 4, m_clip, plain, opaque);
}

void Renderer::plain(const Affine2& m, Vec2 lo, Vec2 hi, Color color)
{
    SDL_Color c = to_sdl(color);
    if (c.a == 0)
        return;
    Quad q = screen_quad(m, lo, hi);
    // Without a fringe the rectangle goes through quad, where it can be marked plain and opaque.
    if (m_feather <= 0) {
        quad({}, m, lo, hi, {0, 0}, {1, 1}, color);
        return;
    }
    // A fringe fading to nothing around the shape: every edge moves out along its outward normal
    // by the anti-aliasing's width, which smooths the edges of rotated rectangles.
    float area = 0;
    // Twice the signed area of the corners. Its sign gives their direction around the shape, so
    // the normals point outwards for mirrored nodes too.
    for (int i = 0; i < 4; ++i) {
        Vec2 a = q.corner[i], b = q.corner[(i + 1) % 4];
        area += a.x * b.y - b.x * a.y;
    }
    float side = area >= 0 ? 1.0f : -1.0f;
    Vec2 normal[4];
    for (int i = 0; i < 4; ++i) {
        Vec2 e = q.corner[(i + 1) % 4] - q.corner[i];
        float len = e.length();
        // An edge without length has no direction. A zero normal avoids the division and leaves
        // its corners to the other edges.
        normal[i] = len > 1e-6f ? Vec2{e.y * side / len, -e.x * side / len} : Vec2{0, 0};
    }
    // The same colour with no alpha, so the fringe fades without shifting towards black.
    SDL_Color clear = c;
    clear.a = 0;
    Vertex v[8];
    for (int i = 0; i < 4; ++i) {
        // Corner i joins edge i and the one before it, (i + 3) % 4. Adding both normals moves a
        // right-angled corner by the full width on each axis, for example by (-0.9, 0.9) at a
        // width of 0.9.
        Vec2 out = q.corner[i] + (normal[i] + normal[(i + 3) % 4]) * m_feather;
        // Inner corners at 0 to 3 and outer ones at 4 to 7, the order kFeatherIndices counts on.
        v[i] = vertex(q.corner[i], c, 0, 0);
        v[i + 4] = vertex(out, clear, 0, 0);
    }
    m_now->add(Shape::FeatheredQuad, {}, v, 8, m_clip, false, false);
}

// Draws a widget's piece by name, sliced if it has a border. A missing piece becomes a coloured
// rectangle, so the control stays visible, unlike the magenta mark for a node's unknown image.
void Renderer::sprite(const std::string& name, const Affine2& m, Vec2 lo, Vec2 hi, Color color)
{
    const SpriteCache::Entry& entry = m_sprites->get(name);
    if (!entry.texture.texture || !entry.info) {
        plain(m, lo, hi, color);
        return;
    }
    if (entry.info->border > 0)
        nine_slice(entry.texture, entry.info->border,
                   {static_cast<float>(entry.info->width), static_cast<float>(entry.info->height)}, m, lo, hi, color);
    else
        quad(entry.texture, m, lo, hi, {0, 0}, {1, 1}, color);
}

void Renderer::nine_slice(const TextureRef& texture, int border, Vec2 size, const Affine2& m, Vec2 lo, Vec2 hi,
                          Color color)
{
    Vec2 ppu = pixels_per_unit(m);
    if (ppu.x <= 0 || ppu.y <= 0)
        return;
    // Corners keep their size on the screen; a rectangle too small for them shrinks them evenly.
    float pixels = static_cast<float>(border) * m_ui_scale;
    float bx = pixels / ppu.x, by = pixels / ppu.y;
    float w = std::fabs(hi.x - lo.x), h = std::fabs(hi.y - lo.y);
    // A border of 20 in a width of 30 gives 30 / 40 = 0.75, so two corners of 15 meet in the
    // middle. One factor for both axes keeps the corners' proportions.
    float shrink = std::min({1.0f, w / (2 * bx), h / (2 * by)});
    // The border points inwards from lo, also when the rectangle is mirrored.
    bx *= shrink * (hi.x >= lo.x ? 1.0f : -1.0f);
    by *= shrink * (hi.y >= lo.y ? 1.0f : -1.0f);
    float xs[4] = {lo.x, lo.x + bx, hi.x - bx, hi.x};
    float ys[4] = {lo.y, lo.y + by, hi.y - by, hi.y};
    float us[4] = {0, static_cast<float>(border) / size.x, 1 - static_cast<float>(border) / size.x, 1};
    // Counts down because local y runs up while texture rows run down. A border of 16 in 64 gives
    // 1, 0.75, 0.25, 0.
    float vs[4] = {1, 1 - static_cast<float>(border) / size.y, static_cast<float>(border) / size.y, 0};
    SDL_Color c = to_sdl(color);
    if (c.a == 0)
        return;
    Vertex v[16];
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            v[j * 4 + i] = vertex(m.apply({xs[i], ys[j]}), c, us[i], vs[j]);
    // Every line of the grid on a whole pixel: SDL copies each of the nine parts on its own, and
    // parts that end at fractions would leave a pixel's gap between them.
    if (m_baked && grid_aligned(v))
        for (Vertex& p : v)
            if (std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) < 1e7f && std::fabs(p.y) < 1e7f) {
                // Neighbouring parts share these points, so they move together and stay joined.
                p.x = std::round(p.x);
                p.y = std::round(p.y);
            }
    m_now->add(Shape::NineSlice, texture, v, 16, m_clip, false, false);
}

void Renderer::placeholder(const Affine2& m, Vec2 lo, Vec2 hi)
{
    // Magenta, crossed: impossible to mistake for a picture that was meant.
    plain(m, lo, hi, {1, 0, 1, 0.35f});
    Quad q = screen_quad(m, lo, hi);
    SDL_Color magenta{255, 0, 255, 255};
    // The first corner is repeated to close the outline. The two lines after it are the diagonals,
    // from 0 to 2 and from 1 to 3.
    Vertex outline[5] = {vertex(q.corner[0], magenta, 0, 0), vertex(q.corner[1], magenta, 0, 0),
                         vertex(q.corner[2], magenta, 0, 0), vertex(q.corner[3], magenta, 0, 0),
                         vertex(q.corner[0], magenta, 0, 0)};
    m_now->add(Shape::Lines, {}, outline, 5, m_clip, false, false);
    Vertex one[2] = {outline[0], outline[2]};
    m_now->add(Shape::Lines, {}, one, 2, m_clip, false, false);
    Vertex other[2] = {outline[1], outline[3]};
    m_now->add(Shape::Lines, {}, other, 2, m_clip, false, false);
}

// ---- Drawing the list --------------------------------------------------------------------------------

namespace {

constexpr int kQuadIndices[6] = {0, 1, 2, 0, 2, 3};
// The two triangles of the inner rectangle, then two for the fringe along each edge: 6 + 4 * 6 =
// 30.
constexpr int kFeatherIndices[30] = {0, 1, 2, 0, 2, 3, 0, 4, 5, 0, 5, 1, 1, 5, 6, 1, 6, 2, 2, 6, 7, 2, 7, 3, 3, 7, 4, 3, 4, 0};

// The triangles of a 4 × 4 grid of points, worked out at compile time: nine cells of six indices.
struct NineSliceIndices {
    int index[54];
    constexpr NineSliceIndices() : index()
    {
        int n = 0;
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                // The cell's four points, row by row. Cell 0 has 0, 1, 4 and 5 and gives the
                // triangles 0 1 5 and 0 5 4.
                int a = j * 4 + i, b = a + 1, d = a + 4, e = a + 5;
                for (int k : {a, b, e, a, e, d})
                    index[n++] = k;
            }
    }
};
constexpr NineSliceIndices kNineSlice;

SDL_Rect to_sdl_rect(const PixelRect& r) { return {r.x, r.y, std::max(0, r.w), std::max(0, r.h)}; }

} // namespace

// Skips the SDL call when the clip is already set. Whatever changes the target or SDL's clip
// elsewhere must clear m_clip_known, or drawing goes on under the wrong clip.
void Renderer::apply_clip(const PixelRect& clip)
{
    if (m_clip_known && clip == m_applied_clip)
        return;
    SDL_Rect r = to_sdl_rect(clip);
    SDL_RenderSetClipRect(m_target, &r);
    m_applied_clip = clip;
    m_clip_known = true;
}

void Renderer::fill_black(const PixelRect& rect)
{
    // The window's black, as it clears before a full frame.
    apply_clip(rect);
    // Blending off, so the pixels become opaque black whatever was there, in the layer as well.
    SDL_SetRenderDrawBlendMode(m_target, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(m_target, 0, 0, 0, 255);
    SDL_Rect r = to_sdl_rect(rect);
    SDL_RenderFillRect(m_target, &r);
}

// Finds the topmost opaque command in from..to that covers all of rect, so drawing can start at
// it. If 3 and 7 both cover it, the answer is 7. `to` means that there is none.
std::size_t Renderer::opaque_cover(std::size_t from, std::size_t to, const PixelRect& rect) const
{
    const auto& commands = m_now->commands();
    for (std::size_t i = std::min(to, commands.size()); i > from; --i)
        if (commands[i - 1].opaque && intersection(commands[i - 1].bounds, rect) == rect)
            return i - 1;
    return to;
}

void Renderer::draw_range(std::size_t from, std::size_t to, const PixelRect& rect)
{
    const auto& commands = m_now->commands();
    for (std::size_t k = from; k < to; ++k)
        if (!intersection(commands[k].bounds, rect).empty())
            draw_command(commands[k], rect);
}

void Renderer::draw_list(const Damage& damage)
{
    // A full redraw is treated as one rectangle, the whole view.
    const PixelRect* rects = damage.full ? &m_view : damage.rects.data();
    std::size_t count = damage.full ? 1 : damage.rects.size();
    const auto& commands = m_now->commands();
    // Pictures on the screen are kept even while nothing redraws them; marking them now and then
    // is enough against a lifetime of many seconds.
    if (m_baked && m_baked->frame() % 32 == 0)
        for (const DrawCommand& c : commands)
            if (!c.plain)
                m_baked->touch(*m_now, c);
    for (std::size_t i = 0; i < count; ++i) {
        const PixelRect& rect = rects[i];
        if (rect.empty())
            continue;
        // Widened before multiplying, so a large rectangle cannot overflow an int.
        m_stats.redrawn_pixels += static_cast<std::int64_t>(rect.w) * rect.h;
        // Whatever lies under the last opaque command that covers the whole rectangle (the felt,
        // most often) cannot show; else the layer holds what the leading commands make of it.
        std::size_t start = opaque_cover(m_layer_count, commands.size(), rect);
        // With 40 commands and 30 of them in the layer, a cover at 35 means drawing 35 to 39.
        // Without one, the layer's pixels are copied and 30 to 39 drawn over them.
        if (start == commands.size()) {
            if (m_layer_count > 0) {
                apply_clip(rect);
                SDL_Rect r = to_sdl_rect(rect);
                // The layer has the size of the view, so source and destination are the same
                // rectangle, and without blending the copy replaces the old pixels.
                SDL_RenderCopy(m_target, m_layer.texture, &r, &r);
                start = m_layer_count;
            } else {
                start = 0;
                // Only a retained target still shows the last frame here. Otherwise the caller has
                // cleared it.
                if (m_retained)
                    fill_black(rect);
            }
        }
        draw_range(start, commands.size(), rect);
    }
}

// ---- The layer ---------------------------------------------------------------------------------------

namespace {

// A command unchanged for this many frames goes into the layer (with every command under it).
constexpr std::uint32_t kSteadyFrames = 30;

} // namespace

// Makes the layer SDL's target, creating its texture if needed. On failure it returns false with
// no layer left, and draw_list manages without one.
bool Renderer::target_layer()
{
    if (m_layer.texture && (m_layer.width != m_view.w || m_layer.height != m_view.h))
        drop_layer();
    if (!m_layer.texture) {
        m_layer_count = 0;
        SDL_Texture* t = SDL_CreateTexture(m_target, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, m_view.w, m_view.h);
        if (!t) {
            platform::log("render: no texture for the layer under moving things: ", SDL_GetError());
            return false;
        }
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
        m_layer = {t, 0, m_view.w, m_view.h, true};
    }
    if (SDL_SetRenderTarget(m_target, m_layer.texture) != 0) {
        platform::log("render: cannot draw into the layer: ", SDL_GetError());
        drop_layer();
        return false;
    }
    // SDL's clip belongs to the target, so the remembered one does not apply to the new target.
    m_clip_known = false;
    return true;
}

void Renderer::drop_layer()
{
    if (m_layer.texture)
        SDL_DestroyTexture(m_layer.texture);
    m_layer = {};
    // The count must fall with the texture, since draw_list copies from the layer whenever it is
    // above zero.
    m_layer_count = 0;
}

// Keeps the longest run of steady commands from the bottom of the list drawn in the layer, so a
// frame redraws only what lies above them. Runs after m_finder and before the swap, as it needs
// both frames.
void Renderer::update_layer()
{
    const auto& commands = m_now->commands();
    const auto& matches = m_finder.matches();
    std::size_t n = commands.size();
    std::vector<std::uint32_t>& ages = *m_age_now;
    ages.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::int32_t m = i < matches.size() ? matches[i] : -1;
        // One more than the age of the matching command in the last frame, held at 30 so that it
        // cannot overflow. A command without a match starts again at 0.
        ages[i] = m >= 0 && static_cast<std::size_t>(m) < m_age_before->size()
                      ? std::min<std::uint32_t>((*m_age_before)[static_cast<std::size_t>(m)] + 1, kSteadyFrames)
                      : 0;
    }
    if (m_layer.texture && (m_layer.width != m_view.w || m_layer.height != m_view.h))
        drop_layer();

    // What the layer holds stays good as far as this frame's commands are the last one's, one for one.
    std::size_t keep = 0;
    while (keep < m_layer_count && keep < n && matches[keep] == static_cast<std::int32_t>(keep))
        ++keep;
    std::size_t steady = 0;
    // Only an unbroken run counts: what lies above a moving command has to be drawn after it and
    // cannot be in the layer.
    while (steady < n && ages[steady] >= kSteadyFrames)
        ++steady;
    // The layer is still right and has nothing to gain, which is the usual frame while only things
    // above it move.
    if (keep == m_layer_count && steady <= m_layer_count)
        return;

    // Kept to be put back at the end. Null stands for the window itself.
    SDL_Texture* screen = SDL_GetRenderTarget(m_target);
    if (!target_layer())
        return;
    if (keep == 0) {
        m_layer_count = 0;
    } else if (keep < m_layer_count) {
        // The commands that left (or changed) are taken out by drawing what stays under them anew.
        const auto& old_commands = m_before->commands();
        // The places of all old commands from keep on are drawn anew, even of those that merely
        // changed their number, since they are added again further down and translucent ones would
        // otherwise be blended twice.
        m_raw_rects.clear();
        for (std::size_t i = keep; i < m_layer_count && i < old_commands.size(); ++i)
            m_raw_rects.push_back(old_commands[i].bounds);
        merge_damage(m_raw_rects, m_view, m_layer_damage);
        const PixelRect* rects = m_layer_damage.full ? &m_view : m_layer_damage.rects.data();
        std::size_t count = m_layer_damage.full ? 1 : m_layer_damage.rects.size();
        for (std::size_t i = 0; i < count; ++i) {
            std::size_t start = opaque_cover(0, keep, rects[i]);
            if (start == keep) {
                start = 0;
                fill_black(rects[i]);
            }
            draw_range(start, keep, rects[i]);
        }
        m_layer_count = keep;
    }
    if (steady > m_layer_count) {
        // The texture holds nothing usable yet, or only commands that no longer count, so it
        // starts from black.
        if (m_layer_count == 0)
            fill_black(m_view);
        // If command 3 of 10 steady ones vanishes, keep is 3 and the others hold their ages, so 3
        // to 8 are drawn here and the layer is complete again in the same frame.
        draw_range(m_layer_count, steady, m_view);
        m_layer_count = steady;
    }
    SDL_SetRenderTarget(m_target, screen);
    // The target has changed back, and its clip is not the one last applied.
    m_clip_known = false;
}

// Draws the part of one command that lies inside rect. With m_baked it copies a ready picture
// where it can; plain commands, lines and pictures the cache does not give are drawn directly.
void Renderer::draw_command(const DrawCommand& c, const PixelRect& rect)
{
    ++m_stats.drawn;
    if (m_baked && !c.plain && c.shape != Shape::Lines) {
        PixelRect inside = intersection(intersection(c.clip, rect), intersection(c.box, m_now->view()));
        bool cut = !(inside == intersection(c.box, m_now->view()));
        // The callback draws the command moved so that the picture's corner lies at 0, 0. It
        // replaces pixels instead of blending, because the picture must keep its own alpha for the
        // later copy.
        const BakedCache::Entry* baked = m_baked->get(
            *m_now, c,
            [this, &c](const PixelRect& at) { execute(c, {-static_cast<float>(at.x), -static_cast<float>(at.y)}, true); },
            cut);
        if (baked) {
            m_clip_known = false;  // baking may have gone through another target
            // Only the part of the picture inside the clip and the rectangle, less what is
            // transparent there (the felt inside a table's rail), and without blending where
            // all of it is opaque.
            PixelRect at = intersection(c.box, m_now->view());
            // In screen pixels; subtracting the corner of `at` gives the same region within the
            // picture, and `to` adds it back. Source and destination are equal in size, so nothing
            // is scaled.
            PixelRect region = intersection(intersection(c.clip, rect), at);
            bool opaque = false;
            PixelRect part = baked->visible({region.x - at.x, region.y - at.y, region.w, region.h}, opaque);
            if (part.empty())
                return;
            apply_clip(intersection(c.clip, rect));
            SDL_Rect from = to_sdl_rect(part);
            SDL_Rect to{at.x + part.x, at.y + part.y, part.w, part.h};
            // The mode is changed for this copy only and put back, so that it agrees with
            // baked->opaque for the next one.
            if (opaque != baked->opaque)
                SDL_SetTextureBlendMode(baked->texture.texture, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            SDL_RenderCopy(m_target, baked->texture.texture, &from, &to);
            if (opaque != baked->opaque)
                SDL_SetTextureBlendMode(baked->texture.texture, baked->opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            return;
        }
    }
    apply_clip(intersection(c.clip, rect));
    execute(c, {0, 0}, false);
}

// Sends one command to SDL. `shift` moves its corners, and `replace` writes the pixels with their
// alpha instead of blending them over the target.
void Renderer::execute(const DrawCommand& c, Vec2 shift, bool replace)
{
    const Vertex* v = m_now->vertices(c);
    if (shift.x != 0 || shift.y != 0) {
        // A copy, because the recorded corners are still needed in their place for drawing and for
        // the next frame's comparison.
        m_shifted.assign(v, v + c.count);
        for (Vertex& p : m_shifted) {
            p.x += shift.x;
            p.y += shift.y;
        }
        v = m_shifted.data();
    }
    SDL_BlendMode blend = replace ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
    if (c.shape == Shape::Lines) {
        SDL_FPoint points[8];
        int n = std::min(static_cast<int>(c.count), 8);
        for (int i = 0; i < n; ++i)
            points[i] = {v[i].x, v[i].y};
        SDL_SetRenderDrawBlendMode(m_target, blend);
        SDL_SetRenderDrawColor(m_target, v[0].r, v[0].g, v[0].b, v[0].a);
        SDL_RenderDrawLinesF(m_target, points, n);
        return;
    }
    const int* indices = kQuadIndices;
    int index_count = 6;
    int vertex_count = static_cast<int>(c.count);
    if (c.shape == Shape::FeatheredQuad) {
        indices = kFeatherIndices;
        index_count = 30;
    } else if (c.shape == Shape::NineSlice) {
        indices = kNineSlice.index;
        index_count = 54;
    }
    if (m_baked) {
        // The software renderer: upright parts as rectangles, nothing too large for its triangles.
        // Moved into a baked picture, what it draws still lies inside a view-sized rectangle.
        software_triangles(c.shape, v, vertex_count, m_view, m_triangles);
        // Nothing is left to draw after the split into triangles.
        if (m_triangles.indices.empty())
            return;
        v = m_triangles.vertices.data();
        vertex_count = static_cast<int>(m_triangles.vertices.size());
        indices = m_triangles.indices.data();
        index_count = static_cast<int>(m_triangles.indices.size());
    }
    if (c.texture)
        SDL_SetTextureBlendMode(c.texture, blend);
    // Geometry without a texture follows the renderer's blend mode, geometry with one follows the
    // texture's, so both are set.
    SDL_SetRenderDrawBlendMode(m_target, blend);
    // Position, colour and uv are read in place with the stride of a Vertex, which requires r, g,
    // b and a to lie next to each other as in SDL_Color.
    SDL_RenderGeometryRaw(m_target, c.texture, &v->x, sizeof(Vertex), reinterpret_cast<const SDL_Color*>(&v->r),
                          sizeof(Vertex), &v->u, sizeof(Vertex), vertex_count, indices, index_count, sizeof(int));
    // Other commands share the texture and expect it to blend.
    if (c.texture && replace)
        SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_BLEND);
}

// How light the ground under a widget's text is. A node without an image stands on the "field"
// sprite, and an empty sprite name means a bare rectangle of luminance 1. A sprite of 0.9 under a
// colour of 0.5 gives 0.45, below the 0.55 at which the callers switch to dark ink.
float Renderer::background_luminance(const Node& node, Color color)
{
    static const std::string kField = "field";
    float sprite_luminance = 1;
    const platform::Image* image = node.image();
    const std::string& name = image ? image->sprite : kField;
    if (!name.empty()) {
        const SpriteCache::Entry& entry = m_sprites->get(name);
        sprite_luminance = entry.luminance;
    }
    return sprite_luminance * luminance(color);
}

} // namespace durak::render
