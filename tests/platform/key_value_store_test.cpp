/*
 * Runs one contract against the in-memory and the file-backed key-value store, then tests what is
 * special to each. The shared cases are typed tests whose Maker builds the store, so they touch it
 * only through the KeyValueStore interface. The file tests prove durability by opening another
 * store on the same directory, often while the first is alive, because that one can learn a value
 * only from the file. Failures are watched through return values and captured log text, since the
 * setters themselves report nothing to their caller.
 */
#include "platform/key_value_store.h"

#include "platform/atomic_file.h"
#include "platform/log.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace durak::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Owns a fresh directory for the length of one test and removes it with its contents. If the
// directory cannot be created, the path stays empty.
class TempDir {
public:
    TempDir()
    {
        // mkdtemp overwrites the six X characters in place, so it needs this writable string. The
        // path is taken over only once the call has succeeded.
        std::string pattern = (fs::temp_directory_path() / "durak-prefs-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            m_path = pattern;
        }
    }
    ~TempDir()
    {
        // The overload with an error code reports a failed removal without throwing, which a
        // destructor must not do.
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

// Counts matches of needle, overlapping ones included, because each search resumes one character
// after the last match: "aa" is found twice in "aaa".
std::size_t count(const std::string& text, std::string_view needle)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
        ++n;
    }
    return n;
}

// Opens the store or records a test failure and returns null. EXPECT is needed here because a
// fatal ASSERT works only in functions returning void; a caller that must stop asserts on the
// pointer.
std::unique_ptr<FileKeyValueStore> open_file_store(const fs::path& dir)
{
    Result<std::unique_ptr<FileKeyValueStore>> opened = FileKeyValueStore::open(dir);
    EXPECT_TRUE(opened) << (opened ? "" : opened.error());
    return opened ? std::move(*opened) : nullptr;
}

// Texts worth storing: Cyrillic, characters JSON must escape, a NUL, the empty text, and an
// empty key.
struct TextCase {
    std::string key;
    std::string value;
};
// The s suffix on the NUL case keeps all 12 bytes; a plain literal would end at "before". The keys
// must differ from those in kInts, since several tests put both tables into one store, and no
// value may equal the fallback texts used there.
const TextCase kTexts[] = {
    {"SaveName", "U2FsdGVkX1+abc/def=="},
    {"Ник", "Игрок №1 — лучший"},
    {"quotes \"and\" \\slashes\\", "{\"not\": \"json\"}\n\t"},
    {"nul", "before\0after"s},
    {"emoji 🂡", "🃏 U+10FFFF: \xf4\x8f\xbf\xbf"},
    {"empty value", ""},
    {"", "empty key"},
};

struct IntCase {
    std::string key;
    int value;
};
// Covers both ends of the int range, and zero, which must not be mistaken for an absent value.
// None of the values is -7, the fallback the tests read with.
const IntCase kInts[] = {{"InfoPanel", 1}, {"aniso", 16}, {"min", INT_MIN}, {"max", INT_MAX}, {"zero", 0}};

// Byte sequences that are not UTF-8, each between valid text so nothing else is at fault.
const std::pair<const char*, std::string> kInvalidUtf8[] = {
    {"lone continuation byte", "a\x80z"},
    {"truncated sequence", "Ник\xd0"},
    {"overlong '/'", "a\xc0\xafz"},
    {"overlong three bytes", "a\xe0\x80\xafz"},
    {"UTF-16 surrogate", "a\xed\xa0\x80z"},
    {"above U+10FFFF", "a\xf4\x90\x80\x80z"},
    {"byte 0xff", "a\xffz"},
};

// --- The contract, for both implementations ---------------------------------------------------

struct MemoryStore {
    // The directory is ignored, but the parameter stays so that both makers can be called alike by
    // the fixture.
    static std::unique_ptr<KeyValueStore> make(const fs::path&) { return std::make_unique<MemoryKeyValueStore>(); }
};
struct FileStore {
    static std::unique_ptr<KeyValueStore> make(const fs::path& dir) { return open_file_store(dir); }
};

// Member order matters: the directory is created before the store that opens in it and removed
// after the store is destroyed. The file store may still write from its destructor, so it needs
// the directory until then.
template <typename Maker>
class KeyValueContractTest : public ::testing::Test {
protected:
    TempDir m_dir;
    std::unique_ptr<KeyValueStore> m_store = Maker::make(m_dir.path());
};

using Implementations = ::testing::Types<MemoryStore, FileStore>;
TYPED_TEST_SUITE(KeyValueContractTest, Implementations);

// Writes everything before checking any stored value, so a key that overwrote another, or was cut
// short at its NUL, would show up in the second round of reads.
TYPED_TEST(KeyValueContractTest, KeepsTextsAndIntegersUnderAnyUtf8Key)
{
    // The base class depends on the template parameter, so its members are found only through
    // this->.
    KeyValueStore& store = *this->m_store;
    for (const TextCase& c : kTexts) {
        EXPECT_FALSE(store.has_key(c.key)) << c.key;
        EXPECT_EQ(store.get_string(c.key, "fallback"), "fallback") << c.key;
        store.set_string(c.key, c.value);
    }
    for (const IntCase& c : kInts) {
        EXPECT_EQ(store.get_int(c.key, -7), -7) << c.key;
        store.set_int(c.key, c.value);
    }
    for (const TextCase& c : kTexts) {
        EXPECT_TRUE(store.has_key(c.key)) << c.key;
        EXPECT_EQ(store.get_string(c.key, "fallback"), c.value) << c.key;
    }
    for (const IntCase& c : kInts) {
        EXPECT_TRUE(store.has_key(c.key)) << c.key;
        EXPECT_EQ(store.get_int(c.key, -7), c.value) << c.key;
    }
    // Without an explicit fallback, an absent key reads as the empty text or as zero.
    EXPECT_EQ(store.get_string("absent"), "");
    EXPECT_EQ(store.get_int("absent"), 0);
}

TYPED_TEST(KeyValueContractTest, ReadingTheOtherKindGivesTheFallback)
{
    KeyValueStore& store = *this->m_store;
    store.set_string("vSync", "1");
    // The text "1" is not converted to a number: the kind must match, or the caller gets its
    // fallback.
    EXPECT_EQ(store.get_int("vSync", 42), 42);
    EXPECT_EQ(store.get_string("vSync", "x"), "1");

    // Setting the other kind replaces the value, it does not sit next to it.
    store.set_int("vSync", 0);
    // The stored 0 must win over the fallback 42, while the text read two lines up as "1" is gone
    // and now yields "x".
    EXPECT_EQ(store.get_int("vSync", 42), 0);
    EXPECT_EQ(store.get_string("vSync", "x"), "x");
    EXPECT_TRUE(store.has_key("vSync"));
}

TYPED_TEST(KeyValueContractTest, DeletesOneKeyOrAll)
{
    KeyValueStore& store = *this->m_store;
    store.set_string("SaveName", "abc");
    store.set_string("SaveTime", "01/02/2024 10:00:00");
    store.set_int("InfoPanel", 1);

    store.delete_key("SaveName");
    // Deleting an absent key is allowed and must leave the others alone, which the check of
    // SaveTime confirms.
    store.delete_key("never there");
    EXPECT_FALSE(store.has_key("SaveName"));
    EXPECT_EQ(store.get_string("SaveName", "none"), "none");
    EXPECT_TRUE(store.has_key("SaveTime"));

    store.delete_all();
    EXPECT_FALSE(store.has_key("SaveTime"));
    EXPECT_FALSE(store.has_key("InfoPanel"));
    EXPECT_TRUE(store.save());
}

// Each byte sequence is tried as a value, as the key of a text and as the key of an integer. All
// three calls must be refused without disturbing the entries stored beforehand.
TYPED_TEST(KeyValueContractTest, RefusesInvalidUtf8AndKeepsWhatWasThere)
{
    KeyValueStore& store = *this->m_store;
    store.set_string("name", "Игрок");
    store.set_int("count", 3);
    for (const auto& [what, bytes] : kInvalidUtf8) {
        // A new capture for each sequence lets the count start from zero, so exactly three
        // refusals are expected every time.
        LogCapture log;
        store.set_string("name", bytes);
        store.set_string(bytes, "value");
        store.set_int(bytes, 5);
        EXPECT_EQ(count(log.text(), "refused"), 3u) << what;
        EXPECT_FALSE(log.contains(bytes)) << what; // neither logged as a value nor as a key
        EXPECT_EQ(store.get_string("name"), "Игрок") << what;
        // Asking about an invalid key is an ordinary miss, not an error.
        EXPECT_FALSE(store.has_key(bytes)) << what;
    }
    EXPECT_EQ(store.get_int("count"), 3);
}

// --- The file-backed store --------------------------------------------------------------------

class FileKeyValueStoreTest : public ::testing::Test {
protected:
    fs::path prefs() const { return m_dir.path() / FileKeyValueStore::kFileName; }

    // Unwraps two layers, the result of the read and then the optional text. Either being empty
    // gives a placeholder that no expected file text equals, so the comparison fails with a
    // readable message.
    std::string file_text() const
    {
        Result<std::optional<std::string>> text = read_file(prefs());
        return text && *text ? **text : "<unreadable or missing>";
    }

    TempDir m_dir;
};

TEST_F(FileKeyValueStoreTest, EveryChangeIsOnDiskWhenTheSetterReturns)
{
    // A second store opened while the first is still alive reads only what reached the file, just
    // as the next run would after the process was killed at that point.
    std::unique_ptr<FileKeyValueStore> store = open_file_store(m_dir.path());
    ASSERT_TRUE(store);
    for (const TextCase& c : kTexts) {
        store->set_string(c.key, c.value);
    }
    for (const IntCase& c : kInts) {
        store->set_int(c.key, c.value);
    }
    {
        // This scope ends the second store before the first one changes the file again.
        std::unique_ptr<FileKeyValueStore> next_run = open_file_store(m_dir.path());
        ASSERT_TRUE(next_run);
        for (const TextCase& c : kTexts) {
            EXPECT_EQ(next_run->get_string(c.key, "missing"), c.value) << c.key;
        }
        for (const IntCase& c : kInts) {
            EXPECT_EQ(next_run->get_int(c.key, -7), c.value) << c.key;
            // An integer must come back from the file as an integer; had it been saved as text,
            // this read would return its digits instead of the fallback.
            EXPECT_EQ(next_run->get_string(c.key, "not a text"), "not a text") << c.key;
        }
    }

    store->delete_key("SaveName");
    // The first store is still alive here, so the deletion must have been written by delete_key
    // itself and not by the destructor.
    EXPECT_FALSE(open_file_store(m_dir.path())->has_key("SaveName"));
    store->delete_all();
    EXPECT_FALSE(open_file_store(m_dir.path())->has_key("InfoPanel"));
}

// Saving with nothing pending succeeds without creating a file, and deleting an absent key does
// not count as a change. A missing file is a normal first start, so the log stays empty too.
TEST_F(FileKeyValueStoreTest, NoFileIsAnEmptyStoreAndNothingIsWrittenUntilAChange)
{
    LogCapture log;
    std::unique_ptr<FileKeyValueStore> store = open_file_store(m_dir.path());
    ASSERT_TRUE(store);
    EXPECT_FALSE(store->has_key("SaveName"));
    EXPECT_TRUE(store->save());
    store->delete_key("SaveName");
    EXPECT_FALSE(fs::exists(prefs()));
    EXPECT_EQ(log.text(), "");
}

TEST_F(FileKeyValueStoreTest, ADamagedFileIsLoggedOnceReadAsEmptyAndReplacedByTheNextSave)
{
    // Only an object whose values are texts or integers within int range is accepted. 2147483648
    // and -2147483649 lie one step beyond INT_MAX and INT_MIN. The last case shows that a file is
    // taken whole or not at all: InfoPanel is valid there, yet it must read as absent because
    // vSync is not.
    const std::pair<const char*, std::string> cases[] = {
        {"empty file", ""},
        {"not JSON", "SaveName=abc"},
        {"truncated", "{\"SaveName\": \"ab"},
        {"an array", "[1, 2]"},
        {"a bare text", "\"SaveName\""},
        {"a boolean value", "{\"vSync\": true}"},
        {"a fractional value", "{\"vSync\": 1.5}"},
        {"a null value", "{\"vSync\": null}"},
        {"an object value", "{\"vSync\": {}}"},
        {"an array value", "{\"vSync\": [1]}"},
        {"above the integer range", "{\"vSync\": 2147483648}"},
        {"below the integer range", "{\"vSync\": -2147483649}"},
        {"invalid UTF-8 in a value", "{\"SaveName\": \"a\xff\"}"},
        {"invalid UTF-8 in a key", "{\"\xd0\": 1}"},
        {"an unpaired surrogate escape", "{\"SaveName\": \"\\ud800\"}"},
        {"one good value among bad", "{\"InfoPanel\": 1, \"vSync\": false}"},
    };
    for (const auto& [what, text] : cases) {
        ASSERT_TRUE(write_file_atomic(prefs(), text)) << what;
        LogCapture log;
        {
            std::unique_ptr<FileKeyValueStore> store = open_file_store(m_dir.path());
            ASSERT_TRUE(store) << what;
            EXPECT_FALSE(store->has_key("SaveName")) << what;
            EXPECT_FALSE(store->has_key("InfoPanel")) << what;
            EXPECT_EQ(store->get_int("vSync", 9), 9) << what;
        }
        // Three opens follow on one capture, and the running count tells them apart: this first
        // one logs the damage, the second logs it again, and the reopening after the save must add
        // nothing, so the total stays at 2.
        EXPECT_EQ(count(log.text(), "damaged"), 1u) << what << "\n" << log.text();
        // Opening and closing without a change leaves the file for whoever wants to look at it.
        EXPECT_EQ(file_text(), text) << what;

        {
            std::unique_ptr<FileKeyValueStore> store = open_file_store(m_dir.path());
            ASSERT_TRUE(store) << what;
            // Unlike a missing file, a damaged one makes an explicit save write even though no
            // value was changed. That is what turns it into a readable empty store.
            EXPECT_TRUE(store->save()) << what;
        }
        std::unique_ptr<FileKeyValueStore> reopened = open_file_store(m_dir.path());
        ASSERT_TRUE(reopened) << what;
        EXPECT_EQ(count(log.text(), "damaged"), 2u) << what << ": the replaced file must read cleanly";
        reopened->set_string("SaveName", "Игрок");
        EXPECT_EQ(open_file_store(m_dir.path())->get_string("SaveName"), "Игрок") << what;
        EXPECT_EQ(count(log.text(), "damaged"), 2u) << what;
    }
}

TEST_F(FileKeyValueStoreTest, AChangeOnADamagedFileReplacesIt)
{
    ASSERT_TRUE(write_file_atomic(prefs(), "garbage"));
    LogCapture quiet;
    std::unique_ptr<FileKeyValueStore> store = open_file_store(m_dir.path());
    ASSERT_TRUE(store);
    // A single setter is enough to replace the damaged file; no save is called, and the store is
    // still open when the value is read back.
    store->set_int("InfoPanel", 1);
    EXPECT_EQ(open_file_store(m_dir.path())->get_int("InfoPanel"), 1);
}

TEST_F(FileKeyValueStoreTest, ATemporaryFileLeftByACrashIsIgnored)
{
    std::unique_ptr<FileKeyValueStore> store = open_file_store(m_dir.path());
    ASSERT_TRUE(store);
    store->set_string("SaveName", "old");
    // The next write of the file died after its temporary copy was complete.
    ASSERT_FALSE(write_file_atomic(prefs(), "{\"SaveName\": \"new\"}", SimulatedCrash::BeforeRename));

    std::unique_ptr<FileKeyValueStore> next_run = open_file_store(m_dir.path());
    ASSERT_TRUE(next_run);
    EXPECT_EQ(next_run->get_string("SaveName"), "old");
    // The leftover temporary file must not get in the way of later writes either.
    next_run->set_string("SaveName", "newer");
    EXPECT_EQ(open_file_store(m_dir.path())->get_string("SaveName"), "newer");
}

// A failed write must not lose the change: it stays readable in memory and pending until some
// later write succeeds. Each pass lets a different event trigger that write once the directory is
// back.
TEST_F(FileKeyValueStoreTest, AChangeThatCannotBeWrittenIsKeptAndWrittenLater)
{
    enum class Retry { BySave, ByDestructor, ByNextChange };
    for (Retry retry : {Retry::BySave, Retry::ByDestructor, Retry::ByNextChange}) {
        // The stores of the previous pass are already destroyed here, so none of them can write
        // into the fresh directory.
        fs::remove_all(m_dir.path());
        fs::create_directory(m_dir.path());
        std::unique_ptr<FileKeyValueStore> store = open_file_store(m_dir.path());
        ASSERT_TRUE(store);
        store->set_string("SaveName", "first");

        // The directory vanishes under the store, so the next write fails.
        fs::remove_all(m_dir.path());
        {
            LogCapture log;
            store->set_int("InfoPanel", 1);
            EXPECT_TRUE(log.contains("cannot save")) << log.text();
        }
        EXPECT_EQ(store->get_int("InfoPanel"), 1);
        {
            LogCapture log;
            // Still no directory, so the retry fails as well, and save is the call that can tell
            // the caller so.
            EXPECT_FALSE(store->save());
            EXPECT_TRUE(log.contains("cannot save")) << log.text();
        }

        fs::create_directory(m_dir.path());
        switch (retry) {
        case Retry::BySave:
            EXPECT_TRUE(store->save());
            break;
        case Retry::ByDestructor:
            store.reset();
            break;
        case Retry::ByNextChange:
            // SaveName already holds "first", so this write happens only because InfoPanel is
            // still pending from the failed attempt.
            store->set_string("SaveName", "first"); // no change of its own
            break;
        }
        std::unique_ptr<FileKeyValueStore> next_run = open_file_store(m_dir.path());
        ASSERT_TRUE(next_run);
        EXPECT_EQ(next_run->get_string("SaveName"), "first");
        EXPECT_EQ(next_run->get_int("InfoPanel"), 1);
    }
}

TEST_F(FileKeyValueStoreTest, AFileThatCannotBeReadIsNotOpened)
{
    // A store that could not read the file must not be handed out, or its first write would
    // replace content it never saw.
    fs::create_directory(prefs());
    LogCapture log;
    Result<std::unique_ptr<FileKeyValueStore>> opened = FileKeyValueStore::open(m_dir.path());
    EXPECT_FALSE(opened);
    EXPECT_TRUE(log.contains(FileKeyValueStore::kFileName)) << log.text();
    EXPECT_TRUE(fs::is_directory(prefs()));
}

// --- The in-memory store ----------------------------------------------------------------------

TEST(MemoryKeyValueStoreTest, RecordsEveryAcceptedCallInOrder)
{
    MemoryKeyValueStore store;
    LogCapture quiet;
    store.set_string("SaveName", "abc");
    store.set_string("SaveName", "abc");
    store.set_string("SaveName", "a\xff"); // refused
    store.set_int("InfoPanel", 1);
    store.delete_key("SaveName");
    store.delete_all();
    EXPECT_TRUE(store.save());

    using Kind = KeyValueCall::Kind;
    // Calls that carry no value are expected with the integer 0, and those without a key with an
    // empty one, because the comparison covers every field.
    const std::vector<KeyValueCall> expected = {
        {Kind::SetString, "SaveName", "abc"s},
        {Kind::SetString, "SaveName", "abc"s},
        {Kind::SetInt, "InfoPanel", 1},
        {Kind::DeleteKey, "SaveName", 0},
        {Kind::DeleteAll, "", 0},
        {Kind::Save, "", 0},
    };
    EXPECT_EQ(store.calls(), expected);
    EXPECT_TRUE(store.values().empty());

    // Clearing the record lets a test look only at the calls made after this point.
    store.clear_calls();
    EXPECT_TRUE(store.calls().empty());
}

} // namespace
} // namespace durak::platform
