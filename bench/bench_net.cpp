// The transport's round trip on loopback against a bare UDP round trip in the same run: a command
// (40 bytes) and a table snapshot (600 bytes) go out from a client endpoint, a server endpoint
// sends them back from inside its data callback, and the client polls until they are back.
// Target: the endpoint's round trip under twice the bare one, and no heap allocation of ours per
// received message (ENet allocates its packets with malloc, which the counter below does not see).
//
// Four measures, one thread, nothing blocks:
//   BM_UdpRoundTrip        two sockets, sendto and one recv on each side: the floor of the floor
//   BM_UdpRoundTripPolled  the same, each side reading until its socket is empty, as a poll must
//   BM_PlainEnetRoundTrip  ENet alone with the fewest calls a reliable echo needs
//   BM_EndpointRoundTrip   our endpoints; minus the plain ENet figure, this is what our layer costs

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include "platform/endpoint.h"

namespace {
std::atomic<std::size_t> g_allocations{0};
}

// Every allocation through operator new is counted; ENet's own (malloc) is not.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace {

using namespace durak::platform;

// ---- Bare UDP ------------------------------------------------------------------------------------

int open_loopback_socket(sockaddr_in& address)
{
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return fd;
}

void receive_one(int fd, std::vector<std::uint8_t>& buffer)
{
    while (::recv(fd, buffer.data(), buffer.size(), 0) < 0) {
    }
}

void BM_UdpRoundTrip(benchmark::State& state)
{
    sockaddr_in a_address, b_address;
    int a = open_loopback_socket(a_address);
    int b = open_loopback_socket(b_address);
    std::vector<std::uint8_t> message(static_cast<std::size_t>(state.range(0)), 0x42);
    std::vector<std::uint8_t> buffer(2048);
    for (auto _ : state) {
        ::sendto(a, message.data(), message.size(), 0, reinterpret_cast<sockaddr*>(&b_address), sizeof b_address);
        receive_one(b, buffer);
        ::sendto(b, message.data(), message.size(), 0, reinterpret_cast<sockaddr*>(&a_address), sizeof a_address);
        receive_one(a, buffer);
    }
    ::close(a);
    ::close(b);
}
BENCHMARK(BM_UdpRoundTrip)->Arg(40)->Arg(600);

// A receiver polled once per frame cannot know it has everything until a read comes back empty;
// this is the bare round trip with that read on each side, the floor for any polled transport.
void receive_all(int fd, std::vector<std::uint8_t>& buffer)
{
    receive_one(fd, buffer);
    while (::recv(fd, buffer.data(), buffer.size(), 0) >= 0) {
    }
}

void BM_UdpRoundTripPolled(benchmark::State& state)
{
    sockaddr_in a_address, b_address;
    int a = open_loopback_socket(a_address);
    int b = open_loopback_socket(b_address);
    std::vector<std::uint8_t> message(static_cast<std::size_t>(state.range(0)), 0x42);
    std::vector<std::uint8_t> buffer(2048);
    for (auto _ : state) {
        ::sendto(a, message.data(), message.size(), 0, reinterpret_cast<sockaddr*>(&b_address), sizeof b_address);
        receive_all(b, buffer);
        ::sendto(b, message.data(), message.size(), 0, reinterpret_cast<sockaddr*>(&a_address), sizeof a_address);
        receive_all(a, buffer);
    }
    ::close(a);
    ::close(b);
}
BENCHMARK(BM_UdpRoundTripPolled)->Arg(40)->Arg(600);

// ---- Plain ENet ------------------------------------------------------------------------------------

// ENet alone, with the fewest calls a reliable echo needs: what the endpoint adds is the difference.
ENetPacket* receive_packet(ENetHost* host)
{
    ENetEvent event;
    for (;;) {
        if (enet_host_service(host, &event, 0) > 0 && event.type == ENET_EVENT_TYPE_RECEIVE)
            return event.packet;
    }
}

void BM_PlainEnetRoundTrip(benchmark::State& state)
{
    enet_initialize();
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    ENetHost* server = enet_host_create(&address, 1, 2, 0, 0);
    ENetHost* client = enet_host_create(nullptr, 1, 2, 0, 0);
    address.port = server->address.port;
    ENetPeer* to_server = enet_host_connect(client, &address, 2, 0);
    ENetPeer* to_client = nullptr;
    ENetEvent event;
    bool connected = false;
    while (!connected || !to_client) {
        if (enet_host_service(client, &event, 1) > 0 && event.type == ENET_EVENT_TYPE_CONNECT)
            connected = true;
        if (enet_host_service(server, &event, 1) > 0 && event.type == ENET_EVENT_TYPE_CONNECT)
            to_client = event.peer;
    }
    std::vector<std::uint8_t> message(static_cast<std::size_t>(state.range(0)), 0x42);
    for (auto _ : state) {
        enet_peer_send(to_server, 0, enet_packet_create(message.data(), message.size(), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(client);
        ENetPacket* request = receive_packet(server);
        enet_peer_send(to_client, 0, enet_packet_create(request->data, request->dataLength, ENET_PACKET_FLAG_RELIABLE));
        enet_packet_destroy(request);
        enet_host_flush(server);
        enet_packet_destroy(receive_packet(client));
    }
    enet_host_destroy(client);
    enet_host_destroy(server);
}
BENCHMARK(BM_PlainEnetRoundTrip)->Arg(40)->Arg(600);

// ---- The endpoint ----------------------------------------------------------------------------------

class EchoListener : public EndpointListener {
public:
    Endpoint* endpoint = nullptr;
    void on_data_received(PeerId peer, std::span<const std::uint8_t> payload) override
    {
        (void)endpoint->send(peer, payload);
    }
};

class CountingListener : public EndpointListener {
public:
    std::size_t received = 0;
    bool connected = false;
    void on_peer_connected(PeerId) override { connected = true; }
    void on_data_received(PeerId, std::span<const std::uint8_t>) override { ++received; }
};

void BM_EndpointRoundTrip(benchmark::State& state)
{
    EchoListener echo;
    auto server = create_enet_endpoint(echo);
    echo.endpoint = server.get();
    ServerSettings settings;
    settings.address = "127.0.0.1";
    settings.key = "bench-key";
    CountingListener counter;
    auto client = create_enet_endpoint(counter);
    if (!server->start_server(settings) || !client->start()) {
        state.SkipWithError("could not open the endpoints");
        return;
    }
    auto peer = client->connect("127.0.0.1", server->local_port(), settings.key);
    while (peer && !counter.connected) {
        client->poll();
        server->poll_wait(std::chrono::milliseconds(1));
    }
    std::vector<std::uint8_t> message(static_cast<std::size_t>(state.range(0)), 0x42);

    std::size_t allocations = g_allocations.load();
    for (auto _ : state) {
        std::size_t before = counter.received;
        (void)client->send(*peer, message);
        while (counter.received == before) {
            server->poll();
            client->poll();
        }
    }
    allocations = g_allocations.load() - allocations;
    state.counters["allocations_per_round_trip"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_EndpointRoundTrip)->Arg(40)->Arg(600);

} // namespace

BENCHMARK_MAIN();
