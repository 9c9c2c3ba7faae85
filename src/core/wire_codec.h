#pragma once
// The byte encodings that cross the wire above the transport: little-endian ints, floats, bools,
// type identifiers, array counts, length-prefixed UTF-8 strings and arrays of those. A typed record
// is its kind's type identifier followed by its fields, with no length, tags or padding, so a reader
// has to know every kind it may meet (see records.h and message_reader.h).

#include "platform/result.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace durak::core {

static_assert(sizeof(int) == 4, "wire ints are 32-bit and so are the records' int fields");
static_assert(std::numeric_limits<float>::is_iec559, "wire floats are IEEE 754 single precision");

// --- Type identifiers -------------------------------------------------------------------------

// FNV-1a 64 over the UTF-16 code units of a record type's name: each 16-bit unit is XORed into
// the hash as a whole, then the hash is multiplied by the FNV prime.
constexpr std::uint64_t type_id(std::u16string_view type_name)
{
    std::uint64_t hash = 14695981039346656037ULL;
    for (char16_t unit : type_name) {
        hash ^= static_cast<std::uint64_t>(unit);
        hash *= 1099511628211ULL;
    }
    return hash;
}

static_assert(type_id(u"info") == 0xF5D6A8C57AB94F05ULL);

// "0x" and 16 lower-case hex digits, the way logs and the wire tool show an identifier.
std::string format_type_id(std::uint64_t id);

// Largest element count an array can carry, and the largest byte count of a string.
inline constexpr std::size_t kMaxArrayCount = std::numeric_limits<std::uint16_t>::max();
inline constexpr std::size_t kMaxStringBytes = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());

// --- Writing ----------------------------------------------------------------------------------

// Appends encodings to a buffer the caller owns. A value that cannot be encoded (a string longer
// than kMaxStringBytes, an array longer than kMaxArrayCount) is not written and marks the writer
// failed; the caller checks status() once at the end and drops what was appended.
class WireWriter {
public:
    explicit WireWriter(std::vector<std::uint8_t>& out) : m_out(out) {}

    void write_int(int value);
    void write_float(float value);
    void write_bool(bool value);
    void write_type_id(std::uint64_t value);
    void write_string(std::string_view text); // byte count, then the UTF-8 bytes as given
    void write_strings(const std::vector<std::string>& values);
    void write_ints(const std::vector<int>& values);
    void write_bools(const std::vector<bool>& values);

    // Ok, or the first value that could not be encoded.
    platform::Status status() const;

private:
    void write_count(std::size_t count);
    void write_u32(std::uint32_t value);

    std::vector<std::uint8_t>& m_out;
    const char* m_failure = nullptr; // static text: what could not be encoded
};

// --- Reading ----------------------------------------------------------------------------------

// Reads encodings from a byte span it does not own, never past its end. A read that would run past
// the end returns false, consumes nothing and leaves its target untouched. Targets are assigned in
// place, so strings and vectors keep their capacity from one read to the next.
class WireReader {
public:
    explicit WireReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    std::size_t offset() const { return m_offset; }
    std::size_t remaining() const { return m_bytes.size() - m_offset; }
    bool at_end() const { return remaining() == 0; }

    bool read_int(int& value);
    bool read_float(float& value);
    bool read_bool(bool& value);
    bool read_type_id(std::uint64_t& value);
    // A byte count of 0 or less is empty text and nothing more is read.
    bool read_string(std::string& text);
    // The whole array or nothing: its count and every element are checked before the target
    // changes, which is resized and assigned element by element (no fresh strings).
    bool read_strings(std::vector<std::string>& values);
    bool read_ints(std::vector<int>& values);
    bool read_bools(std::vector<bool>& values);

    // Moving over a value without storing it, with the same bounds checks.
    bool skip_int() { return skip_bytes(4); }
    bool skip_float() { return skip_bytes(4); }
    bool skip_bool() { return skip_bytes(1); }
    bool skip_string();
    bool skip_strings();
    bool skip_ints() { return skip_fixed_array(4); }
    bool skip_bools() { return skip_fixed_array(1); }

private:
    bool skip_bytes(std::size_t count);
    bool skip_fixed_array(std::size_t element_size);
    bool peek_u32(std::uint32_t& value) const;
    bool peek_count(std::size_t& count) const;

    std::span<const std::uint8_t> m_bytes;
    std::size_t m_offset = 0;
};

} // namespace durak::core
