/*
 * Builds the client's configuration in layers, each written over the one before: defaults, a file,
 * server addresses from the flags, keys from the environment. The first failure ends it with an
 * error. The environment comes in as a function, so a caller can pass its own in place of the
 * process's.
 */
#include "app/client_config.h"

#include <cstdlib>
#include <system_error>

namespace durak::app {

using platform::Error;

Environment process_environment()
{
    return [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        // A variable set to nothing comes back as an empty text, not as absent, and so still
        // replaces a key.
        if (!value)
            return std::nullopt;
        return std::string(value);
    };
}

platform::Result<core::DeploymentConfig> resolve_config(const Options& options, const std::filesystem::path& data_dir,
                                                        const Environment& environment)
{
    core::DeploymentConfig config;
    std::filesystem::path file = options.config;
    if (file.empty()) {
        std::error_code ec;
        std::filesystem::path beside = data_dir / "config.json";
        if (std::filesystem::exists(beside, ec))
            file = beside;
    }
    if (!file.empty()) {
        auto loaded = core::load_deployment_config(file);
        if (!loaded)
            return Error{loaded.error()};
        // Replaces the whole configuration, so flags and keys must be applied after it.
        config = *loaded;
    }
    if (!options.game.empty()) {
        if (auto status = core::parse_host_port(options.game, config.game); !status)
            return Error{"--game: " + status.error()};
        config.local_game = false;
    }
    if (!options.entry.empty()) {
        if (auto status = core::parse_host_port(options.entry, config.entry); !status)
            return Error{"--entry: " + status.error()};
        config.local_game = false;
    }
    if (auto key = environment("DURAK_GAME_KEY"))
        config.game.key = *key;
    if (auto key = environment("DURAK_ENTRY_KEY"))
        config.entry.key = *key;
    return config;
}

} // namespace durak::app
