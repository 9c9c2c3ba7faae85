/*
 * Makes several endpoints look like one by translating peer ids both ways. A call comes in with an
 * outer id, find() turns it into an endpoint index and the id used there, and the call goes on to
 * that endpoint. Events come back through one Adapter per inner endpoint, which turns the inner id
 * into the outer one before it tells the listener. Both directions read a pair of maps that name()
 * fills and that a disconnect or stop() empties. Nothing here takes a lock, so calls and inner
 * callbacks must not overlap on different threads.
 */
#include "platform/combined_endpoint.h"

#include <algorithm>

#include <unordered_map>

namespace durak::platform {

namespace {

// An inner endpoint's peer: which endpoint, and its id there.
struct InnerPeer {
    std::size_t endpoint = 0;
    PeerId id = kNoPeer;
    friend bool operator==(const InnerPeer&, const InnerPeer&) = default;
};

struct InnerPeerHash {
    std::size_t operator()(const InnerPeer& peer) const
    {
        // The endpoint index goes into the high half, so equal ids on two endpoints hash
        // differently: endpoint 1 with id 5 gives 0x100000005. Equality still compares both
        // fields, so a clash costs only time.
        return std::hash<std::uint64_t>{}(static_cast<std::uint64_t>(peer.endpoint) << 32 | peer.id);
    }
};

class CombinedEndpoint final : public Endpoint {
public:
    CombinedEndpoint(EndpointListener& listener, std::vector<EndpointMaker> makers) : m_listener(listener)
    {
        m_inner.reserve(makers.size());
        for (std::size_t i = 0; i < makers.size(); ++i) {
            // The adapter must exist before its maker runs, since the maker takes a reference to
            // it. Holding it by pointer keeps that reference good while the vector grows. One push
            // to each vector per round keeps the adapter's index equal to the endpoint's place in
            // m_inner.
            m_adapters.push_back(std::make_unique<Adapter>(*this, i));
            m_inner.push_back(makers[i](*m_adapters.back()));
        }
    }

    // The maps are declared after m_inner and so would be destroyed before it. Emptying m_inner
    // here lets those last callbacks still look up their peers.
    ~CombinedEndpoint() override
    {
        // The inner endpoints call back into this one while they close.
        m_inner.clear();
    }

    // ---- Lifecycle ------------------------------------------------------------------------------

    Status start() override
    {
        return start_each([](Endpoint& inner) { return inner.start(); });
    }
    Status start_server(const ServerSettings& settings) override
    {
        return start_each([&](Endpoint& inner) { return inner.start_server(settings); });
    }
    void stop() override
    {
        // Stop first, clear second: a disconnect reported while an endpoint stops can be
        // translated only while its map entry exists. m_last_id is kept, so a restart goes on with
        // new ids.
        for (auto& inner : m_inner)
            inner->stop();
        m_outer.clear();
        m_by_inner.clear();
    }
    bool running() const override { return main().running(); }
    std::uint16_t local_port() const override { return main().local_port(); }
    void set_update_interval(std::chrono::milliseconds interval) override
    {
        for (auto& inner : m_inner)
            inner->set_update_interval(interval);
    }
    std::chrono::milliseconds update_interval() const override { return main().update_interval(); }

    // ---- Connections ----------------------------------------------------------------------------

    Result<PeerId> connect(std::string_view address, std::uint16_t port, std::string_view key) override
    {
        auto inner = main().connect(address, port, key);
        if (!inner)
            return Error{inner.error()};
        // Named now, before the connection is made, so the caller holds the id that the later
        // connected or disconnected event will carry. Index 0 is the main endpoint.
        return name(InnerPeer{0, *inner});
    }
    Status send(PeerId peer, std::span<const std::uint8_t> payload) override
    {
        const InnerPeer* inner = find(peer);
        if (!inner)
            return Error{"transport: peer " + std::to_string(peer) + " is not connected"};
        return m_inner[inner->endpoint]->send(inner->id, payload);
    }
    void disconnect(PeerId peer) override
    {
        // An unknown peer is ignored. The map entry stays until the inner endpoint reports the
        // disconnect, so that the event still reaches the listener under its outer id.
        if (const InnerPeer* inner = find(peer))
            m_inner[inner->endpoint]->disconnect(inner->id);
    }
    std::size_t connected_peers() const override
    {
        // The size of m_outer would not do: it also holds outgoing connects that are not yet
        // complete.
        std::size_t count = 0;
        for (const auto& inner : m_inner)
            count += inner->connected_peers();
        return count;
    }
    bool is_connected(PeerId peer) const override
    {
        const InnerPeer* inner = find(peer);
        return inner && m_inner[inner->endpoint]->is_connected(inner->id);
    }
    std::optional<NetAddress> peer_address(PeerId peer) const override
    {
        const InnerPeer* inner = find(peer);
        return inner ? m_inner[inner->endpoint]->peer_address(inner->id) : std::nullopt;
    }
    std::optional<std::chrono::milliseconds> round_trip(PeerId peer) const override
    {
        const InnerPeer* inner = find(peer);
        return inner ? m_inner[inner->endpoint]->round_trip(inner->id) : std::nullopt;
    }
    std::optional<LinkTimeouts> link_timeouts(PeerId peer) const override
    {
        const InnerPeer* inner = find(peer);
        return inner ? m_inner[inner->endpoint]->link_timeouts(inner->id) : std::nullopt;
    }
    std::optional<std::chrono::milliseconds> peer_silence(PeerId peer) const override
    {
        const InnerPeer* inner = find(peer);
        return inner ? m_inner[inner->endpoint]->peer_silence(inner->id) : std::nullopt;
    }
    std::size_t pending_handshakes() const override
    {
        std::size_t count = 0;
        for (const auto& inner : m_inner)
            count += inner->pending_handshakes();
        return count;
    }

    // ---- Events ---------------------------------------------------------------------------------

    void poll() override
    {
        for (auto& inner : m_inner)
            inner->poll();
    }
    void poll_wait(std::chrono::milliseconds timeout) override
    {
        // The main endpoint goes last because it may use up the timeout. Input that reaches
        // another endpoint during that wait is handled on the next call.
        for (std::size_t i = 1; i < m_inner.size(); ++i)
            m_inner[i]->poll();
        if (!m_inner.empty())
            m_inner[0]->poll_wait(timeout);
    }

    // A server's loop: every inner endpoint served, and waited on through wait_for_input, so that
    // input to any of them (a WebSocket player's as much as a UDP one's) wakes the loop.
    void serve() override
    {
        for (auto& inner : m_inner)
            inner->serve();
    }
    void send_waiting() override
    {
        for (auto& inner : m_inner)
            inner->send_waiting();
    }
    int input_handle() const override { return m_inner.empty() ? -1 : m_inner[0]->input_handle(); }
    void input_handles(std::vector<InputHandle>& handles) const override
    {
        for (const auto& inner : m_inner)
            inner->input_handles(handles);
    }
    bool input_in_hand() const override
    {
        return std::any_of(m_inner.begin(), m_inner.end(), [](const auto& inner) { return inner->input_in_hand(); });
    }

private:
    // Hears one inner endpoint and tells the combined listener, in the combined endpoint's names.
    class Adapter final : public EndpointListener {
    public:
        Adapter(CombinedEndpoint& owner, std::size_t index) : m_owner(owner), m_index(index) {}
        void on_peer_connected(PeerId peer) override
        {
            // For an outgoing connect name() finds the id given in connect(); an incoming peer
            // gets its id here.
            m_owner.m_listener.on_peer_connected(m_owner.name(InnerPeer{m_index, peer}));
        }
        void on_peer_disconnected(PeerId peer, DisconnectReason reason) override
        {
            // An outgoing connect is named when it starts, an incoming peer only when it connected:
            // one refused before that was never shown, and stays unshown.
            auto found = m_owner.m_by_inner.find(InnerPeer{m_index, peer});
            if (found == m_owner.m_by_inner.end())
                return;
            // Copied out because the erase invalidates the iterator. Both entries go before the
            // listener is told, so a send() to this peer from inside the callback returns an
            // error, and a reused inner id gets a fresh name.
            const PeerId outer = found->second;
            m_owner.m_by_inner.erase(found);
            m_owner.m_outer.erase(outer);
            m_owner.m_listener.on_peer_disconnected(outer, reason);
        }
        void on_data_received(PeerId peer, std::span<const std::uint8_t> payload) override
        {
            auto found = m_owner.m_by_inner.find(InnerPeer{m_index, peer});
            if (found != m_owner.m_by_inner.end())
                m_owner.m_listener.on_data_received(found->second, payload);
        }
        void on_unconnected_message(const NetAddress& sender, UnconnectedMessageType type) override
        {
            m_owner.m_listener.on_unconnected_message(sender, type);
        }

    private:
        CombinedEndpoint& m_owner;
        std::size_t m_index;
    };

    template <typename Start>
    Status start_each(const Start& start)
    {
        // The first failure stops the whole set, so a server never runs with only some of its
        // endpoints. stop() then also reaches those that were not started yet.
        for (auto& inner : m_inner) {
            if (Status started = start(*inner); !started) {
                stop();
                return started;
            }
        }
        return ok_status();
    }

    // The combined name of an inner peer, given on first sight.
    PeerId name(const InnerPeer& inner)
    {
        if (auto found = m_by_inner.find(inner); found != m_by_inner.end())
            return found->second;
        // Counts on from the last id, skipping kNoPeer and names still in use, which matters once
        // the counter wraps. On a new endpoint, inner id 7 at endpoints 0 and 1 becomes kNoPeer +
        // 1 and kNoPeer + 2.
        do
            ++m_last_id;
        while (m_last_id == kNoPeer || m_outer.contains(m_last_id));
        m_outer.emplace(m_last_id, inner);
        m_by_inner.emplace(inner, m_last_id);
        return m_last_id;
    }

    // Null for an unknown peer. The pointer leads into m_outer and is good only until that peer's
    // entry is erased.
    const InnerPeer* find(PeerId peer) const
    {
        auto found = m_outer.find(peer);
        return found == m_outer.end() ? nullptr : &found->second;
    }

    Endpoint& main() const { return *m_inner.front(); }

    EndpointListener& m_listener;
    std::vector<std::unique_ptr<Adapter>> m_adapters;  // before the endpoints: they outlive them
    std::vector<std::unique_ptr<Endpoint>> m_inner;
    // The two maps mirror each other: add and remove entries in both together.
    std::unordered_map<PeerId, InnerPeer> m_outer;
    std::unordered_map<InnerPeer, PeerId, InnerPeerHash> m_by_inner;
    PeerId m_last_id = kNoPeer;
};

} // namespace

// The makers run once, inside the constructor and in list order; that order decides which endpoint
// is the main one.
std::unique_ptr<Endpoint> create_combined_endpoint(EndpointListener& listener, std::vector<EndpointMaker> makers)
{
    return std::make_unique<CombinedEndpoint>(listener, std::move(makers));
}

} // namespace durak::platform
