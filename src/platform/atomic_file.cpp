#include "platform/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace durak::platform {

namespace {

std::string describe(const std::string& what, const std::filesystem::path& path, int error)
{
    return what + " " + path.string() + ": " + std::strerror(error);
}

// Closes on every path out, so an early return never leaks the descriptor.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return m_fd; }
    // Closes now and reports the result: for a file being written, close can be the first call to
    // see a deferred write error.
    int close_now()
    {
        const int result = ::close(m_fd);
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};

bool write_all(int fd, std::string_view content)
{
    while (!content.empty()) {
        const ssize_t written = ::write(fd, content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

int fsync_retrying(int fd)
{
    int result = 0;
    do {
        result = ::fsync(fd);
    } while (result != 0 && errno == EINTR);
    return result;
}

// The rename is only durable once the directory entry itself has reached the disk.
Status sync_directory(const std::filesystem::path& dir)
{
    FileDescriptor fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) {
        return Error{describe("cannot open directory", dir, errno)};
    }
    if (fsync_retrying(fd.get()) != 0) {
        return Error{describe("cannot sync directory", dir, errno)};
    }
    return ok_status();
}

} // namespace

Status write_file_atomic(const std::filesystem::path& path, std::string_view content, SimulatedCrash crash)
{
    if (!path.has_filename()) {
        return Error{"cannot write " + path.string() + ": not a file name"};
    }
    const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");

    // Same directory, so the rename stays within one file system and is atomic. The random
    // suffix keeps a temporary file left by a crash from colliding with the next write.
    std::string temp_leaf = ".";
    temp_leaf.append(path.filename().string()).append(".tmp-XXXXXX");
    std::string temp_name = (dir / temp_leaf).string();
    FileDescriptor fd(::mkostemp(temp_name.data(), O_CLOEXEC));
    if (fd.get() < 0) {
        return Error{describe("cannot create a temporary file for", path, errno)};
    }
    const std::filesystem::path temp_path = temp_name;
    auto give_up = [&](const std::string& what) -> Status {
        const int error = errno;
        if (fd.get() >= 0) {
            fd.close_now();
        }
        ::unlink(temp_path.c_str());
        return Error{describe(what, path, error)};
    };

    if (!write_all(fd.get(), content)) {
        return give_up("cannot write");
    }
    if (fsync_retrying(fd.get()) != 0) {
        return give_up("cannot sync");
    }
    if (fd.close_now() != 0) {
        return give_up("cannot close");
    }
    if (crash == SimulatedCrash::BeforeRename) {
        return Error{"simulated crash before replacing " + path.string()};
    }
    if (::rename(temp_path.c_str(), path.c_str()) != 0) {
        return give_up("cannot replace");
    }
    // The new content is in place; a failure here only means it might not survive a power cut.
    return sync_directory(dir);
}

Result<std::optional<std::string>> read_file(const std::filesystem::path& path)
{
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT) {
            return std::optional<std::string>{};
        }
        return Error{describe("cannot open", path, errno)};
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        return Error{describe("cannot inspect", path, errno)};
    }
    if (!S_ISREG(info.st_mode)) {
        return Error{"cannot read " + path.string() + ": not a regular file"};
    }

    std::string content;
    // The size is only a hint: the file may change while it is read, so read to the end.
    content.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[16 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Error{describe("cannot read", path, errno)};
        }
        if (got == 0) {
            break;
        }
        content.append(buffer, static_cast<std::size_t>(got));
    }
    return std::optional<std::string>(std::move(content));
}

} // namespace durak::platform
