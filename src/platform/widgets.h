#pragma once
// What the user-interface parts do with the pointer and the keys: sliders follow the pointer, a
// drop-down opens a list of its options on top of everything, text inputs take the keyboard, and
// scroll areas move their content under the wheel and a drag. Buttons and toggles are the engine's
// own (its pointer dispatch clicks them); everything the widgets do not take on themselves is handed
// on to the engine's pointer input unchanged.
//
// The window feeds its mouse, touch and key events in here, a headless run or a test feeds the
// same calls, and both behave alike; src/render only draws what these report (the open list, the
// focus, the pressed and hovered buttons). One instance belongs to each engine: Widgets::of(engine).
//
// Positions are viewport pixels (Camera::screen_size). The object holds weak references only:
// nodes that go away are simply forgotten.

#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "platform/engine.h"

namespace durak::platform {

// The open list of a drop-down: which options show, and on which side of it.
struct DropdownList {
    int first = 0;              // index of the first option shown
    int rows = 0;               // options shown at once
    bool upward = false;        // opened above the drop-down, for want of room below
};

// Row `row` of the list (0 = the first shown, the top one) as a rectangle in the drop-down's own
// space: every row is as tall and as wide as the drop-down itself.
void dropdown_row_rect(const Node& dropdown, const DropdownList& list, int row, Vec2& lo, Vec2& hi);

// The longest list shown at once; longer ones scroll under the wheel.
inline constexpr int kMaxDropdownRows = 8;
// A press that moves this far (pixels) over a scroll area becomes a scroll and no longer a tap.
inline constexpr float kScrollSlop = 8;
// How far one notch of the wheel scrolls, in pixels.
inline constexpr float kWheelStep = 60;

class Widgets {
public:
    // The engine's own widgets: the window and a headless run share this one.
    static Widgets& of(Engine& engine) { return engine.global<Widgets>(); }

    // ---- Pointer input (forwarded to the engine unless a control takes it) -------------------------
    void pointer_down(Engine& engine, int pointer, Vec2 screen);
    void pointer_move(Engine& engine, int pointer, Vec2 screen);
    void pointer_up(Engine& engine, int pointer, Vec2 screen);
    // notches > 0 scrolls towards the top (the wheel turned away from the player).
    void wheel(Engine& engine, Vec2 screen, float notches);

    // ---- Keyboard (goes to the focused text input) -------------------------------------------------
    void type_text(std::string_view utf8);
    void backspace();                            // removes one character (a whole UTF-8 sequence)
    void enter();                                // ends the edit
    void escape();                               // closes the open list, or ends the edit
    bool typing() const { return m_focused.get() != nullptr; }

    // ---- Once a frame, after the step and before drawing ---------------------------------------------------------------
    // Forgets controls that were destroyed or hidden and keeps every scroll area's normalized
    // position and its content's place in step (whichever of the two the logic changed).
    void update(Engine& engine);

    // ---- What the renderer shows ------------------------------------------------------------------------
    const Node* focused_input() const { return m_focused.get(); }
    const Node* open_dropdown() const { return m_dropdown.get(); }
    const DropdownList& list() const { return m_list; }
    int hovered_row() const { return m_hovered_row; }      // -1 when none
    const Node* hovered_button() const { return m_hovered_button.get(); }
    const Node* pressed_button() const { return m_pressed_button.get(); }

    // The topmost node under a viewport point that takes the pointer (a raycast target, or a node
    // with a slider, drop-down, text input or scroll area), in drawing order; content clipped away
    // by a scroll area is not hit. nullptr when none.
    static Node* control_at(Engine& engine, Vec2 screen);

private:
    struct ScrollPress {
        Ref<Node> area;
        Vec2 start;
        Vec2 last;
        bool scrolling = false;
    };

    void open_list(Engine& engine, Node& dropdown);
    void close_list();
    int list_row_at(Engine& engine, Vec2 screen) const;
    void focus(Node* input);
    void set_slider_from(Engine& engine, Node& slider, Vec2 screen);
    void scroll_by_pixels(Engine& engine, Node& area, Vec2 screen_delta);

    Ref<Node> m_focused;
    Ref<Node> m_dropdown;
    DropdownList m_list;
    int m_hovered_row = -1;
    int m_list_press_row = -2;                   // -2: no press on the list
    Ref<Node> m_hovered_button;
    Ref<Node> m_pressed_button;
    std::unordered_map<int, Ref<Node>> m_sliders;        // pointer → slider it drags
    std::unordered_map<int, Ref<Node>> m_dropdown_press; // pointer → drop-down it pressed
    std::unordered_map<int, ScrollPress> m_scrolls;      // pointer → scroll area it pressed
    std::unordered_map<std::uint64_t, Vec2> m_written;   // scroll area node id → position last written
    std::unordered_map<std::uint64_t, Vec2> m_seen;      // the same, being gathered by update()
};

// ---- Scroll areas -------------------------------------------------------------------------------

// How far the content can move inside the viewport (local units of the area; 0 when it fits), and
// where it stands as a normalized position.
struct ScrollState {
    Vec2 range;
    Vec2 normalized;
};
bool scroll_state(const Node& area, ScrollState& out);
// Moves the content so that the area shows `normalized` (each axis clamped to 0..1; an axis whose
// content fits stays put).
void scroll_to(Node& area, Vec2 normalized);

} // namespace durak::platform
