#pragma once
// The reliable-UDP transport: an endpoint that connects to servers (client mode) or accepts peers
// (server mode), sends byte buffers reliable and ordered, and hands every network event to its
// listener inside poll(), on the caller's thread. ENet does the work underneath; its contract on
// the wire (channels, the key handshake, disconnect data, the discovery datagram) is written down
// in docs/transport.md so that any ENet peer can speak it.
//
//   auto endpoint = create_enet_endpoint(listener);
//   endpoint->start();
//   endpoint->set_update_interval(std::chrono::milliseconds(15));
//   auto server = endpoint->connect("203.0.113.7", 8080, key);   // on_peer_connected follows
//   ...
//   endpoint->poll();                                            // once per frame
//
// Who owns what: the caller owns the endpoint and the listener; the listener must outlive the
// endpoint. Payload spans handed to the listener belong to the endpoint and are valid only
// during the callback. One endpoint is used from one thread at a time.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/peer_id.h"
#include "platform/result.h"

namespace durak::platform {

// ---- Limits --------------------------------------------------------------------------------------

inline constexpr std::size_t kMaxMessageBytes = 1024 * 1024;                  // larger: refused
inline constexpr std::chrono::milliseconds kConnectLimit{5000};               // connect to "connected"
inline constexpr std::chrono::milliseconds kKeyLimit{3000};                   // server: accept to key
inline constexpr std::chrono::milliseconds kDefaultUpdateInterval{15};
inline constexpr std::size_t kMaxPeersPerHost = 4095;                         // ENet's own limit

// ---- Events --------------------------------------------------------------------------------------

// Why a peer went away. Which of these ENet can produce, and how, is in docs/transport.md.
enum class DisconnectReason {
    ConnectionFailed,       // a connect that never completed: no answer within kConnectLimit
    Timeout,                // a connected peer stopped answering
    HostUnreachable,        // never reported: ENet cannot tell it from ConnectionFailed
    RemoteConnectionClose,  // the other side closed the connection
    DisconnectCalled,       // this side called disconnect()
    ConnectionRejected,     // the server refused the key or the protocol marker
    InvalidProtocol,        // the other side broke the contract: a bad handshake answer, a message
                            // above kMaxMessageBytes; this side then closed the connection
};
std::string_view to_string(DisconnectReason reason);

// Datagrams outside any connection that the endpoint recognises (only one kind exists).
enum class UnconnectedMessageType : std::uint8_t {
    DiscoveryResponse = 1,
};

// An IPv4 address and UDP port, both in host byte order.
struct NetAddress {
    std::uint32_t host = 0;
    std::uint16_t port = 0;

    std::string to_string() const;  // "127.0.0.1:8080"
    friend bool operator==(const NetAddress&, const NetAddress&) = default;
};

// Parses a dotted IPv4 address ("127.0.0.1"); names are not resolved, so nothing ever blocks.
std::optional<std::uint32_t> parse_ipv4(std::string_view text);

// Receives the endpoint's events, only from inside Endpoint::poll() and on the polling thread. A
// callback may call send(), disconnect(), connect() and stop() on the endpoint (a poll() from
// inside a callback does nothing); it must not destroy the endpoint.
class EndpointListener {
public:
    virtual ~EndpointListener() = default;
    // The peer finished the key handshake; from now on it can be sent to.
    virtual void on_peer_connected(PeerId /*peer*/) {}
    // The peer is gone (or never came); its id is not used again.
    virtual void on_peer_disconnected(PeerId /*peer*/, DisconnectReason /*reason*/) {}
    // One whole message from a connected peer; `payload` is valid only during the call.
    virtual void on_data_received(PeerId /*peer*/, std::span<const std::uint8_t> /*payload*/) {}
    // A recognised datagram from outside any connection.
    virtual void on_unconnected_message(const NetAddress& /*sender*/, UnconnectedMessageType /*type*/) {}
};

// ---- Settings ------------------------------------------------------------------------------------

// Milliseconds of a monotonic clock. The connect and key limits are measured on it, so tests can
// advance time instead of waiting.
using MonotonicClock = std::function<std::chrono::milliseconds()>;

// How patient ENet is with a peer whose packets go unacknowledged, for every peer of an endpoint.
// ENet resends an unacknowledged packet with a doubling wait and gives the peer up (a time-out)
// once nothing at all was acknowledged for `minimum` after `retransmissions` times the first wait,
// or for `maximum` in any case. ENet's own values (32, 5 s, 30 s, ping 500 ms) lose a link with
// 15 to 20 % loss every few games; these hold one for a whole game. docs/transport.md.
struct LinkTimeouts {
    std::uint32_t retransmissions = 32;           // ENet's timeout limit
    std::chrono::milliseconds minimum{30'000};
    std::chrono::milliseconds maximum{60'000};
    std::chrono::milliseconds ping_interval{500}; // keep-alive of an idle link
    friend bool operator==(const LinkTimeouts&, const LinkTimeouts&) = default;
};

struct EndpointOptions {
    MonotonicClock clock;                        // empty: std::chrono::steady_clock
    LinkTimeouts link;
    // For tests: when not zero, a silent peer times out after this long, whatever `link` says.
    std::chrono::milliseconds peer_timeout{0};
    std::size_t client_peer_slots = 4;           // client mode: connections open at the same time
};

struct ServerSettings {
    std::string address = "0.0.0.0";             // IPv4 address to listen on
    std::uint16_t port = 0;                      // 0: any free port (see local_port())
    std::string key;                             // the connection key peers must present; a secret
    std::size_t max_peers = 256;                 // 1 to kMaxPeersPerHost
    // Handshakes not yet done (ENet's connect or our key) from one IPv4 address; a connect request
    // beyond it is dropped unanswered before ENet gives it a slot.
    std::size_t max_pending_per_source = 8;
    // How long a peer may take to complete ENet's own connect (its acknowledgement of the server's
    // answer) before its slot is freed; the key limit (kKeyLimit) follows from there.
    std::chrono::milliseconds connect_deadline{2000};
};

// ---- The endpoint --------------------------------------------------------------------------------

// A socket a server's loop waits on; `writing`: for room to write as well.
struct InputHandle {
    int socket = -1;
    bool writing = false;
};

class Endpoint {
public:
    virtual ~Endpoint() = default;

    // Lifecycle
    virtual Status start() = 0;                                    // client mode, any local port
    virtual Status start_server(const ServerSettings& settings) = 0;  // server mode
    virtual void stop() = 0;                 // closes every peer (no events follow); start may follow
    virtual bool running() const = 0;
    virtual std::uint16_t local_port() const = 0;                 // the bound UDP port; 0 when stopped
    virtual void set_update_interval(std::chrono::milliseconds interval) = 0;  // poll_wait()'s wait
    virtual std::chrono::milliseconds update_interval() const = 0;

    // Connections
    // Starts a connection to an IPv4 address; on_peer_connected or on_peer_disconnected follows.
    virtual Result<PeerId> connect(std::string_view address, std::uint16_t port, std::string_view key) = 0;
    // One reliable, ordered message (at most kMaxMessageBytes), copied. Sent from a callback it
    // leaves with everything else at the end of the poll; sent from outside a poll, at once.
    virtual Status send(PeerId peer, std::span<const std::uint8_t> payload) = 0;
    // Closes the connection; on_peer_disconnected(DisconnectCalled) follows from the next poll (from
    // this one, when called inside a callback). Unknown or gone peers are ignored.
    virtual void disconnect(PeerId peer) = 0;
    virtual std::size_t connected_peers() const = 0;               // handshake completed
    virtual bool is_connected(PeerId peer) const = 0;
    virtual std::optional<NetAddress> peer_address(PeerId peer) const = 0;
    // ENet's mean round trip to a connected peer, whole milliseconds.
    virtual std::optional<std::chrono::milliseconds> round_trip(PeerId peer) const = 0;
    // The time-out limits ENet applies to a peer (connected or not), as read back from ENet.
    virtual std::optional<LinkTimeouts> link_timeouts(PeerId /*peer*/) const { return std::nullopt; }
    // How long nothing has come from a connected peer (ENet's acknowledgements of its pings count),
    // so a server can tell a link that went silent from a quiet one; nothing when unknown.
    virtual std::optional<std::chrono::milliseconds> peer_silence(PeerId /*peer*/) const { return std::nullopt; }
    // Handshakes under way from outside (server mode): ENet connects and peers without a key yet.
    virtual std::size_t pending_handshakes() const { return 0; }

    // Events
    // Services the network without blocking, delivers every pending event, sends what is queued.
    virtual void poll() = 0;
    // As poll(), but first waits up to `timeout` for network input; for a server's own thread.
    virtual void poll_wait(std::chrono::milliseconds timeout) = 0;
    void poll_wait() { poll_wait(update_interval()); }

    // A loop that serves several endpoints on one thread (a server)
    // As poll(), but what the callbacks send waits for the next pass over the peers: the next
    // serve(), or wait_for_input() before it blocks. ENet walks every peer slot in each pass, so
    // leaving poll()'s own send out saves one walk of them a turn.
    virtual void serve() { poll(); }
    // Sends what serve() left waiting; nothing when nothing waits.
    virtual void send_waiting() {}
    // The socket to wait on for input; -1 when stopped.
    virtual int input_handle() const { return -1; }
    // Every socket to wait on: input_handle()'s alone for ENet; a WebSocket endpoint's listening
    // socket and one a connection, those with a write under way waited on for room too.
    virtual void input_handles(std::vector<InputHandle>& handles) const
    {
        if (const int handle = input_handle(); handle >= 0)
            handles.push_back(InputHandle{handle, false});
    }
    // Input read off the sockets already but not yet delivered: a wait must not block for it.
    virtual bool input_in_hand() const { return false; }
};

// Waits until one of `endpoints` has input on one of its sockets (or in hand), one of `wakers` is
// readable (a server's own threads hand it work that way) or `timeout` passed; before it blocks, it
// sends what serve() left waiting. Gives, endpoint by endpoint, whether input is there.
std::vector<bool> wait_for_input(std::span<Endpoint* const> endpoints, std::chrono::milliseconds timeout,
                                 std::span<const int> wakers = {});

// An endpoint over ENet 1.3, stopped; `listener` must outlive it.
std::unique_ptr<Endpoint> create_enet_endpoint(EndpointListener& listener, EndpointOptions options = {});

} // namespace durak::platform
