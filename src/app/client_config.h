#pragma once
// Which servers the client talks to, from the configuration file, the command line and the
// environment, in that order of strength: a flag beats the file, and the keys come only from the
// file or the environment (never from the command line, where other users could read them).

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/options.h"
#include "core/deployment_config.h"
#include "platform/result.h"

namespace durak::app {

using Environment = std::function<std::optional<std::string>(const char* name)>;

// The process environment.
Environment process_environment();

// The configuration: --config FILE, or DATA/config.json when it exists, or the defaults of the local
// game; then --game / --entry and DURAK_GAME_KEY / DURAK_ENTRY_KEY. Naming a server on the command
// line means it is not the local game.
platform::Result<core::DeploymentConfig> resolve_config(const Options& options, const std::filesystem::path& data_dir,
                                                        const Environment& environment);

} // namespace durak::app
