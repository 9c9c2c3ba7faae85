#include "render/window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "platform/desktop/sdl_audio.h"
#include "platform/desktop/sdl_graphics.h"
#include "platform/expected_sprites.h"
#include "platform/log.h"
#include "platform/widgets.h"
#include "render/png.h"

namespace durak::render {

using platform::Engine;

Window::Window() = default;

Window::~Window() { close(); }

// Scales both sides by one factor, the smallest of 1 and the two usable/wanted ratios, so a window
// that already fits is never enlarged. For 1000×500 in a usable 500×400 the ratios are 0.5 and
// 0.8, so the result is 500×250. The floors of 320 and 180 are applied to each side separately
// after scaling.
WindowSize fit_window(int width, int height, int usable_width, int usable_height)
{
    // Without a positive size on both sides there is no ratio to take, so the request is returned
    // unchanged.
    if (usable_width <= 0 || usable_height <= 0 || width <= 0 || height <= 0)
        return {width, height};
    const double fit = std::min({1.0, double(usable_width) / width, double(usable_height) / height});
    return {std::max(320, static_cast<int>(width * fit)), std::max(180, static_cast<int>(height * fit))};
}

bool hardware_graphics_present()
{
    // Only the exact value "1" counts as forced software; any other value falls through to the
    // checks below.
    if (const char* forced = std::getenv("LIBGL_ALWAYS_SOFTWARE"); forced && std::string_view(forced) == "1")
        return false;
    if (std::getenv("SDL_RENDER_DRIVER") != nullptr)
        return true; // the user chose a driver; SDL falls back to software by itself if it fails
    // With the error code passed in, a missing directory gives an empty loop instead of an
    // exception, and the search goes on to the NVIDIA device node.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error))
        if (entry.path().filename().string().starts_with("renderD"))
            return true;
    return std::filesystem::exists("/dev/nvidiactl", error);
}

platform::Status Window::open(Engine& engine, const WindowOptions& options)
{
    // Opening again starts from a closed window, so nothing of an earlier one is leaked.
    close();
    m_options = options;
    m_options.width = std::max(16, options.width);
    m_options.height = std::max(16, options.height);
    // Each opening gets its own link. A graphics device from an earlier opening still holds the
    // old one, whose pointers close() has set to null.
    m_link = std::make_shared<platform::DisplayLink>();

    if (m_options.offscreen) {
        m_surface = SDL_CreateRGBSurfaceWithFormat(0, m_options.width, m_options.height, 32, SDL_PIXELFORMAT_RGBA32);
        if (!m_surface)
            return platform::Error{std::string("window: no offscreen surface: ") + SDL_GetError()};
    } else {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
            return platform::Error{std::string("window: SDL video did not start: ") + SDL_GetError()};
        // Remembered so that close() quits the video subsystem only if this window started it.
        m_started_video = true;
        // Touches come as finger events; the mouse events SDL would make from them are ignored
        // below, and no touch is made from the mouse.
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        // A window larger than the screen would open with its edges (the buttons at the sides)
        // off it: it shrinks to fit, keeping its shape.
        if (SDL_Rect usable{}; SDL_GetDisplayUsableBounds(0, &usable) == 0) {
            const WindowSize size = fit_window(m_options.width, m_options.height, usable.w, usable.h);
            m_options.width = size.width;
            m_options.height = size.height;
        }
        m_window = SDL_CreateWindow(m_options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    m_options.width, m_options.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!m_window) {
            // The message is copied before close(), because the SDL calls made there may replace
            // the error text.
            std::string why = SDL_GetError();
            close();
            return platform::Error{"window: cannot open a window: " + why};
        }
        SDL_SetWindowMinimumSize(m_window, 320, 180);
        // SDL starts with text input on; typing is only wanted while an input has the focus.
        SDL_StopTextInput();
    }

    // Devices go in before the renderer is made, since the vertical sync setting is read from the
    // engine's graphics device just below. Offscreen, the engine keeps whatever audio it had.
    if (m_options.install_devices) {
        engine.set_graphics(std::make_unique<platform::SdlGraphics>(m_link));
        if (!m_options.offscreen)
            engine.set_audio(std::make_unique<platform::SdlAudio>());
    }
    if (auto made = make_renderer(engine.graphics().vsync_count() > 0); !made) {
        close();
        return made;
    }
    m_link->window = m_window;
    update_viewport(engine);
    // The clock starts here, so the first frame's step does not count the time spent opening.
    m_last_counter = SDL_GetPerformanceCounter();
    return platform::ok_status();
}

// Creates the renderer for the surface or window already held and resets all state that depends on
// it. Used at opening and again when vertical sync changes; the previous renderer must be
// destroyed first. On failure the caller does the cleaning up.
platform::Status Window::make_renderer(bool vsync)
{
    if (m_surface) {
        m_renderer = SDL_CreateSoftwareRenderer(m_surface);
    } else {
        // Drawn in software, the picture goes to an X window by shared memory as it is. Left to
        // itself SDL would hand it to OpenGL instead, which on a machine without a GPU loads a
        // software OpenGL with its compiler: some 60 MB more to show the same pixels.
        const char* video = SDL_GetCurrentVideoDriver();
        // Set only when no value was given already, and before the renderer is created, which is
        // when it takes effect.
        if (video && std::string_view(video) == "x11" && !SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION))
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        Uint32 flags = SDL_RENDERER_ACCELERATED | (vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
        if (!m_options.software)
            m_renderer = SDL_CreateRenderer(m_window, -1, flags);
        // Reached with no renderer either because software was asked for or because the
        // accelerated one failed; only the failure is logged.
        if (!m_renderer) {
            if (!m_options.software)
                platform::log("window: no accelerated renderer (", SDL_GetError(), "), drawing in software");
            m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
        }
    }
    if (!m_renderer)
        return platform::Error{std::string("window: no SDL renderer: ") + SDL_GetError()};
    if (m_link)
        m_link->renderer = m_renderer;
    auto started = m_draw.init(m_renderer);
    // Only a software renderer's back buffer is ours between frames; a GPU's is undefined after
    // presenting, so every frame is drawn whole there.
    SDL_RendererInfo info{};
    bool known = SDL_GetRendererInfo(m_renderer, &info) == 0;
    m_draw.set_retained(known && (info.flags & SDL_RENDERER_SOFTWARE));
    // True only when presenting itself waits for the display; otherwise pace() has to sleep. The
    // flags come from the renderer actually obtained, which may differ from those requested.
    m_vsync_paced = known && (info.flags & SDL_RENDERER_PRESENTVSYNC) && !(info.flags & SDL_RENDERER_SOFTWARE);
    // A new renderer has shown nothing yet, so the next frame is presented even if it reports no
    // redrawn pixels.
    m_presented = false;
    m_clear_all = true;
    return started;
}

// Safe to call repeatedly or on a window never opened: each handle is checked and then set to
// null. The order matters: textures go before their renderer, the renderer before the window or
// surface it draws to, and the video subsystem last.
void Window::close()
{
    m_draw.shutdown();
    // The graphics device may outlive the window through its shared link, so the pointers are
    // emptied before the objects go.
    if (m_link) {
        m_link->window = nullptr;
        m_link->renderer = nullptr;
    }
    if (m_renderer)
        SDL_DestroyRenderer(m_renderer);
    m_renderer = nullptr;
    if (m_window) {
        if (m_text_input_on)
            SDL_StopTextInput();
        SDL_DestroyWindow(m_window);
    }
    m_window = nullptr;
    m_text_input_on = false;
    m_viewport = {};
    m_output_width = m_output_height = 0;
    m_clear_all = true;
    if (m_surface)
        SDL_FreeSurface(m_surface);
    m_surface = nullptr;
    if (m_started_video)
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    m_started_video = false;
}

// ---- Geometry --------------------------------------------------------------------------------------

void Window::update_viewport(Engine& engine)
{
    if (!m_renderer)
        return;
    // The output is measured in pixels, which on a high-DPI display can be more than the window's
    // own units.
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(m_renderer, &w, &h);
    PixelRect viewport = letterbox(w, h, m_options.aspect);
    // When the viewport moves or the output changes size, the bars around the picture may still
    // hold old pixels, so everything is cleared. An unchanged size keeps the retained picture.
    if (!(viewport == m_viewport) || w != m_output_width || h != m_output_height)
        m_clear_all = true;
    m_viewport = viewport;
    m_output_width = w;
    m_output_height = h;
    engine.camera().screen_size = {static_cast<float>(m_viewport.w), static_cast<float>(m_viewport.h)};
}

// Takes a point in window units, as SDL reports the mouse, and needs both the window and output
// sizes because the two can differ. Without a window both default to the option size, so the scale
// is 1.
Vec2 Window::to_viewport(float x, float y) const
{
    int ww = m_options.width, wh = m_options.height, ow = ww, oh = wh;
    if (m_window)
        SDL_GetWindowSize(m_window, &ww, &wh);
    if (m_renderer)
        SDL_GetRendererOutputSize(m_renderer, &ow, &oh);
    return window_to_viewport({x, y}, {static_cast<float>(ww), static_cast<float>(wh)},
                              {static_cast<float>(ow), static_cast<float>(oh)}, m_viewport);
}

// Maps SDL's arbitrary finger identifiers to small pointer numbers that stay fixed while a finger
// is down. With fingers in 0 and 1, lifting the first frees 0; the next finger gets 0 while the
// other keeps 1. Returns -1 for an unknown finger when not allocating, or when every slot is
// taken.
int Window::finger_slot(std::int64_t finger, bool allocate)
{
    constexpr int slots = static_cast<int>(sizeof m_fingers / sizeof m_fingers[0]);
    for (int i = 0; i < slots; ++i)
        if (m_finger_used[i] && m_fingers[i] == finger)
            return i;
    if (!allocate)
        return -1;
    // The lowest free number, so the first finger down is always pointer 0.
    for (int i = 0; i < slots; ++i)
        if (!m_finger_used[i]) {
            m_finger_used[i] = true;
            m_fingers[i] = finger;
            return i;
        }
    return -1;
}

// ---- A frame -------------------------------------------------------------------------------------

bool Window::pump_events(Engine& engine)
{
    // Offscreen there are no window events to read, so the only question is whether there is
    // something to draw with.
    if (!m_window)
        return m_renderer != nullptr;
    // Brought up to date before any event is read, because pointer positions are mapped through
    // the viewport.
    update_viewport(engine);
    platform::Widgets& widgets = platform::Widgets::of(engine);
    bool open = true;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
            // The loop goes on after a quit, so events already queued are still delivered before
            // the caller is told.
            open = false;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                update_viewport(engine);
            // Whatever the window system did to the window, the next frame is drawn whole.
            m_clear_all = true;
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            m_clear_all = true;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
                break;
            // The mouse is pointer -1, which cannot clash with fingers, numbered from 0.
            if (e.type == SDL_MOUSEBUTTONDOWN)
                widgets.pointer_down(engine, -1, to_viewport(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            else
                widgets.pointer_up(engine, -1, to_viewport(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which != SDL_TOUCH_MOUSEID)
                widgets.pointer_move(engine, -1, to_viewport(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
            break;
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID)
                break;
            float notches = e.wheel.preciseY;
            // A flipped wheel reports the opposite sign; negating it gives the widgets one
            // direction convention.
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
                notches = -notches;
            int x = 0, y = 0;
            SDL_GetMouseState(&x, &y);
            widgets.wheel(engine, to_viewport(static_cast<float>(x), static_cast<float>(y)), notches);
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Only a touch going down may claim a slot. Motion or release of a finger that never
            // got one yields -1 and is ignored.
            int slot = finger_slot(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
            if (slot < 0)
                break;
            int ww = 0, wh = 0;
            SDL_GetWindowSize(m_window, &ww, &wh);
            // Finger positions are fractions of the window, so they are scaled to window units
            // first: 0.25 across an 800-wide window is 200.
            Vec2 at = to_viewport(e.tfinger.x * static_cast<float>(ww), e.tfinger.y * static_cast<float>(wh));
            if (e.type == SDL_FINGERDOWN)
                widgets.pointer_down(engine, slot, at);
            else if (e.type == SDL_FINGERMOTION)
                widgets.pointer_move(engine, slot, at);
            else {
                widgets.pointer_up(engine, slot, at);
                // Freed only after the release is delivered, so the slot number stays valid for
                // that call.
                m_finger_used[slot] = false;
            }
            break;
        }
        case SDL_TEXTINPUT:
            widgets.type_text(e.text.text);
            break;
        case SDL_KEYDOWN:
            switch (e.key.keysym.sym) {
            case SDLK_BACKSPACE: widgets.backspace(); break;
            case SDLK_RETURN:
            case SDLK_KP_ENTER: widgets.enter(); break;
            case SDLK_ESCAPE: widgets.escape(); break;
            default: break;
            }
            break;
        default:
            break;
        }
    }
    // Compared once after all events, so focus that moves between inputs within one batch causes
    // no needless stop and start of text input.
    if (widgets.typing() != m_text_input_on) {
        m_text_input_on = widgets.typing();
        if (m_text_input_on)
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
    }
    return open;
}

void Window::draw(Engine& engine)
{
    if (!m_renderer)
        return;
    update_viewport(engine);
    SDL_RenderSetViewport(m_renderer, nullptr);
    SDL_RenderSetClipRect(m_renderer, nullptr);
    if (!m_draw.retained() || m_clear_all) {
        SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
        SDL_RenderClear(m_renderer);
        m_draw.invalidate();
        m_clear_all = false;
    }
    SDL_Rect vp{m_viewport.x, m_viewport.y, m_viewport.w, m_viewport.h};
    SDL_RenderSetViewport(m_renderer, &vp);
    m_draw.draw(engine, &platform::Widgets::of(engine));
}

void Window::present()
{
    if (m_renderer && m_window)
        SDL_RenderPresent(m_renderer);
}

bool Window::run_frame(Engine& engine)
{
    if (!m_renderer || !pump_events(engine))
        return false;
    std::uint64_t now = SDL_GetPerformanceCounter();
    double seconds = static_cast<double>(now - m_last_counter) / static_cast<double>(SDL_GetPerformanceFrequency());
    m_last_counter = now;
    engine.run_frame(seconds);
    if (engine.quit_requested())
        return false;
    if (m_link && m_link->rebuild_renderer) {
        // Vertical sync could not change in place: a new renderer, and every texture made anew.
        m_link->rebuild_renderer = false;
        m_draw.shutdown();
        SDL_DestroyRenderer(m_renderer);
        m_renderer = nullptr;
        if (auto made = make_renderer(engine.graphics().vsync_count() > 0); !made) {
            platform::log(made.error());
            return false;
        }
    }
    draw(engine);
    bool changed = m_draw.stats().redrawn_pixels > 0 || !m_presented;
    if (!m_pending_screenshot.empty()) {
        auto saved = save_screenshot(m_pending_screenshot);
        platform::log(saved ? "window: screenshot saved to " + m_pending_screenshot.string() : saved.error());
        m_pending_screenshot.clear();
    }
    // A frame that changed no pixel would send the same picture to the display again.
    if (changed) {
        present();
        m_presented = true;
    }
    prepare_expected(engine);
    pace(changed);
    return true;
}

void Window::prepare_expected(Engine& engine)
{
    // One sprite a frame, and only in a frame that has time to spare: the most a card face costs
    // (a browser's 12 ms) on top of a frame that took less than kSpareMs stays within 1/60 s.
    auto& expected = platform::ExpectedSprites::of(engine);
    if (expected.empty())
        return;
    const double spent_ms = static_cast<double>(SDL_GetPerformanceCounter() - m_last_counter) * 1000.0 /
                            static_cast<double>(SDL_GetPerformanceFrequency());
    if (spent_ms >= kSpareMs)
        return;
    if (auto name = expected.next())
        m_draw.prepare(*name);
}

void Window::pace(bool changed)
{
    if (!m_window)
        return;  // offscreen: as fast as the caller asks
#ifdef __EMSCRIPTEN__
    // A page's frames come from the browser's animation frames, which pace them; a wait here would
    // hold the browser itself up.
    (void)changed;
    return;
#endif
    m_idle_frames = changed ? 0 : m_idle_frames + 1;
    if (m_idle_frames >= kIdleAfterFrames) {
        // Nothing moves: wait for the player. An event ends the wait at once, so input is answered
        // within the frame it comes in.
        SDL_WaitEventTimeout(nullptr, kIdleWaitMs);
        return;
    }
    if (m_vsync_paced && changed)
        return;  // the present waited for the display
    std::uint64_t now = SDL_GetPerformanceCounter();
    double spent = static_cast<double>(now - m_last_counter) / static_cast<double>(SDL_GetPerformanceFrequency());
    double rest = 1.0 / kFrameRate - spent;
    if (rest > 0.001)
        SDL_Delay(static_cast<Uint32>(rest * 1000));
}

void Window::run(Engine& engine)
{
    while (run_frame(engine)) {
    }
}

// Asks SDL what is really in use, so a fallback to software shows here.
std::string Window::describe() const
{
    if (!m_renderer)
        return "no renderer";
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(m_renderer, &info);
    const char* video = SDL_GetCurrentVideoDriver();
    return std::string(info.name ? info.name : "?") + " renderer, " + (m_surface ? "offscreen surface" : std::string(video ? video : "?") + " video");
}

// ---- Screenshots -----------------------------------------------------------------------------------

Pixmap Window::read_frame()
{
    Pixmap frame;
    if (!m_renderer || m_viewport.empty())
        return frame;
    SDL_Rect vp{m_viewport.x, m_viewport.y, m_viewport.w, m_viewport.h};
    // With no rectangle given, SDL reads the current viewport, so it is set first to match the
    // buffer's size.
    SDL_RenderSetViewport(m_renderer, &vp);
    frame.width = m_viewport.w;
    frame.height = m_viewport.h;
    // Four bytes a pixel without row padding: 640×360 takes 921600 bytes. The sides are widened
    // before multiplying so the product is not computed in int.
    frame.rgba.resize(static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height) * 4);
    if (SDL_RenderReadPixels(m_renderer, nullptr, SDL_PIXELFORMAT_RGBA32, frame.rgba.data(), frame.width * 4) != 0) {
        platform::log("window: cannot read the frame: ", SDL_GetError());
        return {};
    }
    // The picture is opaque whatever the target kept in its alpha.
    for (std::size_t i = 3; i < frame.rgba.size(); i += 4)
        frame.rgba[i] = 255;
    return frame;
}

// Saves what the renderer holds at the time of the call, so it belongs after draw() and before
// present(), as run_frame() does it.
platform::Status Window::save_screenshot(const std::filesystem::path& path)
{
    Pixmap frame = read_frame();
    if (frame.empty())
        return platform::Error{"window: no frame to save"};
    return save_png(path, frame);
}

} // namespace durak::render
