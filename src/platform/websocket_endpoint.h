#pragma once
// The WebSocket transport, for players whose browser cannot speak UDP: the same Endpoint as the
// ENet one, one binary WebSocket message per message, the key and the protocol marker proved in
// the first exchange. Its contract on the wire is in docs/transport.md ("Over WebSocket").
//
//   auto port = open_websocket_port("0.0.0.0", 8443);          // a server: one TCP port, many paths
//   auto entry = create_websocket_endpoint(listener, {}, {"/entry", *port});
//   entry->start_server(settings);                            // settings.key, the handshake limits
//   auto client = create_websocket_endpoint(listener, {}, {"/game", nullptr});
//   client->start();
//   client->connect("203.0.113.7", 8443, key);                // ws://203.0.113.7:8443/game
//
// Endpoints on one port share its I/O: all of them are polled from one thread. Natively the work
// is done by Boost.Beast; in a browser by the browser's own WebSocket (emscripten/websocket.h).

#include <memory>
#include <string>
#include <string_view>

#include "platform/endpoint.h"

namespace durak::platform {

// The paths of the two servers on one WebSocket port.
inline constexpr const char* kEntryPath = "/entry";
inline constexpr const char* kGamePath = "/game";

// A listening TCP port whose WebSocket upgrades are handed to the endpoint serving their path.
class WebSocketPort {
public:
    virtual ~WebSocketPort() = default;
    virtual std::uint16_t port() const = 0;   // the bound port
};

// Opens a port on an IPv4 address; 0 takes any free port.
Result<std::shared_ptr<WebSocketPort>> open_websocket_port(std::string_view address, std::uint16_t port);

struct WebSocketOptions {
    std::string path = "/";                  // client: the path asked for; server: the path served
    std::shared_ptr<WebSocketPort> port;     // server: the port shared with other paths; empty: a
                                             // port of its own on the settings' address and port
    bool secure = false;                     // client in a browser: wss:// (TLS at the server's proxy)
};

// A WebSocket endpoint, stopped; `listener` must outlive it.
std::unique_ptr<Endpoint> create_websocket_endpoint(EndpointListener& listener, EndpointOptions options = {},
                                                    WebSocketOptions websocket = {});

} // namespace durak::platform
