#pragma once
// The desktop window: owns SDL's video, the window and its SDL renderer, pumps SDL's events into
// the engine (mouse and touch as pointer events, the keyboard into the focused text input), steps
// the engine with the real time that passed, draws with the Renderer and presents. The picture
// keeps its aspect: the largest rectangle of that aspect in the window is the viewport (the rest
// is black bars), the camera's screen size is set to it and the mouse is mapped into it.
//
// With WindowOptions::offscreen there is no window at all: a software renderer draws into a
// surface of the given size, for screenshots and tests without a display.
//
// Over SDL's software renderer (offscreen, or a window without a GPU) the back buffer keeps its
// pixels between frames, so the renderer redraws only what changed; the window clears all of it
// only when its size or its contents were lost (a resize, an expose).
//
// Ownership: the Window owns every SDL object it makes; the engine is the caller's. When asked to,
// it installs the SDL audio device and graphics settings into the engine (the engine then owns
// them; the settings stop acting on the window once it closes).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/engine.h"
#include "platform/result.h"
#include "render/canvas.h"
#include "render/renderer.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;

namespace durak::platform {
struct DisplayLink;
}

namespace durak::render {

struct WindowOptions {
    std::string title = "Бито!";
    int width = 1280;                  // window (or offscreen surface) size in pixels
    int height = 720;
    float aspect = 16.0f / 9.0f;       // the picture's aspect, kept in any window
    bool offscreen = false;            // draw into a surface, open no window
    bool software = false;             // SDL's software renderer even where a GPU one exists
    bool install_devices = true;       // give the engine SdlAudio and SdlGraphics
};

// The size a window of `width` × `height` opens at on a screen whose usable area is `usable_width`
// × `usable_height`: as asked where it fits, else shrunk to fit keeping its shape (never below
// 320 × 180); an unknown area (0) changes nothing.
struct WindowSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const WindowSize&, const WindowSize&) = default;
};
WindowSize fit_window(int width, int height, int usable_width, int usable_height);

// Whether the machine has a hardware graphics driver (a DRM render node, or NVIDIA's device) that
// SDL's accelerated renderer can use; false where only a software OpenGL would serve it, and where
// LIBGL_ALWAYS_SOFTWARE asks for software. SDL_RENDER_DRIVER, when set, is SDL's to honour.
bool hardware_graphics_present();

class Window {
public:
    Window();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // ---- Life ------------------------------------------------------------------------------------------
    platform::Status open(platform::Engine& engine, const WindowOptions& options);
    void close();
    bool is_open() const { return m_renderer != nullptr; }

    // ---- A frame ---------------------------------------------------------------------------------------
    // Hands SDL's events to the engine; false once the player has closed the window.
    bool pump_events(platform::Engine& engine);
    // Draws the engine's world into the back buffer (presented by present()).
    void draw(platform::Engine& engine);
    void present();
    // Events, the engine's frame by the real time since the last one (Engine::run_frame), drawing,
    // a requested screenshot, presenting (only a frame that changed something), pacing.
    // False once the window closed or the engine quit.
    bool run_frame(platform::Engine& engine);
    // Frames until the window closes or the engine quits.
    void run(platform::Engine& engine);

    // ---- Screenshots -----------------------------------------------------------------------------------
    // The picture drawn last (call between draw and present, or any time offscreen).
    Pixmap read_frame();
    platform::Status save_screenshot(const std::filesystem::path& path);
    // Saved at the end of the next run_frame (the outcome is logged).
    void request_screenshot(std::filesystem::path path) { m_pending_screenshot = std::move(path); }

    // ---- Parts -----------------------------------------------------------------------------------------
    Renderer& renderer() { return m_draw; }
    const PixelRect& viewport() const { return m_viewport; }
    // The SDL renderer and video driver in use ("software renderer, x11 video"), for reports.
    std::string describe() const;
    // The SDL renderer itself (the Window's), for code that draws beside the Renderer.
    SDL_Renderer* sdl_renderer() const { return m_renderer; }

    // Pacing of an on-screen window: frames at most this often where vertical sync does not pace
    // them; after this many frames in which nothing changed on the screen, a frame waits for an
    // event for at most kIdleWaitMs (so the network and timers are still looked at).
    static constexpr int kFrameRate = 60;
    static constexpr double kSpareMs = 4;  // a frame this short paints one expected sprite
    static constexpr int kIdleAfterFrames = 3;
    static constexpr int kIdleWaitMs = 30;

private:
    platform::Status make_renderer(bool vsync);
    void update_viewport(platform::Engine& engine);
    Vec2 to_viewport(float window_x, float window_y) const;
    int finger_slot(std::int64_t finger, bool allocate);
    void pace(bool changed);
    void prepare_expected(platform::Engine& engine);  // platform/expected_sprites.h

    WindowOptions m_options;
    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Surface* m_surface = nullptr;  // offscreen target
    bool m_started_video = false;
    std::shared_ptr<platform::DisplayLink> m_link;
    Renderer m_draw;
    PixelRect m_viewport;
    int m_output_width = 0;            // the back buffer's size when the viewport was last set
    int m_output_height = 0;
    bool m_clear_all = true;           // the back buffer must be cleared before the next frame
    bool m_text_input_on = false;
    std::uint64_t m_last_counter = 0;
    bool m_vsync_paced = false;        // the renderer waits for the display's refresh itself
    bool m_presented = false;          // a frame has been presented since the renderer was made
    int m_idle_frames = 0;             // frames in a row that changed nothing on the screen
    std::int64_t m_fingers[10] = {};   // SDL finger id per pointer slot; 0 = free
    bool m_finger_used[10] = {};
    std::filesystem::path m_pending_screenshot;
};

} // namespace durak::render
