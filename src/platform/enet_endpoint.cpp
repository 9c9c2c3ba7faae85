// The endpoint over ENet. The contract it keeps on the wire is docs/transport.md; this file is
// the only place that knows ENet's types.
//
// How a poll runs: ENet is serviced until it has nothing more to report, and every ENet event is
// turned into at most one event of ours, queued with its packet (no copy). Only then are the
// queued events handed to the listener, so a callback may call back into the endpoint: nothing of
// ENet is being iterated at that moment. Whatever the callbacks sent is flushed at the end, or,
// for a server's serve(), left for the next service's first pass over the peers.

#include <enet/enet.h>
#include <enet/time.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/endpoint.h"
#include "platform/endpoint_common.h"
#include "platform/log.h"
#include "platform/log_limiter.h"

namespace durak::platform {

namespace {

// ---- The contract's constants (docs/transport.md) ----------------------------------------------

constexpr enet_uint32 kProtocolMarker = 0x44524B01;   // ENet connect data: "DRK", version 1
constexpr std::size_t kChannelCount = 2;
constexpr enet_uint8 kDataChannel = 0;
constexpr enet_uint8 kHandshakeChannel = 1;
constexpr enet_uint8 kAccepted = 1;                   // the server's handshake answer
constexpr enet_uint32 kDisconnectTimedOut = 0;        // what ENet itself reports for a time-out
constexpr enet_uint32 kDisconnectRejected = 1;
constexpr enet_uint32 kDisconnectClosed = 2;
constexpr int kServerReceiveBuffer = 8 * 1024 * 1024;  // asked for; the system may give less
// 0xFF cannot start an uncompressed ENet datagram (it would set ENet's compression flag), so ENet
// traffic is never taken for ours.
constexpr std::array<std::uint8_t, 4> kDatagramMagic = {0xFF, 'D', 'R', 'K'};
constexpr std::size_t kDiscoveryDatagramBytes = kDatagramMagic.size() + 1;
constexpr std::size_t kMaxPeers = kMaxPeersPerHost;
// A refused peer gets this long to acknowledge its refusal; ENet would otherwise keep its slot for
// the whole time-out of a silent link, which is what a client that never answers wants.
constexpr enet_uint32 kRefusalLingerMs = 1000;
// How often the counts of log lines left out are said.
constexpr std::chrono::milliseconds kLogReportInterval{1000};

void ensure_enet_initialized()
{
    // enet_initialize only prepares the platform's sockets; it is never undone, so endpoints on
    // several threads need no shared count.
    static const bool initialized = [] {
        if (enet_initialize() != 0) {
            log("transport: ENet failed to initialise");
            return false;
        }
        return true;
    }();
    (void)initialized;
}

NetAddress to_net_address(const ENetAddress& address)
{
    return NetAddress{ENET_NET_TO_HOST_32(address.host), address.port};
}

// An ENet connect request as the datagram that carries it names it: ENet gives each attempt its own
// connect id, and resends the same request until it is answered.
struct ConnectRequest {
    enet_uint32 host = 0; // as ENet keeps it, network order
    enet_uint16 port = 0;
    enet_uint32 connect_id = 0;
    friend bool operator==(const ConnectRequest&, const ConnectRequest&) = default;
};

struct ConnectRequestHash {
    std::size_t operator()(const ConnectRequest& r) const
    {
        return std::hash<std::uint64_t>{}((static_cast<std::uint64_t>(r.host) << 16 | r.port) ^
                                          (static_cast<std::uint64_t>(r.connect_id) << 32));
    }
};

// The connect request a datagram opens with, if it is one: ENet takes a datagram addressed to no
// peer (peer id 0xFFF) only when its first command is a connect. Read with ENet's own layout.
std::optional<ConnectRequest> connect_request(const ENetAddress& from, std::span<const std::uint8_t> datagram)
{
    if (datagram.size() < 2)
        return std::nullopt;
    const auto raw = static_cast<enet_uint16>(datagram[0] << 8 | datagram[1]);
    const enet_uint16 flags = raw & ENET_PROTOCOL_HEADER_FLAG_MASK;
    const enet_uint16 peer = raw & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
    if (peer != ENET_PROTOCOL_MAXIMUM_PEER_ID || (flags & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED))
        return std::nullopt;
    const std::size_t header = (flags & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? sizeof(ENetProtocolHeader) : 2;
    if (datagram.size() < header + sizeof(ENetProtocolConnect))
        return std::nullopt;
    ENetProtocolConnect command;
    std::memcpy(&command, datagram.data() + header, sizeof command);
    if ((command.header.command & ENET_PROTOCOL_COMMAND_MASK) != ENET_PROTOCOL_COMMAND_CONNECT)
        return std::nullopt;
    return ConnectRequest{from.host, from.port, command.connectID};
}

std::chrono::milliseconds steady_now()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

// ---- Peers and queued events ---------------------------------------------------------------------

enum class PeerRole {
    Outgoing,  // we connected; we present the key
    Incoming,  // it connected to our server; it presents the key
};

enum class PeerState {
    Connecting,      // outgoing: ENet has not connected yet
    AwaitingAnswer,  // outgoing: key sent, no answer yet
    AwaitingKey,     // incoming: ENet connected, no key yet
    Connected,       // handshake done; the listener knows the peer
    Closing,         // incoming, refused before it was shown; only on its way out
};

struct PeerRecord {
    ENetPeer* enet = nullptr;
    PeerRole role = PeerRole::Outgoing;
    PeerState state = PeerState::Connecting;
    std::chrono::milliseconds since{0};  // when the current state began, on the endpoint's clock
    std::string key;                     // outgoing: the key until it is sent
};

struct PendingEvent {
    enum class Kind : std::uint8_t { Connected, Disconnected, Data, Unconnected, Dropped };
    Kind kind = Kind::Dropped;
    PeerId peer = kNoPeer;
    DisconnectReason reason = DisconnectReason::ConnectionFailed;
    ENetPacket* packet = nullptr;  // Data: owned by the queue until delivered
    NetAddress sender;
    UnconnectedMessageType type = UnconnectedMessageType::DiscoveryResponse;
};

class EnetEndpoint;

// ENet's intercept hook gets only the host, so the endpoint being serviced is remembered per thread.
thread_local EnetEndpoint* t_serviced = nullptr;

int ENET_CALLBACK intercept_datagram(ENetHost* host, ENetEvent* event);

// ENet says only that its host could not be made; the system's reason comes from binding a plain
// UDP socket to the same address (", Address already in use"), or nothing when that works.
std::string bind_failure(const ENetAddress& address)
{
    if (address.port == 0 && address.host == ENET_HOST_ANY)
        return {};
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return std::string(": ") + std::strerror(errno);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = address.host; // ENet keeps it in network order
    where.sin_port = htons(address.port);
    std::string why;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0)
        why = std::string(": ") + std::strerror(errno);
    ::close(fd);
    return why;
}

class EnetEndpoint final : public Endpoint {
public:
    EnetEndpoint(EndpointListener& listener, EndpointOptions options)
        : m_listener(listener), m_options(std::move(options))
    {
        if (!m_options.clock)
            m_options.clock = steady_now;
    }

    ~EnetEndpoint() override { stop(); }

    EnetEndpoint(const EnetEndpoint&) = delete;
    EnetEndpoint& operator=(const EnetEndpoint&) = delete;

    // ---- Lifecycle ------------------------------------------------------------------------------

    Status start() override
    {
        ENetAddress any{ENET_HOST_ANY, ENET_PORT_ANY};
        std::size_t slots = std::clamp<std::size_t>(m_options.client_peer_slots, 1, kMaxPeers);
        return open_host(any, slots, false);
    }

    Status start_server(const ServerSettings& settings) override
    {
        auto host = parse_ipv4(settings.address);
        if (!host)
            return Error{"transport: not an IPv4 address to listen on: " + settings.address};
        if (Status allowed = check_server_settings(settings); !allowed)
            return allowed;
        ENetAddress address{ENET_HOST_TO_NET_32(*host), settings.port};
        Status opened = open_host(address, settings.max_peers, true);
        if (opened) {
            m_key = settings.key;
            m_max_pending_per_source = settings.max_pending_per_source;
            m_connect_deadline = std::max(settings.connect_deadline, std::chrono::milliseconds(1));
        }
        return opened;
    }

    void stop() override
    {
        if (!m_host)
            return;
        for (auto& [id, record] : m_peers) {
            detach(record);
            enet_peer_disconnect_now(record.enet, kDisconnectClosed);
        }
        m_peers.clear();
        m_enet_connects.clear();
        m_enet_connect_order.clear();
        m_awaiting_key.clear();
        m_connecting.clear();
        m_pending_by_source.clear();
        m_pending_total = 0;
        for (PendingEvent& event : m_pending) {
            if (event.packet)
                enet_packet_destroy(event.packet);
        }
        m_pending.clear();
        enet_host_flush(m_host);
        enet_host_destroy(m_host);
        m_host = nullptr;
        m_server = false;
        std::fill(m_key.begin(), m_key.end(), '\0');
        m_key.clear();
    }

    bool running() const override { return m_host != nullptr; }
    std::uint16_t local_port() const override { return m_host ? m_host->address.port : 0; }
    void set_update_interval(std::chrono::milliseconds interval) override
    {
        m_update_interval = std::max(interval, std::chrono::milliseconds(0));
    }
    std::chrono::milliseconds update_interval() const override { return m_update_interval; }

    // ---- Connections ----------------------------------------------------------------------------

    Result<PeerId> connect(std::string_view address, std::uint16_t port, std::string_view key) override
    {
        if (!m_host)
            return Error{"transport: connect on an endpoint that is not started"};
        auto host = connect_target(address, key);
        if (!host)
            return Error{host.error()};
        ENetAddress target{ENET_HOST_TO_NET_32(*host), port};
        ENetPeer* enet = enet_host_connect(m_host, &target, kChannelCount, kProtocolMarker);
        if (!enet)
            return Error{"transport: no free connection slot for " + NetAddress{*host, port}.to_string()};
        apply_peer_timeout(enet);
        PeerId id = next_peer_id();
        PeerRecord record{enet, PeerRole::Outgoing, PeerState::Connecting, now(), std::string(key)};
        m_connecting.emplace_back(id, record.since);
        m_peers.emplace(id, std::move(record));
        enet->data = id_to_data(id);
        return id;
    }

    Status send(PeerId peer, std::span<const std::uint8_t> payload) override
    {
        if (payload.size() > kMaxMessageBytes)
            return Error{"transport: a message of " + std::to_string(payload.size()) +
                         " bytes is above the limit of " + std::to_string(kMaxMessageBytes)};
        PeerRecord* record = find(peer);
        if (!record || record->state != PeerState::Connected)
            return Error{"transport: peer " + std::to_string(peer) + " is not connected"};
        Status sent = send_packet(record->enet, kDataChannel, payload);
        // Inside a poll everything the callbacks send leaves together at its end; a send from
        // outside leaves at once instead of waiting for the next frame's poll.
        if (sent && !m_polling)
            enet_host_flush(m_host);
        m_sent_in_poll = m_sent_in_poll || (sent && m_polling);
        return sent;
    }

    void disconnect(PeerId peer) override
    {
        PeerRecord* record = find(peer);
        if (!record)
            return;
        forget_handshake(*record);
        detach(*record);
        enet_peer_disconnect(record->enet, kDisconnectClosed);
        m_peers.erase(peer);
        drop_pending(peer);
        queue_disconnected(peer, DisconnectReason::DisconnectCalled);
    }

    std::size_t connected_peers() const override
    {
        return static_cast<std::size_t>(std::count_if(m_peers.begin(), m_peers.end(), [](const auto& entry) {
            return entry.second.state == PeerState::Connected;
        }));
    }

    bool is_connected(PeerId peer) const override
    {
        const PeerRecord* record = find(peer);
        return record && record->state == PeerState::Connected;
    }

    std::optional<NetAddress> peer_address(PeerId peer) const override
    {
        const PeerRecord* record = find(peer);
        if (!record)
            return std::nullopt;
        return to_net_address(record->enet->address);
    }

    std::optional<std::chrono::milliseconds> round_trip(PeerId peer) const override
    {
        const PeerRecord* record = find(peer);
        if (!record || record->state != PeerState::Connected)
            return std::nullopt;
        return std::chrono::milliseconds(record->enet->roundTripTime);
    }

    std::optional<LinkTimeouts> link_timeouts(PeerId peer) const override
    {
        const PeerRecord* record = find(peer);
        if (!record)
            return std::nullopt;
        const ENetPeer& enet = *record->enet;
        return LinkTimeouts{enet.timeoutLimit, std::chrono::milliseconds(enet.timeoutMinimum),
                            std::chrono::milliseconds(enet.timeoutMaximum), std::chrono::milliseconds(enet.pingInterval)};
    }

    std::optional<std::chrono::milliseconds> peer_silence(PeerId peer) const override
    {
        const PeerRecord* record = find(peer);
        if (!record || record->state != PeerState::Connected)
            return std::nullopt;
        return std::chrono::milliseconds(ENET_TIME_DIFFERENCE(enet_time_get(), record->enet->lastReceiveTime));
    }

    std::size_t pending_handshakes() const override { return m_pending_total; }

    // ---- Events ---------------------------------------------------------------------------------

    void poll() override { run_poll(std::chrono::milliseconds(0), Sending::AtTheEnd); }
    void poll_wait(std::chrono::milliseconds timeout) override
    {
        run_poll(std::max(timeout, std::chrono::milliseconds(0)), Sending::AtTheEnd);
    }
    void serve() override { run_poll(std::chrono::milliseconds(0), Sending::WithTheNextPass); }
    void send_waiting() override
    {
        if (m_host && std::exchange(m_send_waiting, false))
            enet_host_flush(m_host);
    }
    int input_handle() const override { return m_host ? static_cast<int>(m_host->socket) : -1; }

    // Called by ENet for every datagram the socket receives: 1 takes it away from ENet.
    int intercept(const ENetAddress& from, std::span<const std::uint8_t> datagram)
    {
        if (m_server) {
            if (auto request = connect_request(from, datagram))
                return admit_connect(*request) ? 0 : 1;
        }
        if (datagram.size() < kDatagramMagic.size() ||
            !std::equal(kDatagramMagic.begin(), kDatagramMagic.end(), datagram.begin()))
            return 0;
        NetAddress sender = to_net_address(from);
        if (datagram.size() != kDiscoveryDatagramBytes) {
            log_from(sender, "datagram", "transport: ignored a datagram of ", datagram.size(), " bytes from ",
                     sender.to_string(), ": not a discovery response");
            return 1;
        }
        if (datagram[4] != static_cast<std::uint8_t>(UnconnectedMessageType::DiscoveryResponse)) {
            log_from(sender, "datagram", "transport: ignored a datagram of unknown type ", static_cast<int>(datagram[4]),
                     " from ", sender.to_string());
            return 1;
        }
        PendingEvent event;
        event.kind = PendingEvent::Kind::Unconnected;
        event.sender = sender;
        event.type = UnconnectedMessageType::DiscoveryResponse;
        m_pending.push_back(event);
        return 1;
    }

private:
    // ---- Handshakes under way -------------------------------------------------------------------
    //
    // Every handshake from outside that is not done yet is counted against its source address,
    // from the connect request ENet is about to take up to the key: first in m_enet_connects (ENet
    // has not completed its own connect), then as a peer awaiting its key. Each stage keeps a queue
    // in the order its handshakes began, so a poll looks only at the oldest of each and costs
    // nothing for connected peers, however many there are.

    // Whether ENet may take up a connect request: a resent one always, a new one while its source
    // has handshakes to spare.
    bool admit_connect(const ConnectRequest& request)
    {
        if (m_enet_connects.contains(request))
            return true;
        const std::size_t pending = pending_from(request.host);
        if (pending >= m_max_pending_per_source) {
            NetAddress from = to_net_address(ENetAddress{request.host, request.port});
            log_from(from, "connect refused", "transport: dropped a connect request from ", from.to_string(), ": ",
                     pending, " handshakes from that address are under way already");
            return false;
        }
        const auto since = now();
        m_enet_connects.emplace(request, since);
        m_enet_connect_order.emplace_back(request, since);
        count_pending(request.host, +1);
        return true;
    }

    std::size_t pending_from(enet_uint32 host) const
    {
        auto found = m_pending_by_source.find(host);
        return found == m_pending_by_source.end() ? 0 : found->second;
    }

    void count_pending(enet_uint32 host, int change)
    {
        if (change > 0) {
            ++m_pending_by_source[host];
            ++m_pending_total;
            return;
        }
        auto found = m_pending_by_source.find(host);
        if (found == m_pending_by_source.end())
            return;
        --m_pending_total;
        if (--found->second == 0)
            m_pending_by_source.erase(found);
    }

    // An incoming peer whose key stage ends (accepted, refused, gone) no longer counts.
    void forget_handshake(PeerRecord& record)
    {
        if (record.role == PeerRole::Incoming && record.state == PeerState::AwaitingKey) {
            count_pending(record.enet->address.host, -1);
            record.state = PeerState::Closing;
        }
    }

    // Frees the slot of a connect ENet took up but never completed; ENet would keep it for the
    // whole time-out of a silent link.
    void release_incomplete_connect(const ConnectRequest& request)
    {
        for (ENetPeer* enet = m_host->peers; enet < m_host->peers + m_host->peerCount; ++enet) {
            if (enet->state != ENET_PEER_STATE_DISCONNECTED && enet->state < ENET_PEER_STATE_CONNECTED &&
                enet->address.host == request.host && enet->address.port == request.port &&
                enet->connectID == request.connect_id) {
                enet_peer_reset(enet);
                return;
            }
        }
    }

    // Refuses a peer that has not been shown to the listener, giving it a short while to hear it.
    static void refuse_peer(ENetPeer* enet, enet_uint32 data)
    {
        enet_peer_timeout(enet, 0, kRefusalLingerMs, kRefusalLingerMs);
        enet_peer_disconnect(enet, data);
    }

    // ---- Logging what comes from outside --------------------------------------------------------

    template <typename... Parts>
    void log_from(const NetAddress& source, std::string_view kind, const Parts&... parts)
    {
        const std::string address = NetAddress{source.host, 0}.to_string();
        if (auto admitted = m_log_limits.admit(address.substr(0, address.rfind(':')), kind, now()))
            log(parts..., admitted->suffix());
    }

    void report_left_out_lines()
    {
        const auto current = now();
        if (current < m_next_log_report || m_log_limits.tracked() == 0)
            return;
        m_next_log_report = current + kLogReportInterval;
        m_log_limits.report(current, [](std::string_view line) { log("transport: ", line); });
    }

    // ---- Host -----------------------------------------------------------------------------------

    Status open_host(const ENetAddress& address, std::size_t peers, bool server)
    {
        if (m_host)
            return Error{"transport: the endpoint is already started"};
        ensure_enet_initialized();
        m_host = enet_host_create(&address, peers, kChannelCount, 0, 0);
        if (!m_host)
            return Error{"transport: could not open a UDP socket on " + to_net_address(address).to_string() +
                         bind_failure(address)};
        m_host->intercept = intercept_datagram;
        // A server's socket takes the datagrams of thousands of peers while the loop is busy
        // with a turn; what overflows ENet's 256 KiB is dropped by the system and resent a round
        // trip or more later, which costs both sides more than the memory. The system caps the
        // size at net.core.rmem_max (docs/operations.md).
        if (server)
            (void)enet_socket_set_option(m_host->socket, ENET_SOCKOPT_RCVBUF, kServerReceiveBuffer);
        m_server = server;
        return ok_status();
    }

    void apply_peer_timeout(ENetPeer* enet) const
    {
        auto limit = static_cast<enet_uint32>(m_options.peer_timeout.count());
        if (limit != 0) {
            enet_peer_timeout(enet, 0, limit, limit);
            enet_peer_ping_interval(enet, std::max<enet_uint32>(1, std::min<enet_uint32>(ENET_PEER_PING_INTERVAL, limit / 2)));
            return;
        }
        const LinkTimeouts& link = m_options.link;
        // ENet reads 0 as "its own default"; a setting of 0 would mean that silently.
        enet_peer_timeout(enet, std::max<enet_uint32>(1, link.retransmissions),
                          std::max<enet_uint32>(1, static_cast<enet_uint32>(link.minimum.count())),
                          std::max<enet_uint32>(1, static_cast<enet_uint32>(link.maximum.count())));
        enet_peer_ping_interval(enet, std::max<enet_uint32>(1, static_cast<enet_uint32>(link.ping_interval.count())));
    }

    std::chrono::milliseconds now() const { return m_options.clock(); }

    PeerId next_peer_id()
    {
        if (++m_last_id == kNoPeer)
            ++m_last_id;
        return m_last_id;
    }

    static void* id_to_data(PeerId id) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(id)); }

    PeerRecord* find(PeerId peer)
    {
        auto it = m_peers.find(peer);
        return it == m_peers.end() ? nullptr : &it->second;
    }
    const PeerRecord* find(PeerId peer) const
    {
        auto it = m_peers.find(peer);
        return it == m_peers.end() ? nullptr : &it->second;
    }

    // The id of an ENet peer we still track; kNoPeer for peers we already let go.
    PeerId id_of(ENetPeer* enet) const
    {
        auto id = static_cast<PeerId>(reinterpret_cast<std::uintptr_t>(enet->data));
        const PeerRecord* record = find(id);
        return record && record->enet == enet ? id : kNoPeer;
    }

    // ENet goes on closing the peer by itself; nothing it reports about it reaches us any more.
    static void detach(PeerRecord& record) { record.enet->data = nullptr; }

    Status send_packet(ENetPeer* enet, enet_uint8 channel, std::span<const std::uint8_t> bytes)
    {
        ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
        if (!packet)
            return Error{"transport: out of memory for a packet"};
        if (enet_peer_send(enet, channel, packet) < 0) {
            if (packet->referenceCount == 0)
                enet_packet_destroy(packet);
            return Error{"transport: ENet refused to queue a packet"};
        }
        return ok_status();
    }

    // Closes a peer on our side for a reason of our own and tells the listener if it knew the peer.
    void close_peer(PeerId id, PeerRecord& record, enet_uint32 data, DisconnectReason reason)
    {
        bool known = record.state == PeerState::Connected || record.role == PeerRole::Outgoing;
        bool unshown = record.role == PeerRole::Incoming && record.state != PeerState::Connected;
        forget_handshake(record);
        detach(record);
        if (unshown)
            refuse_peer(record.enet, data);
        else
            enet_peer_disconnect(record.enet, data);
        m_peers.erase(id);
        if (known)
            queue_disconnected(id, reason);
    }

    void queue_disconnected(PeerId peer, DisconnectReason reason)
    {
        PendingEvent event;
        event.kind = PendingEvent::Kind::Disconnected;
        event.peer = peer;
        event.reason = reason;
        m_pending.push_back(event);
    }

    void queue_connected(PeerId peer)
    {
        PendingEvent event;
        event.kind = PendingEvent::Kind::Connected;
        event.peer = peer;
        m_pending.push_back(event);
    }

    // Events of a peer that this side disconnected are not delivered after the disconnect.
    void drop_pending(PeerId peer)
    {
        for (std::size_t i = m_delivering; i < m_pending.size(); ++i) {
            PendingEvent& event = m_pending[i];
            if (event.peer != peer || event.kind == PendingEvent::Kind::Unconnected)
                continue;
            if (event.packet)
                enet_packet_destroy(event.packet);
            event.packet = nullptr;
            event.kind = PendingEvent::Kind::Dropped;
        }
    }

    // ---- Poll -----------------------------------------------------------------------------------

    // When what the callbacks of a poll send leaves: at its end, or with the next pass over the
    // peers (the next poll's service, or send_waiting()).
    enum class Sending { AtTheEnd, WithTheNextPass };

    // ENet passes over every peer slot of the host twice in a service and once in a flush; a
    // thousand-slot server turns its loop thousands of times a second, so a turn makes as few
    // passes as it can: the wait is on the socket alone, and one service takes what came.
    void run_poll(std::chrono::milliseconds wait, Sending sending)
    {
        if (!m_host || m_polling)
            return;
        m_polling = true;
        if (wait.count() > 0 && m_pending.empty()) {
            send_waiting();
            enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE;
            (void)enet_socket_wait(m_host->socket, &condition, static_cast<enet_uint32>(wait.count()));
        }
        m_sent_in_poll = false;
        service();
        m_send_waiting = false; // the service's first pass sent it
        enforce_limits();
        report_left_out_lines();
        deliver();
        if (m_host && std::exchange(m_sent_in_poll, false)) {
            if (sending == Sending::AtTheEnd)
                enet_host_flush(m_host);
            else
                m_send_waiting = true;
        }
        m_polling = false;
    }

    void service()
    {
        EnetEndpoint* outer = std::exchange(t_serviced, this);
        ENetEvent event;
        int result = enet_host_service(m_host, &event, 0);
        while (result > 0) {
            // ENet hands out a received packet only after reading the socket until it was empty;
            // after one, another pass over the socket would only cost a system call. A connect or
            // disconnect can come out of the middle of that pass, so after those it goes on.
            bool socket_drained = event.type == ENET_EVENT_TYPE_RECEIVE;
            handle(event);
            while ((result = enet_host_check_events(m_host, &event)) > 0)
                handle(event);
            if (result < 0 || socket_drained)
                break;
            result = enet_host_service(m_host, &event, 0);
        }
        if (result < 0)
            log("transport: ENet failed to service the socket on port ", local_port());
        t_serviced = outer;
    }

    void handle(const ENetEvent& event)
    {
        // Any event may have queued something (a handshake's answer, a refusal, a callback's
        // reply); a poll that took only acknowledgements in has nothing to send.
        m_sent_in_poll = true;
        switch (event.type) {
        case ENET_EVENT_TYPE_CONNECT: on_enet_connect(event.peer, event.data); break;
        case ENET_EVENT_TYPE_DISCONNECT: on_enet_disconnect(event.peer, event.data); break;
        case ENET_EVENT_TYPE_RECEIVE: on_enet_receive(event.peer, event.channelID, event.packet); break;
        case ENET_EVENT_TYPE_NONE: break;
        }
    }

    void on_enet_connect(ENetPeer* enet, enet_uint32 data)
    {
        PeerId id = id_of(enet);
        if (id != kNoPeer) {
            PeerRecord& record = m_peers.at(id);
            if (record.role == PeerRole::Outgoing && record.state == PeerState::Connecting) {
                present_key(id, record);
                return;
            }
        }
        NetAddress from = to_net_address(enet->address);
        enet->data = nullptr;
        if (!m_server) {
            log_from(from, "connect refused", "transport: refused a connection from ", from.to_string(),
                     ": this endpoint accepts none");
            refuse_peer(enet, kDisconnectRejected);
            return;
        }
        // ENet's own connect is done: the handshake goes on to the key, still counted.
        if (auto found = m_enet_connects.find(ConnectRequest{enet->address.host, enet->address.port, enet->connectID});
            found != m_enet_connects.end())
            m_enet_connects.erase(found);
        else
            count_pending(enet->address.host, +1);
        if (data != kProtocolMarker || enet->channelCount < kChannelCount) {
            if (data != kProtocolMarker)
                log_from(from, "connect refused", "transport: refused a connection from ", from.to_string(),
                         ": protocol marker 0x", std::hex, data, " instead of 0x", kProtocolMarker);
            else
                log_from(from, "connect refused", "transport: refused a connection from ", from.to_string(), ": ",
                         enet->channelCount, " channel(s) instead of ", kChannelCount);
            count_pending(enet->address.host, -1);
            refuse_peer(enet, kDisconnectRejected);
            return;
        }
        apply_peer_timeout(enet);
        PeerId accepted = next_peer_id();
        const auto since = now();
        m_peers.emplace(accepted, PeerRecord{enet, PeerRole::Incoming, PeerState::AwaitingKey, since, {}});
        m_awaiting_key.emplace_back(accepted, since);
        enet->data = id_to_data(accepted);
    }

    void present_key(PeerId id, PeerRecord& record)
    {
        std::vector<std::uint8_t> handshake;
        append_key(handshake, record.key);
        std::fill(record.key.begin(), record.key.end(), '\0');
        record.key.clear();
        Status sent = record.enet->channelCount < kChannelCount
                          ? Status(Error{"the server opened fewer than two channels"})
                          : send_packet(record.enet, kHandshakeChannel, handshake);
        std::fill(handshake.begin(), handshake.end(), 0);
        if (!sent) {
            log("transport: could not present the key to ", to_net_address(record.enet->address).to_string(), ": ",
                sent.error());
            close_peer(id, record, kDisconnectClosed, DisconnectReason::InvalidProtocol);
            return;
        }
        record.state = PeerState::AwaitingAnswer;
    }

    void on_enet_disconnect(ENetPeer* enet, enet_uint32 data)
    {
        PeerId id = id_of(enet);
        if (id == kNoPeer)
            return;
        PeerRecord& record = m_peers.at(id);
        bool connected = record.state == PeerState::Connected;
        bool outgoing = record.role == PeerRole::Outgoing;
        forget_handshake(record);
        detach(record);
        m_peers.erase(id);
        if (connected)
            queue_disconnected(id, data == kDisconnectTimedOut ? DisconnectReason::Timeout
                                                               : DisconnectReason::RemoteConnectionClose);
        else if (outgoing)
            queue_disconnected(id, data == kDisconnectRejected ? DisconnectReason::ConnectionRejected
                                                               : DisconnectReason::ConnectionFailed);
        // An incoming peer that never presented its key was never shown to the listener.
    }

    void on_enet_receive(ENetPeer* enet, enet_uint8 channel, ENetPacket* packet)
    {
        PeerId id = id_of(enet);
        if (id == kNoPeer) {
            enet_packet_destroy(packet);
            return;
        }
        PeerRecord& record = m_peers.at(id);
        NetAddress from = to_net_address(enet->address);
        if (packet->dataLength > kMaxMessageBytes) {
            log_from(from, "message too large", "transport: dropped a message of ", packet->dataLength, " bytes from ",
                     from.to_string(), " (limit ", kMaxMessageBytes, ") and closed the connection");
            enet_packet_destroy(packet);
            close_peer(id, record, kDisconnectClosed, DisconnectReason::InvalidProtocol);
            return;
        }
        std::span<const std::uint8_t> bytes(packet->data, packet->dataLength);
        if (channel == kHandshakeChannel) {
            on_handshake(id, record, bytes, from);
            enet_packet_destroy(packet);
            return;
        }
        if (channel != kDataChannel || record.state != PeerState::Connected) {
            log_from(from, "message dropped", "transport: dropped a message of ", bytes.size(), " bytes from ",
                     from.to_string(), channel != kDataChannel ? ": unknown channel" : ": the handshake is not complete");
            enet_packet_destroy(packet);
            return;
        }
        PendingEvent event;
        event.kind = PendingEvent::Kind::Data;
        event.peer = id;
        event.packet = packet;
        m_pending.push_back(event);
    }

    void on_handshake(PeerId id, PeerRecord& record, std::span<const std::uint8_t> bytes, const NetAddress& from)
    {
        if (record.role == PeerRole::Incoming && record.state == PeerState::AwaitingKey) {
            auto key = read_key(bytes);
            if (!key || !keys_match(*key, m_key)) {
                log_from(from, "key refused", "transport: refused a connection from ", from.to_string(),
                         key ? ": wrong connection key" : ": malformed key handshake");
                close_peer(id, record, kDisconnectRejected, DisconnectReason::ConnectionRejected);
                return;
            }
            const std::uint8_t accepted = kAccepted;
            if (Status sent = send_packet(record.enet, kHandshakeChannel, {&accepted, 1}); !sent) {
                log("transport: could not accept ", from.to_string(), ": ", sent.error());
                close_peer(id, record, kDisconnectClosed, DisconnectReason::InvalidProtocol);
                return;
            }
            forget_handshake(record);
            record.state = PeerState::Connected;
            record.since = now();
            queue_connected(id);
            return;
        }
        if (record.role == PeerRole::Outgoing && record.state == PeerState::AwaitingAnswer) {
            if (bytes.size() != 1 || bytes[0] != kAccepted) {
                log("transport: ", from.to_string(), " answered the key handshake with ", bytes.size(),
                    " byte(s) that are not an acceptance; closed the connection");
                close_peer(id, record, kDisconnectClosed, DisconnectReason::InvalidProtocol);
                return;
            }
            record.state = PeerState::Connected;
            record.since = now();
            queue_connected(id);
            return;
        }
        log_from(from, "message dropped", "transport: ignored an unexpected handshake message of ", bytes.size(),
                 " bytes from ", from.to_string());
    }

    // The connect and key limits, on the endpoint's clock. Each queue is in the order its
    // handshakes began, so only expired entries are looked at; an entry whose handshake has moved
    // on is stale and simply dropped.
    void enforce_limits()
    {
        const auto current = now();
        while (!m_enet_connect_order.empty() && current - m_enet_connect_order.front().second >= m_connect_deadline) {
            const auto [request, since] = m_enet_connect_order.front();
            m_enet_connect_order.pop_front();
            auto found = m_enet_connects.find(request);
            if (found == m_enet_connects.end() || found->second != since)
                continue;
            m_enet_connects.erase(found);
            count_pending(request.host, -1);
            release_incomplete_connect(request);
            m_sent_in_poll = true;
        }
        while (!m_awaiting_key.empty() && current - m_awaiting_key.front().second >= kKeyLimit) {
            const auto [id, since] = m_awaiting_key.front();
            m_awaiting_key.pop_front();
            PeerRecord* record = find(id);
            if (!record || record->state != PeerState::AwaitingKey || record->since != since)
                continue;
            NetAddress peer = to_net_address(record->enet->address);
            log_from(peer, "no key", "transport: ", peer.to_string(), " did not present a key within ", kKeyLimit.count(),
                     " ms; closed the connection");
            forget_handshake(*record);
            detach(*record);
            refuse_peer(record->enet, kDisconnectRejected);
            m_peers.erase(id);
            m_sent_in_poll = true;
        }
        while (!m_connecting.empty() && current - m_connecting.front().second >= kConnectLimit) {
            const auto [id, since] = m_connecting.front();
            m_connecting.pop_front();
            PeerRecord* record = find(id);
            if (!record || record->role != PeerRole::Outgoing || record->state == PeerState::Connected ||
                record->since != since)
                continue;
            NetAddress peer = to_net_address(record->enet->address);
            log("transport: the connection to ", peer.to_string(), " did not complete within ", kConnectLimit.count(),
                " ms");
            detach(*record);
            enet_peer_disconnect_now(record->enet, kDisconnectClosed);
            queue_disconnected(id, DisconnectReason::ConnectionFailed);
            m_peers.erase(id);
        }
    }

    void deliver()
    {
        for (m_delivering = 0; m_delivering < m_pending.size(); ++m_delivering) {
            PendingEvent event = m_pending[m_delivering];
            m_pending[m_delivering].packet = nullptr;
            switch (event.kind) {
            case PendingEvent::Kind::Connected: m_listener.on_peer_connected(event.peer); break;
            case PendingEvent::Kind::Disconnected: m_listener.on_peer_disconnected(event.peer, event.reason); break;
            case PendingEvent::Kind::Data:
                m_listener.on_data_received(event.peer, {event.packet->data, event.packet->dataLength});
                break;
            case PendingEvent::Kind::Unconnected: m_listener.on_unconnected_message(event.sender, event.type); break;
            case PendingEvent::Kind::Dropped: break;
            }
            if (event.packet)
                enet_packet_destroy(event.packet);
        }
        m_pending.clear();
        m_delivering = 0;
    }

    EndpointListener& m_listener;
    EndpointOptions m_options;
    ENetHost* m_host = nullptr;
    bool m_server = false;
    std::string m_key;  // server: the key peers must present
    std::chrono::milliseconds m_update_interval = kDefaultUpdateInterval;
    std::unordered_map<PeerId, PeerRecord> m_peers;
    // Handshakes under way (see "Handshakes under way" above).
    std::unordered_map<ConnectRequest, std::chrono::milliseconds, ConnectRequestHash> m_enet_connects;
    std::deque<std::pair<ConnectRequest, std::chrono::milliseconds>> m_enet_connect_order;
    std::deque<std::pair<PeerId, std::chrono::milliseconds>> m_awaiting_key; // incoming, by ENet connect
    std::deque<std::pair<PeerId, std::chrono::milliseconds>> m_connecting;   // outgoing, by connect()
    std::unordered_map<enet_uint32, std::size_t> m_pending_by_source;
    std::size_t m_pending_total = 0;
    std::size_t m_max_pending_per_source = 8;
    std::chrono::milliseconds m_connect_deadline{2000};
    LogLimiter m_log_limits;
    std::chrono::milliseconds m_next_log_report{0};
    PeerId m_last_id = kNoPeer;
    std::vector<PendingEvent> m_pending;  // reused from poll to poll
    std::size_t m_delivering = 0;         // index of the event being delivered
    bool m_polling = false;
    bool m_send_waiting = false; // serve() left what its callbacks sent for the next pass
    bool m_sent_in_poll = false; // a callback of this poll sent something
};

int ENET_CALLBACK intercept_datagram(ENetHost* host, ENetEvent*)
{
    if (!t_serviced)
        return 0;
    return t_serviced->intercept(host->receivedAddress, {host->receivedData, host->receivedDataLength});
}

} // namespace

std::unique_ptr<Endpoint> create_enet_endpoint(EndpointListener& listener, EndpointOptions options)
{
    return std::make_unique<EnetEndpoint>(listener, std::move(options));
}

} // namespace durak::platform
