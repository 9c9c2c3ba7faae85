#pragma once
// Small operations on view elements that the controllers share. Each takes a node that may be
// missing (a reference the scene did not wire, or an object already gone) and then does nothing, so
// a controller can write "show it if it exists" as one call.

#include <string>
#include <string_view>

#include "platform/node.h"

namespace durak::platform::view {

inline void show(Node* node, bool shown)
{
    if (node)
        node->set_active(shown);
}
inline void show(const Ref<Node>& node, bool shown) { show(node.get(), shown); }

inline bool shown(const Node* node) { return node && node->active_self(); }

inline void set_text(Node* node, std::string_view text)
{
    if (node)
        node->add_text().text = std::string(text);
}
inline void set_text(const Ref<Node>& node, std::string_view text) { set_text(node.get(), text); }

// A button that can be pressed, or one shown dimmed that ignores presses.
inline void set_available(const Ref<Node>& node, bool available)
{
    if (Node* n = node.get())
        n->add_button().interactable = available;
}

inline std::string text_of(const Node* node)
{
    return node && node->text() ? node->text()->text : std::string();
}

inline void set_sprite(Node* node, std::string_view sprite)
{
    if (node)
        node->add_image().sprite = std::string(sprite);
}

// The caption of a button: its first child that holds a text, or the node itself.
inline Node* caption_of(Node* button)
{
    if (!button)
        return nullptr;
    for (std::size_t i = 0; i < button->child_count(); ++i)
        if (Node* child = button->child(i); child->text())
            return child;
    return button;
}

inline void set_color(Node* node, Color color)
{
    if (node)
        node->set_color(color);
}

} // namespace durak::platform::view
