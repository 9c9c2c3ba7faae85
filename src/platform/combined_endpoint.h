#pragma once
// Several endpoints as one: a server that takes players over ENet and over WebSocket alike serves
// them all through one listener, and peers of either kind sit at one table. Each inner endpoint has
// ids of its own that would collide, so the combined endpoint names every peer anew.
//
//   auto endpoint = create_combined_endpoint(listener, {
//       [](EndpointListener& inner) { return create_enet_endpoint(inner); },
//       [port](EndpointListener& inner) { return create_websocket_endpoint(inner, {}, {"/game", port}); }});
//   endpoint->start_server(settings);   // every inner endpoint with the same key and limits
//
// The first inner endpoint is the main one: its port is local_port(), a client-mode connect goes
// through it, and poll_wait() waits on it (the others are polled without waiting).

#include <functional>
#include <memory>
#include <vector>

#include "platform/endpoint.h"

namespace durak::platform {

using EndpointMaker = std::function<std::unique_ptr<Endpoint>(EndpointListener&)>;

// At least one maker; `listener` must outlive the endpoint.
std::unique_ptr<Endpoint> create_combined_endpoint(EndpointListener& listener, std::vector<EndpointMaker> makers);

} // namespace durak::platform
