#pragma once
// TouchCreatorr: builds a made-up touch record, for feeding synthetic touches while developing the
// hand interaction. Each of the seven values can be read and set; Create returns a copy. The
// setters write the record's fields through an index of the fields by name, built once per process.
// Nothing in the game calls it.

#include <string_view>

#include "platform/gestures.h"

namespace durak::table {

class TouchCreatorr {
public:
    // ---- Read ------------------------------------------------------------------------------------
    int fingerId() const { return m_touch.fingerId; }
    platform::Vec2 position() const { return m_touch.position; }
    platform::Vec2 rawPosition() const { return m_touch.rawPosition; }
    platform::Vec2 deltaPosition() const { return m_touch.deltaPosition; }
    float deltaTime() const { return m_touch.deltaTime; }
    int tapCount() const { return m_touch.tapCount; }
    platform::TouchPhase phase() const { return m_touch.phase; }

    // ---- Set (through the field index) ---------------------------------------------------------------
    void fingerId(int value);
    void position(platform::Vec2 value);
    void rawPosition(platform::Vec2 value);
    void deltaPosition(platform::Vec2 value);
    void deltaTime(float value);
    void tapCount(int value);
    void phase(platform::TouchPhase value);

    platform::Touch Create() const { return m_touch; }

    // Sets a field by its name; false (and nothing changes) for a name or type the record lacks.
    template <typename V>
    bool set(std::string_view field, V value);

private:
    platform::Touch m_touch;
};

} // namespace durak::table
