/*
 * Builds the endpoint for one server role: plain ENet without a WebSocket port, otherwise a
 * combined endpoint that is given one factory per transport.
 */
#include "server/net/server_endpoint.h"

#include "platform/combined_endpoint.h"

namespace durak::server {

std::unique_ptr<platform::Endpoint> make_server_endpoint(platform::EndpointListener& listener,
                                                         const platform::EndpointOptions& options,
                                                         std::shared_ptr<platform::WebSocketPort> websocket,
                                                         const std::string& path)
{
    if (!websocket)
        return platform::create_enet_endpoint(listener, options);
    // Capturing by value frees the factories from the caller's references and shares ownership of
    // the port. Each transport is built on the `inner` listener it is handed.
    return platform::create_combined_endpoint(
        listener, {[options](platform::EndpointListener& inner) { return platform::create_enet_endpoint(inner, options); },
                   [options, websocket, path](platform::EndpointListener& inner) {
                       return platform::create_websocket_endpoint(inner, options, {path, websocket});
                   }});
}

} // namespace durak::server
