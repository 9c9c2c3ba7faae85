#include "platform/completion_queue.h"

#include <utility>

#include "platform/engine.h"

namespace durak::platform {

void CompletionQueue::post(std::function<void()> answer)
{
    if (answer)
        m_answers.push_back({m_engine.frame_count(), std::move(answer)});
}

void CompletionQueue::run_due()
{
    if (m_held)
        return;
    const std::uint64_t now = m_engine.frame_count();
    // Frames only grow, so the due answers are a prefix of the queue.
    while (!m_answers.empty() && m_answers.front().frame < now && !m_held) {
        auto answer = std::move(m_answers.front().answer);
        m_answers.pop_front();
        answer();
    }
}

} // namespace durak::platform
