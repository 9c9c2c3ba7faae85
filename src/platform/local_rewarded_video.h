#pragma once
// The desktop's rewarded videos: no advertising network, a stand-in that behaves like one. Its
// placements become ready a moment (engine time) after initialise(); show() puts a full-screen
// overlay over the scene for a few seconds with a countdown and a skip button. Running out the
// time reports Watched, the skip button Skipped, and an overlay that vanished under it (destroyed
// by someone else) Failed. After each video the placement is ready again a moment later.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/handle.h"
#include "platform/node.h"
#include "platform/rewarded_video.h"

namespace durak::platform {

struct LocalRewardedVideoSettings {
    std::vector<std::string> placements{"rewardedVideo"};  // the placements it serves; the game's by default
    double ready_after_seconds = 1.5;                       // after initialise, and after each video
    double video_seconds = 5;                               // how long a video "plays"
};

class LocalRewardedVideo final : public RewardedVideo {
public:
    static constexpr std::string_view kOverlayName = "RewardedVideoOverlay";  // children "Title", "Countdown", "Skip"

    // The engine must outlive the provider (it is normally the engine's own service).
    explicit LocalRewardedVideo(Engine& engine, LocalRewardedVideoSettings settings = {});
    // Takes down an overlay still showing (a provider replaced in mid-video).
    ~LocalRewardedVideo() override;

    void initialise(std::string_view game_id, bool test_mode) override;
    bool initialised() const override { return m_initialised; }
    bool is_ready(std::string_view placement) const override;
    void show(std::string_view placement) override;
    // Readiness, the overlay's countdown and the events.
    void poll() override;

    // The overlay of the video showing now; empty when none is.
    Node* overlay() const { return m_overlay.get(); }

private:
    // What the skip button tells the provider; shared so that a click after the provider has gone
    // touches nothing that is gone.
    struct Showing {
        std::string placement;
        double ends_at = 0;
        bool skipped = false;
    };

    bool serves(std::string_view placement) const;
    void end_video(VideoResult result);
    static std::string countdown_text(double seconds_left);

    Engine& m_engine;
    LocalRewardedVideoSettings m_settings;
    CompletionQueue m_events;
    bool m_initialised = false;
    bool m_test_mode = false;
    bool m_ready = false;
    double m_ready_at = 0;
    std::shared_ptr<Showing> m_showing;
    Ref<Node> m_overlay;
    Ref<Node> m_countdown;
};

} // namespace durak::platform
