#pragma once
// Where connections get their endpoint. The game runs on ENet, with the link time-outs of an
// installed LinkTimeouts service (the deployment's), and in a browser on WebSocket, where the entry
// and the game server are two paths of one address (and wss:// when an installed WebSocketOptions
// service says so); a test installs a factory of its own (Engine::set_service) to hand the game
// connection a scripted endpoint instead.

#include <functional>
#include <memory>

#include "platform/endpoint.h"
#include "platform/engine.h"
#include "platform/websocket_endpoint.h"

namespace durak::platform {

struct EndpointFactory {
    std::function<std::unique_ptr<Endpoint>(EndpointListener&)> make;
};

// Which server a connection goes to.
enum class ServerRole { Entry, Game };

// The installed factory's endpoint, or the platform's own.
inline std::unique_ptr<Endpoint> make_endpoint(Engine& engine, EndpointListener& listener, ServerRole role)
{
    if (auto* factory = engine.find_service<EndpointFactory>(); factory && factory->make)
        return factory->make(listener);
    EndpointOptions options;
    if (const auto* link = engine.find_service<LinkTimeouts>())
        options.link = *link;
#ifdef __EMSCRIPTEN__
    WebSocketOptions websocket{role == ServerRole::Entry ? kEntryPath : kGamePath, nullptr, false};
    if (const auto* page = engine.find_service<WebSocketOptions>())
        websocket.secure = page->secure;
    return create_websocket_endpoint(listener, options, std::move(websocket));
#else
    (void)role;
    return create_enet_endpoint(listener, options);
#endif
}

} // namespace durak::platform
