// The endpoint over WebSocket in a browser: the page's own WebSocket objects through
// emscripten/websocket.h, client mode only (a page listens for nobody). The contract is the native
// endpoint's (docs/transport.md, "Over WebSocket").
//
// The browser calls back between frames, outside any poll: a callback only queues what happened,
// and poll() hands the queue to the listener, as the native endpoint does.

#ifdef __EMSCRIPTEN__

#include "platform/websocket_endpoint.h"

#include <emscripten/websocket.h>

#include <algorithm>
#include <deque>
#include <unordered_map>
#include <vector>

#include "platform/endpoint_common.h"
#include "platform/log.h"

namespace durak::platform {

namespace {

// Goes out ahead of the key, lowest byte first: present_key shifts by 0, 8, 16 and 24, so the wire
// carries 01 4B 52 44.
constexpr std::uint32_t kProtocolMarker = 0x44524B01;
// The server's acceptance is exactly one byte of this value; any other first binary answer ends
// the connection as a protocol error.
constexpr std::uint8_t kAccepted = 1;
// Compared with received close codes, never sent from here: before acceptance it turns a failed
// connection into ConnectionRejected.
constexpr unsigned short kCloseRejected = 4001;
constexpr unsigned short kCloseNormal = 1000;
// A page may close only with 1000 or 3000 to 4999, so it says the standard 1002, 1003 and 1009 as
// 4002, 4003 and 4009 (docs/transport.md).
constexpr unsigned short kCloseProtocolError = 4002;
constexpr unsigned short kCloseUnsupportedData = 4003;
constexpr unsigned short kCloseTooBig = 4009;

// The clock used when the options bring none. It is monotonic, so the connect limit and the round
// trip do not jump when the wall clock is set.
std::chrono::milliseconds steady_now()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

// A peer moves strictly left to right: AwaitingAnswer once the open event is handled in a poll,
// Connected once the acceptance byte is. The listener hears of the peer as connected only at the
// last step, and send() refuses it until then.
enum class PeerState { Connecting, AwaitingAnswer, Connected };

class BrowserWebSocketEndpoint;

// One browser socket. Its address is the user pointer of the browser callbacks, so it lives behind
// a unique_ptr and stays put when the map rehashes. A null owner tells a callback to ignore the
// event.
struct Socket {
    BrowserWebSocketEndpoint* owner = nullptr;
    EMSCRIPTEN_WEBSOCKET_T handle = 0;
    PeerId id = kNoPeer;
    PeerState state = PeerState::Connecting;
    // When connect() was called; the connect limit counts from here, across both the opening and
    // the key handshake.
    std::chrono::milliseconds since{0};
    std::chrono::milliseconds hello_sent{0};
    std::optional<std::chrono::milliseconds> round_trip;
    NetAddress remote;
    // Held from connect() until the open event is handled, since nothing can be sent earlier;
    // present_key then overwrites and clears it.
    std::string key;
};

// What a browser callback saw, for the next poll.
struct BrowserEvent {
    enum class Kind : std::uint8_t { Open, Message, Closed, Dropped };
    Kind kind = Kind::Open;
    PeerId peer = kNoPeer;
    bool text = false;
    unsigned short code = 0;
    std::vector<std::uint8_t> payload;
};

// connect() creates a Socket and returns its id at once; the outcome comes through later polls.
// The Open event makes present_key send the marker and key, a one-byte answer makes the peer
// Connected, and further binary messages go to the listener. A connection ends through on_closed,
// fail(), disconnect() or the connect limit, each of which removes the Socket and has the listener
// told. Listener calls may re-enter disconnect() or stop(), so a Socket reference must not be used
// after one.
class BrowserWebSocketEndpoint final : public Endpoint {
public:
    BrowserWebSocketEndpoint(EndpointListener& listener, EndpointOptions options, WebSocketOptions websocket)
        : m_listener(listener), m_options(std::move(options)), m_path(std::move(websocket.path)),
          m_scheme(websocket.secure ? "wss://" : "ws://")
    {
        // now() calls the clock unchecked, so an empty one must be replaced here.
        if (!m_options.clock)
            m_options.clock = steady_now;
        // The path is appended straight after the port in the URL, so it needs its leading slash:
        // "game" becomes "/game" and an empty path becomes "/".
        if (m_path.empty() || m_path.front() != '/')
            m_path.insert(m_path.begin(), '/');
    }
    // The browser holds raw Socket pointers; stop() unhooks the callbacks before those sockets are
    // destroyed.
    ~BrowserWebSocketEndpoint() override { stop(); }

    // Each Socket points back at this object through owner, so the endpoint must keep its
    // identity.
    BrowserWebSocketEndpoint(const BrowserWebSocketEndpoint&) = delete;
    BrowserWebSocketEndpoint& operator=(const BrowserWebSocketEndpoint&) = delete;

    Status start() override
    {
        if (m_running)
            return Error{"transport: the endpoint is already started"};
        if (!emscripten_websocket_is_supported())
            return Error{"transport: this browser has no WebSocket"};
        m_running = true;
        return ok_status();
    }
    Status start_server(const ServerSettings&) override
    {
        return Error{"transport: a page cannot listen for connections"};
    }
    // Closes every socket without telling the listener and throws away the undelivered events.
    // Called from inside a poll, it also ends the delivery loop there, which tests m_running
    // before each event.
    void stop() override
    {
        // A page may close only with 1000 or 3000 to 4999: its stop says an orderly close.
        for (auto& [id, socket] : m_sockets)
            release(*socket, kCloseNormal);
        m_sockets.clear();
        m_events.clear();
        m_running = false;
    }
    bool running() const override { return m_running; }
    std::uint16_t local_port() const override { return 0; }
    void set_update_interval(std::chrono::milliseconds interval) override
    {
        // A negative interval is stored as zero: -5 ms becomes 0.
        m_update_interval = std::max(interval, std::chrono::milliseconds(0));
    }
    std::chrono::milliseconds update_interval() const override { return m_update_interval; }

    // A host name is welcome here: the browser resolves it, and a page usually names its server.
    Result<PeerId> connect(std::string_view address, std::uint16_t port, std::string_view key) override
    {
        if (!m_running)
            return Error{"transport: connect on an endpoint that is not started"};
        if (address.empty())
            return Error{"transport: no server to connect to"};
        // Checked before the browser is asked for anything, so a refused key leaves no socket
        // behind.
        if (key.size() > kMaxKeyBytes)
            return Error{"transport: the connection key is longer than 256 bytes"};
        const std::string url = m_scheme + std::string(address) + ":" + std::to_string(port) + m_path;
        EmscriptenWebSocketCreateAttributes attributes;
        emscripten_websocket_init_create_attributes(&attributes);
        attributes.url = url.c_str();
        const EMSCRIPTEN_WEBSOCKET_T handle = emscripten_websocket_new(&attributes);
        // A valid handle is positive; zero or a negative result code means no socket was made, so
        // there is nothing to delete.
        if (handle <= 0)
            return Error{"transport: the browser would not open " + url};
        auto socket = std::make_unique<Socket>();
        socket->owner = this;
        socket->handle = handle;
        socket->id = next_peer_id();
        socket->since = now();
        socket->key = std::string(key);
        // The address is kept for peer_address() alone. A host name does not parse as IPv4 and is
        // recorded as address 0 with the port asked for.
        if (auto host = parse_ipv4(address))
            socket->remote = NetAddress{*host, port};
        else
            socket->remote = NetAddress{0, port};
        Socket* raw = socket.get();
        // Setting the callbacks after the socket exists loses no event: the browser delivers them
        // only once this code has returned to its event loop.
        emscripten_websocket_set_onopen_callback(handle, raw, &on_open);
        emscripten_websocket_set_onmessage_callback(handle, raw, &on_message);
        // No error callback is needed: a browser follows a socket error with a close event, so
        // failures arrive through on_close too.
        emscripten_websocket_set_onclose_callback(handle, raw, &on_close);
        const PeerId id = socket->id;
        m_sockets.emplace(id, std::move(socket));
        return id;
    }

    Status send(PeerId peer, std::span<const std::uint8_t> payload) override
    {
        if (payload.size() > kMaxMessageBytes)
            return Error{"transport: a message of " + std::to_string(payload.size()) +
                         " bytes is above the limit of " + std::to_string(kMaxMessageBytes)};
        Socket* socket = find(peer);
        // A peer still in the handshake is refused as well, so no payload can overtake the marker
        // and key.
        if (!socket || socket->state != PeerState::Connected)
            return Error{"transport: peer " + std::to_string(peer) + " is not connected"};
        return send_bytes(*socket, payload);
    }

    // The socket goes at once, but the listener is told from a poll: at the end of the running
    // one, or at the start of the next. An unknown or already removed peer is ignored and causes
    // no notice.
    void disconnect(PeerId peer) override
    {
        auto found = m_sockets.find(peer);
        if (found == m_sockets.end())
            return;
        release(*found->second, kCloseNormal);
        m_sockets.erase(found);
        // During delivery the entry at m_delivering is already being handled, so marking starts
        // behind it: at index 2 of 5 events, 3 and 4 are examined. Outside a poll the whole queue
        // is.
        for (std::size_t i = m_polling ? m_delivering + 1 : 0; i < m_events.size(); ++i)
            if (m_events[i].peer == peer)
                m_events[i].kind = BrowserEvent::Kind::Dropped;
        m_disconnected.push_back(peer);
    }

    std::size_t connected_peers() const override
    {
        // Sockets still opening or waiting for the acceptance are in the map too, but do not
        // count.
        return static_cast<std::size_t>(std::count_if(m_sockets.begin(), m_sockets.end(), [](const auto& entry) {
            return entry.second->state == PeerState::Connected;
        }));
    }
    bool is_connected(PeerId peer) const override
    {
        const Socket* socket = find(peer);
        return socket && socket->state == PeerState::Connected;
    }
    std::optional<NetAddress> peer_address(PeerId peer) const override
    {
        const Socket* socket = find(peer);
        if (!socket)
            return std::nullopt;
        return socket->remote;
    }
    std::optional<std::chrono::milliseconds> round_trip(PeerId peer) const override
    {
        const Socket* socket = find(peer);
        if (!socket || socket->state != PeerState::Connected)
            return std::nullopt;
        // The value is measured once, in the key handshake, and not refreshed afterwards.
        return socket->round_trip.value_or(std::chrono::milliseconds(0));
    }

    void poll() override { run_poll(); }
    // A page never blocks: the browser's own loop brings the network in between frames.
    void poll_wait(std::chrono::milliseconds) override { run_poll(); }

private:
    // ---- Browser callbacks: queue only -----------------------------------------------------------

    static EM_BOOL on_open(int, const EmscriptenWebSocketOpenEvent*, void* user)
    {
        auto* socket = static_cast<Socket*>(user);
        if (socket->owner)
            socket->owner->queue(BrowserEvent{BrowserEvent::Kind::Open, socket->id, false, 0, {}});
        return EM_TRUE;
    }
    static EM_BOOL on_message(int, const EmscriptenWebSocketMessageEvent* event, void* user)
    {
        auto* socket = static_cast<Socket*>(user);
        if (!socket->owner)
            return EM_TRUE;
        BrowserEvent queued{BrowserEvent::Kind::Message, socket->id, event->isText != 0, 0, {}};
        // The browser's buffer is valid only during the callback, so the bytes are copied for the
        // later poll.
        queued.payload.assign(event->data, event->data + event->numBytes);
        socket->owner->queue(std::move(queued));
        return EM_TRUE;
    }
    static EM_BOOL on_close(int, const EmscriptenWebSocketCloseEvent* event, void* user)
    {
        auto* socket = static_cast<Socket*>(user);
        if (socket->owner)
            socket->owner->queue(BrowserEvent{BrowserEvent::Kind::Closed, socket->id, false, event->code, {}});
        return EM_TRUE;
    }

    void queue(BrowserEvent event) { m_events.push_back(std::move(event)); }

    // ---- A poll -----------------------------------------------------------------------------------

    void run_poll()
    {
        // A poll called from a listener callback returns here; a nested run would disturb
        // m_delivering and deliver events out of order.
        if (!m_running || m_polling)
            return;
        m_polling = true;
        // The list is taken out before the loop, so a disconnect() made by the listener here
        // appends to a fresh list instead of the one being walked.
        for (PeerId peer : std::exchange(m_disconnected, {}))
            m_listener.on_peer_disconnected(peer, DisconnectReason::DisconnectCalled);
        enforce_connect_limit();
        for (m_delivering = 0; m_delivering < m_events.size() && m_running; ++m_delivering) {
            // Moved out of the queue because a listener callback may call stop(), which clears
            // m_events while the payload is still in use.
            BrowserEvent event = std::move(m_events[m_delivering]);
            handle(event);
        }
        // After stop() the queue is already empty and m_delivering no longer indexes into it, so
        // there is nothing to erase.
        if (m_running)
            m_events.erase(m_events.begin(), m_events.begin() + static_cast<std::ptrdiff_t>(m_delivering));
        m_delivering = 0;
        m_polling = false;
        // Disconnects called from the callbacks of this poll are told in it, as natively.
        for (PeerId peer : std::exchange(m_disconnected, {}))
            m_listener.on_peer_disconnected(peer, DisconnectReason::DisconnectCalled);
    }

    void handle(BrowserEvent& event)
    {
        Socket* socket = find(event.peer);
        // Events of a peer that was removed after they were queued end here, without reaching the
        // listener.
        if (!socket || event.kind == BrowserEvent::Kind::Dropped)
            return;
        switch (event.kind) {
        case BrowserEvent::Kind::Open: present_key(*socket); return;
        case BrowserEvent::Kind::Message: on_received(*socket, event); return;
        case BrowserEvent::Kind::Closed: on_closed(*socket, event.code); return;
        case BrowserEvent::Kind::Dropped: return;
        }
    }

    void present_key(Socket& socket)
    {
        std::vector<std::uint8_t> hello;
        for (int i = 0; i < 4; ++i)
            hello.push_back(static_cast<std::uint8_t>(kProtocolMarker >> (8 * i)));
        append_key(hello, socket.key);
        std::fill(socket.key.begin(), socket.key.end(), '\0');
        socket.key.clear();
        socket.state = PeerState::AwaitingAnswer;
        // Taken before the send, so the round trip covers the whole exchange.
        socket.hello_sent = now();
        if (Status sent = send_bytes(socket, hello); !sent) {
            log("transport: could not present the key: ", sent.error());
            // fail() destroys the Socket; only the local hello may be touched after it.
            fail(socket, kCloseProtocolError, DisconnectReason::InvalidProtocol);
        }
        std::fill(hello.begin(), hello.end(), 0);
    }

    // Checks run from the form of the message to its meaning: text and oversize end the connection
    // in any state, then the state decides whether it is the handshake answer or data. Each path
    // returns straight after fail() or the listener call, since either may have destroyed the
    // Socket.
    void on_received(Socket& socket, const BrowserEvent& event)
    {
        if (event.text) {
            log("transport: dropped a text message of ", event.payload.size(), " bytes and closed the connection");
            fail(socket, kCloseUnsupportedData, DisconnectReason::InvalidProtocol);
            return;
        }
        if (event.payload.size() > kMaxMessageBytes) {
            log("transport: dropped a message of ", event.payload.size(), " bytes (limit ", kMaxMessageBytes,
                ") and closed the connection");
            fail(socket, kCloseTooBig, DisconnectReason::InvalidProtocol);
            return;
        }
        if (socket.state == PeerState::AwaitingAnswer) {
            if (event.payload.size() != 1 || event.payload[0] != kAccepted) {
                log("transport: the server answered the key handshake with ", event.payload.size(),
                    " byte(s) that are not an acceptance; closed the connection");
                fail(socket, kCloseProtocolError, DisconnectReason::InvalidProtocol);
                return;
            }
            // A hello sent at 5000 ms whose answer is handled at 5048 gives 48 ms, including the
            // wait for the poll. A supplied clock that steps back gives 0 rather than a negative
            // time.
            socket.round_trip = std::max(now() - socket.hello_sent, std::chrono::milliseconds(0));
            socket.state = PeerState::Connected;
            m_listener.on_peer_connected(socket.id);
            return;
        }
        if (socket.state == PeerState::Connected)
            m_listener.on_data_received(socket.id, event.payload);
    }

    // The reason depends on how far the peer got. Once Connected, 1006 means Timeout and any other
    // code RemoteConnectionClose; before that, 4001 means ConnectionRejected and any other code
    // ConnectionFailed.
    void on_closed(Socket& socket, unsigned short code)
    {
        // The id and state are copied first, because forget() destroys the Socket before the
        // listener is told.
        const PeerId id = socket.id;
        const bool connected = socket.state == PeerState::Connected;
        socket.owner = nullptr;
        emscripten_websocket_delete(socket.handle);
        forget(id);
        // A browser tells a lost link and a refused upgrade alike: code 1006, no frame.
        DisconnectReason reason = DisconnectReason::ConnectionFailed;
        if (connected)
            reason = code == 1006 ? DisconnectReason::Timeout : DisconnectReason::RemoteConnectionClose;
        else if (code == kCloseRejected)
            reason = DisconnectReason::ConnectionRejected;
        m_listener.on_peer_disconnected(id, reason);
    }

    void enforce_connect_limit()
    {
        const auto current = now();
        // The ids are collected first: removing entries, or a listener changing the map, would
        // invalidate the iteration over m_sockets.
        std::vector<PeerId> late;
        for (const auto& [id, socket] : m_sockets)
            if (socket->state != PeerState::Connected && current - socket->since >= kConnectLimit)
                late.push_back(id);
        for (PeerId id : late) {
            Socket* socket = find(id);
            if (!socket)
                continue;  // disconnected from an earlier callback of this loop
            log("transport: the connection did not complete within ", kConnectLimit.count(), " ms");
            release(*socket, kCloseNormal);
            forget(id);
            m_listener.on_peer_disconnected(id, DisconnectReason::ConnectionFailed);
        }
    }

    // This side breaks off with the server for its fault.
    void fail(Socket& socket, unsigned short code, DisconnectReason reason)
    {
        // Copied because forget() frees the Socket it comes from. The caller's reference is dead
        // once this method returns.
        const PeerId id = socket.id;
        release(socket, code);
        forget(id);
        m_listener.on_peer_disconnected(id, reason);
    }

    Status send_bytes(Socket& socket, std::span<const std::uint8_t> bytes)
    {
        // The browser copies the bytes; it takes a non-const pointer only by its C signature.
        auto* data = const_cast<std::uint8_t*>(bytes.data());
        // An empty span may carry a null pointer, so a zero-length message is sent with the
        // address of this byte instead.
        static std::uint8_t empty = 0;
        if (emscripten_websocket_send_binary(socket.handle, bytes.empty() ? &empty : data,
                                             static_cast<uint32_t>(bytes.size())) != EMSCRIPTEN_RESULT_SUCCESS)
            return Error{"transport: the browser refused to send"};
        return ok_status();
    }

    // The browser's socket closes; nothing it says about it reaches us any more.
    static void release(Socket& socket, unsigned short code)
    {
        socket.owner = nullptr;
        emscripten_websocket_set_onopen_callback(socket.handle, nullptr, nullptr);
        emscripten_websocket_set_onmessage_callback(socket.handle, nullptr, nullptr);
        emscripten_websocket_set_onclose_callback(socket.handle, nullptr, nullptr);
        emscripten_websocket_close(socket.handle, code, "");
        emscripten_websocket_delete(socket.handle);
    }

    void forget(PeerId id) { m_sockets.erase(id); }

    Socket* find(PeerId peer) const
    {
        auto found = m_sockets.find(peer);
        return found == m_sockets.end() ? nullptr : found->second.get();
    }

    // Counts on from the last id, so an id is not handed out again right after its peer has gone.
    // The loop steps over kNoPeer and any id still in the map.
    PeerId next_peer_id()
    {
        do
            ++m_last_id;
        while (m_last_id == kNoPeer || m_sockets.contains(m_last_id));
        return m_last_id;
    }

    std::chrono::milliseconds now() const { return m_options.clock(); }

    EndpointListener& m_listener;
    EndpointOptions m_options;
    std::string m_path;
    std::string m_scheme;
    bool m_running = false;
    std::chrono::milliseconds m_update_interval = kDefaultUpdateInterval;
    std::unordered_map<PeerId, std::unique_ptr<Socket>> m_sockets;
    // Events in arrival order, for all peers together; an Open therefore comes before the messages
    // of the same socket.
    std::vector<BrowserEvent> m_events;
    // Peers removed by disconnect() whose notice to the listener is still due.
    std::vector<PeerId> m_disconnected;
    // Index in m_events of the event being delivered; disconnect() relies on it only while
    // m_polling is set.
    std::size_t m_delivering = 0;
    bool m_polling = false;
    PeerId m_last_id = kNoPeer;
};

} // namespace

Result<std::shared_ptr<WebSocketPort>> open_websocket_port(std::string_view, std::uint16_t)
{
    return Error{"transport: a page cannot listen for connections"};
}

// Of the WebSocket options, path and secure are used; the shared port concerns servers, and
// start_server() always fails here.
std::unique_ptr<Endpoint> create_websocket_endpoint(EndpointListener& listener, EndpointOptions options,
                                                    WebSocketOptions websocket)
{
    return std::make_unique<BrowserWebSocketEndpoint>(listener, std::move(options), std::move(websocket));
}

} // namespace durak::platform

#endif
