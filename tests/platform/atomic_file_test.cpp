/*
 * Checks file writing that replaces a content whole or not at all, and the choice and creation of
 * the data directory. The tests work on the real file system, inside a temporary directory that a
 * fixture makes for each test. Contents are read back through the platform's own reader, while
 * directory listings and modes are taken straight from the system, so leftovers and permissions
 * are judged independently of the code under test. The data directory tests build on the same
 * fixture and steer the lookup through environment variables.
 */
#include "platform/atomic_file.h"
#include "platform/data_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace durak::platform {
namespace {

namespace fs = std::filesystem;

// A fresh directory per test, removed afterwards.
class TempDirTest : public ::testing::Test {
protected:
    // mkdtemp replaces the X's in the buffer it is given, so the pattern must be a writable
    // string, and it holds the real name only after the call.
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "durak-file-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override
    {
        // With an error code remove_all does not throw, so a failed clean-up cannot turn into a
        // test failure.
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    const fs::path& dir() const { return m_dir; }

    // Everything in the directory, so a test can see what a write left behind.
    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(m_dir)) {
            names.push_back(entry.path().filename().string());
        }
        // Directory iteration has no fixed order; sorting lets tests compare the whole list.
        std::sort(names.begin(), names.end());
        return names;
    }

    // A missing file gives nullopt and leaves the test passing. A read error gives nullopt too but
    // records a failure, so the two cannot be confused.
    std::optional<std::string> content(const fs::path& path) const
    {
        Result<std::optional<std::string>> read = read_file(path);
        EXPECT_TRUE(read) << (read ? "" : read.error());
        return read ? *read : std::nullopt;
    }

private:
    fs::path m_dir;
};

// The mask drops the file type that st_mode also carries and keeps the permission bits with
// setuid, setgid and sticky, so the result compares directly with 0600 or 0700.
unsigned mode_of(const fs::path& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// --- Atomic writing and reading ---------------------------------------------------------------

using AtomicFileTest = TempDirTest;

TEST_F(AtomicFileTest, WritesAndReadsBackAnyContentExactly)
{
    using namespace std::string_literals;
    std::string large(1 << 20, '\0');
    for (std::size_t i = 0; i < large.size(); ++i) {
        // i * 7 alone would repeat every 256 bytes. Adding i / 251 shifts the pattern, so byte 0
        // is 0 but byte 256 is 1, and a lost or doubled block would show.
        large[i] = static_cast<char>(i * 7 + i / 251);
    }
    // The s suffix keeps the NULs; a plain literal would end at its first byte and test an empty
    // string.
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"Cyrillic", "Соединение потеряно"},
        {"binary with NULs", "\0a\0\xff\n\r"s},
        {"one mebibyte", large},
    };
    // All cases share one path, so from the second on each write replaces an existing file.
    const fs::path path = dir() / "file.bin";
    for (const auto& [name, text] : cases) {
        ASSERT_TRUE(write_file_atomic(path, text)) << name;
        EXPECT_EQ(content(path), text) << name;
    }
    // Replacing a long content by a short one leaves no tail of the old one, and no temporary files.
    ASSERT_TRUE(write_file_atomic(path, "short"));
    EXPECT_EQ(content(path), "short");
    EXPECT_EQ(entries(), std::vector<std::string>{"file.bin"});
    // Only the owner may read or write the file.
    EXPECT_EQ(mode_of(path), 0600u);
}

// The simulated crash stops after the temporary file is complete but before it takes the target's
// name, the last moment at which the old content must still be whole.
TEST_F(AtomicFileTest, CrashBeforeRenameKeepsThePreviousContent)
{
    const fs::path path = dir() / "save.json";
    ASSERT_TRUE(write_file_atomic(path, "old"));

    Status crashed = write_file_atomic(path, "new", SimulatedCrash::BeforeRename);
    EXPECT_FALSE(crashed);
    EXPECT_EQ(content(path), "old");
    // The complete temporary file is what a real crash would leave behind.
    const std::vector<std::string> after_crash = entries();
    // Must stop the test on failure, as the next line indexes both entries.
    ASSERT_EQ(after_crash.size(), 2u);
    // The temporary file's name is not fixed, so it is found as the entry that is not the target.
    const fs::path stale = dir() / (after_crash[0] == "save.json" ? after_crash[1] : after_crash[0]);
    EXPECT_EQ(content(stale), "new");

    // The stale file neither blocks the next write nor gets read in place of the target.
    ASSERT_TRUE(write_file_atomic(path, "newer"));
    EXPECT_EQ(content(path), "newer");
    // Still holding "new" shows that the later write used a temporary file of its own and did not
    // reuse this one.
    EXPECT_EQ(content(stale), "new");
}

// nullopt and an empty string are different results here, so a target created empty before the
// rename would fail the check.
TEST_F(AtomicFileTest, CrashOnTheFirstWriteLeavesNoFileRatherThanAnEmptyOne)
{
    const fs::path path = dir() / "progress.json";
    EXPECT_FALSE(write_file_atomic(path, "first", SimulatedCrash::BeforeRename));
    EXPECT_EQ(content(path), std::nullopt);
}

// Three ways to fail: the target is a directory, its parent does not exist, and the path ends in a
// separator and so names no file. The final listing also shows that the missing parent was not
// created on the way.
TEST_F(AtomicFileTest, FailedWritesChangeNothingAndLeaveNoTemporaryFile)
{
    const fs::path target_dir = dir() / "a directory";
    fs::create_directory(target_dir);
    ASSERT_TRUE(write_file_atomic(target_dir / "inside", "kept"));

    Status onto_directory = write_file_atomic(target_dir, "x");
    EXPECT_FALSE(onto_directory);
    EXPECT_EQ(content(target_dir / "inside"), "kept");

    Status into_missing_dir = write_file_atomic(dir() / "missing" / "file", "x");
    EXPECT_FALSE(into_missing_dir);

    Status no_file_name = write_file_atomic(dir() / "", "x");
    EXPECT_FALSE(no_file_name);

    EXPECT_EQ(entries(), std::vector<std::string>{"a directory"});
}

// The outer result tells whether reading worked, the inner optional whether the file exists. A
// missing parent directory counts as a missing file, and an empty file gives an empty string, not
// nullopt.
TEST_F(AtomicFileTest, ReadTellsAMissingFileFromOneThatCannotBeRead)
{
    Result<std::optional<std::string>> missing = read_file(dir() / "absent");
    ASSERT_TRUE(missing) << missing.error();
    EXPECT_EQ(*missing, std::nullopt);

    Result<std::optional<std::string>> missing_dir = read_file(dir() / "absent" / "file");
    ASSERT_TRUE(missing_dir) << missing_dir.error();
    EXPECT_EQ(*missing_dir, std::nullopt);

    ASSERT_TRUE(write_file_atomic(dir() / "empty", ""));
    Result<std::optional<std::string>> empty = read_file(dir() / "empty");
    ASSERT_TRUE(empty) << empty.error();
    EXPECT_EQ(*empty, std::string());

    Result<std::optional<std::string>> directory = read_file(dir());
    EXPECT_FALSE(directory);
    // A path through a file is not "missing": something is in the way.
    Result<std::optional<std::string>> through_file = read_file(dir() / "empty" / "file");
    EXPECT_FALSE(through_file);
}

// --- The data directory -----------------------------------------------------------------------

// Sets environment variables for one test and puts the old values back.
class DataDirTest : public TempDirTest {
protected:
    void TearDown() override
    {
        for (const auto& [name, value] : m_saved) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
        TempDirTest::TearDown();
    }

    void set_env(const std::string& name, const char* value)
    {
        // getenv points into the environment, which the change below may overwrite, so the old
        // value is copied into a string first. A null value unsets the variable, which is not the
        // same as setting it to "".
        const char* old = std::getenv(name.c_str());
        m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value) {
            ::setenv(name.c_str(), value, 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// The name "durak" is added to the XDG base and to .local/share under HOME, but an override is
// used exactly as given. An empty or relative XDG_DATA_HOME falls through to HOME; a relative HOME
// has nothing after it and is an error.
TEST_F(DataDirTest, LocatesTheOverrideThenXdgDataHomeThenHome)
{
    struct Case {
        const char* name;
        const char* xdg;
        const char* home;
        fs::path override_dir;
        std::optional<fs::path> expected; // nullopt: an error
    };
    const Case cases[] = {
        {"XDG_DATA_HOME", "/xdg/data", "/home/p", {}, fs::path("/xdg/data/durak")},
        {"unset XDG_DATA_HOME", nullptr, "/home/p", {}, fs::path("/home/p/.local/share/durak")},
        {"empty XDG_DATA_HOME", "", "/home/p", {}, fs::path("/home/p/.local/share/durak")},
        {"relative XDG_DATA_HOME is ignored", "data", "/home/p", {}, fs::path("/home/p/.local/share/durak")},
        {"override beats both", "/xdg/data", "/home/p", "/tmp/elsewhere", fs::path("/tmp/elsewhere")},
        {"no usable base", nullptr, nullptr, {}, std::nullopt},
        {"relative HOME", nullptr, "home", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        // Both variables are set for each case, with nullptr unsetting them, so no case inherits
        // the one before.
        set_env("XDG_DATA_HOME", c.xdg);
        set_env("HOME", c.home);
        Result<fs::path> located = locate_data_dir(c.override_dir);
        if (c.expected) {
            ASSERT_TRUE(located) << c.name << ": " << located.error();
            EXPECT_EQ(*located, *c.expected) << c.name;
        } else {
            EXPECT_FALSE(located) << c.name;
        }
    }
    // A relative override is taken from the working directory of the moment.
    Result<fs::path> relative = locate_data_dir("some/dir");
    ASSERT_TRUE(relative) << relative.error();
    // The last case left no usable base in the environment, so this path can only come from the
    // override.
    EXPECT_EQ(*relative, fs::current_path() / "some/dir");
}

TEST_F(DataDirTest, CreatesTheDirectoryAndMissingParentsPrivately)
{
    // "share" does not exist yet, so opening has to create two levels, and both are checked for
    // mode 0700.
    set_env("XDG_DATA_HOME", (dir() / "share").c_str());
    Result<fs::path> opened = open_data_dir();
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(*opened, dir() / "share" / "durak");
    EXPECT_TRUE(fs::is_directory(*opened));
    EXPECT_EQ(mode_of(dir() / "share"), 0700u);
    EXPECT_EQ(mode_of(*opened), 0700u);

    // Opening again is fine, and an existing directory keeps the mode it has.
    fs::permissions(*opened, fs::perms(0750));
    Result<fs::path> again = open_data_dir();
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(mode_of(*opened), 0750u);
}

// The file stands once as the directory itself and once as its parent. Both must fail without
// replacing it, which its unchanged content confirms.
TEST_F(DataDirTest, RefusesAPathThroughAFile)
{
    ASSERT_TRUE(write_file_atomic(dir() / "file", "x"));
    Result<fs::path> on_file = open_data_dir(dir() / "file");
    EXPECT_FALSE(on_file);
    Result<fs::path> under_file = open_data_dir(dir() / "file" / "durak");
    EXPECT_FALSE(under_file);
    EXPECT_EQ(content(dir() / "file"), "x");
}

} // namespace
} // namespace durak::platform
