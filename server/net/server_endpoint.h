#pragma once
// The endpoint a server serves its role on: ENet on the role's UDP address and, when the server
// has a WebSocket port, the same role at its path on that port too, both through one listener, so
// that browser players and desktop players meet at the same tables (docs/transport.md).

#include <memory>
#include <string>

#include "platform/endpoint.h"
#include "platform/websocket_endpoint.h"

namespace durak::server {

using platform::kEntryPath;
using platform::kGamePath;

// `websocket` empty: ENet alone.
std::unique_ptr<platform::Endpoint> make_server_endpoint(platform::EndpointListener& listener,
                                                         const platform::EndpointOptions& options,
                                                         std::shared_ptr<platform::WebSocketPort> websocket,
                                                         const std::string& path);

} // namespace durak::server
