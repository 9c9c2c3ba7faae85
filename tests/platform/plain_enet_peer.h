#pragma once
// Peers written with plain ENet calls from docs/transport.md alone, none of our endpoint's code:
// if our endpoint and these disagree, one of them breaks the documented contract.

#include <enet/enet.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace durak::platform::testing {

namespace contract {
inline constexpr enet_uint32 kMarker = 0x44524B01;
inline constexpr std::size_t kChannels = 2;
inline constexpr enet_uint8 kMessages = 0;
inline constexpr enet_uint8 kHandshake = 1;
inline constexpr enet_uint32 kRejected = 1;
inline constexpr enet_uint32 kClosed = 2;
} // namespace contract

inline ENetAddress loopback(enet_uint16 port)
{
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = port;
    return address;
}

inline std::vector<std::uint8_t> wire_string(std::string_view text)
{
    auto n = static_cast<std::uint32_t>(text.size());
    std::vector<std::uint8_t> bytes(4 + text.size());
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>(n >> (8 * i));
    std::memcpy(bytes.data() + 4, text.data(), text.size());
    return bytes;
}

inline void send_reliable(ENetPeer* peer, enet_uint8 channel, const std::vector<std::uint8_t>& bytes)
{
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
    if (enet_peer_send(peer, channel, packet) < 0)
        enet_packet_destroy(packet);
}

struct PlainMessage {
    enet_uint8 channel;
    std::vector<std::uint8_t> bytes;
};

// Services a host for up to `wait_ms` and records what it reports; shared by both plain peers.
struct PlainHost {
    ENetHost* host = nullptr;
    std::vector<PlainMessage> received;
    std::optional<enet_uint32> disconnect_data;
    bool enet_connected = false;

    PlainHost() { enet_initialize(); }
    ~PlainHost() { destroy(); }
    PlainHost(const PlainHost&) = delete;
    PlainHost& operator=(const PlainHost&) = delete;

    // Vanishes without telling anyone, like a process that was killed.
    void destroy()
    {
        if (host)
            enet_host_destroy(host);
        host = nullptr;
    }
};

// A client that speaks the contract step by step, so a test can also break it on purpose.
class PlainClient : public PlainHost {
public:
    PlainClient() { host = enet_host_create(nullptr, 1, contract::kChannels, 0, 0); }

    void connect(enet_uint16 port, enet_uint32 marker = contract::kMarker, std::size_t channels = contract::kChannels)
    {
        ENetAddress server = loopback(port);
        peer = enet_host_connect(host, &server, channels, marker);
    }

    // Step 3 of the handshake; done on ENet's connect event unless `present_key_on_connect` is false.
    void present_key(std::string_view key) { send_reliable(peer, contract::kHandshake, wire_string(key)); }

    bool accepted() const
    {
        for (const auto& message : received)
            if (message.channel == contract::kHandshake && message.bytes == std::vector<std::uint8_t>{1})
                return true;
        return false;
    }

    std::vector<std::vector<std::uint8_t>> messages() const
    {
        std::vector<std::vector<std::uint8_t>> all;
        for (const auto& message : received)
            if (message.channel == contract::kMessages)
                all.push_back(message.bytes);
        return all;
    }

    void service(enet_uint32 wait_ms = 1)
    {
        if (!host)
            return;
        ENetEvent event;
        int result = enet_host_service(host, &event, wait_ms);
        while (result > 0) {
            if (event.type == ENET_EVENT_TYPE_CONNECT) {
                enet_connected = true;
                if (present_key_on_connect)
                    present_key(key);
            } else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
                disconnect_data = event.data;
                peer = nullptr;
            } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                received.push_back({event.channelID, {event.packet->data, event.packet->data + event.packet->dataLength}});
                enet_packet_destroy(event.packet);
            }
            result = enet_host_service(host, &event, 0);
        }
    }

    ENetPeer* peer = nullptr;
    std::string key;
    bool present_key_on_connect = true;
};

// What a plain server answers to a client's key handshake.
enum class PlainAnswer {
    Accept,       // the byte 01
    WrongByte,    // a byte 00: not the documented answer
    Reject,       // disconnect with data 1
    Silence,      // no answer at all
};

// A server on 127.0.0.1 and an ephemeral port that keeps the contract, as far as the test lets it.
class PlainServer : public PlainHost {
public:
    explicit PlainServer(std::string key_) : key(std::move(key_))
    {
        ENetAddress address = loopback(0);
        host = enet_host_create(&address, 8, contract::kChannels, 0, 0);
    }

    enet_uint16 port() const { return host->address.port; }

    void service(enet_uint32 wait_ms = 1)
    {
        if (!host)
            return;
        ENetEvent event;
        int result = enet_host_service(host, &event, wait_ms);
        while (result > 0) {
            if (event.type == ENET_EVENT_TYPE_CONNECT) {
                enet_connected = true;
                if (event.data != contract::kMarker)
                    enet_peer_disconnect(event.peer, contract::kRejected);
                else
                    peer = event.peer;
            } else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
                disconnect_data = event.data;
                peer = nullptr;
            } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                PlainMessage message{event.channelID, {event.packet->data, event.packet->data + event.packet->dataLength}};
                enet_packet_destroy(event.packet);
                if (message.channel == contract::kHandshake)
                    answer_handshake(event.peer, message.bytes);
                received.push_back(std::move(message));
            }
            result = enet_host_service(host, &event, 0);
        }
    }

    std::vector<std::vector<std::uint8_t>> messages() const
    {
        std::vector<std::vector<std::uint8_t>> all;
        for (const auto& message : received)
            if (message.channel == contract::kMessages)
                all.push_back(message.bytes);
        return all;
    }

    std::string key;
    PlainAnswer answer = PlainAnswer::Accept;
    ENetPeer* peer = nullptr;
    bool key_checked = false;

private:
    void answer_handshake(ENetPeer* from, const std::vector<std::uint8_t>& bytes)
    {
        bool right = bytes == wire_string(key);
        key_checked = true;
        if (!right || answer == PlainAnswer::Reject) {
            enet_peer_disconnect(from, contract::kRejected);
            return;
        }
        if (answer == PlainAnswer::Accept)
            send_reliable(from, contract::kHandshake, {1});
        else if (answer == PlainAnswer::WrongByte)
            send_reliable(from, contract::kHandshake, {0});
    }
};

} // namespace durak::platform::testing
