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

// Unavailable buttons are drawn dimmed, with everything on them; a pressed one darker, the one
// under the mouse a little lighter.
constexpr float kDimColour = 0.55f, kDimAlpha = 0.75f;
constexpr float kPressed = 0.82f;
constexpr float kHovered = 0.08f;

constexpr Color kAccent{0.96f, 0.65f, 0.14f, 1};
constexpr Color kToggleOn{0.18f, 0.62f, 0.27f, 1};
constexpr Color kDarkInk{0.12f, 0.13f, 0.17f, 1};

SDL_Color to_sdl(Color c)
{
    auto b = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

SDL_FPoint to_point(Vec2 p) { return {p.x, p.y}; }

bool is_white(Color c) { return c.r > 0.99f && c.g > 0.99f && c.b > 0.99f; }

} // namespace

struct Renderer::Style {
    bool dim = false;
    bool pressed = false;
    bool hovered = false;

    Color apply(Color c) const
    {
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

Renderer::~Renderer() { shutdown(); }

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
    m_sprites = std::make_unique<SpriteCache>(target, m_fonts.get());
    m_texts = std::make_unique<TextCache>(target, m_fonts.get());
    return platform::ok_status();
}

void Renderer::shutdown()
{
    m_texts.reset();
    m_sprites.reset();
    m_fonts.reset();
    m_target = nullptr;
}

// ---- A frame -------------------------------------------------------------------------------------

void Renderer::draw(platform::Engine& engine, const Controls* controls)
{
    if (!m_target)
        return;

    // Save what the caller set, as the SDL backends of Dear ImGui do, and put it back at the end.
    SDL_Rect saved_viewport, saved_clip;
    SDL_RenderGetViewport(m_target, &saved_viewport);
    SDL_bool saved_clip_on = SDL_RenderIsClipEnabled(m_target);
    SDL_RenderGetClipRect(m_target, &saved_clip);
    Uint8 saved_r, saved_g, saved_b, saved_a;
    SDL_GetRenderDrawColor(m_target, &saved_r, &saved_g, &saved_b, &saved_a);
    SDL_BlendMode saved_blend;
    SDL_GetRenderDrawBlendMode(m_target, &saved_blend);

    platform::GraphicsSettings& graphics = engine.graphics();
    m_sprites->configure(graphics.texture_reduction(), graphics.anisotropic().first > 0);
    m_feather = graphics.anti_aliasing() > 0;
    m_shadows = std::clamp(graphics.shadows(), 0, 2);
    m_shadow_resolution = graphics.shadow_resolution();
    m_seconds = engine.time();
    m_controls = controls;

    m_camera = camera_matrix(engine.camera());
    m_view = {0, 0, saved_viewport.w, saved_viewport.h};
    m_ui_scale = static_cast<float>(std::max(1, saved_viewport.h)) / kDesignHeight;
    m_stats.nodes = 0;
    m_stats.quads = 0;
    SDL_SetRenderDrawBlendMode(m_target, SDL_BLENDMODE_BLEND);
    set_clip(m_view);

    Style none;
    for (std::size_t i = 0; i < engine.root_count(); ++i)
        if (Node* root = engine.root(i))
            draw_node(*root, Affine2{}, none);

    set_clip(m_view);
    if (controls)
        if (const Node* open = controls->open_dropdown())
            draw_open_list(*open);

    m_texts->end_frame();
    m_stats.sprites_painted = m_sprites->painted();
    m_stats.texts_rendered = m_texts->rendered();

    SDL_RenderSetClipRect(m_target, saved_clip_on ? &saved_clip : nullptr);
    SDL_SetRenderDrawColor(m_target, saved_r, saved_g, saved_b, saved_a);
    SDL_SetRenderDrawBlendMode(m_target, saved_blend);
    SDL_RenderSetViewport(m_target, &saved_viewport);
}

void Renderer::prepare(std::string_view sprite)
{
    if (m_sprites)
        m_sprites->get(std::string(sprite));
}

void Renderer::draw_node(Node& node, const Affine2& parent_world, const Style& inherited)
{
    if (!node.active_self() || node.destroy_requested())
        return;
    ++m_stats.nodes;
    Affine2 world = node.parent() ? parent_world * node.local_matrix() : node.local_matrix();
    Affine2 to_screen = m_camera * world;
    Vec2 lo = node.rect_min(), hi = node.rect_max();

    Style style = inherited;
    if (const platform::Button* button = node.button()) {
        if (!button->interactable)
            style.dim = true;
        else if (m_controls && m_controls->pressed_button() == &node)
            style.pressed = true;
        else if (m_controls && m_controls->hovered_button() == &node)
            style.hovered = true;
    }
    Color color = style.apply(node.color());

    PixelRect box = bounding_rect(screen_quad(to_screen, lo, hi));
    if (!intersection(box, m_clip).empty()) {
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
    if (!entry.info) {
        placeholder(to_screen, lo, hi);
        return;
    }
    if (!entry.texture) {
        plain(to_screen, lo, hi, color);
        return;
    }
    const SpriteInfo& info = *entry.info;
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
    if (card && m_shadows > 0 && color.a > 0.05f) {
        // The shadow picture has a margin of 25 around a 250 × 350 card; light falls from the top
        // left, so the shadow sits a little right of and below the card, on the screen.
        SDL_Texture* shadow = m_sprites->shadow(m_shadows == 2, m_shadow_resolution);
        if (shadow) {
            float mx = (hi.x - lo.x) * 0.1f, my = (hi.y - lo.y) * (25.0f / 350.0f);
            Affine2 moved = to_screen;
            float card_pixels = std::fabs(hi.y - lo.y) * pixels_per_unit(to_screen).y;
            moved.tx += card_pixels * 0.02f;
            moved.ty += card_pixels * 0.03f;
            quad(shadow, moved, {lo.x - mx, lo.y - my}, {hi.x + mx, hi.y + my}, {0, 0}, {1, 1},
                 {0, 0, 0, (m_shadows == 2 ? 0.45f : 0.35f) * color.a});
        }
    }
    if (info.border > 0 && fill >= 1) {
        nine_slice(entry.texture, info.border, {static_cast<float>(info.width), static_cast<float>(info.height)},
                   to_screen, lo, hi, color);
        return;
    }
    quad(entry.texture, to_screen, lo, {lo.x + (hi.x - lo.x) * fill, hi.y}, {0, 0}, {fill, 1}, color);
}

void Renderer::draw_slider(const Node& node, const Affine2& to_screen, Vec2 lo, Vec2 hi, Color color)
{
    const platform::Slider& slider = *node.slider();
    float h = hi.y - lo.y;
    float handle = std::fabs(h);
    float mid = (lo.y + hi.y) / 2;
    float track = handle * 0.18f;
    float x = lo.x + handle / 2 + std::max(0.0f, (hi.x - lo.x) - handle) * std::clamp(slider.normalized(), 0.0f, 1.0f);
    Color fill = is_white(color) ? Color{kAccent.r, kAccent.g, kAccent.b, color.a} : color;
    sprite("bar", to_screen, {lo.x + handle * 0.25f, mid - track}, {hi.x - handle * 0.25f, mid + track},
           {0.16f, 0.18f, 0.24f, 0.9f * color.a});
    sprite("bar", to_screen, {lo.x + handle * 0.25f, mid - track}, {x, mid + track}, fill);
    sprite("knob", to_screen, {x - handle / 2, lo.y}, {x + handle / 2, hi.y}, {1, 1, 1, color.a});
}

void Renderer::draw_toggle(const Node& node, const Affine2& to_screen, Vec2 lo, Vec2 hi, Color color)
{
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
    if (!node.image())
        sprite("field", to_screen, lo, hi, color);
    float h = std::fabs(hi.y - lo.y);
    Color ink = background_luminance(node, color) > 0.55f ? kDarkInk : Color{1, 1, 1, 1};
    ink.a *= color.a;
    int value = dropdown.value();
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
    bool focused = m_controls && m_controls->focused_input() == &node;
    const std::string& text = input.text();

    PixelRect outer = m_clip;
    set_clip(intersection(m_clip, bounding_rect(screen_quad(to_screen, {lo.x + pad * 0.5f, lo.y}, {hi.x - pad * 0.5f, hi.y}))));
    float width = 0;
    if (text.empty()) {
        if (!input.placeholder.empty())
            draw_label(input.placeholder, size, false, TextAlign::MiddleLeft, false, to_screen, tlo, thi,
                       {ink.r * 0.5f + 0.25f, ink.g * 0.5f + 0.25f, ink.b * 0.5f + 0.27f, ink.a * 0.8f});
    } else {
        // Text longer than the field slides left, so its end and the caret stay in view.
        float full = label_width(text, size, false, to_screen);
        float room = thi.x - tlo.x;
        float shift = focused && full > room ? room - full : 0;
        width = draw_label(text, size, false, TextAlign::MiddleLeft, false, to_screen, tlo, thi, ink, shift) + shift;
    }
    if (focused && std::fmod(m_seconds, 1.0) < 0.55) {
        float mid = (lo.y + hi.y) / 2;
        float x = tlo.x + width + h * 0.03f;
        plain(to_screen, {x, mid - h * 0.28f}, {x + std::max(h * 0.035f, 1.5f / std::max(1e-6f, pixels_per_unit(to_screen).x)), mid + h * 0.28f}, ink);
    }
    set_clip(outer);
}

void Renderer::draw_open_list(const Node& node)
{
    const platform::Dropdown& dropdown = *node.dropdown();
    const DropdownList& list = m_controls->list();
    Affine2 to_screen = m_camera * node.world_matrix();
    Vec2 first_lo, first_hi, last_lo, last_hi;
    dropdown_row_rect(node, list, 0, first_lo, first_hi);
    dropdown_row_rect(node, list, list.rows - 1, last_lo, last_hi);
    Vec2 lo{first_lo.x, std::min(first_lo.y, last_lo.y)}, hi{first_hi.x, std::max(first_hi.y, last_hi.y)};
    float h = std::fabs(first_hi.y - first_lo.y);
    sprite("panel_light", to_screen, {lo.x, lo.y - h * 0.08f}, {hi.x, hi.y + h * 0.08f}, {1, 1, 1, 1});
    int count = static_cast<int>(dropdown.options.size());
    for (int row = 0; row < list.rows; ++row) {
        int option = list.first + row;
        if (option >= count)
            break;
        Vec2 rlo, rhi;
        dropdown_row_rect(node, list, row, rlo, rhi);
        if (option == dropdown.value())
            sprite("bar", to_screen, {rlo.x + h * 0.12f, rlo.y + h * 0.08f}, {rhi.x - h * 0.12f, rhi.y - h * 0.08f},
                   {1.0f, 0.78f, 0.38f, 1});
        else if (row == m_controls->hovered_row())
            sprite("bar", to_screen, {rlo.x + h * 0.12f, rlo.y + h * 0.08f}, {rhi.x - h * 0.12f, rhi.y - h * 0.08f},
                   {0.82f, 0.86f, 0.94f, 1});
        draw_label(dropdown.options[static_cast<std::size_t>(option)], h * 0.45f, false, TextAlign::MiddleLeft, false,
                   to_screen, {rlo.x + h * 0.3f, rlo.y}, {rhi.x - h * 0.3f, rhi.y}, kDarkInk);
    }
    if (count > list.rows) {
        // Where the shown rows lie in the whole list.
        float span = hi.y - lo.y;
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

float Renderer::label_width(std::string_view text, float font_size, bool bold, const Affine2& to_screen)
{
    Vec2 ppu = pixels_per_unit(to_screen);
    if (!m_texts || text.empty() || ppu.x <= 0 || ppu.y <= 0)
        return 0;
    float wanted = font_size * ppu.y;
    if (!(wanted >= kMinPixels) || !std::isfinite(wanted))
        return 0;
    int pixels = wanted > kMaxPixels ? kMaxPixels : static_cast<int>(std::lround(wanted));
    const TextCache::Entry& entry = m_texts->get(text, pixels, bold, 0, LineAlign::Left);
    return static_cast<float>(entry.width) * (wanted / static_cast<float>(pixels)) / ppu.x;
}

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
    float wrap_pixels = std::fabs(hi.x - lo.x) * ppu.x / k;
    int wrap_width = wrap ? static_cast<int>(std::clamp(std::isfinite(wrap_pixels) ? wrap_pixels : 1.0f, 1.0f, 16384.0f)) : 0;
    LineAlign lines = line_align(align);
    const TextCache::Entry& entry = m_texts->get(text, pixels, bold, wrap_width, lines);
    if (!entry.texture)
        return 0;
    float w = static_cast<float>(entry.width) * k / ppu.x;
    float h = static_cast<float>(entry.height) * k / ppu.y;

    float x0;
    switch (lines) {
    case LineAlign::Left: x0 = lo.x; break;
    case LineAlign::Right: x0 = hi.x - w; break;
    default: x0 = (lo.x + hi.x - w) / 2; break;
    }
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

// ---- Geometry ------------------------------------------------------------------------------------

void Renderer::quad(SDL_Texture* texture, const Affine2& m, Vec2 lo, Vec2 hi, Vec2 uv0, Vec2 uv1, Color color)
{
    // Texture rows run top down, local y runs up: the local top edge takes v = uv0.y.
    SDL_Color c = to_sdl(color);
    if (c.a == 0)
        return;
    Quad q = screen_quad(m, lo, hi);
    SDL_Vertex v[4] = {
        {to_point(q.corner[0]), c, {uv0.x, uv1.y}},
        {to_point(q.corner[1]), c, {uv1.x, uv1.y}},
        {to_point(q.corner[2]), c, {uv1.x, uv0.y}},
        {to_point(q.corner[3]), c, {uv0.x, uv0.y}},
    };
    static const int indices[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(m_target, texture, v, 4, indices, 6);
    ++m_stats.quads;
}

void Renderer::plain(const Affine2& m, Vec2 lo, Vec2 hi, Color color)
{
    SDL_Color c = to_sdl(color);
    if (c.a == 0)
        return;
    Quad q = screen_quad(m, lo, hi);
    if (!m_feather) {
        quad(nullptr, m, lo, hi, {0, 0}, {1, 1}, color);
        return;
    }
    // A one-pixel fringe fading to nothing around the shape: every edge moves out by a pixel
    // along its outward normal, which smooths the edges of rotated rectangles.
    float area = 0;
    for (int i = 0; i < 4; ++i) {
        Vec2 a = q.corner[i], b = q.corner[(i + 1) % 4];
        area += a.x * b.y - b.x * a.y;
    }
    float side = area >= 0 ? 1.0f : -1.0f;
    Vec2 normal[4];
    for (int i = 0; i < 4; ++i) {
        Vec2 e = q.corner[(i + 1) % 4] - q.corner[i];
        float len = e.length();
        normal[i] = len > 1e-6f ? Vec2{e.y * side / len, -e.x * side / len} : Vec2{0, 0};
    }
    SDL_Color clear = c;
    clear.a = 0;
    SDL_Vertex v[8];
    for (int i = 0; i < 4; ++i) {
        Vec2 out = q.corner[i] + (normal[i] + normal[(i + 3) % 4]) * 0.9f;
        v[i] = {to_point(q.corner[i]), c, {0, 0}};
        v[i + 4] = {to_point(out), clear, {0, 0}};
    }
    static const int indices[30] = {0, 1, 2, 0, 2, 3,
                                    0, 4, 5, 0, 5, 1, 1, 5, 6, 1, 6, 2, 2, 6, 7, 2, 7, 3, 3, 7, 4, 3, 4, 0};
    SDL_RenderGeometry(m_target, nullptr, v, 8, indices, 30);
    ++m_stats.quads;
}

void Renderer::sprite(const std::string& name, const Affine2& m, Vec2 lo, Vec2 hi, Color color)
{
    const SpriteCache::Entry& entry = m_sprites->get(name);
    if (!entry.texture || !entry.info) {
        plain(m, lo, hi, color);
        return;
    }
    if (entry.info->border > 0)
        nine_slice(entry.texture, entry.info->border,
                   {static_cast<float>(entry.info->width), static_cast<float>(entry.info->height)}, m, lo, hi, color);
    else
        quad(entry.texture, m, lo, hi, {0, 0}, {1, 1}, color);
}

void Renderer::nine_slice(SDL_Texture* texture, int border, Vec2 size, const Affine2& m, Vec2 lo, Vec2 hi, Color color)
{
    Vec2 ppu = pixels_per_unit(m);
    if (ppu.x <= 0 || ppu.y <= 0)
        return;
    // Corners keep their size on the screen; a rectangle too small for them shrinks them evenly.
    float pixels = static_cast<float>(border) * m_ui_scale;
    float bx = pixels / ppu.x, by = pixels / ppu.y;
    float w = std::fabs(hi.x - lo.x), h = std::fabs(hi.y - lo.y);
    float shrink = std::min({1.0f, w / (2 * bx), h / (2 * by)});
    bx *= shrink * (hi.x >= lo.x ? 1.0f : -1.0f);
    by *= shrink * (hi.y >= lo.y ? 1.0f : -1.0f);
    float xs[4] = {lo.x, lo.x + bx, hi.x - bx, hi.x};
    float ys[4] = {lo.y, lo.y + by, hi.y - by, hi.y};
    float us[4] = {0, static_cast<float>(border) / size.x, 1 - static_cast<float>(border) / size.x, 1};
    float vs[4] = {1, 1 - static_cast<float>(border) / size.y, static_cast<float>(border) / size.y, 0};
    SDL_Color c = to_sdl(color);
    if (c.a == 0)
        return;
    SDL_Vertex v[16];
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            v[j * 4 + i] = {to_point(m.apply({xs[i], ys[j]})), c, {us[i], vs[j]}};
    int indices[54];
    int n = 0;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            int a = j * 4 + i, b = a + 1, d = a + 4, e = a + 5;
            for (int k : {a, b, e, a, e, d})
                indices[n++] = k;
        }
    SDL_RenderGeometry(m_target, texture, v, 16, indices, 54);
    ++m_stats.quads;
}

void Renderer::placeholder(const Affine2& m, Vec2 lo, Vec2 hi)
{
    // Magenta, crossed: impossible to mistake for a picture that was meant.
    plain(m, lo, hi, {1, 0, 1, 0.35f});
    Quad q = screen_quad(m, lo, hi);
    SDL_SetRenderDrawColor(m_target, 255, 0, 255, 255);
    SDL_FPoint outline[5] = {to_point(q.corner[0]), to_point(q.corner[1]), to_point(q.corner[2]), to_point(q.corner[3]),
                             to_point(q.corner[0])};
    SDL_RenderDrawLinesF(m_target, outline, 5);
    SDL_RenderDrawLineF(m_target, q.corner[0].x, q.corner[0].y, q.corner[2].x, q.corner[2].y);
    SDL_RenderDrawLineF(m_target, q.corner[1].x, q.corner[1].y, q.corner[3].x, q.corner[3].y);
}

void Renderer::set_clip(const PixelRect& clip)
{
    m_clip = clip;
    SDL_Rect r{clip.x, clip.y, std::max(0, clip.w), std::max(0, clip.h)};
    SDL_RenderSetClipRect(m_target, &r);
}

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
