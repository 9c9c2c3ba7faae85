#pragma once
// A small client of the servers' protocol for tests: our endpoint in client mode plus the core
// records. It sends commands as one wire string each, or a typed `modelroom`, and keeps every
// record it receives, in order, as a copy.

#include "core/device_proof.h"
#include "core/message_reader.h"
#include "core/records.h"
#include "platform/endpoint.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace durak::server::testing {

// A player's device in the tests: the same seed for a nickname in any letter case, in every test
// and on every server, so that a player registered on one shard signs in on another.
platform::Bytes device_seed_of(std::string_view name);

using Received = std::variant<core::info, core::Tables, core::Player, core::modelroom, core::allrooms, core::roomlist>;

// How a test client reaches a server: as the desktop does, or as a browser does.
enum class Over { Udp, WebSocket };

class ProtocolClient final : private platform::EndpointListener {
public:
    ProtocolClient() : ProtocolClient(std::string()) {}
    // A WebSocket path ("/game"): the client speaks WebSocket to that path; empty: ENet.
    explicit ProtocolClient(std::string websocket_path);
    ~ProtocolClient() override;
    ProtocolClient(const ProtocolClient&) = delete;
    ProtocolClient& operator=(const ProtocolClient&) = delete;

    // Connection
    void connect(std::uint16_t port, std::string_view key);
    void poll(std::chrono::milliseconds wait = std::chrono::milliseconds(0));
    bool connected() const { return m_connected; }
    std::optional<platform::DisconnectReason> disconnected() const { return m_disconnected; }
    void disconnect();
    // Stops servicing the connection without a word, as a crashed client does: nothing is sent or
    // acknowledged any more, so the server hears only silence.
    void freeze() { m_frozen = true; }

    // Sending
    void send_command(std::string_view text);
    void send_room(const core::modelroom& room);
    void send_bytes(std::span<const std::uint8_t> bytes);
    // Asks for a nonce and, when it arrives, sends the proof of the device `seed` for `name`, then
    // `then` (nothing when empty). The nonce and the proof's answer are kept out of `received()`;
    // the answer is proof_answer() once it came.
    void prove_then(std::string_view name, core::DeviceRole role, const platform::Bytes& seed, std::string then = {});
    std::optional<core::ProofAnswer> proof_answer() const { return m_proof_answer; }

    // What arrived, in order
    const std::vector<Received>& received() const { return m_received; }
    std::vector<std::string> notices() const;        // the texts of the info records
    bool has_notice(std::string_view text) const;    // exactly that text
    const core::Player* last_player() const;          // null until one came
    std::size_t players() const;                      // Player records so far
    const core::roomlist* last_roomlist() const;
    const core::allrooms* last_allrooms() const;
    void clear() { m_received.clear(); }
    // Removes the first info record with exactly that text at position `from` or later.
    bool take_notice(std::string_view text, std::size_t from);

private:
    void on_peer_connected(platform::PeerId peer) override;
    void on_peer_disconnected(platform::PeerId peer, platform::DisconnectReason reason) override;
    void on_data_received(platform::PeerId peer, std::span<const std::uint8_t> payload) override;

    template <typename Kind>
    const Kind* last_of() const;

    std::unique_ptr<platform::Endpoint> m_endpoint;
    core::MessageReader m_reader;
    platform::PeerId m_server = platform::kNoPeer;
    bool m_connected = false;
    std::optional<platform::DisconnectReason> m_disconnected;
    bool proving_exchange(std::string_view text);  // true when it was the proof's own

    std::vector<Received> m_received;
    bool m_frozen = false;
    struct Proving {
        std::string name;
        core::DeviceRole role;
        platform::Bytes seed;
        std::string then;
    };
    std::optional<Proving> m_proving;
    std::optional<core::ProofAnswer> m_proof_answer;
};

} // namespace durak::server::testing
