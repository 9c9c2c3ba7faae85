/*
 * Hands names out in arrival order; m_queued still holds those already taken, which blocks their
 * return.
 */
#include "platform/expected_sprites.h"

namespace durak::platform {

void ExpectedSprites::expect(std::span<const std::string> names)
{
    for (const std::string& name : names)
        if (!name.empty() && m_queued.insert(name).second)
            m_waiting.push_back(name);
}

std::optional<std::string> ExpectedSprites::next()
{
    if (m_waiting.empty())
        return std::nullopt;
    // Moved out first, since pop_front() destroys the front string.
    std::string name = std::move(m_waiting.front());
    m_waiting.pop_front();
    return name;
}

} // namespace durak::platform
