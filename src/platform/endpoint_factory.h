#pragma once
// Where connections get their endpoint. The game runs on ENet, with the link time-outs of an
// installed LinkTimeouts service (the deployment's); a test installs a factory of its own
// (Engine::set_service) to hand the game connection a scripted endpoint instead.

#include <functional>
#include <memory>

#include "platform/endpoint.h"
#include "platform/engine.h"

namespace durak::platform {

struct EndpointFactory {
    std::function<std::unique_ptr<Endpoint>(EndpointListener&)> make;
};

// The installed factory's endpoint, or an ENet one.
inline std::unique_ptr<Endpoint> make_endpoint(Engine& engine, EndpointListener& listener)
{
    if (auto* factory = engine.find_service<EndpointFactory>(); factory && factory->make)
        return factory->make(listener);
    EndpointOptions options;
    if (const auto* link = engine.find_service<LinkTimeouts>())
        options.link = *link;
    return create_enet_endpoint(listener, options);
}

} // namespace durak::platform
