#pragma once
// Small operations on view elements that the table's components share. Each takes a node that may
// be missing (a reference the scene did not wire, or an object already gone) and then does nothing.

#include <string>
#include <string_view>

#include "platform/node.h"

namespace durak::table::view {

inline void show(platform::Node* node, bool shown)
{
    if (node)
        node->set_active(shown);
}

inline bool shown(const platform::Node* node) { return node && node->active_self(); }

inline void set_text(platform::Node* node, std::string_view text)
{
    if (node)
        node->add_text().text = std::string(text);
}

inline std::string text_of(const platform::Node* node)
{
    return node && node->text() ? node->text()->text : std::string();
}

inline void set_sprite(platform::Node* node, std::string_view sprite)
{
    if (node)
        node->add_image().sprite = std::string(sprite);
}

// The caption of a button: its first child that holds a text, or the node itself.
inline platform::Node* caption_of(platform::Node* button)
{
    if (!button)
        return nullptr;
    for (std::size_t i = 0; i < button->child_count(); ++i)
        if (platform::Node* child = button->child(i); child->text())
            return child;
    return button;
}

inline void set_color(platform::Node* node, platform::Color color)
{
    if (node)
        node->set_color(color);
}

} // namespace durak::table::view
