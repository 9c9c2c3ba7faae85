/*
 * Turns moments of a run into picture requests and names their files. Each frame, update()
 * compares the engine's state and the cues with what its members remember, so a condition that
 * lasts many frames is not pictured on each one. Its triggers all end in shoot(), which hands the
 * window a path and raises one shared counter, so numbers follow the order of requests across
 * scenes.
 */
#include "app/screenshot_series.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <system_error>
#include <utility>

#include "table/AnimationScript.h"
#include "table/RoomPlay.h"

namespace durak::app {

namespace {

std::filesystem::path screenshot_path(const std::filesystem::path& pattern, int scene, int counter,
                                      std::string_view what)
{
    // Two ints of eleven characters at most, the seven fixed characters and the terminator need 30
    // bytes, so the name is never cut.
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "-scene%d-%03d", scene, counter);
    std::filesystem::path path = pattern;
    std::string extension = path.has_extension() ? path.extension().string() : ".png";
    std::string name = path.stem().string() + suffix;
    if (!what.empty())
        name += "-" + std::string(what);
    path.replace_filename(name + extension);
    return path;
}

// A special throw's scene on the table: the throw scenes of the five sets.
bool throw_scene_showing(platform::Engine& engine)
{
    auto* shows = engine.find_component<table::AnimationScript>("Main Camera Room");
    if (!shows)
        return false;
    for (const platform::Ref<platform::Node>& scene :
         {shows->Pokemon[0], shows->GameOfPrestol[1], shows->Joker[1], shows->Kovboy[1], shows->AYE[1]})
        if (scene && scene->active_in_hierarchy())
            return true;
    return false;
}

} // namespace

bool table_in_play(platform::Engine& engine)
{
    auto* room = engine.find_component<table::RoomPlay>("Main Camera Room");
    if (!room)
        return false;
    // An entry can outlive its card, so a list counts only if some reference in it is still alive,
    // not by its size.
    auto alive = [](const auto& refs) {
        return std::any_of(refs.begin(), refs.end(), [](const auto& ref) { return static_cast<bool>(ref); });
    };
    return alive(room->mineKoloda) && alive(room->CartsOnStol);
}

ScreenshotSeries::ScreenshotSeries(render::Window& window, std::filesystem::path pattern, Cues cues)
    : m_window(&window), m_pattern(std::move(pattern)), m_cues(std::move(cues))
{
    // With the error code passed in, a folder that can't be made doesn't throw here.
    std::error_code ec;
    if (const auto folder = m_pattern.parent_path(); !folder.empty())
        std::filesystem::create_directories(folder, ec);
}

void ScreenshotSeries::shoot(std::string_view what)
{
    m_window->request_screenshot(screenshot_path(m_pattern, engine().scene_index(), ++m_shots, what));
}

void ScreenshotSeries::update(float)
{
    if (!m_cues.picture_moment)
        return;
    platform::Engine& e = engine();
    if (e.scene_index() != m_last_scene) {
        // At once, so that a scene the pilot passes through quickly is pictured too, and again
        // a moment later, once its first records have filled it.
        m_last_scene = e.scene_index();
        shoot();
        // A new scene overwrites a pending time: entered at 10.0 and left at 10.4, a scene loses
        // its 11.0 picture and the next one is due at 11.4.
        m_shot_due = e.time() + 1.0;
    }
    if (m_shot_due >= 0 && e.time() >= m_shot_due) {
        m_shot_due = -1;
        shoot();
    }
    if (!m_table_pictured && table_in_play(e)) {
        m_table_pictured = true;
        shoot();
    }
    // Asking may use the event up, so ask just once a frame.
    if (m_cues.picture_moment())
        shoot(m_cues.moment_name);
    if (throw_scene_showing(e)) {
        if (m_throw_seen_at < 0)
            m_throw_seen_at = e.time();
        if (!m_throw_pictured && e.time() - m_throw_seen_at >= 0.25) {
            m_throw_pictured = true;
            shoot("throw");
        }
    } else {
        // Resetting both once no throw scene shows lets the next throw be timed afresh.
        m_throw_seen_at = -1;
        m_throw_pictured = false;
    }
    if (m_cues.game_ended && m_cues.game_ended()) {
        m_table_pictured = false;
        shoot();
    }
}

} // namespace durak::app
