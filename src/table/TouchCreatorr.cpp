/*
 * Writes touch fields by name: set looks the name up in a table of member pointers, checks that
 * the value's type fits and stores it in the record. The typed setters are thin calls into set, so
 * both ways share one lookup.
 */
#include "table/TouchCreatorr.h"

#include <string>
#include <unordered_map>
#include <variant>

namespace durak::table {

using platform::Touch;
using platform::TouchPhase;
using platform::Vec2;

namespace {

using Field = std::variant<int Touch::*, Vec2 Touch::*, float Touch::*, TouchPhase Touch::*>;

const std::unordered_map<std::string_view, Field>& field_index()
{
    // A function-local static is built on the first call; its string_view keys point to literals,
    // which live as long as the program.
    static const std::unordered_map<std::string_view, Field> index{
        {"fingerId", &Touch::fingerId},     {"position", &Touch::position},
        {"rawPosition", &Touch::rawPosition}, {"deltaPosition", &Touch::deltaPosition},
        {"deltaTime", &Touch::deltaTime},   {"tapCount", &Touch::tapCount},
        {"phase", &Touch::phase},
    };
    return index;
}

} // namespace

template <typename V>
bool TouchCreatorr::set(std::string_view field, V value)
{
    auto it = field_index().find(field);
    if (it == field_index().end())
        return false;
    // The type must match exactly, with no conversion: set("deltaTime", 1) passes an int for a
    // float field and returns false, while 1.0f is stored.
    auto* member = std::get_if<V Touch::*>(&it->second);
    if (!member)
        return false;
    m_touch.*(*member) = value;
    return true;
}

// The template body is in this source file, so other files can link only against the four types
// instantiated here.
template bool TouchCreatorr::set<int>(std::string_view, int);
template bool TouchCreatorr::set<Vec2>(std::string_view, Vec2);
template bool TouchCreatorr::set<float>(std::string_view, float);
template bool TouchCreatorr::set<TouchPhase>(std::string_view, TouchPhase);

void TouchCreatorr::fingerId(int value) { set("fingerId", value); }
void TouchCreatorr::position(Vec2 value) { set("position", value); }
void TouchCreatorr::rawPosition(Vec2 value) { set("rawPosition", value); }
void TouchCreatorr::deltaPosition(Vec2 value) { set("deltaPosition", value); }
void TouchCreatorr::deltaTime(float value) { set("deltaTime", value); }
void TouchCreatorr::tapCount(int value) { set("tapCount", value); }
void TouchCreatorr::phase(TouchPhase value) { set("phase", value); }

} // namespace durak::table
