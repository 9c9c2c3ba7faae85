#pragma once
// Letter case of what the player types: nicknames are registered lower-cased, and an invitation is
// recognised by a Russian phrase in any letter case. Both need Cyrillic as well as Latin, which the
// standard library's locale-bound tolower does not give, so the mapping is our own and fixed.

#include <cstddef>
#include <string>
#include <string_view>

namespace durak::startup {

// The text with every capital letter of Basic Latin, Latin-1, Latin Extended-A, Greek and Cyrillic
// made small; every other character, and any byte that is not valid UTF-8, stays as it is.
std::string lower_case(std::string_view text);

// The number of characters (code points) of a UTF-8 text; a stray byte counts as one.
std::size_t character_count(std::string_view text);

} // namespace durak::startup
