#pragma once
// ReconnectOverlay: what the table shows while its game connection is away. The table keeps its
// picture underneath; a plain panel over it, which also keeps the finger off the cards, says that
// the connection is being made again, turns a spinner and counts down the seconds the server keeps
// the seat. When the connection is back and the seat taken again, the panel goes and the next
// snapshot lays the table. When the seat is gone (the countdown ran out, or the server no longer
// holds it), the panel says so and leads to the menu, which then shows the profile as the server
// settled it.

#include <string>

#include "platform/engine.h"

namespace durak::core {
class ClientSript;
}

namespace durak::table {

class ReconnectOverlay final : public platform::ComponentOf<ReconnectOverlay> {
public:
    static constexpr std::string_view kLostText = "Соединение потеряно. Переподключаемся…";
    static constexpr std::string_view kSeatLostText = "Время ожидания вышло: место за столом потеряно.";
    static constexpr std::string_view kWatchLostText = "Этот стол больше нельзя смотреть.";  // a spectator's
    static constexpr std::string_view kToMenuText = "Возвращаемся в меню…";
    static constexpr double kToMenuSeconds = 3;

    platform::Ref<platform::Node> Panel;      // the panel over the table (a raycast target)
    platform::Ref<platform::Node> Text;       // what happened
    platform::Ref<platform::Node> Countdown;  // the seconds left of the seat's grace
    platform::Ref<platform::Node> Spinner;    // turns while a connection is being made

    // "Место за вами ещё 47 с": the countdown's text for that many seconds left.
    static std::string countdown_text(double seconds_left);

    void update(float dt) override;

private:
    core::ClientSript* connection();
    platform::Routine to_menu();
    bool m_leaving = false;
};

} // namespace durak::table
