// echo_server: the anchor for the game server's CPU per move. A plain ENet server, written the way
// ENet's own tutorial serves a host, that answers every message with copies of it to the peers of
// the sender's group, so that it carries the same peers, message rate and fan-out as a game server
// under bench/load_server and does nothing else. It speaks just enough of docs/transport.md (the
// key byte on channel 1) for our endpoint to connect to it; the key itself is not checked.
//
//   echo_server --port P [--peers N] [--group G] [--fanout F]
//
// Peers form groups of G (6: a table) in the order of their slots; a message on channel 0 goes, as
// one reliable packet each, to F peers of its group, from the sender on (wrapping). It prints
// `listening PORT` once it listens and serves until SIGINT or SIGTERM.

#include <enet/enet.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>
#include <utility>

namespace {

constexpr enet_uint8 kDataChannel = 0;
constexpr enet_uint8 kHandshakeChannel = 1;
constexpr enet_uint8 kAccepted = 1;

std::atomic<bool> g_stop{false};

extern "C" void request_stop(int)
{
    g_stop.store(true);
}

struct Options {
    int port = 0;
    int peers = 4000;
    int group = 6;
    int fanout = 6;
};

bool parse_options(int argc, char** argv, Options& options)
{
    const std::pair<std::string_view, int*> flags[] = {
        {"--port", &options.port}, {"--peers", &options.peers}, {"--group", &options.group}, {"--fanout", &options.fanout}};
    for (int i = 1; i + 1 < argc; i += 2) {
        const auto flag = std::find_if(std::begin(flags), std::end(flags),
                                       [&](const auto& entry) { return entry.first == argv[i]; });
        if (flag == std::end(flags))
            return false;
        *flag->second = std::atoi(argv[i + 1]);
    }
    return argc % 2 == 1 && options.port >= 0 && options.port < 65536 && options.peers > 0 &&
           options.peers <= ENET_PROTOCOL_MAXIMUM_PEER_ID && options.group > 0 && options.fanout > 0;
}

void echo(ENetHost* host, const Options& options, ENetPeer* sender, const ENetPacket& packet)
{
    const auto slot = static_cast<int>(sender - host->peers);
    const int first = slot - slot % options.group;
    for (int i = 0; i < options.fanout; ++i) {
        const int index = first + (slot - first + i) % options.group;
        if (index >= static_cast<int>(host->peerCount))
            continue;
        ENetPeer* peer = &host->peers[index];
        if (peer->state != ENET_PEER_STATE_CONNECTED)
            continue;
        ENetPacket* copy = enet_packet_create(packet.data, packet.dataLength, ENET_PACKET_FLAG_RELIABLE);
        if (copy && enet_peer_send(peer, kDataChannel, copy) != 0)
            enet_packet_destroy(copy);
    }
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse_options(argc, argv, options)) {
        std::fputs("usage: echo_server --port P [--peers N] [--group G] [--fanout F]\n", stderr);
        return 2;
    }
    struct sigaction action{};
    action.sa_handler = request_stop;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    if (enet_initialize() != 0)
        return 1;
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = static_cast<enet_uint16>(options.port);
    ENetHost* host = enet_host_create(&address, static_cast<std::size_t>(options.peers), 2, 0, 0);
    if (!host) {
        std::fputs("echo_server: cannot listen\n", stderr);
        return 1;
    }
    std::printf("listening %u\n", static_cast<unsigned>(host->address.port));
    std::fflush(stdout);

    ENetEvent event;
    while (!g_stop.load()) {
        while (enet_host_service(host, &event, 100) > 0) {
            if (event.type != ENET_EVENT_TYPE_RECEIVE)
                continue;
            if (event.channelID == kHandshakeChannel) {
                ENetPacket* accepted = enet_packet_create(&kAccepted, 1, ENET_PACKET_FLAG_RELIABLE);
                if (accepted && enet_peer_send(event.peer, kHandshakeChannel, accepted) != 0)
                    enet_packet_destroy(accepted);
            } else {
                echo(host, options, event.peer, *event.packet);
            }
            enet_packet_destroy(event.packet);
        }
    }
    enet_host_destroy(host);
    enet_deinitialize();
    return 0;
}
