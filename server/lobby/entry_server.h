#pragma once
// The entry server: the short-lived connection a client opens at start-up to prove its device key
// ("DeviceNonce", "DeviceProof:"), register a nickname ("Register:"), move an account to a new
// device ("DeviceTransfer:") and check that the nickname is not playing already ("ChechSesion:").
// It answers each with one `info` record. A wrong connection key never gets this far: the
// transport rejects it in its handshake. docs/server-protocol.md describes every command.
//
// Who owns what: the entry server owns its endpoint; the account store and the clock it is given
// must outlive it. One thread: poll it from the thread that started it.

#include "platform/endpoint.h"
#include "platform/result.h"
#include "platform/websocket_endpoint.h"
#include "server/store/account_store.h"
#include "server/net/command.h"
#include "server/net/peer_log.h"
#include "server/net/rate_limiter.h"
#include "server/app/server_clock.h"
#include "server/app/server_settings.h"
#include "server/lobby/device_proofs.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>

namespace durak::server {

class EntryServer final : private platform::EndpointListener {
public:
    // Whether a nickname (any letter case) holds a game connection, and whether that one went silent.
    using SessionQuery = std::function<SessionState(std::string_view nickname)>;

    // With a WebSocket port, the entry role is served at /entry on it too.
    EntryServer(AccountStore& store, SessionQuery live_session, Clock& clock, std::size_t max_commands_per_second,
                TransportSettings transport = {}, std::shared_ptr<platform::WebSocketPort> websocket = nullptr);
    ~EntryServer() override;
    EntryServer(const EntryServer&) = delete;
    EntryServer& operator=(const EntryServer&) = delete;

    // Called when a transfer code moved an account to a new device, so that the old device's game
    // connection can be closed.
    void on_account_moved(std::function<void(AccountId)> moved) { m_account_moved = std::move(moved); }

    // Lifecycle
    platform::Status start(const ListenAddress& address); // listens; the key is kept by the endpoint
    void stop();                                          // closes every connection
    std::uint16_t local_port() const;                     // the bound port; 0 when stopped

    // Serves what has arrived, waiting up to `timeout` for something to arrive first.
    void poll_wait(std::chrono::milliseconds timeout);
    platform::Endpoint& endpoint() { return *m_endpoint; } // for a loop that waits on several

private:
    struct Connection {
        explicit Connection(std::size_t per_second) : rate(per_second) {}
        RateLimiter rate;
        DeviceProofs device;
    };

    void on_peer_connected(platform::PeerId peer) override;
    void on_peer_disconnected(platform::PeerId peer, platform::DisconnectReason reason) override;
    void on_data_received(platform::PeerId peer, std::span<const std::uint8_t> payload) override;

    void serve(platform::PeerId peer, Connection& connection, std::string_view text);
    void register_name(platform::PeerId peer, Connection& connection, std::string_view name, std::string_view avatar);
    void transfer(platform::PeerId peer, Connection& connection, const ParsedCommand& command);
    void reply(platform::PeerId peer, std::string_view text);
    std::string who(platform::PeerId peer) const; // "peer 3 (127.0.0.1:50123)" for log lines

    AccountStore& m_store;
    SessionQuery m_live_session;
    Clock& m_clock;
    std::size_t m_per_second;
    TransportSettings m_transport;
    std::unique_ptr<platform::Endpoint> m_endpoint;
    std::unordered_map<platform::PeerId, Connection> m_connections;
    PeerLog m_peer_log{"entry server: "};
    std::function<void(AccountId)> m_account_moved;
};

} // namespace durak::server
