#pragma once
// Per-device key-value storage of texts and integers, the way a game engine keeps player
// preferences: each key holds one value, a text or an integer, and asking for the other kind gives
// the caller's fallback. Keys and text values are UTF-8; a key or value that is not valid UTF-8 is
// refused with a log line and changes nothing. Frame-loop thread only: nothing here takes a lock.

#include "platform/result.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace durak::platform {

// --- The interface ----------------------------------------------------------------------------

class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;

    // The text under `key`; `fallback` when there is none or the key holds an integer.
    virtual std::string get_string(std::string_view key, std::string_view fallback = {}) const = 0;
    // The integer under `key`; `fallback` when there is none or the key holds a text.
    virtual int get_int(std::string_view key, int fallback = 0) const = 0;
    // Store a value under `key`, replacing whatever it held, of either kind.
    virtual void set_string(std::string_view key, std::string_view value) = 0;
    virtual void set_int(std::string_view key, int value) = 0;
    // Whether `key` holds a value of either kind.
    virtual bool has_key(std::string_view key) const = 0;
    // Remove one key (no effect when absent), or every key.
    virtual void delete_key(std::string_view key) = 0;
    virtual void delete_all() = 0;
    // Make sure every change so far is stored; an error when that is not possible now.
    virtual Status save() = 0;

protected:
    KeyValueStore() = default;
    KeyValueStore(const KeyValueStore&) = default;
    KeyValueStore& operator=(const KeyValueStore&) = default;
};

// What one key holds.
using StoredValue = std::variant<int, std::string>;
using StoredValues = std::map<std::string, StoredValue, std::less<>>;

// --- In memory, for tests ---------------------------------------------------------------------

// One call that reached the store, as a test reads it back.
struct KeyValueCall {
    enum class Kind { SetString, SetInt, DeleteKey, DeleteAll, Save };
    Kind kind;
    std::string key;  // empty for DeleteAll and Save
    StoredValue value; // the value set; 0 otherwise

    bool operator==(const KeyValueCall&) const = default;
};

// Keeps its values in memory only and records every accepted call in order (refused ones are only
// logged), so a test can tell "stored nothing" from "stored the same value again".
class MemoryKeyValueStore final : public KeyValueStore {
public:
    std::string get_string(std::string_view key, std::string_view fallback = {}) const override;
    int get_int(std::string_view key, int fallback = 0) const override;
    void set_string(std::string_view key, std::string_view value) override;
    void set_int(std::string_view key, int value) override;
    bool has_key(std::string_view key) const override;
    void delete_key(std::string_view key) override;
    void delete_all() override;
    Status save() override;

    // Everything stored now; every accepted call since construction or clear_calls().
    const StoredValues& values() const { return m_values; }
    const std::vector<KeyValueCall>& calls() const { return m_calls; }
    void clear_calls() { m_calls.clear(); }

private:
    StoredValues m_values;
    std::vector<KeyValueCall> m_calls;
};

// --- On disk ----------------------------------------------------------------------------------

// One JSON file in the data directory, rewritten atomically on every change, so a change is on
// disk when its setter returns and a process killed right afterwards loses nothing. A change that
// cannot be written is logged and kept in memory; the next change, save() or the destructor tries
// again. A damaged file is logged once and read as empty; the next write replaces it.
class FileKeyValueStore final : public KeyValueStore {
public:
    static constexpr std::string_view kFileName = "prefs.json";

    // Reads `data_dir`/prefs.json (absent: empty store). Fails, with a log line, only when the file
    // exists but cannot be read, so that a store that would overwrite it blindly is never handed out.
    static Result<std::unique_ptr<FileKeyValueStore>> open(const std::filesystem::path& data_dir);

    // Writes what is still unsaved, if anything.
    ~FileKeyValueStore() override;
    FileKeyValueStore(const FileKeyValueStore&) = delete;
    FileKeyValueStore& operator=(const FileKeyValueStore&) = delete;

    std::string get_string(std::string_view key, std::string_view fallback = {}) const override;
    int get_int(std::string_view key, int fallback = 0) const override;
    void set_string(std::string_view key, std::string_view value) override;
    void set_int(std::string_view key, int value) override;
    bool has_key(std::string_view key) const override;
    void delete_key(std::string_view key) override;
    void delete_all() override;
    // Writes the file when memory and disk differ: after a failed write, or after opening a
    // damaged file. An error when that write fails (it is logged as well).
    Status save() override;

    // The file this store reads and writes.
    const std::filesystem::path& path() const { return m_path; }

private:
    FileKeyValueStore(std::filesystem::path path, StoredValues values, bool damaged);
    // Writes the file after a call, unless the call changed nothing and the file is up to date.
    void persist(bool changed);
    Status write();

    std::filesystem::path m_path;
    StoredValues m_values;
    bool m_unsaved = false; // the last write failed: the file lags behind memory
    bool m_damaged = false; // the file could not be read back; the next write replaces it
};

} // namespace durak::platform
