#pragma once
// The optional user-interface parts of a node: text, image, button, slider, toggle, drop-down list,
// text input, scroll area and trigger rectangle. They hold state and handlers only; drawing and
// input belong to the window (render/) and to the engine's pointer dispatch.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/handle.h"
#include "platform/math.h"

namespace durak::platform {

class Node;

// A list of handlers, called in the order they were added. Copies of a template carry the
// handlers of the template, as the scene wired them.
template <typename... Args>
class Signal {
public:
    using Handler = std::function<void(Args...)>;

    void add(Handler handler) { m_handlers.push_back(std::move(handler)); }
    void clear() { m_handlers.clear(); }
    bool empty() const { return m_handlers.empty(); }

    // A handler may add handlers while the signal runs; they are called from the next emit on.
    void emit(Args... args) const
    {
        auto handlers = m_handlers;
        for (auto& handler : handlers)
            handler(args...);
    }

private:
    std::vector<Handler> m_handlers;
};

enum class TextAlign : std::uint8_t {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};

struct Text {
    std::string text;          // UTF-8
    float font_size = 32;      // local units
    TextAlign align = TextAlign::MiddleCenter;
    bool bold = false;
    bool wrap = true;          // wrap at the node's width; off: one line, may overflow
};

struct Image {
    std::string sprite;        // sprite name; the window draws it, empty draws a plain rectangle
    bool preserve_aspect = false;
    float fill_amount = 1;     // 0 to 1, filled from the left: progress bars
};

struct Button {
    bool interactable = true;  // an unavailable button is drawn dimmed and ignores clicks
    Signal<> on_click;
};

struct Slider {
    float min = 0;
    float max = 1;
    bool whole_numbers = false;
    Signal<float> on_value_changed;

    float value() const { return m_value; }
    // Clamped to [min, max], rounded when whole_numbers; handlers run only when the value changes.
    void set_value(float value);
    void set_value_without_notify(float value) { m_value = constrain(value); }
    // Position of the value between min and max, 0 to 1.
    float normalized() const { return max > min ? (m_value - min) / (max - min) : 0; }

private:
    float constrain(float value) const;
    float m_value = 0;
};

struct Toggle {
    Signal<bool> on_value_changed;

    bool is_on() const { return m_on; }
    void set_is_on(bool on);
    void set_is_on_without_notify(bool on) { m_on = on; }

private:
    bool m_on = false;
};

struct Dropdown {
    std::vector<std::string> options;
    Signal<int> on_value_changed;

    int value() const { return m_value; }
    // Clamped to the options; handlers run only when the value changes.
    void set_value(int value);
    void set_value_without_notify(int value) { m_value = constrain(value); }

private:
    int constrain(int value) const;
    int m_value = 0;
};

struct TextInput {
    std::string placeholder;
    int character_limit = 0;   // in characters (code points); 0 = no limit
    Signal<std::string_view> on_value_changed;
    Signal<std::string_view> on_end_edit;
    bool focused = false;      // the window routes typed text to the focused input

    const std::string& text() const { return m_text; }
    // Cuts to character_limit without splitting a character; handlers run when the text changes.
    void set_text(std::string_view text);
    void end_edit() { on_end_edit.emit(m_text); }

private:
    std::string m_text;
};

// A viewport onto its content node. normalized_position is (0, 0) at the bottom left of the content
// and (1, 1) at the top right, as the content scrolls under the viewport.
struct ScrollArea {
    bool horizontal = false;
    bool vertical = true;
    Ref<Node> content;
    Vec2 normalized_position{0, 1};
};

// A rectangle in the node's local units, centred on offset from the node's pivot. The engine
// reports when two of them start or stop overlapping in the world.
struct Trigger {
    Vec2 offset;
    Vec2 size{1, 1};
    bool enabled = true;
};

// Cuts text to at most limit code points (0 = no limit) without splitting a UTF-8 sequence.
std::string_view utf8_prefix(std::string_view text, int limit);

} // namespace durak::platform
