#pragma once
// Whole-file reading and crash-safe whole-file writing, for everything the client keeps on disk
// (preferences, saved games, achievement progress). A write replaces the file in one step: after a
// crash at any moment the file holds either its old or its new content, never a mix and never
// nothing. Errors are returned, not logged: the caller knows what the file is and says so.

#include "platform/result.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace durak::platform {

// --- Writing ----------------------------------------------------------------------------------

// Test seam: where write_file_atomic gives up as if the process had died there.
enum class SimulatedCrash {
    None,
    BeforeRename, // the temporary file is complete and synced, the target not yet replaced
};

// Writes `content` to a new temporary file next to `path`, syncs it, renames it over `path` and
// syncs the directory. The new file has mode 0600. The directory must exist. On failure the old
// file is untouched and the temporary file is removed; a simulated crash leaves the temporary file
// behind, as a real one would, and reports an error because nothing was replaced. Leftover
// temporary files have unique names and never get in the way of a later write.
Status write_file_atomic(const std::filesystem::path& path, std::string_view content,
                         SimulatedCrash crash = SimulatedCrash::None);

// --- Reading ----------------------------------------------------------------------------------

// The whole content of `path`; std::nullopt when there is no such file (nor its directory).
// Anything else that keeps the file from being read (a directory, no permission, an I/O error)
// is an error.
Result<std::optional<std::string>> read_file(const std::filesystem::path& path);

} // namespace durak::platform
