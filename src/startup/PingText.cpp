/*
 * Every frame past a 1.5 s pause, update checks the game connection and picks a path: probe the
 * latency and recolour the text, wait while the connection retries, or show the message and end
 * the program. probe_routine and exit_routine do the waiting across frames, and m_probing and
 * m_exiting keep update from starting either twice. wat goes back to 0 only when a probe finishes,
 * so until then the connection is checked on every frame.
 */
#include "startup/PingText.h"

#include "core/ClientSript.h"
#include "core/deployment_config.h"

namespace durak::startup {

using platform::Color;
using platform::Node;

Color PingText::latency_colour(int ms)
{
    if (ms < 100)
        return {0, 1, 0, 1};
    if (ms > 100 && ms < 400)
        return {0, 0.5f, 0, 1};
    return {1, 0, 0, 1};
}

void PingText::start() { engine().keep_on_load(node()); }

platform::LatencyProbe& PingText::probe()
{
    if (auto* installed = engine().find_service<platform::LatencyProbe>())
        return *installed;
    if (!m_own_probe) {
        // Where ICMP is not allowed, the game connection's own round trip stands in.
        platform::Ref<Node> client = Client;
        // The fallback captures a copy of the Ref, not `this`. update has found Client before it
        // starts a probe, so the copy is already set when the probe is made.
        m_own_probe = std::make_shared<platform::SystemLatencyProbe>(
            [client]() -> std::optional<std::chrono::milliseconds> {
                Node* node = client.get();
                auto* connection = node ? node->get_component<core::ClientSript>() : nullptr;
                if (!connection || !connection->endpoint() || connection->server == platform::kNoPeer)
                    return std::nullopt;
                return connection->endpoint()->round_trip(connection->server);
            });
    }
    return *m_own_probe;
}

bool PingText::connected() const
{
    Node* node = Client.get();
    auto* connection = node ? node->get_component<core::ClientSript>() : nullptr;
    return connection && connection->server != platform::kNoPeer;
}

// The game connection tries again by itself (see ClientSript); it is lost only once it gave up.
bool PingText::retrying() const
{
    Node* node = Client.get();
    auto* connection = node ? node->get_component<core::ClientSript>() : nullptr;
    return connection && connection->endpoint() && connection->endpoint()->running() && !connection->given_up();
}

void PingText::update(float dt)
{
    if (wat < 1.5f) {
        wat += dt;
        return;
    }
    if (!PingrText)
        PingrText = engine().find("Ping");
    if (!Client)
        Client = engine().find("Client");

    if (PingrText && Client && connected()) {
        // One probe at a time: the probe keeps running across frames until it answers.
        if (!m_probing)
            start_routine(probe_routine());
        return;
    }
    // wat is left past 1.5 here, so the next frame checks again and sees at once when the retries
    // end.
    if (PingrText && Client && retrying())
        return;
    if (Node* text = PingrText.get()) {
        text->set_color({1, 0, 0, 1});
        text->add_text().text = "Соединение потеряно";
    }
    if (!m_exiting)
        start_routine(exit_routine());
}

platform::Routine PingText::probe_routine()
{
    m_probing = true;
    const auto* config = engine().find_service<core::DeploymentConfig>();
    // Copied into the routine's frame, because the default config is a temporary that ends with
    // this statement.
    std::string host = config ? config->entry.host : core::DeploymentConfig{}.entry.host;
    platform::LatencyProbe& latency = probe();
    latency.start(host);
    std::optional<int> result;
    co_await platform::wait_until([&] {
        result = latency.poll();
        return result.has_value();
    });
    m_probing = false;
    if (Node* text = PingrText.get()) {
        text->set_color(latency_colour(*result));
        text->add_text().text.clear();
    }
    // Nothing suspends between clearing m_probing and this line, so update cannot slip in a second
    // probe before the pause begins again.
    wat = 0;
}

platform::Routine PingText::exit_routine()
{
    m_exiting = true;
    co_await platform::wait_seconds(2);
    engine().load_scene(0);
    // "Save" is kept across scene loads, so loading scene 0 would leave it alive. Names that are
    // not found are skipped.
    for (const char* name : {"GPS.MANEGER", "Client", "Save"})
        if (Node* object = engine().find(name))
            engine().destroy(*object);
    engine().destroy(node());
    engine().quit();
}

} // namespace durak::startup
