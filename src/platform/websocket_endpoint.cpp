// The endpoint over WebSocket, natively on Boost.Beast. The contract it keeps on the wire is
// docs/transport.md ("Over WebSocket"); this file is the only one that knows Beast's types.
//
// How a poll runs: the port's I/O context runs the handlers that are ready, without waiting; they
// turn what Beast read into events of ours, queued per endpoint. Only then are the queued events
// handed to the listener, so a callback may call back into the endpoint. Beast starts a write at
// once, so what the callbacks sent leaves at the poll's end, when the context runs once more.
//
// Every handler holds its session alive; a session that its endpoint let go of (a stop, a
// disconnect) is marked so, and its handlers then only finish.

#ifndef __EMSCRIPTEN__

#include "platform/websocket_endpoint.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <array>
#include <deque>
#include <unordered_map>
#include <vector>

#include "platform/endpoint_common.h"
#include "platform/log.h"
#include "platform/log_limiter.h"

namespace durak::platform {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using ErrorCode = boost::system::error_code;

// ---- The contract's constants (docs/transport.md) ----------------------------------------------

constexpr std::uint32_t kProtocolMarker = 0x44524B01;  // the hello's first four bytes, little-endian
// The one byte that on_hello() writes back for a matching key; on_message() on the outgoing side
// wants a message of exactly this one byte and treats anything else as a protocol error.
constexpr std::uint8_t kAccepted = 1;                  // the server's answer
// WebSocket leaves close codes 4000 to 4999 to applications. refuse() sends this one, and
// on_read_failed() on the outgoing side turns it into ConnectionRejected, so both ends must agree
// on it.
constexpr std::uint16_t kCloseRejected = 4001;         // as ENet's disconnect data 1
constexpr std::size_t kMaxPeers = kMaxPeersPerHost;
// How long a session may stay in m_closing waiting for the peer's half of the close handshake. One
// let go of at 5000 ms has its socket closed by the first poll at or after 6000 ms.
constexpr std::chrono::milliseconds kRefusalLinger{1000};
constexpr std::chrono::milliseconds kLogReportInterval{1000};
// An upgrade whose headers are longer than this fails the read in on_accepted(), and its
// connection goes without an HTTP answer.
constexpr std::size_t kMaxUpgradeRequestBytes = 8192;

// The clock used where the options bring none. It is monotonic, so a change of the system's date
// or time cannot expire a handshake or stretch it.
std::chrono::milliseconds steady_now()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

NetAddress to_net_address(const tcp::endpoint& endpoint)
{
    if (!endpoint.address().is_v4())
        return {};
    return NetAddress{endpoint.address().to_v4().to_uint(), endpoint.port()};
}

std::string source_of(const NetAddress& address)
{
    const std::string text = address.to_string();
    return text.substr(0, text.rfind(':'));
}

// Closes a socket so that what was written last (a close frame) still arrives: a socket closed with
// bytes unread would answer with a reset, which may reach the peer before those bytes do.
void close_socket(tcp::socket& socket)
{
    ErrorCode ec;
    if (!socket.is_open())
        return;
    // Non-blocking, so that read_some() returns an error instead of waiting if the bytes announced
    // by available() are not there after all. Any error ends the loop, and the shutdown and close
    // below run all the same.
    socket.non_blocking(true, ec);
    std::array<char, 4096> scratch;
    while (!ec && socket.available(ec) > 0)
        socket.read_some(asio::buffer(scratch), ec);
    // Ends the sending side first, so the peer reads an orderly end of stream after the last
    // bytes. Errors are of no use here: the socket is closed next whatever came of it.
    socket.shutdown(tcp::socket::shutdown_send, ec);
    socket.close(ec);
}

// Declared ahead because Session and Port hold pointers to it, while its own methods need both of
// them complete.
class WebSocketEndpoint;

enum class PeerRole { Outgoing, Incoming };

// An incoming session goes Upgrading, AwaitingKey, Connected; an outgoing one Connecting,
// AwaitingAnswer, Connected. Either can turn to Closing from any step, and nothing leads back out
// of Closing. The state decides how on_message() reads the next message, so it must be changed
// before the read that brings that message.
enum class PeerState {
    Upgrading,       // incoming: the HTTP upgrade is not read yet (the port holds it)
    Connecting,      // outgoing: TCP and the upgrade under way
    AwaitingAnswer,  // outgoing: hello sent, no answer yet
    AwaitingKey,     // incoming: upgraded, no hello yet
    Connected,       // hello answered; the listener knows the peer
    Closing,         // let go of: its close handshake is under way, nothing of it is reported
};

// One connection in either role, with what the port and the endpoint both need to know of it. It
// must be held by a shared_ptr: the completion handlers capture one, and configure() takes a weak
// pointer from the session itself. The maps and queues can therefore drop a session while an
// operation on it is still running.
struct Session : std::enable_shared_from_this<Session> {
    explicit Session(tcp::socket&& socket) : ws(std::move(socket)) {}
    explicit Session(asio::io_context& io) : ws(io) {}

    websocket::stream<beast::tcp_stream> ws;
    // Holds the upgrade request while the port reads it, then one WebSocket message at a time.
    // read() empties it after each message, because Beast appends to what is already there.
    beast::flat_buffer buffer;
    http::request<http::string_body> request;                 // incoming: the upgrade
    // Kept in the session because the asynchronous write only refers to the response, which has to
    // live until that write completes.
    std::unique_ptr<http::response<http::string_body>> refusal;  // incoming: a refused upgrade
    WebSocketEndpoint* owner = nullptr;  // nobody once let go of
    PeerId id = kNoPeer;
    PeerRole role = PeerRole::Incoming;
    PeerState state = PeerState::Upgrading;
    // While the port holds the session this is on the port's clock; adopt() sets it anew on the
    // endpoint's clock. The queues sorted by age rely on it being set just before a session is
    // appended.
    std::chrono::milliseconds since{0};  // when the current state began, on the endpoint's clock
    NetAddress remote;
    // Makes count_pending() harmless to call twice: the accepting, refusing and failing paths can
    // each report the end of a handshake, and only the first report lowers the count.
    bool counted = false;                // counted against its source as a handshake under way
    std::string key;                     // outgoing: the key until it is sent
    // Messages in the order they were given to write(). Beast allows one write at a time on a
    // stream, so the rest wait here while `writing` is set.
    std::deque<std::vector<std::uint8_t>> outgoing;
    bool writing = false;
    bool upgraded = false;               // the WebSocket handshake is done: close frames may go
    // When the message whose answer is being timed went out; 0 means that nothing is being timed.
    // Beast's keep-alive pings bring pongs too, and the 0 is what keeps those from overwriting the
    // measured round trip.
    std::chrono::milliseconds hello_sent{0};
    std::optional<std::chrono::milliseconds> round_trip;

    // Also true before adopt() has set an owner. The port's own handlers therefore test the state
    // instead of this.
    bool let_go() const { return owner == nullptr; }
};

using SessionPtr = std::shared_ptr<Session>;

// ---- The port ------------------------------------------------------------------------------------

// The I/O context of every endpoint on it and, for servers, the acceptor and the upgrades not yet
// routed to a path. Handshakes under way are counted here per source address, from the TCP accept
// up to the key, whatever path they ask for.
class Port final : public WebSocketPort {
public:
    Port() = default;
    // Closes while the members still exist, because the cancelled handlers run inside close() and
    // use the port.
    ~Port() override { close(); }

    Status listen(std::string_view address, std::uint16_t port)
    {
        auto host = parse_ipv4(address);
        if (!host)
            return Error{"transport: not an IPv4 address to listen on: " + std::string(address)};
        // Each step below runs only if the one before it succeeded, so `ec` still holds the first
        // failure when the message is made. On failure the acceptor is removed again, and the port
        // counts as not listening.
        tcp::endpoint where(asio::ip::address_v4(*host), port);
        ErrorCode ec;
        m_acceptor.emplace(io);
        m_acceptor->open(where.protocol(), ec);
        if (!ec)
            m_acceptor->set_option(asio::socket_base::reuse_address(true), ec);
        if (!ec)
            m_acceptor->bind(where, ec);
        if (!ec)
            m_acceptor->listen(asio::socket_base::max_listen_connections, ec);
        if (ec) {
            m_acceptor.reset();
            return Error{"transport: could not listen for WebSocket on " + NetAddress{*host, port}.to_string() + ": " +
                         ec.message()};
        }
        // Starts the chain of accepts. Nothing is taken from the socket until someone calls run().
        accept();
        return ok_status();
    }

    // Asks the socket rather than remembering the requested number: with port 0 the system picks
    // one, and this is how a caller learns which. Without an acceptor the answer is 0.
    std::uint16_t port() const override { return m_acceptor ? m_acceptor->local_endpoint().port() : 0; }
    bool listening() const { return m_acceptor.has_value(); }

    // Routes, and the limits the servers on the port were started with (the strictest of them).
    Status add_route(const std::string& path, WebSocketEndpoint* endpoint, const ServerSettings& settings,
                     const MonotonicClock& clock)
    {
        // Paths are matched whole, so two endpoints on one port need different ones. The second
        // start_server() with the same path fails here, before anything of the port has changed.
        if (m_routes.contains(path))
            return Error{"transport: the path " + path + " is served already"};
        // The first route sets the clock and the limits, also when earlier routes have all been
        // removed. Later ones can only tighten the limits: with 8 and then 4 pending handshakes
        // per source, 4 holds for both. The clock stays that of the first route.
        if (m_routes.empty()) {
            m_clock = clock;
            m_max_pending_per_source = settings.max_pending_per_source;
            m_connect_deadline = settings.connect_deadline;
        }
        m_max_pending_per_source = std::min(m_max_pending_per_source, settings.max_pending_per_source);
        // At least 1 ms, since with a deadline of 0 an upgrade would already be expired in the
        // poll that accepted it.
        m_connect_deadline = std::max(std::min(m_connect_deadline, settings.connect_deadline), std::chrono::milliseconds(1));
        m_routes.emplace(path, endpoint);
        return ok_status();
    }
    void remove_route(WebSocketEndpoint* endpoint)
    {
        // The routes hold plain pointers, so an endpoint has to be taken out before it goes away;
        // stop() does this first. With no route left, on_accepted() drops new connections at once.
        std::erase_if(m_routes, [&](const auto& route) { return route.second == endpoint; });
    }

    // Runs what is ready; with a wait, first waits up to it for something to be ready.
    void run(std::chrono::milliseconds wait)
    {
        // An io_context that has stopped runs no handler until it is restarted. After that,
        // run_one_for() waits for at most one handler, and poll() takes the others that are ready
        // without waiting.
        io.restart();
        if (wait.count() > 0)
            io.run_one_for(wait);
        io.poll();
    }

    // Before the first route is added there is no clock yet, and the steady clock stands in.
    std::chrono::milliseconds now() const { return m_clock ? m_clock() : steady_now(); }

    // The listening socket and the upgrades under way, for a server's wait.
    void input_handles(std::vector<InputHandle>& handles)
    {
        if (m_acceptor)
            handles.push_back(InputHandle{static_cast<int>(m_acceptor->native_handle()), false});
        for (const SessionPtr& session : m_upgrading)
            handles.push_back(InputHandle{static_cast<int>(beast::get_lowest_layer(session->ws).socket().native_handle()),
                                          session->writing});
    }

    // Raises (+1) or lowers (-1) the count for the session's source. `counted` lets each session
    // add at most one and take back only what it added, so outgoing sessions, which were never
    // counted, pass through without effect. A source whose count reaches 0 is erased, which keeps
    // the map no larger than the number of addresses with a handshake under way.
    void count_pending(Session& session, int change)
    {
        if (change > 0 && !session.counted) {
            session.counted = true;
            ++m_pending_by_source[session.remote.host];
            ++m_pending_total;
        } else if (change < 0 && session.counted) {
            session.counted = false;
            --m_pending_total;
            auto found = m_pending_by_source.find(session.remote.host);
            if (found != m_pending_by_source.end() && --found->second == 0)
                m_pending_by_source.erase(found);
        }
    }
    std::size_t upgrading() const { return m_upgrading.size(); }

    // An upgrade that took longer than the connect deadline loses its connection without a word.
    void enforce_limits()
    {
        // The queue is in order of acceptance, so the loop can stop at the first upgrade that is
        // still within the deadline.
        const auto current = now();
        while (!m_upgrading.empty() && current - m_upgrading.front()->since >= m_connect_deadline) {
            SessionPtr session = m_upgrading.front();
            m_upgrading.pop_front();
            if (session->state != PeerState::Upgrading)
                continue;
            // Set before the socket is closed: the pending read then completes with an error, and
            // its handler sees the changed state and returns instead of ending the handshake a
            // second time.
            session->state = PeerState::Closing;
            count_pending(*session, -1);
            ErrorCode ignored;
            beast::get_lowest_layer(session->ws).socket().close(ignored);
        }
        // What the limiter has gathered is reported at most once per kLogReportInterval, and only
        // while it tracks something.
        if (current >= m_next_log_report && m_log_limits.tracked() != 0) {
            m_next_log_report = current + kLogReportInterval;
            m_log_limits.report(current, [](std::string_view line) { log("transport: ", line); });
        }
    }

    template <typename... Parts>
    void log_from(const NetAddress& source, std::string_view kind, const Parts&... parts)
    {
        // The limit applies per source address and kind of message, so one noisy address does not
        // use up the lines of another. When the limiter admits nothing, the line is not written.
        if (auto admitted = m_log_limits.admit(source_of(source), kind, now()))
            log(parts..., admitted->suffix());
    }

    void close()
    {
        // The acceptor goes first. Its cancelled handler runs in the poll below, finds no acceptor
        // and does not start another accept.
        if (m_acceptor) {
            ErrorCode ignored;
            m_acceptor->close(ignored);
            m_acceptor.reset();
        }
        for (const SessionPtr& session : m_upgrading) {
            ErrorCode ignored;
            session->state = PeerState::Closing;
            beast::get_lowest_layer(session->ws).socket().close(ignored);
        }
        m_upgrading.clear();
        // Runs the handlers that the closed sockets cancelled. They hold the last references to
        // their sessions as well as a pointer to this port, so they have to finish while the port
        // still exists.
        io.restart();
        io.poll();
    }

    asio::io_context io;  // first member: the last destroyed, after every session it runs
    // Keeps a wait inside run() waiting when nothing is under way, as a poll of ENet would.
    asio::executor_work_guard<asio::io_context::executor_type> m_work = asio::make_work_guard(io);

private:
    void accept()
    {
        // One accept is outstanding at a time, and its handler starts the next. A failed accept,
        // such as a connection that was gone again, does not end the chain; only a cancelled
        // accept or a removed acceptor does.
        m_acceptor->async_accept([this](ErrorCode ec, tcp::socket socket) {
            if (ec == asio::error::operation_aborted || !m_acceptor)
                return;
            if (!ec)
                on_accepted(std::move(socket));
            accept();
        });
    }

    void on_accepted(tcp::socket socket)
    {
        ErrorCode ec;
        // Fails when the peer has already left; the socket is then closed by its destructor, and
        // nothing was counted yet.
        const NetAddress from = to_net_address(socket.remote_endpoint(ec));
        if (ec)
            return;
        // Checked before a session is made, so a refused connection costs neither a buffer nor a
        // read. With a limit of 8, the ninth connection from an address is dropped while eight
        // others are still in their handshakes.
        auto found = m_pending_by_source.find(from.host);
        const std::size_t pending = found == m_pending_by_source.end() ? 0 : found->second;
        if (m_routes.empty() || pending >= m_max_pending_per_source) {
            log_from(from, "connect refused", "transport: dropped a WebSocket connection from ", from.to_string(), ": ",
                     pending, " handshakes from that address are under way already");
            socket.close(ec);
            return;
        }
        auto session = std::make_shared<Session>(std::move(socket));
        session->remote = from;
        session->since = now();
        // From here every way out must lower the count again: a failed read, a refusal, the
        // deadline, or the endpoint once the key is accepted or the session is gone.
        count_pending(*session, +1);
        m_upgrading.push_back(session);
        session->request.body().clear();
        // Shared, because the read refers to the parser until it completes and the handler then
        // takes the request out of it.
        auto parser = std::make_shared<http::request_parser<http::string_body>>();
        parser->header_limit(kMaxUpgradeRequestBytes);
        // An upgrade request has no body, so one that announces a body fails the read.
        parser->body_limit(0);
        http::async_read(session->ws.next_layer(), session->buffer, *parser,
                         [this, session, parser](ErrorCode read_error, std::size_t) {
                             // The deadline or close() ended this upgrade first; they have already
                             // taken it off the queue and out of the count.
                             if (session->state != PeerState::Upgrading)
                                 return;
                             // The handler's own pointer now keeps the session alive until route()
                             // hands it to an endpoint or to the refusal. On a read error nobody
                             // takes it, and the socket closes when the handler is destroyed.
                             std::erase(m_upgrading, session);
                             if (read_error) {
                                 count_pending(*session, -1);
                                 session->state = PeerState::Closing;
                                 return;
                             }
                             session->request = parser->release();
                             route(session);
                         });
    }

    // Defined below WebSocketEndpoint, since it calls adopt() and needs the complete class.
    void route(const SessionPtr& session);

    // Answers an upgrade with a plain HTTP error and closes the connection once that is written.
    // The reason goes to the log alone; the requester gets the standard phrase for the status,
    // such as "Not Found" for 404. The write's handler holds the session, which is in no queue any
    // more.
    void refuse_upgrade(const SessionPtr& session, http::status status, std::string_view why)
    {
        log_from(session->remote, "connect refused", "transport: refused a WebSocket connection from ",
                 session->remote.to_string(), ": ", why);
        count_pending(*session, -1);
        session->state = PeerState::Closing;
        session->refusal = std::make_unique<http::response<http::string_body>>(status, session->request.version());
        session->refusal->set(http::field::content_type, "text/plain");
        session->refusal->keep_alive(false);
        session->refusal->body() = std::string(http::obsolete_reason(status)) + "\n";
        // Sets the content length from the body, so it has to come after the body is filled in.
        session->refusal->prepare_payload();
        http::async_write(session->ws.next_layer(), *session->refusal, [session](ErrorCode, std::size_t) {
            close_socket(beast::get_lowest_layer(session->ws).socket());
        });
    }

    // Empty on the port that start() makes for a client, and after close().
    std::optional<tcp::acceptor> m_acceptor;
    std::unordered_map<std::string, WebSocketEndpoint*> m_routes;
    std::deque<SessionPtr> m_upgrading;  // in the order they were accepted
    std::unordered_map<std::uint32_t, std::size_t> m_pending_by_source;
    std::size_t m_pending_total = 0;
    std::size_t m_max_pending_per_source = 8;
    std::chrono::milliseconds m_connect_deadline{2000};
    MonotonicClock m_clock;
    LogLimiter m_log_limits;
    std::chrono::milliseconds m_next_log_report{0};
};

// ---- The endpoint --------------------------------------------------------------------------------

struct PendingEvent {
    // Dropped marks an event that disconnect() withdrew. It stays in the queue as a placeholder,
    // because erasing it would shift the positions that deliver() is stepping through.
    enum class Kind : std::uint8_t { Connected, Disconnected, Data, Dropped };
    Kind kind = Kind::Data;
    PeerId peer = kNoPeer;
    // Has a meaning for Disconnected only, as the payload has for Data only.
    DisconnectReason reason = DisconnectReason::ConnectionFailed;
    std::vector<std::uint8_t> payload;
};

// An endpoint as client or as server on one path. A session sits in m_sessions from connect() or
// adopt() until it fails or is let go of, and in m_closing while its close handshake runs. Network
// handlers and the public calls only add to m_pending; the listener is called from deliver()
// alone, which keeps callbacks out of connect(), send() and disconnect().
class WebSocketEndpoint final : public Endpoint {
public:
    WebSocketEndpoint(EndpointListener& listener, EndpointOptions options, WebSocketOptions websocket)
        : m_listener(listener), m_options(std::move(options)), m_path(std::move(websocket.path)),
          m_shared_port(std::move(websocket.port))
    {
        if (!m_options.clock)
            m_options.clock = steady_now;
        // The port compares paths with the target of the HTTP request, which starts with a slash.
        // "play" becomes "/play", and an empty path becomes "/".
        if (m_path.empty() || m_path.front() != '/')
            m_path.insert(m_path.begin(), '/');
    }

    // Handlers that hold a pointer to this endpoint may run later on a shared port. stop() takes
    // the owner from every session, and those handlers test that before they touch the endpoint.
    ~WebSocketEndpoint() override { stop(); }

    WebSocketEndpoint(const WebSocketEndpoint&) = delete;
    WebSocketEndpoint& operator=(const WebSocketEndpoint&) = delete;

    // ---- Lifecycle ------------------------------------------------------------------------------

    Status start() override
    {
        // A port in hand is what "started" means throughout the class; stop() takes it away again.
        if (m_port)
            return Error{"transport: the endpoint is already started"};
        // A port without an acceptor: an outgoing endpoint needs only the I/O context.
        m_port = std::make_shared<Port>();
        m_server = false;
        return ok_status();
    }

    Status start_server(const ServerSettings& settings) override
    {
        if (m_port)
            return Error{"transport: the endpoint is already started"};
        if (Status allowed = check_server_settings(settings); !allowed)
            return allowed;
        std::shared_ptr<Port> port;
        if (m_shared_port) {
            // The cast relies on the shared port having been made by open_websocket_port(), which
            // creates a Port. That port listens already, so the address and port in the settings
            // are not used here.
            port = std::static_pointer_cast<Port>(m_shared_port);
        } else {
            port = std::make_shared<Port>();
            if (Status listening = port->listen(settings.address, settings.port); !listening)
                return listening;
        }
        // The members are set only after the route is in. When any step fails, the endpoint stays
        // stopped and can be started again, and a port made here is closed as its last pointer
        // goes.
        if (Status routed = port->add_route(m_path, this, settings, m_options.clock); !routed)
            return routed;
        m_port = std::move(port);
        m_server = true;
        m_key = settings.key;
        m_max_peers = settings.max_peers;
        return ok_status();
    }

    void stop() override
    {
        if (!m_port)
            return;
        // Taken out before the port runs again below; otherwise an upgrade read in those runs
        // could be adopted by an endpoint that is stopping.
        m_port->remove_route(this);
        for (auto& [id, session] : m_sessions)
            let_go(session, websocket::close_code::going_away);
        m_sessions.clear();
        m_awaiting_key.clear();
        m_connecting.clear();
        // The listener hears nothing of the connections a stop ends. When a callback called
        // stop(), this also empties the queue that deliver() is working through, and its loop
        // ends.
        m_pending.clear();
        // The close frames leave as far as the sockets take them now; a stop does not wait.
        for (int i = 0; i < 4; ++i)
            m_port->run(std::chrono::milliseconds(0));
        // Sessions whose peers have not answered the close frame yet are closed now, without the
        // linger they would get from a poll.
        for (const SessionPtr& session : m_closing)
            drop(session);
        m_closing.clear();
        m_port.reset();
        m_server = false;
        // Overwritten first, because clear() only sets the length and would leave the characters
        // in memory.
        std::fill(m_key.begin(), m_key.end(), '\0');
        m_key.clear();
    }

    bool running() const override { return m_port != nullptr; }
    // 0 for a client and for a stopped endpoint.
    std::uint16_t local_port() const override { return m_port && m_server ? m_port->port() : 0; }
    void set_update_interval(std::chrono::milliseconds interval) override
    {
        // A negative interval counts as 0.
        m_update_interval = std::max(interval, std::chrono::milliseconds(0));
    }
    std::chrono::milliseconds update_interval() const override { return m_update_interval; }

    // ---- Connections ----------------------------------------------------------------------------

    Result<PeerId> connect(std::string_view address, std::uint16_t port, std::string_view key) override
    {
        if (!m_port)
            return Error{"transport: connect on an endpoint that is not started"};
        auto host = connect_target(address, key);
        if (!host)
            return Error{host.error()};
        // Attempts still under way take a slot as well. The clamp turns a setting of 0 into 1, so
        // one connection is possible in any case.
        if (outgoing_count() >= std::clamp<std::size_t>(m_options.client_peer_slots, 1, kMaxPeers))
            return Error{"transport: no free connection slot for " + NetAddress{*host, port}.to_string()};
        auto session = std::make_shared<Session>(m_port->io);
        session->owner = this;
        session->id = next_peer_id();
        session->role = PeerRole::Outgoing;
        session->state = PeerState::Connecting;
        session->since = now();
        session->remote = NetAddress{*host, port};
        session->key = std::string(key);
        configure(*session);
        // Entered before the connect starts, so the session can be found and disconnected while
        // TCP is still under way. The entry in m_connecting starts the time limit for everything
        // up to the server's answer.
        m_sessions.emplace(session->id, session);
        m_connecting.emplace_back(session->id, session->since);
        beast::get_lowest_layer(session->ws)
            .async_connect(tcp::endpoint(asio::ip::address_v4(*host), port),
                           [this, session](ErrorCode ec) { on_tcp_connected(session, ec); });
        // Outside a poll the context runs at once, so the attempt starts without waiting for the
        // next poll. Inside a callback that is left to the end of run_poll(). An attempt that
        // fails right here still returns its id, and the failure arrives as a disconnect event in
        // the next poll.
        if (!m_polling)
            m_port->run(std::chrono::milliseconds(0));
        return session->id;
    }

    Status send(PeerId peer, std::span<const std::uint8_t> payload) override
    {
        if (payload.size() > kMaxMessageBytes)
            return Error{"transport: a message of " + std::to_string(payload.size()) +
                         " bytes is above the limit of " + std::to_string(kMaxMessageBytes)};
        Session* session = find(peer);
        if (!session || session->state != PeerState::Connected)
            return Error{"transport: peer " + std::to_string(peer) + " is not connected"};
        // Copies the payload, so the caller's bytes may go once send() returns. The shared pointer
        // is fetched from the map because the write's handler has to hold the session; find() has
        // just shown that the entry exists.
        write(m_sessions.at(peer), {payload.begin(), payload.end()});
        if (!m_polling)
            m_port->run(std::chrono::milliseconds(0));
        return ok_status();
    }

    void disconnect(PeerId peer) override
    {
        auto found = m_sessions.find(peer);
        if (found == m_sessions.end())
            return;
        // A copy of the pointer, since erasing the map's entry could otherwise destroy the session
        // that let_go() still needs.
        SessionPtr session = found->second;
        m_sessions.erase(found);
        // What is queued for the peer and not delivered yet is not delivered at all.
        for (std::size_t i = m_polling ? m_delivering + 1 : 0; i < m_pending.size(); ++i) {
            // While a delivery runs, the event at m_delivering has already been taken out, so
            // marking starts behind it: with m_delivering at 2, from position 3. Outside a poll it
            // starts at 0.
            if (m_pending[i].peer == peer)
                m_pending[i].kind = PendingEvent::Kind::Dropped;
        }
        let_go(session, websocket::close_code::normal);
        // Queued after the marking, or it would be withdrawn along with the others. Called from a
        // callback, it is delivered later in the same poll; otherwise in the next one.
        queue_disconnected(peer, DisconnectReason::DisconnectCalled);
        if (!m_polling)
            m_port->run(std::chrono::milliseconds(0));
    }

    std::size_t connected_peers() const override
    {
        return static_cast<std::size_t>(std::count_if(m_sessions.begin(), m_sessions.end(), [](const auto& entry) {
            return entry.second->state == PeerState::Connected;
        }));
    }

    bool is_connected(PeerId peer) const override
    {
        const Session* session = find(peer);
        return session && session->state == PeerState::Connected;
    }

    std::optional<NetAddress> peer_address(PeerId peer) const override
    {
        const Session* session = find(peer);
        if (!session)
            return std::nullopt;
        return session->remote;
    }

    std::optional<std::chrono::milliseconds> round_trip(PeerId peer) const override
    {
        const Session* session = find(peer);
        if (!session || session->state != PeerState::Connected)
            return std::nullopt;
        // Connected but not measured yet, as on the server before the first pong, reads as 0
        // rather than as no value.
        return session->round_trip.value_or(std::chrono::milliseconds(0));
    }

    std::size_t pending_handshakes() const override
    {
        return m_port ? m_port->upgrading() + m_awaiting_key.size() : 0;
    }

    // ---- Events ---------------------------------------------------------------------------------

    void poll() override { run_poll(std::chrono::milliseconds(0)); }
    // The port's sockets and this endpoint's connections; another endpoint on the same port (the
    // entry's beside the game's) may have read what is this one's, which is then in hand.
    void input_handles(std::vector<InputHandle>& handles) const override
    {
        if (!m_port)
            return;
        m_port->input_handles(handles);
        // Sockets that are closed already have no handle to wait on. The flag is set while
        // something is being written or queued to be.
        auto add = [&handles](const SessionPtr& session) {
            auto& socket = beast::get_lowest_layer(session->ws).socket();
            if (socket.is_open())
                handles.push_back(InputHandle{static_cast<int>(socket.native_handle()),
                                              session->writing || !session->outgoing.empty()});
        };
        for (const auto& [id, session] : m_sessions)
            add(session);
        for (const SessionPtr& session : m_closing)
            add(session);
    }
    // Calls such as send() run the context and may read messages outside a poll. Those are queued
    // and no longer show on any socket, so a caller should not wait for the sockets first.
    bool input_in_hand() const override { return m_port && !m_pending.empty(); }
    void poll_wait(std::chrono::milliseconds timeout) override
    {
        run_poll(std::max(timeout, std::chrono::milliseconds(0)));
    }

    // ---- From the port --------------------------------------------------------------------------

    // An upgrade asking for this endpoint's path: the WebSocket accept, then the hello.
    // False when every peer slot is taken.
    bool adopt(const SessionPtr& session)
    {
        // Refused before the session is changed, so route() can still answer it with an HTTP
        // error.
        if (incoming_count() >= m_max_peers)
            return false;
        session->owner = this;
        session->id = next_peer_id();
        session->role = PeerRole::Incoming;
        session->state = PeerState::AwaitingKey;
        session->since = now();
        configure(*session);
        m_sessions.emplace(session->id, session);
        // The key limit runs from here, so it covers the WebSocket accept as well as the wait for
        // the hello. The port's handshake count for the source goes on until the key is accepted
        // or the session ends.
        m_awaiting_key.emplace_back(session->id, session->since);
        session->ws.async_accept(session->request, [this, session](ErrorCode ec) {
            if (session->let_go())
                return;
            if (ec) {
                // No event is queued: the listener has not heard of this peer.
                m_sessions.erase(session->id);
                forget(*session);
                drop(session);
                return;
            }
            session->upgraded = true;
            read(session);
        });
        return true;
    }

private:
    std::chrono::milliseconds now() const { return m_options.clock(); }

    PeerId next_peer_id()
    {
        // Passes over the value that means "no peer" and over ids still in use, which can come up
        // again once the counter has wrapped round.
        do
            ++m_last_id;
        while (m_last_id == kNoPeer || m_sessions.contains(m_last_id));
        return m_last_id;
    }

    Session* find(PeerId peer) const
    {
        auto found = m_sessions.find(peer);
        return found == m_sessions.end() ? nullptr : found->second.get();
    }

    std::size_t outgoing_count() const
    {
        return static_cast<std::size_t>(std::count_if(m_sessions.begin(), m_sessions.end(), [](const auto& entry) {
            return entry.second->role == PeerRole::Outgoing;
        }));
    }
    std::size_t incoming_count() const { return m_sessions.size(); }

    // Binary messages up to the limit; Beast's own keep-alive pings hold an idle link, and a link
    // with nothing heard for the link time-out is given up on. The handshakes' limits are ours, on
    // the endpoint's clock.
    void configure(Session& session)
    {
        // The WebSocket stream keeps its own timers, and the one of the TCP stream underneath
        // would run beside them and could end a healthy connection.
        beast::get_lowest_layer(session.ws).expires_never();
        websocket::stream_base::timeout timeouts{};
        timeouts.handshake_timeout = websocket::stream_base::none();
        // A peer time-out of 0 or less means that none was set, and the link's minimum is taken
        // instead.
        timeouts.idle_timeout = m_options.peer_timeout.count() > 0
                                    ? std::chrono::duration_cast<std::chrono::steady_clock::duration>(m_options.peer_timeout)
                                    : std::chrono::duration_cast<std::chrono::steady_clock::duration>(m_options.link.minimum);
        timeouts.keep_alive_pings = true;
        session.ws.set_option(timeouts);
        // A longer message makes the read fail with message_too_big, which on_read_failed()
        // handles; it does not reach on_message().
        session.ws.read_message_max(kMaxMessageBytes);
        // Applies to what this side sends. The receiving side closes the connection on a text
        // message.
        session.ws.binary(true);
        // The callback is stored inside the session's own stream. A shared pointer in it would
        // make the session hold itself, and it would never be freed.
        std::weak_ptr<Session> weak = session.weak_from_this();
        session.ws.control_callback([this, weak](websocket::frame_type kind, beast::string_view) {
            auto held = weak.lock();
            // Only the pong of a timed ping counts. A ping sent at 5000 ms and answered at 5042 ms
            // gives a round trip of 42 ms, and setting the time back to 0 makes later pongs pass
            // unnoticed.
            if (held && !held->let_go() && kind == websocket::frame_type::pong && held->hello_sent.count() != 0) {
                held->round_trip = now() - held->hello_sent;
                held->hello_sent = std::chrono::milliseconds(0);
            }
        });
    }

    // ---- Outgoing -------------------------------------------------------------------------------

    void on_tcp_connected(const SessionPtr& session, ErrorCode ec)
    {
        if (session->let_go())
            return;
        if (ec) {
            log("transport: could not connect to ", session->remote.to_string(), ": ", ec.message());
            fail_outgoing(session, DisconnectReason::ConnectionFailed);
            return;
        }
        // Shared so that it outlives this call: the handler reads the status from it when the
        // server declined.
        auto response = std::make_shared<websocket::response_type>();
        const std::string host = session->remote.to_string();
        session->ws.async_handshake(*response, host, m_path, [this, session, response](ErrorCode handshake_error) {
            if (session->let_go())
                return;
            if (handshake_error) {
                // Declined means that an HTTP answer came but not the upgrade, for example the 503
                // that route() gives when every slot is taken. That is reported as a rejection,
                // every other error as a failed connection.
                const bool declined = handshake_error == websocket::error::upgrade_declined;
                log("transport: the WebSocket upgrade at ", session->remote.to_string(), m_path, " failed: ",
                    declined ? std::to_string(response->result_int()) : handshake_error.message());
                fail_outgoing(session, declined ? DisconnectReason::ConnectionRejected : DisconnectReason::ConnectionFailed);
                return;
            }
            session->upgraded = true;
            present_key(session);
        });
    }

    void present_key(const SessionPtr& session)
    {
        std::vector<std::uint8_t> hello;
        // Lowest byte first, so 0x44524B01 goes out as 01 4B 52 44; on_hello() puts it together in
        // the same order.
        for (int i = 0; i < 4; ++i)
            hello.push_back(static_cast<std::uint8_t>(kProtocolMarker >> (8 * i)));
        append_key(hello, session->key);
        // The key is needed just once and is overwritten as soon as the hello holds its copy.
        std::fill(session->key.begin(), session->key.end(), '\0');
        session->key.clear();
        // Set before read() starts, so that the first message is taken as the answer to the hello.
        session->state = PeerState::AwaitingAnswer;
        session->hello_sent = now();
        write(session, std::move(hello));
        read(session);
    }

    void fail_outgoing(const SessionPtr& session, DisconnectReason reason)
    {
        m_sessions.erase(session->id);
        drop(session);
        queue_disconnected(session->id, reason);
    }

    // ---- Reading --------------------------------------------------------------------------------

    void read(const SessionPtr& session)
    {
        // One read at a time: the handler starts the next after it has dealt with the message,
        // which keeps messages in order.
        session->ws.async_read(session->buffer, [this, session](ErrorCode ec, std::size_t) {
            if (session->let_go())
                return;
            if (ec) {
                on_read_failed(session, ec);
                return;
            }
            // The buffer is one contiguous block, so the whole message can be passed on as a span
            // without a copy. The span points into the buffer and must not be used after consume()
            // below.
            const auto* data = static_cast<const std::uint8_t*>(session->buffer.data().data());
            std::span<const std::uint8_t> message(data, session->buffer.size());
            const bool binary = session->ws.got_binary();
            on_message(session, binary, message);
            session->buffer.consume(session->buffer.size());
            // The message itself may have ended the session, through a wrong key or a text frame,
            // and then there is no further read.
            if (!session->let_go())
                read(session);
        });
    }

    void on_message(const SessionPtr& session, bool binary, std::span<const std::uint8_t> message)
    {
        const NetAddress& from = session->remote;
        if (!binary) {
            // Logged through the port's limiter, since a remote peer decides how often this
            // happens.
            m_port->log_from(from, "message dropped", "transport: dropped a text message of ", message.size(),
                             " bytes from ", from.to_string(), " and closed the connection");
            close_peer(session, websocket::close_code::unknown_data, DisconnectReason::InvalidProtocol);
            return;
        }
        switch (session->state) {
        case PeerState::AwaitingKey: on_hello(session, message); return;
        case PeerState::AwaitingAnswer:
            if (message.size() != 1 || message[0] != kAccepted) {
                log("transport: ", from.to_string(), " answered the key handshake with ", message.size(),
                    " byte(s) that are not an acceptance; closed the connection");
                close_peer(session, websocket::close_code::protocol_error, DisconnectReason::InvalidProtocol);
                return;
            }
            // The clock comes from the options and might step back; a negative time is reported as
            // 0.
            if (session->round_trip = now() - session->hello_sent; session->round_trip->count() < 0)
                session->round_trip = std::chrono::milliseconds(0);
            session->hello_sent = std::chrono::milliseconds(0);
            become_connected(*session);
            return;
        case PeerState::Connected: {
            PendingEvent event;
            event.kind = PendingEvent::Kind::Data;
            event.peer = session->id;
            // Copied, because delivery comes later, when the read buffer already holds something
            // else.
            event.payload.assign(message.begin(), message.end());
            m_pending.push_back(std::move(event));
            return;
        }
        default: return;
        }
    }

    void on_hello(const SessionPtr& session, std::span<const std::uint8_t> hello)
    {
        const NetAddress& from = session->remote;
        // Works for a hello of fewer than four bytes too: 01 4B gives the marker 0x4B01 for the
        // log line, and the size check refuses it. The subspan below relies on that check.
        std::uint32_t marker = 0;
        for (std::size_t i = 0; i < 4 && i < hello.size(); ++i)
            marker |= static_cast<std::uint32_t>(hello[i]) << (8 * i);
        if (hello.size() < 4 || marker != kProtocolMarker) {
            m_port->log_from(from, "connect refused", "transport: refused a connection from ", from.to_string(),
                             ": protocol marker 0x", std::hex, marker, " instead of 0x", kProtocolMarker, std::dec);
            refuse(session, kCloseRejected);
            return;
        }
        auto key = read_key(hello.subspan(4));
        // A malformed key and a wrong one get the same close code; the difference shows in the log
        // only.
        if (!key || !keys_match(*key, m_key)) {
            m_port->log_from(from, "key refused", "transport: refused a connection from ", from.to_string(),
                             key ? ": wrong connection key" : ": malformed key handshake");
            refuse(session, kCloseRejected);
            return;
        }
        // Written before the peer counts as connected, so the acceptance goes out ahead of
        // anything the listener sends in its callback.
        write(session, {kAccepted});
        become_connected(*session);
        // A ping now gives the round trip of the link, as the client has it from its hello.
        session->hello_sent = now();
        // Its pong arrives through the control callback set in configure(), which works out the
        // round trip.
        session->ws.async_ping({}, [session](ErrorCode) {});
    }

    void become_connected(Session& session)
    {
        // The handshake is over, which frees the source's place for another one. For an outgoing
        // session this does nothing.
        if (m_port)
            m_port->count_pending(session, -1);
        session.state = PeerState::Connected;
        session.since = now();
        PendingEvent event;
        event.kind = PendingEvent::Kind::Connected;
        event.peer = session.id;
        m_pending.push_back(std::move(event));
    }

    void on_read_failed(const SessionPtr& session, ErrorCode ec)
    {
        const bool connected = session->state == PeerState::Connected;
        const bool outgoing = session->role == PeerRole::Outgoing;
        // A close frame that came in counts as the peer's close even when echoing it failed (the
        // peer closed its socket straight after).
        const bool closed = ec == websocket::error::closed || session->ws.reason().code != websocket::close_code::none;
        if (ec == websocket::error::message_too_big) {
            m_port->log_from(session->remote, "message too large", "transport: dropped a message above ",
                             kMaxMessageBytes, " bytes from ", session->remote.to_string(), " (limit ",
                             kMaxMessageBytes, ") and closed the connection");
        }
        // Taken off the books before the event is queued. The caller's handler still holds the
        // session, so its id and close reason can be read below.
        m_sessions.erase(session->id);
        forget(*session);
        drop(session);
        if (ec == websocket::error::message_too_big) {
            if (connected || outgoing)
                queue_disconnected(session->id, DisconnectReason::InvalidProtocol);
            return;
        }
        // Once connected, an end without a close frame is reported as a time-out, a reset socket
        // included. Before that, an outgoing attempt counts as rejected only if the server closed
        // with kCloseRejected, which is what refuse() sends.
        if (connected)
            queue_disconnected(session->id, closed ? DisconnectReason::RemoteConnectionClose : DisconnectReason::Timeout);
        else if (outgoing)
            queue_disconnected(session->id, closed && session->ws.reason().code == kCloseRejected
                                                ? DisconnectReason::ConnectionRejected
                                                : DisconnectReason::ConnectionFailed);
        // An incoming peer that never presented its key was never shown to the listener.
    }

    // ---- Writing --------------------------------------------------------------------------------

    void write(const SessionPtr& session, std::vector<std::uint8_t> bytes)
    {
        session->outgoing.push_back(std::move(bytes));
        // When a write is under way, its handler sends this message in turn; starting a second one
        // on the same stream is not allowed.
        if (!session->writing)
            write_next(session);
    }

    void write_next(const SessionPtr& session)
    {
        // Ends the chain, and the next write() starts it again.
        if (session->outgoing.empty() || session->state == PeerState::Closing) {
            session->writing = false;
            return;
        }
        session->writing = true;
        session->ws.async_write(asio::buffer(session->outgoing.front()), [this, session](ErrorCode ec, std::size_t) {
            if (session->let_go() || ec) {
                session->writing = false;
                return; // the read side reports what became of the link
            }
            session->outgoing.pop_front();
            write_next(session);
        });
    }

    // ---- Closing --------------------------------------------------------------------------------

    // This side broke off with a peer for its fault; the listener hears `reason` if it knew it.
    void close_peer(const SessionPtr& session, websocket::close_code code, DisconnectReason reason)
    {
        // Worked out first, because let_go() overwrites the state. An outgoing peer is known to
        // the caller from connect() on, so it gets its event even before it is connected.
        const bool shown = session->state == PeerState::Connected || session->role == PeerRole::Outgoing;
        m_sessions.erase(session->id);
        let_go(session, code);
        if (shown)
            queue_disconnected(session->id, reason);
    }

    // Refuses an incoming peer that has not been shown to the listener.
    void refuse(const SessionPtr& session, std::uint16_t code)
    {
        m_sessions.erase(session->id);
        let_go(session, static_cast<websocket::close_code>(code));
    }

    // The session leaves the endpoint's books: its close frame goes out, and it gets the refusal
    // linger to answer before its socket is closed in any case.
    void let_go(const SessionPtr& session, websocket::close_code code)
    {
        forget(*session);
        session->owner = nullptr;
        session->state = PeerState::Closing;
        session->since = now();
        // Before the upgrade there is no WebSocket to send a close frame on, so the socket is
        // simply closed.
        if (!session->upgraded) {
            drop(session);
            return;
        }
        session->outgoing.clear();
        // `since` was set just above, so this queue stays in order of age, as enforce_limits()
        // needs.
        m_closing.push_back(session);
        // The handler holds the session but not the endpoint, which may be gone by then when the
        // port is shared.
        session->ws.async_close(websocket::close_reason(code), [session](ErrorCode) {
            close_socket(beast::get_lowest_layer(session->ws).socket());
        });
    }

    // Closes without a close handshake. It may be called again for the same session, since
    // close_socket() returns at once on a closed socket.
    static void drop(const SessionPtr& session)
    {
        session->owner = nullptr;
        session->state = PeerState::Closing;
        close_socket(beast::get_lowest_layer(session->ws).socket());
    }

    // An incoming handshake that ends (accepted, refused, gone) no longer counts.
    void forget(Session& session)
    {
        if (m_port)
            m_port->count_pending(session, -1);
    }

    void queue_disconnected(PeerId peer, DisconnectReason reason)
    {
        PendingEvent event;
        event.kind = PendingEvent::Kind::Disconnected;
        event.peer = peer;
        event.reason = reason;
        m_pending.push_back(std::move(event));
    }

    // ---- A poll ---------------------------------------------------------------------------------

    void run_poll(std::chrono::milliseconds wait)
    {
        // A callback that polls again returns here, so deliveries are not nested.
        if (!m_port || m_polling)
            return;
        m_polling = true;
        // Keeps the port alive to the end of this poll, even if a callback stops the endpoint and
        // lets go of it.
        std::shared_ptr<Port> port = m_port;
        // With events already queued there is something to deliver, so the call does not wait for
        // the network first. The limits come before deliver(), so an attempt that expires now is
        // reported in this same poll.
        port->run(m_pending.empty() ? wait : std::chrono::milliseconds(0));
        port->enforce_limits();
        enforce_limits();
        deliver();
        m_polling = false;
        // Events that this last run brings are queued for the next poll, and input_in_hand() tells
        // of them until then.
        if (m_port)
            m_port->run(std::chrono::milliseconds(0));
    }

    // The key and connect limits, and the refusal linger, on the endpoint's clock; each queue is in
    // the order its handshakes began, so only expired entries are looked at.
    void enforce_limits()
    {
        const auto current = now();
        while (!m_awaiting_key.empty() && current - m_awaiting_key.front().second >= kKeyLimit) {
            const auto [id, since] = m_awaiting_key.front();
            m_awaiting_key.pop_front();
            auto found = m_sessions.find(id);
            // Entries are not removed when a handshake ends early, so an expired one may belong to
            // a session that is connected or gone by now; it is then just skipped.
            if (found == m_sessions.end() || found->second->state != PeerState::AwaitingKey)
                continue;
            // Holds the session while refuse() erases it from the map; a reference into the map
            // would be dangling by the time the session is let go of.
            SessionPtr session = found->second;
            m_port->log_from(session->remote, "no key", "transport: ", session->remote.to_string(),
                             " did not present a key within ", kKeyLimit.count(), " ms; closed the connection");
            refuse(session, kCloseRejected);
        }
        while (!m_connecting.empty() && current - m_connecting.front().second >= kConnectLimit) {
            const auto [id, since] = m_connecting.front();
            m_connecting.pop_front();
            auto found = m_sessions.find(id);
            // The limit covers TCP, the upgrade and the wait for the answer, so any state short of
            // Connected is given up on.
            if (found == m_sessions.end() || found->second->state == PeerState::Connected)
                continue;
            SessionPtr session = found->second;
            log("transport: the connection to ", session->remote.to_string(), " did not complete within ",
                kConnectLimit.count(), " ms");
            m_sessions.erase(found);
            drop(session);
            queue_disconnected(id, DisconnectReason::ConnectionFailed);
        }
        while (!m_closing.empty() && current - m_closing.front()->since >= kRefusalLinger) {
            // No event here: whoever let the session go has already queued one where the listener
            // was to have it.
            drop(m_closing.front());
            m_closing.pop_front();
        }
    }

    void deliver()
    {
        // Goes by index and reads the size anew each time, because callbacks may add events, as
        // disconnect() does, and a stop empties the queue. Events added on the way are delivered
        // in the same poll.
        for (m_delivering = 0; m_delivering < m_pending.size() && m_port; ++m_delivering) {
            // Moved out first: a callback that makes the queue grow or clears it would otherwise
            // pull the payload away from under the listener.
            PendingEvent event = std::move(m_pending[m_delivering]);
            switch (event.kind) {
            case PendingEvent::Kind::Connected: m_listener.on_peer_connected(event.peer); break;
            case PendingEvent::Kind::Disconnected: m_listener.on_peer_disconnected(event.peer, event.reason); break;
            case PendingEvent::Kind::Data:
                // A peer disconnected from an earlier callback of this poll has nothing more to say.
                if (m_sessions.contains(event.peer))
                    m_listener.on_data_received(event.peer, event.payload);
                break;
            case PendingEvent::Kind::Dropped: break;
            }
        }
        m_pending.clear();
        m_delivering = 0;
    }

    EndpointListener& m_listener;
    EndpointOptions m_options;
    std::string m_path;
    // Kept through a stop, so the endpoint can be started on the same port again.
    std::shared_ptr<WebSocketPort> m_shared_port;
    std::shared_ptr<Port> m_port;  // while started
    bool m_server = false;
    std::string m_key;
    std::size_t m_max_peers = 256;
    std::chrono::milliseconds m_update_interval = kDefaultUpdateInterval;
    std::unordered_map<PeerId, SessionPtr> m_sessions;
    std::deque<std::pair<PeerId, std::chrono::milliseconds>> m_awaiting_key;
    std::deque<std::pair<PeerId, std::chrono::milliseconds>> m_connecting;
    std::deque<SessionPtr> m_closing;                        // let go of, by when they were
    PeerId m_last_id = kNoPeer;
    std::vector<PendingEvent> m_pending;
    // The position of the event being delivered; disconnect() reads it only while m_polling is
    // set.
    std::size_t m_delivering = 0;
    bool m_polling = false;
};

void Port::route(const SessionPtr& session)
{
    const std::string target(session->request.target());
    // Leaves out the query: "/play?x=1" is looked up as "/play". Without a question mark, find()
    // gives npos and the whole target is taken.
    const std::string path = target.substr(0, target.find('?'));
    if (!websocket::is_upgrade(session->request)) {
        refuse_upgrade(session, http::status::bad_request, "not a WebSocket upgrade");
        return;
    }
    auto found = m_routes.find(path);
    if (found == m_routes.end()) {
        // The path comes from the requester, so the log line takes no more than 64 characters of
        // it.
        refuse_upgrade(session, http::status::not_found, "no endpoint serves the path " + path.substr(0, 64));
        return;
    }
    // On success the endpoint holds the session from here on. On refusal adopt() has changed
    // nothing, and the session can still be answered over plain HTTP.
    if (!found->second->adopt(session))
        refuse_upgrade(session, http::status::service_unavailable, "every peer slot of " + path + " is taken");
}

} // namespace

// Opens a listening port that several endpoints can share, each on its own path. It is passed on
// in WebSocketOptions, and until an endpoint has started on it, connections that come in are
// dropped.
Result<std::shared_ptr<WebSocketPort>> open_websocket_port(std::string_view address, std::uint16_t port)
{
    auto opened = std::make_shared<Port>();
    if (Status listening = opened->listen(address, port); !listening)
        return Error{listening.error()};
    return std::shared_ptr<WebSocketPort>(std::move(opened));
}

std::unique_ptr<Endpoint> create_websocket_endpoint(EndpointListener& listener, EndpointOptions options,
                                                    WebSocketOptions websocket)
{
    // Opens nothing yet; the port comes with start() or start_server(). The listener is held by
    // reference and has to outlive the endpoint.
    return std::make_unique<WebSocketEndpoint>(listener, std::move(options), std::move(websocket));
}

} // namespace durak::platform

#endif
