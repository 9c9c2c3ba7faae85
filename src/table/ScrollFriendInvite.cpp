/*
 * Builds the invite list from a vector of names and keeps its scroll position within limits. SetIt
 * discards the old entries, copies the template once per name and stacks the copies downwards;
 * update then reads the first and last entry in each frame to work out how far the content may
 * move.
 */
#include "table/ScrollFriendInvite.h"

#include <algorithm>

#include "core/text_fields.h"
#include "table/ForButton.h"
#include "table/card_model.h"
#include "platform/view.h"

namespace durak::table {

namespace view = platform::view;

using platform::Node;

namespace {

constexpr platform::Color kNameColour{0.1960784f, 0.1960784f, 0.1960784f, 1};

} // namespace

std::vector<std::string> friend_names(std::string_view friends)
{
    // ":Ann:Bob:" is trimmed to "Ann:Bob" and gives {"Ann", "Bob"}.
    std::vector<std::string> names;
    for (std::string_view name : core::split_fields(trim_colons(friends), ':'))
        names.emplace_back(name);
    return names;
}

void ScrollFriendInvite::SetIt(const std::vector<std::string>& Names)
{
    for (auto& entry : prefs)
        if (Node* n = entry.get())
            engine().destroy(*n);
    // The slots are sized before the template is looked up, so without a template the list ends up
    // with empty references and no first entry, which also turns the scroll limits off.
    prefs.assign(Names.size(), {});
    first.reset();
    last.reset();
    Node* pref = Pref.get();
    if (!pref)
        return;
    // The template is switched on while it is copied and hidden again after the loop.
    pref->set_active(true);
    Node* previous = nullptr;
    for (std::size_t i = 0; i < Names.size(); ++i) {
        Node& entry = engine().instantiate(*pref, &node());
        if (Node* caption = entry.child(0)) {
            view::set_text(caption, Names[i]);
            caption->set_color(kNameColour);
        }
        platform::Button& press = entry.add_button();
        press.interactable = true;
        // A copy carries the template's handlers, which would press the template's own entry: each
        // entry invites the friend it is named after.
        if (auto* invite = entry.get_component<ForButton>()) {
            press.on_click.clear();
            press.on_click.add([ref = platform::Ref<ForButton>(invite)] {
                if (ForButton* f = ref.get())
                    f->Go();
            });
        }
        // Positions go down from the previous entry by its height plus the gap: with a height of
        // 80 the second entry stands at -363.55 - 80 - 100 = -543.55.
        float y = previous ? previous->local_position().y - previous->size().y - kGap : kFirstY;
        entry.set_local_position({0, y, 0});
        entry.set_name(Names[i]);
        if (!previous)
            first = &entry;
        last = &entry;
        prefs[i] = &entry;
        previous = &entry;
    }
    pref->set_active(false);
}

void ScrollFriendInvite::update(float)
{
    Node* content = Content.get();
    Node* top = first.get();
    if (!content || !top)
        return;
    // With the first entry at -363.55 the content may not sink below -263.55. A last entry at
    // -1443.55 lets it rise to 643.55; for a short list the maximum makes both limits equal and
    // the content stays put.
    float lowest = top->local_position().y + kTopMargin;
    // The far end: the content may rise until the last entry is kBottomMargin from the top.
    float highest = lowest;
    if (Node* bottom = last.get())
        highest = std::max(lowest, -bottom->local_position().y - kBottomMargin);
    float y = content->local_position().y;
    if (y < lowest)
        content->set_local_position({0, lowest, 0});
    else if (y > highest)
        content->set_local_position({0, highest, 0});
}

} // namespace durak::table
