/*
 * Keeps the list of rewarded-video listeners and tells them about placements and results, polls
 * the installed service from a persistent root node, and scripts a fake service for tests. The
 * fake's requests change its state and post events; its poll() runs the due events, which call the
 * notify functions, and then greets new listeners. Handlers are called from copies of the list, so
 * they may change the real one.
 */
#include "platform/rewarded_video.h"

#include <algorithm>
#include <utility>

#include "platform/engine.h"
#include "platform/log.h"

namespace durak::platform {

std::string_view to_string(VideoResult result)
{
    switch (result) {
    case VideoResult::Watched: return "watched";
    case VideoResult::Skipped: return "skipped";
    case VideoResult::Failed: return "failed";
    }
    return "unknown result";
}

// ---- Listeners ---------------------------------------------------------------------------------------

ListenerId RewardedVideo::add_listener(std::weak_ptr<const void> alive, VideoListener listener)
{
    // Ids count up from 1 and are not reused, so a stale id cannot remove a later listener.
    ListenerId id = m_next_id++;
    m_listeners.push_back({id, std::move(alive), std::move(listener)});
    return id;
}

void RewardedVideo::remove_listener(ListenerId id)
{
    std::erase_if(m_listeners, [id](const Entry& e) { return e.id == id; });
}

std::vector<RewardedVideo::Entry> RewardedVideo::live_entries()
{
    std::erase_if(m_listeners, [](const Entry& e) { return e.alive.expired(); });
    // A copy: a handler may add or remove listeners while the others are told.
    return m_listeners;
}

namespace {
// A handler may remove a later listener or let its owner die, yet the copy being walked still
// holds that entry. Looking the id up in the real list just before each call keeps it from being
// told.
template <typename Entries>
bool still_listening(const Entries& listeners, ListenerId id)
{
    return std::any_of(listeners.begin(), listeners.end(),
                       [id](const auto& e) { return e.id == id && !e.alive.expired(); });
}
} // namespace

void RewardedVideo::notify_ready(std::string_view placement)
{
    std::string name(placement);  // the caller's text may go while handlers run
    auto told = live_entries();
    // Told now, they need no greeting in the same poll.
    for (Entry& entry : m_listeners)
        entry.greeted = true;
    for (const Entry& entry : told)
        if (entry.listener.ready && still_listening(m_listeners, entry.id))
            entry.listener.ready(name);
}

void RewardedVideo::notify_finished(std::string_view placement, VideoResult result)
{
    std::string name(placement);
    for (const Entry& entry : live_entries())
        if (entry.listener.finished && still_listening(m_listeners, entry.id))
            entry.listener.finished(name, result);
}

void RewardedVideo::greet_new_listeners(const std::vector<std::string>& ready_placements)
{
    // Entries are marked and copied before any handler runs, so a listener added by a handler
    // waits for the next call.
    std::vector<Entry> fresh;
    for (Entry& entry : m_listeners)
        if (!entry.greeted && !entry.alive.expired()) {
            entry.greeted = true;
            fresh.push_back(entry);
        }
    for (const Entry& entry : fresh)
        for (const std::string& placement : ready_placements)
            if (entry.listener.ready && still_listening(m_listeners, entry.id))
                entry.listener.ready(placement);
}

// ---- Wiring ----------------------------------------------------------------------------------------

void install_rewarded_video(Engine& engine, std::shared_ptr<RewardedVideo> video)
{
    engine.set_service<RewardedVideo>(std::move(video));
    // A second install swaps the service and keeps the existing pump, which looks the service up
    // each frame. A pump already asked to be destroyed does not count, since it will not go on
    // polling.
    for (std::size_t i = 0; i < engine.root_count(); ++i)
        if (Node* root = engine.root(i); root->get_component<RewardedVideoPump>() && !root->destroy_requested())
            return;
    Node& pump = engine.create_node("RewardedVideoPump");
    pump.add_component<RewardedVideoPump>();
    engine.keep_on_load(pump);
}

void RewardedVideoPump::update(float)
{
    if (auto* video = engine().find_service<RewardedVideo>())
        video->poll();
}

// ---- Headless ------------------------------------------------------------------------------------

void HeadlessRewardedVideo::initialise(std::string_view id, bool test)
{
    // Recorded even when ignored: after ("a", true) and ("b", false) there are two calls, but
    // game_id stays "a".
    calls.push_back("initialise " + std::string(id) + (test ? " test" : " live"));
    if (m_initialised)
        return;
    m_initialised = true;
    game_id = std::string(id);
    test_mode = test;
}

bool HeadlessRewardedVideo::is_ready(std::string_view placement) const
{
    // Nothing is ready while a video shows, so a second show() finishes as Failed and leaves the
    // first running.
    return m_initialised && m_showing.empty() && m_ready.contains(placement);
}

void HeadlessRewardedVideo::make_ready(std::string_view placement)
{
    std::string name(placement);
    m_ready.insert(name);
    m_events.post([this, name] { notify_ready(name); });
}

void HeadlessRewardedVideo::show(std::string_view placement)
{
    calls.push_back("show " + std::string(placement));
    std::string name(placement);
    if (!is_ready(placement)) {
        m_events.post([this, name] { notify_finished(name, VideoResult::Failed); });
        return;
    }
    // A video is used up by showing it; the next one is ready when the test says so.
    m_ready.erase(name);
    m_showing = name;
    if (result_on_show)
        finish(*result_on_show);
}

void HeadlessRewardedVideo::finish(VideoResult result)
{
    if (m_showing.empty()) {
        log("rewarded video: finish(", to_string(result), ") with no video showing");
        return;
    }
    // m_showing stays set until this event runs, and is cleared before listeners are told, so a
    // handler can show the next video at once. A second finish that finds nothing showing is
    // dropped.
    m_events.post([this, result] {
        std::string name = std::exchange(m_showing, {});
        if (!name.empty())
            notify_finished(name, result);
    });
}

void HeadlessRewardedVideo::poll()
{
    // Events go first: a finish among them clears m_showing, so the list below can hold the
    // remaining placements.
    m_events.run_due();
    std::vector<std::string> ready;
    if (m_initialised && m_showing.empty())
        ready.assign(m_ready.begin(), m_ready.end());
    greet_new_listeners(ready);
}

} // namespace durak::platform
