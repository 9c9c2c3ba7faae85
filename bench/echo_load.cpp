// echo_load: drives bench/echo_server as bench/load_server drives a game server: as many
// connections over our transport, messages at a given rate spread evenly over them, and the
// server's CPU time per message read from /proc over the measured time. One line:
//
//   echo: peers=N messages_per_s=X replies_per_message=F [server_cpu_us_per_message=C]
//
//   echo_load --server HOST:PORT --peers N --rate MESSAGES_PER_S --seconds S [--server-pid PID]
//             [--bytes B]
//
// B (48 by default, a move command's size) is each message's length. It exits 1, saying why on
// standard error, when fewer peers than asked connected or nothing came back.

#include "core/text_fields.h"
#include "platform/endpoint.h"
#include "server/app/server_settings.h"
#include "process_cpu.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using namespace durak;
using SteadyClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Peers are cut into blocks of this size, each with its own thread and endpoint: 600 peers make
// three workers with 250, 250 and 100.
constexpr int kPeersPerThread = 250;
// Caps the connects a worker has asked for beyond the peers it currently holds.
constexpr int kConnectsAtOnce = 16; // per thread
// How long main waits for all peers. When it runs out, the measurement still goes ahead with those
// that connected, and the run ends with exit code 1.
constexpr std::chrono::seconds kConnectLimit{60};

struct Options {
    server::ListenAddress server{"127.0.0.1", 0, "DurakGame"};
    int peers = 0;
    double rate = 0;
    int seconds = 0;
    int server_pid = 0;
    int bytes = 48;
};

bool parse_options(int argc, char** argv, Options& options)
{
    // Flags are read in pairs. A last flag without a value is never looked at here; the parity
    // check on argc below rejects it.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view flag = argv[i];
        const std::string_view value = argv[i + 1];
        // Text that is not a number becomes -1, which the range checks at the end refuse for every
        // numeric flag. For --server the number is simply not used.
        const int number = core::parse_decimal(value).value_or(-1);
        if (flag == "--server") {
            if (!server::parse_listen_address(value, options.server))
                return false;
        } else if (flag == "--peers") {
            options.peers = number;
        } else if (flag == "--rate") {
            options.rate = number;
        } else if (flag == "--seconds") {
            options.seconds = number;
        } else if (flag == "--server-pid") {
            options.server_pid = number;
        } else if (flag == "--bytes") {
            options.bytes = number;
        } else {
            return false;
        }
    }
    // argc counts the program name, so complete pairs make it odd. The zero defaults make
    // --server, --peers, --rate and --seconds mandatory, while a server_pid of 0 is allowed and
    // means no CPU reading.
    return argc % 2 == 1 && options.server.port != 0 && options.peers > 0 && options.rate > 0 &&
           options.seconds > 0 && options.server_pid >= 0 && options.bytes > 0;
}

// Shared by main and all the workers. The connected count follows the peers throughout; sent and
// received grow only while main holds measuring true.
struct Totals {
    std::atomic<int> connected{0};
    std::atomic<long long> sent{0};
    std::atomic<long long> received{0};
    std::atomic<bool> measuring{false};
};

// One thread's share of the peers, on one endpoint.
class Worker final : private platform::EndpointListener {
public:
    // The rate is this worker's share in messages per second, kept as a gap: 500 gives 0.002 s.
    // Options and totals are held by reference, so both must outlive the worker.
    Worker(const Options& options, int count, double rate, Totals& totals)
        : m_options(options), m_count(count), m_interval(1.0 / rate), m_totals(totals),
          m_payload(static_cast<std::size_t>(options.bytes), 'm')
    {
        platform::EndpointOptions endpoint;
        endpoint.client_peer_slots = static_cast<std::size_t>(count);
        m_endpoint = platform::create_enet_endpoint(*this, endpoint);
        (void)m_endpoint->start();
    }
    ~Worker() override { m_endpoint->stop(); }

    // The peer list has no lock, so the listener callbacks that change it must run on this thread,
    // from the polling at the end of each pass.
    void run(const std::atomic<bool>& go, const std::atomic<bool>& stop)
    {
        int asked = 0;
        auto next_send = SteadyClock::now();
        while (!stop.load()) {
            // The first pass asks for 16 connections; once 5 of them are up, the next pass asks
            // for 5 more, until m_count have been asked for.
            for (; asked < m_count && asked - static_cast<int>(m_peers.size()) < kConnectsAtOnce; ++asked)
                (void)m_endpoint->connect(m_options.server.host, m_options.server.port, m_options.server.key);
            const auto now = SteadyClock::now();
            // Holding the schedule at the present until sending can begin keeps a backlog from
            // building up. Without it, the first pass after go would send a burst for all the time
            // spent connecting.
            if (!go.load() || m_peers.empty()) {
                next_send = now;
            } else {
                // The schedule advances by the fixed gap, not from the current time, so sends that
                // fell due during a poll are made up. With a gap of 0.25 ms, a pass that comes 1
                // ms later sends about four messages.
                for (; next_send <= now; next_send += std::chrono::duration_cast<SteadyClock::duration>(
                                             std::chrono::duration<double>(m_interval))) {
                    (void)m_endpoint->send(m_peers[m_next % m_peers.size()], m_payload);
                    ++m_next;
                    if (m_totals.measuring.load(std::memory_order_relaxed))
                        m_totals.sent.fetch_add(1, std::memory_order_relaxed);
                }
            }
            // The short wait bounds how late due messages and the stop flag are noticed when
            // nothing arrives.
            m_endpoint->poll_wait(milliseconds(1));
        }
    }

private:
    void on_peer_connected(platform::PeerId peer) override
    {
        m_peers.push_back(peer);
        ++m_totals.connected;
    }
    void on_peer_disconnected(platform::PeerId peer, platform::DisconnectReason) override
    {
        // A peer that never reached the list, such as a failed connect, leaves the count alone, so
        // each decrement matches an earlier increment.
        if (auto found = std::find(m_peers.begin(), m_peers.end(), peer); found != m_peers.end()) {
            m_peers.erase(found);
            --m_totals.connected;
        }
    }
    void on_data_received(platform::PeerId, std::span<const std::uint8_t>) override
    {
        if (m_totals.measuring.load(std::memory_order_relaxed))
            m_totals.received.fetch_add(1, std::memory_order_relaxed);
    }

    const Options& m_options;
    int m_count;
    double m_interval; // seconds between two messages of this thread
    Totals& m_totals;
    std::vector<std::uint8_t> m_payload;
    std::unique_ptr<platform::Endpoint> m_endpoint;
    std::vector<platform::PeerId> m_peers;
    std::size_t m_next = 0;
};

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse_options(argc, argv, options)) {
        std::fputs("usage: echo_load --server HOST:PORT --peers N --rate MESSAGES_PER_S --seconds S"
                   " [--server-pid PID] [--bytes B]\n",
                   stderr);
        return 2;
    }
    Totals totals;
    std::atomic<bool> go{false};
    std::atomic<bool> stop{false};
    std::vector<std::unique_ptr<Worker>> workers;
    std::vector<std::thread> threads;
    // Rounds up to match the number of passes of the loop below: 600 peers give (600 + 249) / 250
    // = 3 threads, each with a third of the rate.
    const int thread_count = (options.peers + kPeersPerThread - 1) / kPeersPerThread;
    for (int first = 0; first < options.peers; first += kPeersPerThread) {
        const int count = std::min(kPeersPerThread, options.peers - first);
        workers.push_back(std::make_unique<Worker>(options, count, options.rate / thread_count, totals));
        // The thread takes the Worker's own address, which stays valid when the vector of pointers
        // reallocates as more workers are added.
        threads.emplace_back([&go, &stop, worker = workers.back().get()] { worker->run(go, stop); });
    }
    const auto deadline = SteadyClock::now() + kConnectLimit;
    while (totals.connected.load() < options.peers && SteadyClock::now() < deadline)
        std::this_thread::sleep_for(milliseconds(50));
    // A second of sending before the measured time, so that it starts in the steady state.
    go.store(true);
    std::this_thread::sleep_for(std::chrono::seconds(1));

    std::fprintf(stderr, "echo_load: measuring for %d s\n", options.seconds);
    // The CPU readings lie just outside the measuring window on both sides. Without a pid both
    // stay empty and the CPU field is left out.
    const auto cpu_before = options.server_pid ? bench::process_cpu_seconds(options.server_pid) : std::nullopt;
    totals.measuring.store(true);
    const auto started = SteadyClock::now();
    std::this_thread::sleep_for(std::chrono::seconds(options.seconds));
    totals.measuring.store(false);
    const auto cpu_after = options.server_pid ? bench::process_cpu_seconds(options.server_pid) : std::nullopt;
    const double elapsed = std::chrono::duration<double>(SteadyClock::now() - started).count();
    const int connected = totals.connected.load();
    stop.store(true);
    // Joining before the totals are read means no worker is still adding to them, and none is
    // running when the workers are destroyed.
    for (std::thread& thread : threads)
        thread.join();

    const auto sent = totals.sent.load();
    const auto received = totals.received.load();
    // For example, 60000 sent and 360000 received in 10 s print 6000 messages per second and 6.0
    // replies per message.
    std::printf("echo: peers=%d messages_per_s=%.0f replies_per_message=%.1f", connected,
                static_cast<double>(sent) / elapsed, sent ? static_cast<double>(received) / static_cast<double>(sent) : 0.0);
    // Seconds become microseconds per message sent: 3 s of CPU over 60000 messages print 50.0.
    if (cpu_before && cpu_after && sent > 0)
        std::printf(" server_cpu_us_per_message=%.1f", (*cpu_after - *cpu_before) * 1e6 / static_cast<double>(sent));
    std::printf("\n");
    std::fflush(stdout);
    // The checks come after the result line, so a failed run still shows its figures.
    if (connected < options.peers) {
        std::fprintf(stderr, "echo_load: failed: %d of %d peers connected\n", connected, options.peers);
        return 1;
    }
    if (received == 0) {
        std::fprintf(stderr, "echo_load: failed: nothing came back within the %d s\n", options.seconds);
        return 1;
    }
    return 0;
}
