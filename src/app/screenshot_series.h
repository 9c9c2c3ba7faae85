#pragma once
// The pictures of a run in a window (--screenshot FILE): each scene as it appears and a second
// later, once its first records have filled it; a table once per game in mid-play; each moment the
// pilot calls worth a picture (a panel of the tour, the table's move log); a special throw a
// quarter of a second into its scene, its figures in flight; each game's end; and how the run
// ended. A component on a persistent object, so it follows the run across scenes; the window
// takes a picture asked for at the end of the frame.
//
// Who owns what: the engine owns the component; the window must outlive it.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/engine.h"
#include "render/window.h"

namespace durak::app {

// A table in mid-game: cards in the hand and on the table.
bool table_in_play(platform::Engine& engine);

class ScreenshotSeries final : public platform::ComponentOf<ScreenshotSeries> {
public:
    // What the pilot tells; each answers true once per event. Without a pilot, none is set and
    // only the last picture (shoot()) is taken.
    struct Cues {
        std::function<bool()> picture_moment;
        std::string moment_name; // what such a picture shows, for its file's name
        std::function<bool()> game_ended;
    };

    // Pictures go to FILE's name with the scene index, a counter and what the picture was taken
    // for, if it was for something in particular: shot.png → shot-scene2-007.png,
    // shot-scene2-012-log.png.
    ScreenshotSeries(render::Window& window, std::filesystem::path pattern, Cues cues);

    // One picture of this frame.
    void shoot(std::string_view what = {});

    void update(float dt) override;

private:
    render::Window* m_window;
    std::filesystem::path m_pattern;
    Cues m_cues;
    int m_shots = 0;
    int m_last_scene = -1;
    double m_shot_due = -1;       // the second picture of a scene (negative: none due)
    bool m_table_pictured = false; // in this game
    double m_throw_seen_at = -1;  // the special throw's scene showing since
    bool m_throw_pictured = false; // once a scene: a picture costs the window about a second
};

} // namespace durak::app
