#pragma once
// Watching a running table (ours; docs/server-protocol.md, "Spectators"): "WatchRoom:" code ":"
// own name starts, "StopWatching" ends. The server answers kWatchingNotice + code and then sends
// the table as nobody's view; everybody at the table hears kSpectatorsNotice + how many watch.

#include <string_view>

namespace durak::core {

inline constexpr std::string_view kWatchingNotice = "Watching:";     // + the room's code
inline constexpr std::string_view kSpectatorsNotice = "Spectators:"; // + how many watch
inline constexpr int kMaxSpectators = 20;

} // namespace durak::core
