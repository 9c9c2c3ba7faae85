#pragma once
// A rewarded-video advertising service: initialise with a game identifier and a test flag, ask
// whether a placement is ready, show a placement, and hear when a placement becomes ready and when
// a video finishes (watched to the end, skipped, or failed).
//
// Events reach listeners inside poll(), on the frame-loop thread, never from inside a request.
// install_rewarded_video() makes a provider the engine's service and calls its poll() once per
// frame. A listener hears of a placement that is already ready in the first poll after it starts
// listening, so a controller made again (a scene shown a second time) learns what its predecessor
// knew. Listeners end with the object whose life token they gave, or with remove_listener().
//
// Providers: HeadlessRewardedVideo (below, for tests) and LocalRewardedVideo
// (local_rewarded_video.h, the desktop's overlay).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/completion_queue.h"
#include "platform/component.h"

namespace durak::platform {

class Engine;

// ---- Values --------------------------------------------------------------------------------------

enum class VideoResult : std::uint8_t { Watched, Skipped, Failed };
std::string_view to_string(VideoResult result);          // "watched", "skipped", "failed"

// What a listener is told; either handler may be empty.
struct VideoListener {
    std::function<void(std::string_view placement)> ready;
    std::function<void(std::string_view placement, VideoResult result)> finished;
};
using ListenerId = std::uint64_t;

// ---- The interface ---------------------------------------------------------------------------------

class RewardedVideo {
public:
    virtual ~RewardedVideo() = default;

    // ---- Requests --------------------------------------------------------------------------------
    virtual void initialise(std::string_view game_id, bool test_mode) = 0;  // once; later calls change nothing
    virtual bool initialised() const = 0;
    virtual bool is_ready(std::string_view placement) const = 0;
    // Plays a video of the placement; one that is not ready finishes as Failed in the next frame.
    virtual void show(std::string_view placement) = 0;

    // ---- Delivery --------------------------------------------------------------------------------
    virtual void poll() = 0;                                  // advances the service, tells listeners

    // ---- Listeners -------------------------------------------------------------------------------
    // Listens while `alive` has not expired: a component passes its life_token().
    ListenerId add_listener(std::weak_ptr<const void> alive, VideoListener listener);
    void remove_listener(ListenerId id);

protected:
    RewardedVideo() = default;
    RewardedVideo(const RewardedVideo&) = delete;
    RewardedVideo& operator=(const RewardedVideo&) = delete;

    // For providers, inside poll(): tell every live listener, in the order they came.
    void notify_ready(std::string_view placement);
    void notify_finished(std::string_view placement, VideoResult result);
    // For providers, inside poll(): tell the listeners added since the last call which placements
    // are ready now.
    void greet_new_listeners(const std::vector<std::string>& ready_placements);

private:
    struct Entry {
        ListenerId id;
        std::weak_ptr<const void> alive;
        VideoListener listener;
        bool greeted = false;
    };
    std::vector<Entry> live_entries();

    std::vector<Entry> m_listeners;
    ListenerId m_next_id = 1;
};

// ---- Wiring it into the engine ---------------------------------------------------------------------

// Makes `video` the engine's RewardedVideo and, once per engine, puts up the persistent root
// "RewardedVideoPump" whose component polls whichever RewardedVideo is installed, every frame.
void install_rewarded_video(Engine& engine, std::shared_ptr<RewardedVideo> video);

// The component of "RewardedVideoPump".
class RewardedVideoPump final : public ComponentOf<RewardedVideoPump> {
public:
    void update(float dt) override;
};

// ---- Headless, for tests -----------------------------------------------------------------------

// Placements become ready when a test says so; a show ends as `result_on_show` says, in the next
// frame, or stays on until finish(). Every request is recorded in `calls`.
class HeadlessRewardedVideo final : public RewardedVideo {
public:
    explicit HeadlessRewardedVideo(const Engine& engine) : m_events(engine) {}

    // ---- Script ----------------------------------------------------------------------------------
    void make_ready(std::string_view placement);   // ready from now; the event in the next frame
    std::optional<VideoResult> result_on_show = VideoResult::Watched;  // nullopt: stays on until finish()
    void finish(VideoResult result);               // ends the video showing now, in the next frame

    // ---- What was asked --------------------------------------------------------------------------
    std::vector<std::string> calls;                // "initialise <id> test|live", "show <placement>"
    std::string game_id;
    bool test_mode = false;
    const std::string& showing() const { return m_showing; }  // empty when no video is on

    void initialise(std::string_view game_id, bool test_mode) override;
    bool initialised() const override { return m_initialised; }
    bool is_ready(std::string_view placement) const override;
    void show(std::string_view placement) override;
    void poll() override;

private:
    CompletionQueue m_events;
    std::set<std::string, std::less<>> m_ready;
    std::string m_showing;
    bool m_initialised = false;
};

} // namespace durak::platform
