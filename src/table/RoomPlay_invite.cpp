// RoomPlay: invitations from the table. The invite button opens the list of the player's friends;
// an invitation locks every entry for 15 s, after which the list is built again.

#include "core/GameManager.h"
#include "table/RoomPlay.h"
#include "table/ScrollFriendInvite.h"
#include "platform/view.h"

namespace durak::table {

namespace view = platform::view;

namespace {

constexpr platform::Color kLocked{1, 0, 0, 1};
constexpr const char* kWait = "ПОДОЖДИТЕ 15 СЕКУНД";

// The list sits on the content of the panel's scroll view: the first child of its first child of
// its first child.
ScrollFriendInvite* invite_list(platform::Node* panel)
{
    platform::Node* view = panel ? panel->child(0) : nullptr;
    platform::Node* viewport = view ? view->child(0) : nullptr;
    platform::Node* content = viewport ? viewport->child(0) : nullptr;
    return content ? content->get_component<ScrollFriendInvite>() : nullptr;
}

} // namespace

void RoomPlay::InviteFriend()
{
    std::vector<std::string> names = friend_names(core::GameManager::of(engine()).Friends);
    view::show(ListFriendPanel.get(), true);
    if (ScrollFriendInvite* list = invite_list(ListFriendPanel.get()))
        list->SetIt(names);
}

void RoomPlay::CloseInvite() { view::show(ListFriendPanel.get(), false); }

platform::Routine RoomPlay::Disable_Invite()
{
    if (ScrollFriendInvite* list = invite_list(engine().find("FriendList")))
        for (platform::Node* entry : present_nodes(list->prefs)) {
            entry->add_button().interactable = false;
            if (platform::Node* caption = entry->child(0)) {
                view::set_text(caption, kWait);
                caption->set_color(kLocked);
            }
        }
    co_await platform::wait_seconds(15);
    if (ScrollFriendInvite* list = invite_list(ListFriendPanel.get()))
        list->SetIt(friend_names(core::GameManager::of(engine()).Friends));
}

} // namespace durak::table
