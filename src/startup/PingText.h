#pragma once
// PingText: the connection monitor. It lives on a persistent object, colours the scene text "Ping" by
// the latency to the entry server's host, and when the game connection is gone it says
// "Соединение потеряно" and, 2 s later, ends the client. The game connection tries again by
// itself, so "gone" means it has given up (core/ClientSript.h).

#include "platform/engine.h"
#include "platform/latency_probe.h"

namespace durak::startup {

class PingText final : public platform::ComponentOf<PingText> {
public:
    float wat = 0;                                  // seconds since the last finished probe
    platform::Ref<platform::Node> PingrText;        // the text "Ping"
    platform::Ref<platform::Node> Client;           // the game connection's object

    // The colour of the "Ping" text for a round trip of that many milliseconds.
    static platform::Color latency_colour(int milliseconds);

    void start() override;
    void update(float dt) override;

private:
    platform::Routine probe_routine();
    platform::Routine exit_routine();
    platform::LatencyProbe& probe();
    bool connected() const;
    bool retrying() const;

    bool m_probing = false;
    bool m_exiting = false;
    std::shared_ptr<platform::LatencyProbe> m_own_probe;
};

} // namespace durak::startup
