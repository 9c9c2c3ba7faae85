/*
 * Decodes and encodes UTF-8, classifies code points and lower-cases text using tables pulled in
 * from an include. Text readers advance through decode_at, which reports how many bytes to move or
 * 0 for malformed input; each caller then decides whether to fail, copy the byte or count it.
 * Lower-casing passes each decoded code point to append_lower, which tries the multi-code-point
 * forms before the run table and re-encodes the result.
 */
#include "core/unicode_text.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace durak::core {

namespace {

// Both ends are inclusive. The binary search in in_ranges needs the ranges sorted by `first` and
// not overlapping.
struct CodePointRange {
    char32_t first;
    char32_t last;
};

// Upper-case code points first, first + stride, ... last map to themselves + delta. A stride of 0
// marks a run of one.
struct LowerRun {
    char32_t first;
    char32_t last;
    std::uint32_t stride;
    std::int32_t delta;
};

// Lower-case forms longer than one code point; unused slots are 0.
struct LongLower {
    char32_t upper;
    char32_t lower[3];
};

#include "core/unicode_tables.inc"

template <std::size_t N>
bool in_ranges(const CodePointRange (&ranges)[N], char32_t code_point)
{
    // upper_bound finds the first range starting after the code point, so the one before it is the
    // only candidate. With ranges 10–20 and 30–40, 25 lands on the second, steps back to the first
    // and fails against 20.
    const auto* it = std::upper_bound(std::begin(ranges), std::end(ranges), code_point,
                                      [](char32_t c, const CodePointRange& r) { return c < r.first; });
    if (it == std::begin(ranges))
        return false;
    --it;
    return code_point <= it->last;
}

char32_t simple_lower(char32_t code_point)
{
    const auto* it = std::upper_bound(std::begin(kLowerRuns), std::end(kLowerRuns), code_point,
                                      [](char32_t c, const LowerRun& r) { return c < r.first; });
    // The code point lies before the first run, so there is no earlier entry to step back to.
    if (it == std::begin(kLowerRuns))
        return code_point;
    --it;
    if (code_point > it->last)
        return code_point;
    const std::uint32_t offset = code_point - it->first;
    // Testing for stride 0 first avoids a modulo by zero. In a run starting at 0x100 with stride
    // 2, 0x102 is mapped, but 0x101 has offset 1 and is returned unchanged.
    if (it->stride == 0 ? offset != 0 : offset % it->stride != 0)
        return code_point;
    // The delta can be negative, so the sum is made in a signed type wide enough for both
    // operands.
    return static_cast<char32_t>(static_cast<std::int64_t>(code_point) + it->delta);
}

// The length of the valid UTF-8 sequence at `at` and its code point; 0 when the bytes there do not
// start one (a stray continuation byte, an overlong form, a surrogate, a value past U+10FFFF, a
// cut-off sequence).
std::size_t decode_at(std::string_view text, std::size_t at, char32_t& code_point)
{
    // Plain char may be signed; without the cast, bytes from 0x80 up could turn negative and pass
    // the ASCII test. `at` must be below text.size().
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        code_point = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    // This must come before the loop, which reads length − 1 further bytes without checking
    // bounds.
    if (text.size() - at < length)
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: C3 A9 starts with 3 and becomes (3 << 6) | 0x29 =
        // 0xE9.
        value = (value << 6) | (next & 0x3F);
    }
    // `minimum` is the smallest value that needs this length, so C0 80, which decodes to 0, is
    // refused as overlong.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    code_point = value;
    return length;
}

// Declared ahead because the lower-casing functions below call it before its definition near the
// end.
void append_lower(std::string& out, char32_t c);

} // namespace

std::optional<std::u32string> decode_utf8(std::string_view text)
{
    std::u32string out;
    // A code point takes at least one byte, so the byte count is enough capacity.
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        char32_t c = 0;
        const std::size_t length = decode_at(text, at, c);
        if (length == 0)
            return std::nullopt;
        out.push_back(c);
        at += length;
    }
    return out;
}

// Picks the shortest encoding by value: 0x20AC takes three bytes, E2 82 AC. The value itself is
// not validated, so callers must pass a real code point.
void append_utf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

bool is_letter(char32_t code_point)
{
    return in_ranges(kLetterRanges, code_point);
}

bool is_decimal_digit(char32_t code_point)
{
    return in_ranges(kDecimalDigitRanges, code_point);
}

// One malformed sequence makes the whole result nullopt, whereas lower_case keeps going.
std::optional<std::string> lower_utf8(std::string_view text)
{
    const auto code_points = decode_utf8(text);
    if (!code_points)
        return std::nullopt;
    std::string out;
    out.reserve(text.size());
    for (char32_t c : *code_points)
        append_lower(out, c);
    return out;
}

std::string lower_case(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        char32_t c = 0;
        const std::size_t length = decode_at(text, at, c);
        if (length == 0) {
            // Only this byte is copied, unchanged, and decoding resumes at the next one, so valid
            // text after a bad byte is still lower-cased.
            out.push_back(text[at]);
            ++at;
            continue;
        }
        append_lower(out, c);
        at += length;
    }
    return out;
}

std::size_t character_count(std::string_view text)
{
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); ++count) {
        char32_t c = 0;
        const std::size_t length = decode_at(text, at, c);
        // A malformed byte counts as one character, which also guarantees progress: 'a', FF, 'b'
        // counts as 3.
        at += length == 0 ? 1 : length;
    }
    return count;
}

namespace {

void append_lower(std::string& out, char32_t c)
{
    // The longer forms must be tried first, since simple_lower can return only one code point.
    const auto longer = std::find_if(std::begin(kLongLowers), std::end(kLongLowers),
                                      [c](const LongLower& s) { return s.upper == c; });
    if (longer == std::end(kLongLowers)) {
        append_utf8(out, simple_lower(c));
        return;
    }
    for (char32_t part : longer->lower)
        if (part != 0)
            append_utf8(out, part);
}

} // namespace

} // namespace durak::core
