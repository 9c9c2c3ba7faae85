#pragma once
// A flood of half-open connections for tests of the servers' handshake limits.

#include <enet/enet.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace durak::test_support {

// A UDP socket on 127.0.0.2 that sends ENet connect requests and never answers anything: what a
// flood of half-open connections looks like to the server. Loopback carries all of 127/8, so the
// flood comes from another address than the well-behaved client on 127.0.0.1.
class ConnectFlood {
public:
    ConnectFlood()
    {
        m_socket = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(0x7F000002);
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            if (m_socket >= 0)
                ::close(m_socket);
            m_socket = -1;
        }
    }
    ~ConnectFlood()
    {
        if (m_socket >= 0)
            ::close(m_socket);
    }
    ConnectFlood(const ConnectFlood&) = delete;
    ConnectFlood& operator=(const ConnectFlood&) = delete;

    bool ready() const { return m_socket >= 0; }

    // One ENet connect request, as enet_host_connect sends it, with its own connect id.
    void send_connect(std::uint16_t port, std::uint32_t connect_id)
    {
        std::vector<std::uint8_t> datagram(sizeof(ENetProtocolHeader) + sizeof(ENetProtocolConnect));
        ENetProtocolHeader header{};
        header.peerID = ENET_HOST_TO_NET_16(static_cast<enet_uint16>(int{ENET_PROTOCOL_MAXIMUM_PEER_ID} | int{ENET_PROTOCOL_HEADER_FLAG_SENT_TIME}));
        header.sentTime = ENET_HOST_TO_NET_16(1);
        ENetProtocolConnect command{};
        command.header.command =
            static_cast<enet_uint8>(int{ENET_PROTOCOL_COMMAND_CONNECT} | int{ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE});
        command.header.channelID = 0xFF;
        command.header.reliableSequenceNumber = ENET_HOST_TO_NET_16(1);
        command.outgoingPeerID = ENET_HOST_TO_NET_16(0);
        command.incomingSessionID = 0xFF;
        command.outgoingSessionID = 0xFF;
        command.mtu = ENET_HOST_TO_NET_32(1400);
        command.windowSize = ENET_HOST_TO_NET_32(32768);
        command.channelCount = ENET_HOST_TO_NET_32(2);
        command.packetThrottleInterval = ENET_HOST_TO_NET_32(5000);
        command.packetThrottleAcceleration = ENET_HOST_TO_NET_32(2);
        command.packetThrottleDeceleration = ENET_HOST_TO_NET_32(2);
        command.connectID = connect_id;
        command.data = ENET_HOST_TO_NET_32(0x44524B01);
        std::memcpy(datagram.data(), &header, sizeof header);
        std::memcpy(datagram.data() + sizeof header, &command, sizeof command);
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_addr.s_addr = htonl(0x7F000001);
        server.sin_port = htons(port);
        ::sendto(m_socket, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&server), sizeof server);
    }

private:
    int m_socket = -1;
};

} // namespace durak::test_support
