#pragma once
// The panel the table shows while its game connection is away (table/reconnect_overlay.h).

#include "platform/engine.h"

namespace durak::scenes {

// Made over everything else of the table on `canvas`, hidden until the connection is lost.
void make_reconnect_overlay(platform::Node& canvas);

} // namespace durak::scenes
