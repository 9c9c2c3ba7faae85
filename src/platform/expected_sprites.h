#pragma once
// Sprites a scene is about to show (the deck of a table before its deal): a window paints them in
// the spare time of its frames, so that the frame that first shows one does not pay for it. A card
// face costs a few milliseconds natively and about twelve in a browser, and a deal shows many at
// once. Without a window nobody takes them, which costs a name each.
//
//   ExpectedSprites::of(engine).expect(names);   // a scene's code
//   if (auto name = ExpectedSprites::of(engine).next()) renderer.prepare(*name);   // a window

#include <deque>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>

#include "platform/engine.h"

namespace durak::platform {

class ExpectedSprites {
public:
    static ExpectedSprites& of(Engine& engine) { return engine.global<ExpectedSprites>(); }

    // Queued after those already waiting; a name is queued once in a run, so the queue never
    // holds more than the catalogue however often a scene repeats itself.
    void expect(std::span<const std::string> names);
    std::optional<std::string> next();
    bool empty() const { return m_waiting.empty(); }

private:
    std::deque<std::string> m_waiting;
    std::unordered_set<std::string> m_queued;
};

} // namespace durak::platform
