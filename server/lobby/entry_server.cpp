#include "server/lobby/entry_server.h"

#include "platform/log.h"
#include "server/net/command.h"
#include "server/net/replies.h"

namespace durak::server {

EntryServer::EntryServer(AccountStore& store, SessionQuery live_session, Clock& clock,
                         std::size_t max_commands_per_second, TransportSettings transport)
    : m_store(store), m_live_session(std::move(live_session)), m_clock(clock), m_per_second(max_commands_per_second),
      m_transport(transport), m_endpoint(platform::create_enet_endpoint(*this, endpoint_options(transport)))
{
}

EntryServer::~EntryServer()
{
    stop();
}

platform::Status EntryServer::start(const ListenAddress& address)
{
    return m_endpoint->start_server(endpoint_settings(address, m_transport, m_transport.entry_max_peers));
}

void EntryServer::stop()
{
    m_endpoint->stop();
    m_connections.clear();
}

std::uint16_t EntryServer::local_port() const
{
    return m_endpoint->local_port();
}

void EntryServer::poll_wait(std::chrono::milliseconds timeout)
{
    m_endpoint->poll_wait(timeout);
    m_peer_log.report(m_clock.monotonic_now());
}

void EntryServer::serve()
{
    m_endpoint->serve();
    m_peer_log.report(m_clock.monotonic_now());
}

void EntryServer::on_peer_connected(platform::PeerId peer)
{
    m_connections.try_emplace(peer, m_per_second);
}

void EntryServer::on_peer_disconnected(platform::PeerId peer, platform::DisconnectReason)
{
    m_connections.erase(peer);
}

void EntryServer::on_data_received(platform::PeerId peer, std::span<const std::uint8_t> payload)
{
    auto found = m_connections.find(peer);
    if (found == m_connections.end())
        return;
    if (!found->second.rate.admit(m_clock.monotonic_now())) {
        m_peer_log.line(*m_endpoint, peer, "rate", m_clock.monotonic_now(), who(peer), " sent more than ",
                        m_per_second, " messages within a second; disconnected");
        m_endpoint->disconnect(peer);
        m_connections.erase(found);
        return;
    }
    auto message = read_message(payload, RoomRecords::Refused);
    if (!message) {
        m_peer_log.line(*m_endpoint, peer, PeerLog::kind_of(message.error()), m_clock.monotonic_now(), who(peer),
                        ": refused a message: ", message.error());
        return;
    }
    serve(peer, std::get<std::string_view>(*message));
}

void EntryServer::serve(platform::PeerId peer, std::string_view text)
{
    auto command = parse_command(text, entry_commands());
    if (!command) {
        m_peer_log.line(*m_endpoint, peer, PeerLog::kind_of(command.error()), m_clock.monotonic_now(), who(peer),
                        ": refused: ", command.error());
        // The name panel waits for an answer to its registration, so even a malformed one gets
        // the refusal it can show.
        if (text.starts_with("Register:"))
            reply(peer, kBadName);
        return;
    }

    switch (command->id()) {
    case CommandWord::Register: {
        const std::string_view name = command->field(0);
        if (holds_notification_pattern(name)) {
            m_peer_log.line(*m_endpoint, peer, "notification pattern", m_clock.monotonic_now(), who(peer),
                            ": refused to register \"", log_text(name),
                            "\": the name holds a word the client reads as a notification");
            reply(peer, kBadName);
            return;
        }
        // The store refuses an invalid, taken or badly avatared name and logs why.
        auto registered = m_store.register_account(name, command->field(1));
        reply(peer, registered ? kRegistered : kBadName);
        return;
    }
    case CommandWord::ChechSesion:
        reply(peer, m_live_session(command->field(0)) ? kSessionYes : kSessionNo);
        return;
    default:
        return; // the entry table holds only the two above
    }
}

void EntryServer::reply(platform::PeerId peer, std::string_view text)
{
    std::vector<std::uint8_t> payload;
    if (auto appended = append_notice(payload, text); !appended)
        return;
    if (auto sent = m_endpoint->send(peer, payload); !sent)
        platform::log("entry server: ", who(peer), ": reply not sent: ", sent.error());
}

std::string EntryServer::who(platform::PeerId peer) const
{
    const auto address = m_endpoint->peer_address(peer);
    return "peer " + std::to_string(peer) + (address ? " (" + address->to_string() + ")" : std::string());
}

} // namespace durak::server
