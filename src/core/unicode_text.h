#pragma once
// UTF-8 text as both sides need it for nicknames: decoding with strict validation, letter and digit
// classes of any script, and full lower-casing, all from tables generated out of the Unicode
// database (gen_unicode_tables.py), so that the client registers a nickname in the very form the
// server compares it in, whatever the process locale.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace durak::core {

// --- Decoding -------------------------------------------------------------------------------------

// The code points of a UTF-8 text; nothing for malformed input (overlong forms, surrogates, values
// past U+10FFFF, truncated sequences).
std::optional<std::u32string> decode_utf8(std::string_view text);

// Appends the UTF-8 form of one code point; the caller passes only valid scalar values.
void append_utf8(std::string& out, char32_t code_point);

// --- Classes --------------------------------------------------------------------------------------

bool is_letter(char32_t code_point);        // general category L (Lu, Ll, Lt, Lm, Lo)
bool is_decimal_digit(char32_t code_point); // general category Nd, in any script

// --- Case -----------------------------------------------------------------------------------------

// Full lower-case form (one code point may become several, as U+0130 does); nothing for malformed
// UTF-8. Two texts that differ only in letter case give the same result, for Cyrillic as for Latin.
std::optional<std::string> lower_utf8(std::string_view text);

// The same lower-casing for what the player types: every valid character lower-cased, and a byte
// that is not valid UTF-8 kept as it is rather than refusing the whole text.
std::string lower_case(std::string_view text);

// The number of characters (code points) of a UTF-8 text; a stray byte counts as one.
std::size_t character_count(std::string_view text);

} // namespace durak::core
