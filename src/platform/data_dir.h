#pragma once
// The data directory: where the client keeps what it remembers on this device (preferences, saved
// games, achievement progress). It is $XDG_DATA_HOME/durak, or ~/.local/share/durak when that is not
// set; the program (its --data option) and tests (a temporary directory) pass their own instead.

#include "platform/result.h"

#include <filesystem>

namespace durak::platform {

// --- Finding it -------------------------------------------------------------------------------

// The directory to use, without touching the disk: `override_dir` made absolute when it is not
// empty, else $XDG_DATA_HOME/durak when that is an absolute path, else $HOME/.local/share/durak.
// Fails only when neither variable gives a usable base.
Result<std::filesystem::path> locate_data_dir(const std::filesystem::path& override_dir = {});

// --- Creating it ------------------------------------------------------------------------------

// Creates `dir` and every missing parent with mode 0700, so nobody else on the machine can read the
// player's data; a directory that already exists is left as it is. Fails when a component exists
// and is not a directory, or cannot be created.
Status create_data_dir(const std::filesystem::path& dir);

// locate_data_dir followed by create_data_dir: what the program calls once at start. Errors are
// returned, not logged; the caller says what it does instead.
Result<std::filesystem::path> open_data_dir(const std::filesystem::path& override_dir = {});

} // namespace durak::platform
