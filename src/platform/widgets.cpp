/*
 * Turns pointer, wheel and key events into slider values, drop-down choices, edited text and
 * scrolled content. An open list gets the first say on a press; otherwise control_at() finds the
 * topmost node, its parents are searched for the control meant, and the press is remembered under
 * its pointer id until the release. Such presses still go to the engine, which does the clicking,
 * until a drag over a scroll area cancels them. update() then drops controls that are gone and
 * reconciles each visited scroll area with its content; m_written is the record by which it tells
 * the logic's scrolling from the widgets' own.
 */
#include "platform/widgets.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace durak::platform {

namespace {

bool visible(const Node* node) { return node && !node->destroy_requested() && node->active_in_hierarchy(); }

bool takes_pointer(const Node& n)
{
    return n.raycast_target() || n.slider() || n.dropdown() || n.text_input() || n.scroll_area();
}

Node* nearest_scroll_area(Node* n)
{
    for (; n; n = n->parent())
        if (n->scroll_area())
            return n;
    return nullptr;
}

// Climbs from the node hit, so a press on a caption counts for the button around it. Another
// control on the way ends the search: a slider placed inside a button does not make that button
// look pressed.
Node* nearest_button(Node* n)
{
    for (; n; n = n->parent()) {
        if (n->button())
            return n;
        if (n->toggle() || n->dropdown() || n->text_input() || n->slider())
            return nullptr;
    }
    return nullptr;
}

// Removes the last character, with all its continuation bytes.
void drop_last_character(std::string& text)
{
    if (text.empty())
        return;
    // Continuation bytes have the form 10xxxxxx, so the walk back stops at the lead byte. For the
    // two bytes C3 A9, i goes from 1 to 0 and both are erased.
    std::size_t i = text.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
        --i;
    text.erase(i);
}

} // namespace

void dropdown_row_rect(const Node& dropdown, const DropdownList& list, int row, Vec2& lo, Vec2& hi)
{
    // Local y points up. For a drop-down from y = -20 to 20 (h = 40) with three rows, row 0 spans
    // -60 to -20 when the list opens downward and 100 to 140 when it opens upward.
    Vec2 dlo = dropdown.rect_min(), dhi = dropdown.rect_max();
    float h = dhi.y - dlo.y;
    float r = static_cast<float>(row);
    if (list.upward) {
        // Still read top down: the first row shown is the highest.
        float from_top = static_cast<float>(list.rows - 1 - row);
        lo = {dlo.x, dhi.y + from_top * h};
        hi = {dhi.x, dhi.y + (from_top + 1) * h};
    } else {
        lo = {dlo.x, dlo.y - (r + 1) * h};
        hi = {dhi.x, dlo.y - r * h};
    }
}

// ---- Hit testing -----------------------------------------------------------------------------------

Node* Widgets::control_at(Engine& engine, Vec2 screen)
{
    Vec2 world = engine.camera().screen_to_world(screen);
    Node* top = nullptr;
    // A depth-first walk in drawing order: the last node hit is the one drawn on top.
    struct Visit {
        Vec2 world;
        Node*& top;
        void operator()(Node& node, bool clipped)
        {
            // Returning here skips the children too, so an inactive node hides its whole subtree
            // from the pointer.
            if (!node.active_self() || node.destroy_requested())
                return;
            if (!clipped && takes_pointer(node) && node.contains_world_point(world))
                top = &node;
            // Clipping is inherited: once the point lies outside one scroll area, nothing deeper
            // can be hit, even a child whose own rectangle contains the point. The area itself is
            // tested above with only its parents' clipping.
            bool clip_children = clipped || (node.scroll_area() && !node.contains_world_point(world));
            for (std::size_t i = 0; i < node.child_count(); ++i)
                if (Node* child = node.child(i))
                    (*this)(*child, clip_children);
        }
    } visit{world, top};
    for (std::size_t i = 0; i < engine.root_count(); ++i)
        if (Node* root = engine.root(i))
            visit(*root, false);
    return top;
}

// ---- Pointer -------------------------------------------------------------------------------------

void Widgets::pointer_down(Engine& engine, int pointer, Vec2 screen)
{
    // An open list sits over everything: a press on it picks an option, a press anywhere else
    // closes it. Neither reaches what lies beneath.
    if (m_dropdown) {
        int row = list_row_at(engine, screen);
        if (row >= 0) {
            m_list_press_row = row;
            return;
        }
        close_list();
        // -1 means a press that chose no row. It differs from -2, so pointer_up() still swallows
        // the matching release although the list is already closed.
        m_list_press_row = -1;
        return;
    }

    Node* hit = control_at(engine, screen);
    if (m_focused && (!hit || !hit->is_descendant_of(*m_focused))) {
        // The node is fetched before focus(nullptr) clears m_focused. The edit ends after the
        // focus is gone, so its handlers see an unfocused input, and before the new press takes
        // effect.
        Node* input = m_focused.get();
        focus(nullptr);
        input->text_input()->end_edit();
    }
    // The nearest control up the tree takes the press. A slider jumps to the pointer at once,
    // while a drop-down is only noted here and opens on release. A button or toggle ends the
    // climb, so pressing one inside a drop-down does not open the list.
    for (Node* n = hit; n; n = n->parent()) {
        if (n->slider()) {
            m_sliders[pointer] = Ref<Node>(n);
            set_slider_from(engine, *n, screen);
            break;
        }
        if (n->dropdown()) {
            m_dropdown_press[pointer] = Ref<Node>(n);
            break;
        }
        if (n->text_input()) {
            focus(n);
            break;
        }
        if (n->button() || n->toggle())
            break;
    }
    if (Node* button = nearest_button(hit); button && button->button()->interactable)
        m_pressed_button = Ref<Node>(button);
    if (Node* area = nearest_scroll_area(hit))
        m_scrolls[pointer] = ScrollPress{Ref<Node>(area), screen, screen, false};
    engine.pointer_down(pointer, screen);
}

void Widgets::pointer_move(Engine& engine, int pointer, Vec2 screen)
{
    if (m_dropdown) {
        if (pointer < 0)
            m_hovered_row = list_row_at(engine, screen);
        // While a press that began on the list is held, its moves stay here; without such a press
        // they go on to the code below.
        if (m_list_press_row != -2)
            return;
    }
    if (pointer < 0)
        m_hovered_button = Ref<Node>(nearest_button(control_at(engine, screen)));

    // The slider is looked up by pointer id and not by what lies under the pointer, so a drag
    // continues after the pointer leaves it.
    if (auto it = m_sliders.find(pointer); it != m_sliders.end()) {
        if (Node* slider = it->second.get(); visible(slider))
            set_slider_from(engine, *slider, screen);
    }
    if (auto it = m_scrolls.find(pointer); it != m_scrolls.end()) {
        ScrollPress& press = it->second;
        Node* area = press.area.get();
        // The distance must exceed the slop, so a move of exactly 8 pixels is still a tap. Once
        // set, scrolling stays on until release, even if the pointer returns to its start.
        if (area && !press.scrolling && distance(screen, press.start) > kScrollSlop) {
            // From here on the press is a scroll: the engine's press is cancelled, so nothing
            // under the finger takes it as a tap.
            press.scrolling = true;
            engine.pointer_cancel(pointer);
            m_pressed_button.reset();
            m_dropdown_press.erase(pointer);
        }
        if (area && press.scrolling)
            scroll_by_pixels(engine, *area, screen - press.last);
        // Updated before the slop is passed as well, so the content does not jump when scrolling
        // begins: with moves to 5 and then 10 pixels from the start, the second one scrolls by 5,
        // not 10.
        press.last = screen;
        if (press.scrolling)
            return;
    }
    engine.pointer_move(pointer, screen);
}

void Widgets::pointer_up(Engine& engine, int pointer, Vec2 screen)
{
    // A choice needs press and release on the same row. The option is the row plus the first one
    // shown: with first = 3, row 2 picks option 5. The list closes before set_value(), so handlers
    // run with no list open, and the node is fetched earlier because close_list() resets
    // m_dropdown.
    if (m_list_press_row != -2) {
        int row = m_dropdown ? list_row_at(engine, screen) : -1;
        if (m_dropdown && row >= 0 && row == m_list_press_row) {
            Node* dropdown = m_dropdown.get();
            int value = m_list.first + row;
            close_list();
            dropdown->dropdown()->set_value(value);
        }
        m_list_press_row = -2;
        return;
    }
    m_sliders.erase(pointer);
    m_pressed_button.reset();
    bool scrolled = false;
    if (auto it = m_scrolls.find(pointer); it != m_scrolls.end()) {
        scrolled = it->second.scrolling;
        m_scrolls.erase(it);
    }
    // The list opens only if the release is still on the drop-down that was pressed or on one of
    // its descendants. A press that turned into a scroll has already been erased from this map.
    if (auto it = m_dropdown_press.find(pointer); it != m_dropdown_press.end()) {
        Node* pressed = it->second.get();
        m_dropdown_press.erase(it);
        Node* hit = control_at(engine, screen);
        if (visible(pressed) && hit && hit->is_descendant_of(*pressed))
            open_list(engine, *pressed);
    }
    // After a scroll the engine's press is already cancelled, so it gets no release for it.
    if (!scrolled)
        engine.pointer_up(pointer, screen);
}

void Widgets::wheel(Engine& engine, Vec2 screen, float notches)
{
    if (Node* dropdown = m_dropdown.get()) {
        int count = static_cast<int>(dropdown->dropdown()->options.size());
        // The list moves one option per call, however large notches is. The clamp keeps the last
        // page full: 20 options in 8 rows stop at first = 12.
        int step = notches > 0 ? -1 : 1;
        m_list.first = std::clamp(m_list.first + step, 0, std::max(0, count - m_list.rows));
        m_hovered_row = list_row_at(engine, screen);
        return;
    }
    // Only the innermost scroll area moves; at its end the wheel is not passed on to one around
    // it. An area that scrolls both ways takes the wheel vertically.
    Node* area = nearest_scroll_area(control_at(engine, screen));
    if (!area)
        return;
    // The wheel moves the content the way a drag downwards would: towards the top of the list.
    Vec2 delta = area->scroll_area()->vertical ? Vec2{0, notches * kWheelStep} : Vec2{notches * kWheelStep, 0};
    scroll_by_pixels(engine, *area, delta);
}

// ---- Keyboard ------------------------------------------------------------------------------------

void Widgets::type_text(std::string_view utf8)
{
    Node* node = m_focused.get();
    if (!node || !node->text_input() || utf8.empty())
        return;
    // Works on a copy and hands it to set_text(), which applies the character limit and notifies.
    // Text typed into a full input is cut off again and runs no handler. Typing always adds at the
    // end.
    std::string next = node->text_input()->text();
    next.append(utf8);
    node->text_input()->set_text(next);
}

void Widgets::backspace()
{
    Node* node = m_focused.get();
    if (!node || !node->text_input())
        return;
    std::string next = node->text_input()->text();
    drop_last_character(next);
    node->text_input()->set_text(next);
}

void Widgets::enter()
{
    Node* node = m_focused.get();
    if (!node || !node->text_input())
        return;
    // Focus is released before the handlers run, so a handler that looks at the input finds it no
    // longer focused.
    focus(nullptr);
    node->text_input()->end_edit();
}

void Widgets::escape()
{
    if (m_dropdown)
        close_list();
    else
        enter();
}

// ---- Per frame -----------------------------------------------------------------------------------

void Widgets::update(Engine& engine)
{
    // An input that was hidden or destroyed loses the focus without end_edit(), so on_end_edit
    // does not run for it.
    if (m_focused && (!visible(m_focused.get()) || !m_focused->text_input()))
        focus(nullptr);
    if (m_dropdown && (!visible(m_dropdown.get()) || !m_dropdown->dropdown()))
        close_list();

    // The areas seen this frame replace the memory of the last; both maps keep their buckets, so a
    // steady scene allocates nothing here.
    m_seen.clear();
    auto visit = [&](Node& node) {
        ScrollArea* area = node.scroll_area();
        if (!area)
            return;
        auto it = m_written.find(node.id());
        // A position that differs from the one last recorded was set by the logic, so the content
        // is moved to match. Otherwise the content decides, and its actual place is read back
        // below. An area with no record from the last frame also follows its content, whatever
        // position it was given.
        if (it != m_written.end() && !(area->normalized_position == it->second))
            scroll_to(node, area->normalized_position);     // the logic moved it
        ScrollState state;
        if (scroll_state(node, state)) {
            if (state.range.x > 0)
                area->normalized_position.x = state.normalized.x;
            if (state.range.y > 0)
                area->normalized_position.y = state.normalized.y;
        }
        m_seen[node.id()] = area->normalized_position;
    };
    for (std::size_t i = 0; i < engine.root_count(); ++i)
        if (Node* root = engine.root(i))
            for_each_active(*root, visit);
    // Swapping drops the areas not visited this frame, so one that comes back later is treated as
    // new.
    m_written.swap(m_seen);
}

// ---- Helpers -------------------------------------------------------------------------------------

void Widgets::focus(Node* input)
{
    // The old input's flag is cleared before the new one's is set, so moving the focus does not
    // leave both marked as focused.
    if (Node* old = m_focused.get(); old && old != input && old->text_input())
        old->text_input()->focused = false;
    m_focused = Ref<Node>(input);
    if (input && input->text_input())
        input->text_input()->focused = true;
}

void Widgets::open_list(Engine& engine, Node& dropdown)
{
    int count = static_cast<int>(dropdown.dropdown()->options.size());
    if (count == 0)
        return;
    // Room below and above the drop-down, in rows of its own height.
    // Measured in the whole pixels the drop-down covers on the screen, as it is drawn.
    Affine2 to_screen = engine.camera().world_to_screen_matrix() * dropdown.world_matrix();
    Vec2 lo = dropdown.rect_min(), hi = dropdown.rect_max();
    float top = 1e30f, bottom = -1e30f;
    bool finite = true;
    // All four corners are needed because a rotated drop-down may have any of them highest. Screen
    // y grows downwards, so the top is the smallest y.
    for (Vec2 corner : {lo, Vec2{hi.x, lo.y}, hi, Vec2{lo.x, hi.y}}) {
        Vec2 p = to_screen.apply(corner);
        finite = finite && std::isfinite(p.x) && std::isfinite(p.y);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    // One the logic put nowhere covers nothing: it counts as a line at the top of the screen.
    float box_top = finite ? std::floor(std::clamp(top, -1.0e8f, 1.0e8f)) : 0.0f;
    float box_bottom = finite ? std::ceil(std::clamp(bottom, -1.0e8f, 1.0e8f)) : 0.0f;
    // At least one pixel, so the divisions below cannot be by zero. The limits on the box edges
    // above keep the quotients within the range of int.
    float row_pixels = std::max(1.0f, box_bottom - box_top);
    float screen_h = engine.camera().screen_size.y;
    int below = static_cast<int>((screen_h - box_bottom) / row_pixels);
    int above = static_cast<int>(box_top / row_pixels);
    int wanted = std::min(count, kMaxDropdownRows);
    // Upward is chosen only when the rows do not fit below and there is more room above. On a
    // screen 1080 high with the box from 900 to 960, a row is 60 pixels: 2 fit below and 15 above,
    // so 10 options open upward in 8 rows. At least one row is shown even without room.
    m_list.upward = below < wanted && above > below;
    m_list.rows = std::clamp(m_list.upward ? above : below, 1, wanted);
    int value = dropdown.dropdown()->value();
    // Puts the current option near the middle, without running past either end: with 20 options
    // and 8 rows, value 10 starts at 6 and value 19 starts at 12.
    m_list.first = std::clamp(value - m_list.rows / 2, 0, std::max(0, count - m_list.rows));
    m_dropdown = Ref<Node>(&dropdown);
    m_hovered_row = -1;
}

void Widgets::close_list()
{
    // m_list_press_row is left alone, so the release of a press still in progress is swallowed by
    // pointer_up().
    m_dropdown.reset();
    m_hovered_row = -1;
}

int Widgets::list_row_at(Engine& engine, Vec2 screen) const
{
    Node* dropdown = m_dropdown.get();
    if (!dropdown)
        return -1;
    Vec2 p = dropdown->world_to_local(engine.camera().screen_to_world(screen));
    for (int row = 0; row < m_list.rows; ++row) {
        Vec2 lo, hi;
        dropdown_row_rect(*dropdown, m_list, row, lo, hi);
        // The upper edge is excluded, so a point on the line between two rows belongs to the upper
        // row only.
        if (p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y < hi.y)
            return row;
    }
    return -1;
}

void Widgets::set_slider_from(Engine& engine, Node& node, Vec2 screen)
{
    Slider* slider = node.slider();
    if (!slider)
        return;
    // The handle's centre travels between half a handle from either end, as drawn.
    Vec2 p = node.world_to_local(engine.camera().screen_to_world(screen));
    Vec2 lo = node.rect_min(), hi = node.rect_max();
    // The handle is as wide as the slider is high. For a slider 200 by 20 starting at x = -100,
    // travel is 180 and a pointer at x = 0 gives (0 + 100 - 10) / 180 = 0.5. A slider no wider
    // than its handle has no travel and takes min.
    float handle = std::fabs(hi.y - lo.y);
    float travel = std::fabs(hi.x - lo.x) - handle;
    float t = travel > 0 ? (p.x - lo.x - handle / 2) / travel : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    slider->set_value(slider->min + (slider->max - slider->min) * t);
}

void Widgets::scroll_by_pixels(Engine& engine, Node& node, Vec2 screen_delta)
{
    ScrollArea* area = node.scroll_area();
    ScrollState state;
    if (!area || !scroll_state(node, state))
        return;
    // Screen movement into the area's own units.
    Affine2 to_screen = engine.camera().world_to_screen_matrix() * node.world_matrix();
    Affine2 from_screen = to_screen.inverse();
    Vec2 local = from_screen.apply_vector(screen_delta);
    // Each axis moves by the dragged distance over its range: with a range of 400, dragging up by
    // 100 local units takes y from 1 to 0.75.
    Vec2 n = area->normalized_position;
    // Content that follows the pointer upwards shows more of its bottom: normalized y falls.
    if (area->vertical && state.range.y > 0)
        n.y = std::clamp(n.y - local.y / state.range.y, 0.0f, 1.0f);
    if (area->horizontal && state.range.x > 0)
        n.x = std::clamp(n.x - local.x / state.range.x, 0.0f, 1.0f);
    scroll_to(node, n);
    // Recorded so that update() does not mistake this scroll for a change made by the logic.
    m_written[node.id()] = area->normalized_position;
}

// ---- Scroll areas ----------------------------------------------------------------------------------

namespace {

bool content_bounds(const Node& area, const Node& content, Vec2& lo, Vec2& hi)
{
    // An area scaled to nothing has no inverse matrix, so the content cannot be expressed in its
    // units.
    if (std::fabs(area.world_matrix().determinant()) < 1e-20f)
        return false;
    Vec2 clo = content.rect_min(), chi = content.rect_max();
    // The content may be rotated or scaled against the area, so the bounds are taken over all four
    // transformed corners.
    Vec2 corners[4] = {clo, {chi.x, clo.y}, chi, {clo.x, chi.y}};
    lo = {1e30f, 1e30f};
    hi = {-1e30f, -1e30f};
    for (Vec2 c : corners) {
        Vec2 p = area.world_to_local(content.local_to_world(c));
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    return true;
}

} // namespace

bool scroll_state(const Node& area, ScrollState& out)
{
    const ScrollArea* scroll = area.scroll_area();
    Node* content = scroll ? scroll->content.get() : nullptr;
    Vec2 clo, chi;
    if (!content || !content_bounds(area, *content, clo, chi))
        return false;
    Vec2 vlo = area.rect_min(), vhi = area.rect_max();
    // Content 1000 high in a viewport of 400 has a range of 600. x is measured from the left edges
    // and y from the top ones: content raised by 150 stands at 1 - 150 / 600 = 0.75. The result is
    // not clamped, so content outside its range gives values beyond 0 and 1.
    out.range = {std::max(0.0f, (chi.x - clo.x) - (vhi.x - vlo.x)), std::max(0.0f, (chi.y - clo.y) - (vhi.y - vlo.y))};
    out.normalized = scroll->normalized_position;
    if (out.range.x > 0)
        out.normalized.x = (vlo.x - clo.x) / out.range.x;
    if (out.range.y > 0)
        out.normalized.y = 1 - (chi.y - vhi.y) / out.range.y;
    return true;
}

void scroll_to(Node& area, Vec2 normalized)
{
    ScrollArea* scroll = area.scroll_area();
    Node* content = scroll ? scroll->content.get() : nullptr;
    ScrollState state;
    Vec2 clo, chi;
    if (!content || !scroll_state(area, state) || !content_bounds(area, *content, clo, chi))
        return;
    Vec2 vlo = area.rect_min(), vhi = area.rect_max();
    Vec2 n{std::clamp(normalized.x, 0.0f, 1.0f), std::clamp(normalized.y, 0.0f, 1.0f)};
    Vec2 delta{0, 0};
    // Solves the formulas of scroll_state() for the content's edge: y = 0.75 with a range of 600
    // puts its top 150 above the viewport's top. Subtracting the present edge leaves the move
    // still to make, so repeating the call does not add up.
    if (state.range.x > 0)
        delta.x = (vlo.x - n.x * state.range.x) - clo.x;
    if (state.range.y > 0)
        delta.y = (vhi.y + (1 - n.y) * state.range.y) - chi.y;
    // The move, from the area's units into those of the content's parent.
    Vec2 world = area.world_matrix().apply_vector(delta);
    // The anchored position is in the parent's units, so the world movement goes through the
    // parent's inverse; content without a parent takes it as it is.
    Vec2 in_parent = content->parent() ? content->parent()->world_matrix().inverse().apply_vector(world) : world;
    content->set_anchored_position(content->anchored_position() + in_parent);
    // The clamped position is stored, not the one asked for. An axis whose content fits keeps its
    // old value.
    if (state.range.x > 0)
        scroll->normalized_position.x = n.x;
    if (state.range.y > 0)
        scroll->normalized_position.y = n.y;
}

} // namespace durak::platform
