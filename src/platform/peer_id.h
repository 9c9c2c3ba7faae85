#pragma once
// Peers of a transport endpoint are named by a small number, so that layers above the transport can
// pass a "sending peer" around without seeing the networking library.

#include <cstdint>

namespace durak::platform {

using PeerId = std::uint32_t;

// No peer: not connected yet, or no longer.
inline constexpr PeerId kNoPeer = 0;

} // namespace durak::platform
