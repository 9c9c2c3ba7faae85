/*
 * Appends values to one growing byte vector, little-endian, and returns the builder from each
 * append so that a payload reads as a chain in wire order. Text goes out as a 32-bit byte count
 * and its bytes, an array as a 16-bit element count and its elements. The wider appends are built
 * from the narrower ones, so byte order is decided in very few places. A finished chain converts
 * to the plain vector that the readers under test take.
 */
#pragma once
// Hand-built payloads for the core tests, written byte by byte from the wire rules rather than
// through the codec under test, so that a test compares the codec against the rules.

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace durak::core::testing {

class Bytes {
public:
    Bytes& raw(std::initializer_list<std::uint8_t> bytes)
    {
        m_bytes.insert(m_bytes.end(), bytes);
        return *this;
    }
    Bytes& u16(std::uint16_t value)
    {
        // Low byte first: 0x0102 becomes 02 01.
        return raw({static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)});
    }
    Bytes& u32(std::uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8) {
            m_bytes.push_back(static_cast<std::uint8_t>(value >> shift));
        }
        return *this;
    }
    Bytes& u64(std::uint64_t value)
    {
        u32(static_cast<std::uint32_t>(value));
        // The low half went out just before, so the eight bytes stay little-endian as a whole.
        return u32(static_cast<std::uint32_t>(value >> 32));
    }
    Bytes& i32(std::int32_t value) { return u32(static_cast<std::uint32_t>(value)); }
    Bytes& f32(float value)
    {
        // The bit pattern is kept, not the numeric value: 1.0F is 0x3F800000 and becomes 00 00 80
        // 3F.
        return u32(std::bit_cast<std::uint32_t>(value));
    }
    Bytes& boolean(bool value) { return raw({static_cast<std::uint8_t>(value ? 1 : 0)}); }
    Bytes& str(std::string_view text)
    {
        u32(static_cast<std::uint32_t>(text.size()));
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
        return *this;
    }
    Bytes& strs(std::initializer_list<std::string_view> texts)
    {
        // The cast keeps 16 bits, so a list must hold at most 65535 elements for its count to be
        // true.
        u16(static_cast<std::uint16_t>(texts.size()));
        for (std::string_view text : texts) {
            str(text);
        }
        return *this;
    }
    Bytes& ints(std::initializer_list<std::int32_t> values)
    {
        u16(static_cast<std::uint16_t>(values.size()));
        for (std::int32_t value : values) {
            i32(value);
        }
        return *this;
    }
    Bytes& bools(std::initializer_list<bool> values)
    {
        u16(static_cast<std::uint16_t>(values.size()));
        for (bool value : values) {
            boolean(value);
        }
        return *this;
    }
    Bytes& append(const std::vector<std::uint8_t>& bytes)
    {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }

    const std::vector<std::uint8_t>& get() const { return m_bytes; }
    // Lets a chain initialise a vector directly. It returns a reference to the member, so copy it
    // when the builder is a temporary.
    operator const std::vector<std::uint8_t>&() const { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

// The identifiers as the wire rules give them, written out rather than computed.
inline constexpr std::uint64_t kInfoId = 0xF5D6A8C57AB94F05ULL;
inline constexpr std::uint64_t kTablesId = 0x2153DAEAE4DCB404ULL;
inline constexpr std::uint64_t kPlayerId = 0x333DC56DDFFD8EA0ULL;
inline constexpr std::uint64_t kModelroomId = 0xA716491442FC08D9ULL;
inline constexpr std::uint64_t kAllroomsId = 0x5F2FCE2096E8E424ULL;
inline constexpr std::uint64_t kRoomlistId = 0x1B131E39F7E33336ULL;

// An info record carrying `text`.
inline std::vector<std::uint8_t> info_bytes(std::string_view text) { return Bytes().u64(kInfoId).str(text); }

} // namespace durak::core::testing
