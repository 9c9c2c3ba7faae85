/*
 * Polls the game connection on each update and shows, refreshes or hides the panel accordingly.
 * While the loss lasts, the countdown is worked out afresh from the time of the loss, so no timer
 * is kept here. Once the seat is given up, m_leaving stops further polling and the to_menu routine
 * takes over, leaving the last text up until the scene changes.
 */
#include "table/reconnect_overlay.h"

#include <cmath>

#include "core/ClientSript.h"
#include "core/GameManager.h"
#include "platform/network_clock.h"
#include "table/RoomPlay.h"

namespace durak::table {

using platform::Node;

namespace {

void show(platform::Ref<Node>& node, bool visible)
{
    if (Node* n = node.get(); n && n->active_self() != visible)
        n->set_active(visible);
}

void set_text(platform::Ref<Node>& node, std::string_view text)
{
    if (Node* n = node.get(); n && n->text() && n->text()->text != text)
        n->text()->text = std::string(text);
}

constexpr float kSpinnerDegreesPerSecond = 270;

} // namespace

std::string ReconnectOverlay::countdown_text(double seconds_left)
{
    // Rounding up keeps 0 for the moment the time is really over: 46.2 shows 47 and 0.1 shows 1.
    const int whole = seconds_left <= 0 ? 0 : static_cast<int>(std::ceil(seconds_left));
    return "Место за вами ещё " + std::to_string(whole) + " с";
}

core::ClientSript* ReconnectOverlay::connection()
{
    Node* client = core::GameManager::of(engine()).Client.get();
    return client ? client->get_component<core::ClientSript>() : nullptr;
}

void ReconnectOverlay::update(float dt)
{
    core::ClientSript* client = connection();
    if (!client || m_leaving)
        return;
    using Rejoin = core::ClientSript::Rejoin;
    // A negative lost_at means no loss is in progress. A lost seat still keeps the panel up in
    // that case.
    const bool away = client->lost_at() >= 0;
    if (!away && client->rejoin() != Rejoin::SeatLost) {
        show(Panel, false);
        return;
    }
    show(Panel, true);
    // With a grace of 60 seconds and a loss at 100, network time 113.5 leaves 46.5.
    const double left = client->lost_at() >= 0
                            ? client->grace_seconds - (platform::network_seconds(engine()) - client->lost_at())
                            : 0;
    // An expired countdown alone does not end the wait: while the client has a server peer, the
    // panel stays at 0 seconds until the rejoin is settled.
    if (client->rejoin() == Rejoin::SeatLost || (left <= 0 && client->server == platform::kNoPeer)) {
        set_text(Text, core::GameManager::of(engine()).spectating ? kWatchLostText : kSeatLostText);
        set_text(Countdown, kToMenuText);
        show(Spinner, false);
        // Set before the routine starts, so later updates return early and cannot start a second
        // one.
        m_leaving = true;
        start_routine(to_menu());
        return;
    }
    set_text(Text, kLostText);
    set_text(Countdown, countdown_text(left));
    show(Spinner, true);
    if (Node* spinner = Spinner.get())
        spinner->set_rotation(std::fmod(spinner->rotation() - kSpinnerDegreesPerSecond * dt, 360.0f));
}

platform::Routine ReconnectOverlay::to_menu()
{
    co_await platform::wait_seconds(kToMenuSeconds);
    // Looked up again after the wait, since the client node may have gone in those seconds.
    if (core::ClientSript* client = connection()) {
        client->forget_lost_seat();
        // The menu shows the latest profile it has; the server settled the game since.
        client->start_routine(client->GetInfoAboutName("Main"));
    }
    if (auto* room = engine().find_component<RoomPlay>("Main Camera Room"))
        room->GoAway();
    else
        engine().load_scene(1);
}

} // namespace durak::table
