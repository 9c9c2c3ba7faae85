// Feeds arbitrary commands to the game server the way its connections deliver them: parsed by the
// command reader, then handled by the lobby, the rooms and the tables, against an account store in
// memory and a clock the input moves. Two signed-in players (alice on peer 1, bob on peer 2) send
// what the input says; bots fill the rooms, so games start, run and end.
//
// The input is a run of chunks: a flags byte, a length byte, then that many bytes of content.
//   flags bit 0     the sender: alice (0) or bob (1)
//   flags bit 1     the content is a raw payload, delivered as it is (else a command string,
//                   written as one wire string)
//   flags bit 2     the content describes a room record: "seats:deck:transfer:all:trumps:stake:fast"
//   flags bits 3-7  seconds the clock moves before the chunk is delivered
//
// Beyond the sanitizers it checks that every payload the server sends is read whole by the
// client's message reader, and that the server never sends to a peer it was not given.

#include "core/message_reader.h"
#include "core/message_writer.h"
#include "core/records.h"
#include "core/text_fields.h"
#include "platform/endpoint.h"
#include "platform/log.h"
#include "server/store/sqlite_store.h"
#include "server/net/command.h"
#include "server/lobby/game_server.h"
#include "server/app/server_clock.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

using namespace durak;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

constexpr platform::PeerId kAlice = 1;
constexpr platform::PeerId kBob = 2;

// The server's endpoint, served from memory: it starts at once, knows the two peers, and checks
// what the server sends.
class MemoryEndpoint final : public platform::Endpoint {
public:
    explicit MemoryEndpoint(platform::EndpointListener& listener) : listener(listener)
    {
        check(m_reader.subscribe<core::info>(nullptr).ok());
        check(m_reader.subscribe<core::Tables>(nullptr).ok());
        check(m_reader.subscribe<core::Player>(nullptr).ok());
        check(m_reader.subscribe<core::roomlist>(nullptr).ok());
        check(m_reader.subscribe<core::allrooms>(nullptr).ok());
        check(m_reader.subscribe<core::modelroom>(nullptr).ok());
    }

    platform::Status start() override { return platform::ok_status(); }
    platform::Status start_server(const platform::ServerSettings&) override { return platform::ok_status(); }
    void stop() override { m_connected[0] = m_connected[1] = false; }
    bool running() const override { return true; }
    std::uint16_t local_port() const override { return 8080; }
    void set_update_interval(std::chrono::milliseconds) override {}
    std::chrono::milliseconds update_interval() const override { return std::chrono::milliseconds(15); }
    platform::Result<platform::PeerId> connect(std::string_view, std::uint16_t, std::string_view) override
    {
        return platform::Error{"a server endpoint"};
    }
    platform::Status send(platform::PeerId peer, std::span<const std::uint8_t> payload) override
    {
        check(is_connected(peer));
        check(m_reader.read(payload, peer).end == core::ReadEnd::EndOfPayload);
        return platform::ok_status();
    }
    void disconnect(platform::PeerId peer) override
    {
        if (is_connected(peer))
            m_connected[peer - 1] = false;
    }
    std::size_t connected_peers() const override { return m_connected[0] + m_connected[1]; }
    bool is_connected(platform::PeerId peer) const override
    {
        return (peer == kAlice || peer == kBob) && m_connected[peer - 1];
    }
    std::optional<platform::NetAddress> peer_address(platform::PeerId peer) const override
    {
        return platform::NetAddress{0x7F000001, static_cast<std::uint16_t>(40000 + peer)};
    }
    std::optional<std::chrono::milliseconds> round_trip(platform::PeerId) const override { return std::nullopt; }
    void poll() override {}
    void poll_wait(std::chrono::milliseconds) override {}

    void connect_peer(platform::PeerId peer)
    {
        m_connected[peer - 1] = true;
        listener.on_peer_connected(peer);
    }

    platform::EndpointListener& listener;

private:
    bool m_connected[2] = {false, false};
    core::MessageReader m_reader;
};

core::modelroom room_record(std::string_view description, std::string_view creator)
{
    const auto fields = core::split_fields(description, ':');
    const auto field = [&](std::size_t i) { return i < fields.size() ? fields[i] : std::string_view("0"); };
    core::modelroom room;
    room.NameRoom = "Комната";
    room.NameGlavnogo = std::string(creator);
    room.MaxPLayers = core::parse_decimal(field(0)).value_or(2);
    room.max_in_koloda = std::string(field(1));
    room.Type = std::string(field(2)) + ":" + std::string(field(3)) + ":" + std::string(field(4));
    room.Stol = std::string(field(5));
    room.GoSpeed = field(6) == "1";
    return room;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Every refusal is logged; at fuzzing speed that would only be noise.
    platform::set_log_sink([](std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto store = server::SqliteStore::open(":memory:");
    check(store.ok());
    check(store->register_account("alice", "1").ok());
    check(store->register_account("bob", "12").ok());

    server::ManualClock clock;
    server::GameServerOptions options;
    options.table.bots = true;
    options.table.bot_wait = std::chrono::seconds(1);
    options.table.seed = 7;
    // The fuzzer speaks as any player it names: what it searches is the lobby and the tables.
    options.device_keys = server::DeviceKeys::NotChecked;
    MemoryEndpoint* endpoint = nullptr;
    options.endpoint = [&endpoint](platform::EndpointListener& listener, platform::EndpointOptions) {
        auto made = std::make_unique<MemoryEndpoint>(listener);
        endpoint = made.get();
        return made;
    };
    server::GameServer game(*store, clock, options);
    check(game.start(server::ListenAddress{"127.0.0.1", 8080, "FuzzKey"}).ok());
    check(endpoint != nullptr);

    const auto deliver_text = [&](platform::PeerId peer, std::string_view text) {
        std::vector<std::uint8_t> bytes;
        if (core::write_command(bytes, text).ok())
            endpoint->listener.on_data_received(peer, bytes);
    };
    for (platform::PeerId peer : {kAlice, kBob}) {
        endpoint->connect_peer(peer);
        deliver_text(peer, peer == kAlice ? "MyNameInfo:alice" : "MyNameInfo:bob");
    }

    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::uint8_t flags = data[at];
        const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
        const std::span<const std::uint8_t> content(data + at + 2, length);
        const std::string_view text(reinterpret_cast<const char*>(content.data()), content.size());
        at += 2 + length;

        const platform::PeerId peer = (flags & 1) ? kBob : kAlice;
        clock.advance(std::chrono::seconds(flags >> 3));
        game.poll_wait(std::chrono::milliseconds(0));
        if (!endpoint->is_connected(peer))
            continue;
        // The entry server's table reads the same text; its parser must hold as well.
        (void)server::parse_command(text, server::entry_commands());
        if (flags & 4) {
            std::vector<std::uint8_t> bytes;
            if (core::write_record(bytes, room_record(text, peer == kAlice ? "alice" : "bob")).ok())
                endpoint->listener.on_data_received(peer, bytes);
        } else if (flags & 2) {
            endpoint->listener.on_data_received(peer, content);
        } else {
            deliver_text(peer, text);
        }
    }
    game.poll_wait(std::chrono::milliseconds(0));
    game.shutdown();
    return 0;
}
