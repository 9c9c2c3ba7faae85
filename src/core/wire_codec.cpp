/*
 * Turns values into little-endian bytes at the end of the caller's buffer, and reads them back by
 * moving an offset over a span. The writer carries on after a value it cannot encode and remembers
 * the first failure, so one look at status() after the last write is enough. On the reading side
 * the peek functions check bounds and decode without moving, and the offset advances only once the
 * checks have passed. Array reads first walk a copy of the reader over the whole array, then go
 * over the same bytes again to store them.
 */
#include "core/wire_codec.h"

#include <bit>

namespace durak::core {

std::string format_type_id(std::uint64_t id)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text = "0x0000000000000000";
    for (std::size_t i = 0; i < 16; ++i) {
        // The lowest four bits go to the last character: i = 0 fills index 17 and i = 15 fills
        // index 2, just after "0x". Leading zeros stay, so 0x2A comes out as fourteen zeros and
        // "2a".
        text[17 - i] = kDigits[(id >> (4 * i)) & 0xF];
    }
    return text;
}

// --- WireWriter -------------------------------------------------------------------------------

void WireWriter::write_u32(std::uint32_t value)
{
    // Shifts fix the byte order whatever the machine's own: 0x01020304 goes out as 04 03 02 01.
    const std::uint8_t bytes[4] = {
        static_cast<std::uint8_t>(value),
        static_cast<std::uint8_t>(value >> 8),
        static_cast<std::uint8_t>(value >> 16),
        static_cast<std::uint8_t>(value >> 24),
    };
    m_out.insert(m_out.end(), std::begin(bytes), std::end(bytes));
}

void WireWriter::write_int(int value) { write_u32(static_cast<std::uint32_t>(value)); }

void WireWriter::write_float(float value) { write_u32(std::bit_cast<std::uint32_t>(value)); }

void WireWriter::write_bool(bool value) { m_out.push_back(value ? 1 : 0); }

void WireWriter::write_type_id(std::uint64_t value)
{
    // Low half first keeps all eight bytes little-endian, and read_type_id takes the halves in the
    // same order. The identifier of "info" goes out as 05 4F B9 7A C5 A8 D6 F5.
    write_u32(static_cast<std::uint32_t>(value));
    write_u32(static_cast<std::uint32_t>(value >> 32));
}

// Two bytes, low one first: 300 becomes 2C 01. The casts drop anything above 16 bits, so callers
// compare with kMaxArrayCount before calling.
void WireWriter::write_count(std::size_t count)
{
    m_out.push_back(static_cast<std::uint8_t>(count));
    m_out.push_back(static_cast<std::uint8_t>(count >> 8));
}

void WireWriter::write_string(std::string_view text)
{
    if (text.size() > kMaxStringBytes) {
        // An earlier failure is kept, so status() names the first one.
        m_failure = m_failure ? m_failure : "a string is too long for the wire";
        return;
    }
    write_u32(static_cast<std::uint32_t>(text.size()));
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    m_out.insert(m_out.end(), bytes, bytes + text.size());
}

void WireWriter::write_strings(const std::vector<std::string>& values)
{
    if (values.size() > kMaxArrayCount) {
        m_failure = m_failure ? m_failure : "a string array has more than 65535 elements";
        return;
    }
    write_count(values.size());
    // The count is already in the buffer here. If write_string refuses an element, fewer strings
    // follow than the count says, and only the failure mark tells the caller to drop the bytes.
    for (const std::string& value : values) {
        write_string(value);
    }
}

void WireWriter::write_ints(const std::vector<int>& values)
{
    if (values.size() > kMaxArrayCount) {
        m_failure = m_failure ? m_failure : "an int array has more than 65535 elements";
        return;
    }
    write_count(values.size());
    for (int value : values) {
        write_int(value);
    }
}

void WireWriter::write_bools(const std::vector<bool>& values)
{
    if (values.size() > kMaxArrayCount) {
        m_failure = m_failure ? m_failure : "a bool array has more than 65535 elements";
        return;
    }
    write_count(values.size());
    for (bool value : values) {
        write_bool(value);
    }
}

platform::Status WireWriter::status() const
{
    if (m_failure != nullptr) {
        return platform::Error{m_failure};
    }
    return platform::ok_status();
}

// --- WireReader -------------------------------------------------------------------------------

bool WireReader::peek_u32(std::uint32_t& value) const
{
    if (remaining() < 4) {
        return false;
    }
    const std::uint8_t* at = m_bytes.data() + m_offset;
    value = static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
            static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
    return true;
}

bool WireReader::peek_count(std::size_t& count) const
{
    if (remaining() < 2) {
        return false;
    }
    const std::uint8_t* at = m_bytes.data() + m_offset;
    count = static_cast<std::size_t>(at[0]) | static_cast<std::size_t>(at[1]) << 8;
    return true;
}

bool WireReader::skip_bytes(std::size_t count)
{
    // Comparing with what is left, rather than adding to the offset first, cannot overflow for a
    // huge count.
    if (remaining() < count) {
        return false;
    }
    m_offset += count;
    return true;
}

bool WireReader::read_int(int& value)
{
    std::uint32_t raw = 0;
    if (!peek_u32(raw)) {
        return false;
    }
    value = static_cast<int>(raw); // two's complement, as C++20 guarantees
    m_offset += 4;
    return true;
}

bool WireReader::read_float(float& value)
{
    std::uint32_t raw = 0;
    if (!peek_u32(raw)) {
        return false;
    }
    value = std::bit_cast<float>(raw);
    m_offset += 4;
    return true;
}

bool WireReader::read_bool(bool& value)
{
    if (remaining() < 1) {
        return false;
    }
    // Any non-zero byte reads as true, although write_bool produces only 0 and 1.
    value = m_bytes[m_offset] != 0;
    m_offset += 1;
    return true;
}

bool WireReader::read_type_id(std::uint64_t& value)
{
    // Checking for both halves at once means the two peeks below cannot fail, and a cut identifier
    // leaves the offset alone.
    if (remaining() < 8) {
        return false;
    }
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    peek_u32(low);
    m_offset += 4;
    peek_u32(high);
    m_offset += 4;
    value = static_cast<std::uint64_t>(high) << 32 | low;
    return true;
}

bool WireReader::read_string(std::string& text)
{
    std::uint32_t raw = 0;
    if (!peek_u32(raw)) {
        return false;
    }
    // The count is signed on the wire: FF FF FF FF is -1, which gives empty text and consumes just
    // the four count bytes.
    const auto count = static_cast<std::int32_t>(raw);
    if (count <= 0) {
        text.clear();
        m_offset += 4;
        return true;
    }
    // The successful peek proved that four bytes are there, so this subtraction cannot wrap
    // around.
    if (remaining() - 4 < static_cast<std::size_t>(count)) {
        return false;
    }
    text.assign(reinterpret_cast<const char*>(m_bytes.data() + m_offset + 4), static_cast<std::size_t>(count));
    m_offset += 4 + static_cast<std::size_t>(count);
    return true;
}

// Has to accept and consume exactly what read_string does, since read_strings relies on this walk
// before it stores anything.
bool WireReader::skip_string()
{
    std::uint32_t raw = 0;
    if (!peek_u32(raw)) {
        return false;
    }
    const auto count = static_cast<std::int32_t>(raw);
    const std::size_t length = count <= 0 ? 0 : static_cast<std::size_t>(count);
    if (remaining() - 4 < length) {
        return false;
    }
    m_offset += 4 + length;
    return true;
}

bool WireReader::skip_strings()
{
    std::size_t count = 0;
    if (!peek_count(count)) {
        return false;
    }
    // Every string takes at least its 4-byte count, so a count that cannot fit is refused at once.
    if ((remaining() - 2) / 4 < count) {
        return false;
    }
    // Advancing a copy leaves this reader where it was if a later string is cut short.
    WireReader probe = *this;
    probe.m_offset += 2;
    for (std::size_t i = 0; i < count; ++i) {
        if (!probe.skip_string()) {
            return false;
        }
    }
    m_offset = probe.m_offset;
    return true;
}

bool WireReader::skip_fixed_array(std::size_t element_size)
{
    std::size_t count = 0;
    // A failed peek ends the test before the subtraction, which needs two bytes to be there. With
    // 10 bytes left and 4-byte elements, (10 - 2) / 4 allows a count of at most 2.
    if (!peek_count(count) || (remaining() - 2) / element_size < count) {
        return false;
    }
    m_offset += 2 + count * element_size;
    return true;
}

bool WireReader::read_strings(std::vector<std::string>& values)
{
    WireReader probe = *this;
    if (!probe.skip_strings()) {
        return false;
    }
    std::size_t count = 0;
    peek_count(count);
    m_offset += 2;
    values.resize(count);
    for (std::string& value : values) {
        read_string(value); // cannot fail: the probe walked the same bytes
    }
    return true;
}

bool WireReader::read_ints(std::vector<int>& values)
{
    WireReader probe = *this;
    if (!probe.skip_ints()) {
        return false;
    }
    std::size_t count = 0;
    peek_count(count);
    m_offset += 2;
    values.resize(count);
    for (int& value : values) {
        read_int(value);
    }
    return true;
}

bool WireReader::read_bools(std::vector<bool>& values)
{
    WireReader probe = *this;
    if (!probe.skip_bools()) {
        return false;
    }
    std::size_t count = 0;
    peek_count(count);
    m_offset += 2;
    values.resize(count);
    // A vector<bool> packs its elements and has no bool& to hand to read_bool, so the bytes are
    // taken directly and the offset moves once at the end.
    for (std::size_t i = 0; i < count; ++i) {
        values[i] = m_bytes[m_offset + i] != 0;
    }
    m_offset += count;
    return true;
}

} // namespace durak::core
