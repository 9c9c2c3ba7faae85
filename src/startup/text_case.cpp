/*
 * Turns UTF-8 text into small letters and counts its code points, by fixed rules that no locale
 * can change. Both public functions walk the text with the same strict decoder, which reports a
 * length of 0 for a malformed sequence; they then step over a single byte, so the walk goes on to
 * the end whatever the input. For lower-casing, each decoded character goes through a range table
 * and is encoded again. Nothing is kept between calls.
 */
#include "startup/text_case.h"

#include <cstdint>

namespace durak::startup {

namespace {

// The length of the valid UTF-8 sequence at `at` and its code point; 0 when the bytes there do not
// start one (a stray continuation byte, an overlong form, a surrogate, a cut-off sequence).
std::size_t decode_at(std::string_view text, std::size_t at, char32_t& code_point)
{
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    std::size_t length = 0;
    char32_t value = 0;
    // The smallest code point that needs this length. It exposes overlong forms: C0 80 decodes to
    // 0, which is below 0x80, so it is refused.
    char32_t lowest = 0;
    if (lead < 0x80) {
        code_point = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, lowest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, lowest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, lowest = 0x10000;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        unsigned char next = byte(at + i);
        if ((next & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits. D0 90 starts with 0x10, becomes 0x400 after the
        // shift and ends as 0x410.
        value = (value << 6) | (next & 0x3F);
    }
    if (value < lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    code_point = value;
    return length;
}

void append_utf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        // The reverse of the decoder: 0x430 gives 0xC0 | 0x10 = D0, then 0x80 | 0x30 = B0.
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

bool even(char32_t c) { return c % 2 == 0; }

char32_t lower(char32_t c)
{
    if (c >= U'A' && c <= U'Z')
        return c + 32;
    if (c < 0xC0)
        return c;
    // Latin-1 capitals, except the multiplication sign between them.
    if (c <= 0xDE)
        return c == 0xD7 ? c : c + 32;
    // Latin Extended-A: mostly pairs of capital and small letter side by side.
    if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return even(c) ? c + 1 : c;
    // The one mapping that shortens the text, from two bytes to one; no mapping lengthens it.
    if (c == 0x130)
        return U'i';
    // Here the capitals are the odd ones, so 0x139 becomes 0x13A, and an even small letter stays.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return even(c) ? c : c + 1;
    if (c == 0x178)
        return 0xFF;
    // Greek.
    if (c == 0x386)
        return 0x3AC;
    if (c >= 0x388 && c <= 0x38A)
        return c + 37;
    if (c == 0x38C)
        return 0x3CC;
    if (c == 0x38E || c == 0x38F)
        return c + 63;
    // 0x3A2 lies between the two runs and is no letter, so it is left out.
    if ((c >= 0x391 && c <= 0x3A1) || (c >= 0x3A3 && c <= 0x3AB))
        return c + 32;
    // Cyrillic: Ѐ to Џ, А to Я, then the pairs of the extended letters.
    if (c >= 0x400 && c <= 0x40F)
        return c + 80;
    if (c >= 0x410 && c <= 0x42F)
        return c + 32;
    if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F))
        return even(c) ? c + 1 : c;
    // This letter's small form stands at the end of the block, which shifts the pairs after it:
    // their capitals are odd, as 0x4C1 with 0x4C2.
    if (c == 0x4C0)
        return 0x4CF;
    if (c >= 0x4C1 && c <= 0x4CE)
        return even(c) ? c : c + 1;
    return c;
}

} // namespace

std::string lower_case(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        char32_t c = 0;
        std::size_t length = decode_at(text, at, c);
        if (length == 0) {
            // Copying the raw byte keeps malformed input intact, and advancing by one lets a valid
            // sequence right after it still be found.
            out.push_back(text[at]);
            ++at;
            continue;
        }
        append_utf8(out, lower(c));
        at += length;
    }
    return out;
}

std::size_t character_count(std::string_view text)
{
    std::size_t count = 0;
    // The count rises in the loop header, so a valid sequence and a malformed byte each add
    // exactly one.
    for (std::size_t at = 0; at < text.size(); ++count) {
        char32_t c = 0;
        std::size_t length = decode_at(text, at, c);
        at += length == 0 ? 1 : length;
    }
    return count;
}

} // namespace durak::startup
