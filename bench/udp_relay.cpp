// udp_relay: a bad link between clients and a server, for the lossy-link runs and the end-to-end
// test of a cut link. It listens on loopback ports and forwards every datagram to its target and
// the answers back, through one upstream socket per client address, so the server sees each client
// as its own peer. It can lose datagrams at random (each way, on its own), and on SIGUSR1 it drops
// every datagram in both directions for --cut-seconds, as a link that went dead and came back.
//
//   udp_relay --map LISTEN:HOST:PORT [--map ...] [--loss P] [--seed N] [--cut-seconds S]
//
// LISTEN 0 takes any free port. For each map it prints "relay: LISTEN -> HOST:PORT" once it listens,
// and on SIGTERM or SIGINT one line with what it forwarded and dropped.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

volatile std::sig_atomic_t g_stop = 0;
volatile std::sig_atomic_t g_cuts = 0;

void on_stop(int) { g_stop = 1; }
void on_cut(int) { g_cuts = g_cuts + 1; }

struct Map {
    int listen_fd = -1;
    std::uint16_t listen_port = 0;
    sockaddr_in target{};
    std::string target_text;
    std::map<std::pair<std::uint32_t, std::uint16_t>, int> upstream;  // client address -> its socket
};

struct Upstream {
    Map* map;
    sockaddr_in client;
};

std::optional<sockaddr_in> ipv4(const std::string& host, int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1 || port < 0 || port > 65535)
        return std::nullopt;
    return address;
}

int bound_socket(std::uint16_t port)
{
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address = *ipv4("127.0.0.1", port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

std::uint16_t port_of(int fd)
{
    sockaddr_in address{};
    socklen_t size = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    return ntohs(address.sin_port);
}

int usage(const char* why)
{
    std::fprintf(stderr, "udp_relay: %s\nusage: udp_relay --map LISTEN:HOST:PORT [--map ...] [--loss P] [--seed N] "
                         "[--cut-seconds S]\n", why);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<Map> maps;
    double loss = 0;
    double cut_seconds = 10;
    unsigned seed = std::random_device{}();
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (i + 1 >= argc)
            return usage("every option takes a value");
        std::string value = argv[++i];
        if (arg == "--map") {
            auto first = value.find(':');
            auto last = value.rfind(':');
            if (first == std::string::npos || first == last)
                return usage("--map takes LISTEN:HOST:PORT");
            Map map;
            map.listen_port = static_cast<std::uint16_t>(std::atoi(value.substr(0, first).c_str()));
            auto target = ipv4(value.substr(first + 1, last - first - 1), std::atoi(value.substr(last + 1).c_str()));
            if (!target)
                return usage("a target must be an IPv4 address and a port");
            map.target = *target;
            map.target_text = value.substr(first + 1);
            maps.push_back(std::move(map));
        } else if (arg == "--loss") {
            loss = std::atof(value.c_str());
            if (loss < 0 || loss > 1)
                return usage("--loss takes a probability from 0 to 1");
        } else if (arg == "--seed") {
            seed = static_cast<unsigned>(std::strtoul(value.c_str(), nullptr, 10));
        } else if (arg == "--cut-seconds") {
            cut_seconds = std::atof(value.c_str());
        } else {
            return usage("unknown option");
        }
    }
    if (maps.empty())
        return usage("no --map");

    std::signal(SIGTERM, on_stop);
    std::signal(SIGINT, on_stop);
    std::signal(SIGUSR1, on_cut);
    for (Map& map : maps) {
        map.listen_fd = bound_socket(map.listen_port);
        if (map.listen_fd < 0) {
            std::fprintf(stderr, "udp_relay: cannot listen on 127.0.0.1:%u: %s\n", map.listen_port, std::strerror(errno));
            return 1;
        }
        map.listen_port = port_of(map.listen_fd);
        std::printf("relay: %u -> %s\n", map.listen_port, map.target_text.c_str());
    }
    std::fflush(stdout);

    std::mt19937 random(seed);
    std::bernoulli_distribution lost(loss);
    std::map<int, Upstream> upstreams;  // upstream socket -> where its answers go
    long forwarded = 0, dropped = 0, cut_dropped = 0;
    using Clock = std::chrono::steady_clock;
    Clock::time_point cut_until{};
    int cuts_seen = 0;
    std::vector<std::uint8_t> buffer(65536);

    while (!g_stop) {
        if (g_cuts != cuts_seen) {
            cuts_seen = g_cuts;
            cut_until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(cut_seconds));
            std::printf("relay: link cut for %g s\n", cut_seconds);
            std::fflush(stdout);
        }
        std::vector<pollfd> fds;
        for (const Map& map : maps)
            fds.push_back({map.listen_fd, POLLIN, 0});
        for (const auto& [fd, up] : upstreams)
            fds.push_back({fd, POLLIN, 0});
        if (poll(fds.data(), fds.size(), 50) < 0 && errno != EINTR)
            break;
        const bool cut = Clock::now() < cut_until;
        auto pass = [&] {
            if (cut) {
                ++cut_dropped;
                return false;
            }
            if (lost(random)) {
                ++dropped;
                return false;
            }
            ++forwarded;
            return true;
        };
        for (const pollfd& ready : fds) {
            if (!(ready.revents & POLLIN))
                continue;
            sockaddr_in from{};
            socklen_t size = sizeof from;
            ssize_t n = recvfrom(ready.fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &size);
            if (n < 0)
                continue;
            if (auto up = upstreams.find(ready.fd); up != upstreams.end()) {
                // An answer of the server, back to its client.
                if (pass())
                    sendto(up->second.map->listen_fd, buffer.data(), static_cast<std::size_t>(n), 0,
                           reinterpret_cast<const sockaddr*>(&up->second.client), sizeof up->second.client);
                continue;
            }
            for (Map& map : maps) {
                if (map.listen_fd != ready.fd)
                    continue;
                auto key = std::pair{from.sin_addr.s_addr, from.sin_port};
                auto found = map.upstream.find(key);
                if (found == map.upstream.end()) {
                    int fd = bound_socket(0);
                    if (fd < 0)
                        break;
                    connect(fd, reinterpret_cast<const sockaddr*>(&map.target), sizeof map.target);
                    found = map.upstream.emplace(key, fd).first;
                    upstreams.emplace(fd, Upstream{&map, from});
                }
                if (pass())
                    send(found->second, buffer.data(), static_cast<std::size_t>(n), 0);
            }
        }
    }
    std::printf("relay: forwarded=%ld lost=%ld cut=%ld\n", forwarded, dropped, cut_dropped);
    return 0;
}
