#include "platform/data_dir.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include <sys/stat.h>
#include <sys/types.h>

namespace durak::platform {

namespace {

constexpr const char* kAppDirName = "durak";

// An unset and an empty variable mean the same: the default applies.
const char* non_empty_env(const char* name)
{
    const char* value = std::getenv(name);
    return (value != nullptr && *value != '\0') ? value : nullptr;
}

Status make_one_dir(const std::filesystem::path& dir)
{
    if (::mkdir(dir.c_str(), 0700) == 0) {
        return ok_status();
    }
    const int mkdir_error = errno;
    // Either it was already there, or mkdir refused for another reason while something of that
    // name exists (a read-only parent reports EROFS or EACCES even for an existing entry).
    struct stat info {};
    if (::stat(dir.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            return ok_status();
        }
        return Error{"data directory: " + dir.string() + " exists and is not a directory"};
    }
    return Error{"data directory: cannot create " + dir.string() + ": " + std::strerror(mkdir_error)};
}

} // namespace

Result<std::filesystem::path> locate_data_dir(const std::filesystem::path& override_dir)
{
    if (!override_dir.empty()) {
        std::error_code error;
        std::filesystem::path absolute = std::filesystem::absolute(override_dir, error);
        if (error) {
            return Error{"data directory: cannot resolve " + override_dir.string() + ": " + error.message()};
        }
        return absolute.lexically_normal();
    }
    // The base directory conventions say a relative value is invalid and must be ignored.
    if (const char* xdg = non_empty_env("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
        return (std::filesystem::path(xdg) / kAppDirName).lexically_normal();
    }
    if (const char* home = non_empty_env("HOME"); home != nullptr && home[0] == '/') {
        return (std::filesystem::path(home) / ".local" / "share" / kAppDirName).lexically_normal();
    }
    return Error{"data directory: neither XDG_DATA_HOME nor HOME is an absolute path"};
}

Status create_data_dir(const std::filesystem::path& dir)
{
    if (dir.empty()) {
        return Error{"data directory: empty path"};
    }
    // Walk down from the root so that every directory we create gets 0700, not just the last one.
    std::filesystem::path prefix;
    for (const std::filesystem::path& part : dir.lexically_normal()) {
        if (part.empty()) {
            continue; // the empty last element of a path that ends in '/'
        }
        prefix /= part;
        if (part == prefix.root_path() || part == "." || part == "..") {
            continue;
        }
        if (Status made = make_one_dir(prefix); !made) {
            return made;
        }
    }
    return ok_status();
}

Result<std::filesystem::path> open_data_dir(const std::filesystem::path& override_dir)
{
    Result<std::filesystem::path> dir = locate_data_dir(override_dir);
    if (!dir) {
        return dir;
    }
    if (Status made = create_data_dir(*dir); !made) {
        return Error{made.error()};
    }
    return dir;
}

} // namespace durak::platform
