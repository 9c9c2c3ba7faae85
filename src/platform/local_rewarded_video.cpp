/*
 * Plays a pretend rewarded video as an overlay with a countdown and reports how it ended.
 * initialise() starts a wait, poll() turns the placements ready once engine time has passed it,
 * and show() uses that readiness up and opens the overlay. The skip button and the clock only
 * leave marks in the shared Showing state; poll() reads them and goes through end_video(), which
 * reports the result and starts the next wait. Nothing advances unless poll() is called regularly.
 */
#include "platform/local_rewarded_video.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/screen_overlay.h"

namespace durak::platform {

LocalRewardedVideo::LocalRewardedVideo(Engine& engine, LocalRewardedVideoSettings settings)
    : m_engine(engine), m_settings(std::move(settings)), m_events(engine)
{
}

// A video cut off here reports no result to the listeners.
LocalRewardedVideo::~LocalRewardedVideo()
{
    // When the engine itself goes, its objects are gone first and the Ref reads empty.
    if (Node* overlay = m_overlay.get(); overlay && !overlay->destroy_requested())
        m_engine.destroy(*overlay);
}

bool LocalRewardedVideo::serves(std::string_view placement) const
{
    return std::find(m_settings.placements.begin(), m_settings.placements.end(), placement) !=
           m_settings.placements.end();
}

void LocalRewardedVideo::initialise(std::string_view, bool test_mode)
{
    // The game identifier only matters to a real network; it is deployment configuration and is
    // not logged.
    if (m_initialised)
        return;
    // Later calls change nothing, so the first test_mode and the first waiting time stand.
    m_initialised = true;
    m_test_mode = test_mode;
    m_ready_at = m_engine.time() + m_settings.ready_after_seconds;
}

bool LocalRewardedVideo::is_ready(std::string_view placement) const
{
    return m_initialised && m_ready && !m_showing && serves(placement);
}

// Rounds up, so 4.2 seconds left reads 5, and the text does not reach 0 while time remains.
// Negative time counts as 0.
std::string LocalRewardedVideo::countdown_text(double seconds_left)
{
    int whole = static_cast<int>(std::ceil(std::max(0.0, seconds_left)));
    return "Награда через " + std::to_string(whole) + " с";
}

void LocalRewardedVideo::show(std::string_view placement)
{
    // An owned copy, because the posted lambda and the Showing state outlive the caller's view.
    std::string name(placement);
    if (!is_ready(placement)) {
        log("rewarded video: \"", name, "\" is not ready; the show fails");
        // The failure goes through the queue that poll() runs, so it takes the same route out as
        // the other results.
        m_events.post([this, name] { notify_finished(name, VideoResult::Failed); });
        return;
    }
    m_ready = false;
    m_showing = std::make_shared<Showing>(Showing{name, m_engine.time() + m_settings.video_seconds});

    Node& overlay = create_screen_overlay(m_engine, kOverlayName);
    add_overlay_text(overlay, "Title", m_test_mode ? "Тестовая реклама" : "Реклама", 180, 96);
    m_countdown = &add_overlay_text(overlay, "Countdown", countdown_text(m_settings.video_seconds), 20, 56);
    Node& skip = add_overlay_button(overlay, "Skip", "Пропустить", -220);
    // The handler holds only a weak reference: once end_video() or the destructor drops the state,
    // a late click finds nothing to mark. It sets a flag and leaves taking down the overlay to
    // poll().
    std::weak_ptr<Showing> showing = m_showing;
    skip.button()->on_click.add([showing] {
        if (auto state = showing.lock())
            state->skipped = true;
    });
    m_overlay = &overlay;
}

void LocalRewardedVideo::end_video(VideoResult result)
{
    if (Node* overlay = m_overlay.get(); overlay && !overlay->destroy_requested())
        m_engine.destroy(*overlay);
    m_overlay.reset();
    m_countdown.reset();
    // The name is taken out before the state is dropped, and listeners are told last, when the
    // provider already counts as idle. With the default wait, a video ending at 20.0 is ready
    // again at 21.5.
    std::string placement = std::move(m_showing->placement);
    m_showing.reset();
    m_ready_at = m_engine.time() + m_settings.ready_after_seconds;
    notify_finished(placement, result);
}

void LocalRewardedVideo::poll()
{
    m_events.run_due();

    if (m_showing) {
        Node* overlay = m_overlay.get();
        // The order decides ties: a lost overlay beats a skip, and a skip beats time running out
        // in the same poll.
        if (!overlay || overlay->destroy_requested())
            end_video(VideoResult::Failed);
        else if (m_showing->skipped)
            end_video(VideoResult::Skipped);
        else if (m_engine.time() >= m_showing->ends_at)
            end_video(VideoResult::Watched);
        else if (Node* countdown = m_countdown.get())
            countdown->add_text().text = countdown_text(m_showing->ends_at - m_engine.time());
    }

    if (m_initialised && !m_ready && !m_showing && m_engine.time() >= m_ready_at) {
        m_ready = true;
        for (const std::string& placement : m_settings.placements)
            notify_ready(placement);
    }

    // The flags are read again here because a listener told just above may already have called
    // show().
    std::vector<std::string> ready;
    if (m_ready && !m_showing)
        ready = m_settings.placements;
    greet_new_listeners(ready);
}

} // namespace durak::platform
