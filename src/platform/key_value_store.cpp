#include "platform/key_value_store.h"

#include "platform/atomic_file.h"
#include "platform/log.h"

#include <climits>
#include <cstdint>
#include <exception>

#include <nlohmann/json.hpp>

namespace durak::platform {

namespace {

using Json = nlohmann::json;

// Well-formed UTF-8 as RFC 3629 has it: shortest forms only, no surrogates, nothing above
// U+10FFFF. This is exactly what the JSON writer accepts, so a value that passes here can always
// be written, and what the JSON reader accepts, so it reads back the same.
bool is_valid_utf8(std::string_view text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80; // allowed range of the second byte
        unsigned char high = 0xbf;
        if (lead >= 0xc2 && lead <= 0xdf) {
            length = 2;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            length = 3;
            if (lead == 0xe0) {
                low = 0xa0; // no overlong forms
            } else if (lead == 0xed) {
                high = 0x9f; // no surrogates
            }
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            length = 4;
            if (lead == 0xf0) {
                low = 0x90; // no overlong forms
            } else if (lead == 0xf4) {
                high = 0x8f; // nothing above U+10FFFF
            }
        } else {
            return false;
        }
        if (size - i < length) {
            return false;
        }
        if (bytes[i + 1] < low || bytes[i + 1] > high) {
            return false;
        }
        for (std::size_t k = 2; k < length; ++k) {
            if (bytes[i + k] < 0x80 || bytes[i + k] > 0xbf) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

// Keys are logged, values never: a value may be a stored secret.
bool accept(std::string_view key, std::string_view value)
{
    if (!is_valid_utf8(key)) {
        log("key-value store: refused a key that is not valid UTF-8");
        return false;
    }
    if (!is_valid_utf8(value)) {
        log("key-value store: refused the value for \"", key, "\": not valid UTF-8");
        return false;
    }
    return true;
}

std::string lookup_string(const StoredValues& values, std::string_view key, std::string_view fallback)
{
    const auto found = values.find(key);
    if (found == values.end()) {
        return std::string(fallback);
    }
    const std::string* text = std::get_if<std::string>(&found->second);
    return text != nullptr ? *text : std::string(fallback);
}

int lookup_int(const StoredValues& values, std::string_view key, int fallback)
{
    const auto found = values.find(key);
    if (found == values.end()) {
        return fallback;
    }
    const int* number = std::get_if<int>(&found->second);
    return number != nullptr ? *number : fallback;
}

// Returns whether anything changed.
bool put(StoredValues& values, std::string_view key, StoredValue value)
{
    const auto found = values.find(key);
    if (found == values.end()) {
        values.emplace(std::string(key), std::move(value));
        return true;
    }
    if (found->second == value) {
        return false;
    }
    found->second = std::move(value);
    return true;
}

bool erase(StoredValues& values, std::string_view key)
{
    const auto found = values.find(key);
    if (found == values.end()) {
        return false;
    }
    values.erase(found);
    return true;
}

// The file is one JSON object; a string member is a text, an integer member an integer. Anything
// else makes the whole file unusable: a file we cannot fully trust is better dropped than half read.
Result<StoredValues> parse_values(const std::string& text)
{
    Json document;
    try {
        document = Json::parse(text);
    } catch (const Json::parse_error& error) {
        // The library's own message quotes the text it stopped at; the byte offset says enough.
        return Error{"not JSON (stopped at byte " + std::to_string(error.byte) + ")"};
    } catch (const std::exception&) {
        return Error{"not JSON"};
    }
    if (!document.is_object()) {
        return Error{"not a JSON object"};
    }
    StoredValues values;
    for (auto& [key, value] : document.items()) {
        if (value.is_string()) {
            values.emplace(key, value.get_ref<std::string&>());
        } else if (value.is_number_unsigned() && value.get<std::uint64_t>() <= INT_MAX) {
            values.emplace(key, static_cast<int>(value.get<std::uint64_t>()));
        } else if (value.is_number_integer() && !value.is_number_unsigned() && value.get<std::int64_t>() >= INT_MIN &&
                   value.get<std::int64_t>() <= INT_MAX) {
            values.emplace(key, static_cast<int>(value.get<std::int64_t>()));
        } else {
            return Error{"the value of \"" + key + "\" is neither a text nor a 32-bit integer"};
        }
    }
    return values;
}

Result<std::string> render_values(const StoredValues& values)
{
    Json document = Json::object();
    for (const auto& [key, value] : values) {
        if (const int* number = std::get_if<int>(&value)) {
            document[key] = *number;
        } else {
            document[key] = std::get<std::string>(value);
        }
    }
    try {
        // Texts stay readable (no \u escapes for Cyrillic); every key and value was checked to be
        // valid UTF-8 on the way in, so the strict writer never meets a byte it refuses.
        return document.dump(1, '\t', false, Json::error_handler_t::strict) + "\n";
    } catch (const std::exception&) {
        return Error{"cannot write the values as JSON"};
    }
}

} // namespace

// --- MemoryKeyValueStore ----------------------------------------------------------------------

std::string MemoryKeyValueStore::get_string(std::string_view key, std::string_view fallback) const
{
    return lookup_string(m_values, key, fallback);
}

int MemoryKeyValueStore::get_int(std::string_view key, int fallback) const
{
    return lookup_int(m_values, key, fallback);
}

void MemoryKeyValueStore::set_string(std::string_view key, std::string_view value)
{
    if (!accept(key, value)) {
        return;
    }
    put(m_values, key, std::string(value));
    m_calls.push_back({KeyValueCall::Kind::SetString, std::string(key), std::string(value)});
}

void MemoryKeyValueStore::set_int(std::string_view key, int value)
{
    if (!accept(key, {})) {
        return;
    }
    put(m_values, key, value);
    m_calls.push_back({KeyValueCall::Kind::SetInt, std::string(key), value});
}

bool MemoryKeyValueStore::has_key(std::string_view key) const { return m_values.find(key) != m_values.end(); }

void MemoryKeyValueStore::delete_key(std::string_view key)
{
    erase(m_values, key);
    m_calls.push_back({KeyValueCall::Kind::DeleteKey, std::string(key), 0});
}

void MemoryKeyValueStore::delete_all()
{
    m_values.clear();
    m_calls.push_back({KeyValueCall::Kind::DeleteAll, {}, 0});
}

Status MemoryKeyValueStore::save()
{
    m_calls.push_back({KeyValueCall::Kind::Save, {}, 0});
    return ok_status();
}

// --- FileKeyValueStore ------------------------------------------------------------------------

Result<std::unique_ptr<FileKeyValueStore>> FileKeyValueStore::open(const std::filesystem::path& data_dir)
{
    std::filesystem::path path = data_dir / kFileName;
    Result<std::optional<std::string>> text = read_file(path);
    if (!text) {
        log("key-value store: ", text.error());
        return Error{text.error()};
    }
    if (!text->has_value()) {
        return std::unique_ptr<FileKeyValueStore>(new FileKeyValueStore(std::move(path), {}, false));
    }
    Result<StoredValues> values = parse_values(**text);
    if (!values) {
        log("key-value store: ", path.string(), " is damaged (", values.error(), "); reading it as empty");
        return std::unique_ptr<FileKeyValueStore>(new FileKeyValueStore(std::move(path), {}, true));
    }
    return std::unique_ptr<FileKeyValueStore>(new FileKeyValueStore(std::move(path), std::move(*values), false));
}

FileKeyValueStore::FileKeyValueStore(std::filesystem::path path, StoredValues values, bool damaged)
    : m_path(std::move(path)), m_values(std::move(values)), m_damaged(damaged)
{
}

FileKeyValueStore::~FileKeyValueStore()
{
    // Only a change that could not be written is retried here; a damaged file the program never
    // wrote to stays as it was.
    if (m_unsaved) {
        (void)write();
    }
}

std::string FileKeyValueStore::get_string(std::string_view key, std::string_view fallback) const
{
    return lookup_string(m_values, key, fallback);
}

int FileKeyValueStore::get_int(std::string_view key, int fallback) const { return lookup_int(m_values, key, fallback); }

void FileKeyValueStore::set_string(std::string_view key, std::string_view value)
{
    if (accept(key, value)) {
        persist(put(m_values, key, std::string(value)));
    }
}

void FileKeyValueStore::set_int(std::string_view key, int value)
{
    if (accept(key, {})) {
        persist(put(m_values, key, value));
    }
}

bool FileKeyValueStore::has_key(std::string_view key) const { return m_values.find(key) != m_values.end(); }

void FileKeyValueStore::delete_key(std::string_view key) { persist(erase(m_values, key)); }

void FileKeyValueStore::delete_all()
{
    const bool changed = !m_values.empty();
    m_values.clear();
    persist(changed);
}

Status FileKeyValueStore::save()
{
    if (!m_unsaved && !m_damaged) {
        return ok_status();
    }
    return write();
}

void FileKeyValueStore::persist(bool changed)
{
    if (changed || m_unsaved || m_damaged) {
        (void)write();
    }
}

Status FileKeyValueStore::write()
{
    Result<std::string> text = render_values(m_values);
    Status written = text ? write_file_atomic(m_path, *text) : Status(Error{text.error()});
    if (!written) {
        log("key-value store: cannot save ", m_path.string(), ": ", written.error(), "; keeping the change in memory");
        m_unsaved = true;
        return written;
    }
    m_unsaved = false;
    m_damaged = false;
    return written;
}

} // namespace durak::platform
