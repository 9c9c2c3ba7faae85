#pragma once
// Answers of a platform service waiting for the frame loop. A provider posts each answer when it
// has one; run_due() (called from the provider's poll(), once per frame) runs the answers posted
// in an earlier frame, in the order they were posted. So an answer never runs inside the request
// that caused it, and every answer runs on the frame-loop thread. Not thread-safe: a provider whose
// library answers on a thread of its own hands the answer over to post() inside its poll().

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>

namespace durak::platform {

class Engine;

class CompletionQueue {
public:
    // The engine is only asked for its frame count; it must outlive the queue.
    explicit CompletionQueue(const Engine& engine) : m_engine(engine) {}

    // ---- Posting -------------------------------------------------------------------------------
    void post(std::function<void()> answer);                  // runs in the next frame at the earliest

    // ---- Running -------------------------------------------------------------------------------
    // Runs every answer posted before this frame (answers posted while they run wait for the next
    // frame). Nothing runs while held.
    void run_due();
    void set_held(bool held) { m_held = held; }
    bool held() const { return m_held; }
    std::size_t pending() const { return m_answers.size(); }

private:
    struct Waiting {
        std::uint64_t frame;
        std::function<void()> answer;
    };
    const Engine& m_engine;
    std::deque<Waiting> m_answers;
    bool m_held = false;
};

} // namespace durak::platform
