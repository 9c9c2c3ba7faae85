/*
 * The setters bring a requested value within the control's limits, where it has them, compare it
 * with the stored one, and store it and run the handlers only on a difference. A handler therefore
 * finds the new value already in place, and one that sets the same value again returns at once
 * instead of recursing.
 */
#include "platform/ui.h"

#include <algorithm>
#include <cmath>

namespace durak::platform {

float Slider::constrain(float value) const
{
    // Bounds given in reverse are put in order first, as std::clamp needs lo <= hi: with min 10
    // and max 0, 12 still becomes 10.
    float lo = std::min(min, max), hi = std::max(min, max);
    value = std::clamp(value, lo, hi);
    return whole_numbers ? std::round(value) : value;
}

void Slider::set_value(float value)
{
    float next = constrain(value);
    if (next == m_value)
        return;
    m_value = next;
    on_value_changed.emit(m_value);
}

void Toggle::set_is_on(bool on)
{
    if (on == m_on)
        return;
    m_on = on;
    on_value_changed.emit(m_on);
}

int Dropdown::constrain(int value) const
{
    if (options.empty())
        return 0;
    return std::clamp(value, 0, static_cast<int>(options.size()) - 1);
}

void Dropdown::set_value(int value)
{
    int next = constrain(value);
    if (next == m_value)
        return;
    m_value = next;
    on_value_changed.emit(m_value);
}

std::string_view utf8_prefix(std::string_view text, int limit)
{
    if (limit <= 0)
        return text;
    size_t i = 0;
    int count = 0;
    while (i < text.size() && count < limit) {
        ++i;
        // Continuation bytes belong to the character that started before them.
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            ++i;
        ++count;
    }
    return text.substr(0, i);
}

void TextInput::set_text(std::string_view text)
{
    std::string_view kept = utf8_prefix(text, character_limit);
    if (kept == m_text)
        return;
    m_text.assign(kept);
    on_value_changed.emit(m_text);
}

} // namespace durak::platform
