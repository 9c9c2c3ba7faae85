#pragma once
// The text fields that travel inside notifications, room lines and snapshots are split on single
// characters and carry decimal numbers; these helpers read them strictly.

#include <charconv>
#include <optional>
#include <string_view>
#include <vector>

namespace durak::core {

// Every piece between separators, empty ones included: "a::b" gives "a", "", "b".
inline std::vector<std::string_view> split_fields(std::string_view text, char separator)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            fields.push_back(text.substr(start));
            return fields;
        }
        fields.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

// A whole decimal integer with an optional '-', nothing else around it; nullopt otherwise.
// Numbers travel unpadded, so a leading zero ("075200", "-07") makes the text malformed too.
inline std::optional<int> parse_decimal(std::string_view text)
{
    int value = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    if (begin == end)
        return std::nullopt;
    const std::string_view digits = text.front() == '-' ? text.substr(1) : text;
    if (digits.size() > 1 && digits.front() == '0')
        return std::nullopt;
    auto [stop, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc{} || stop != end)
        return std::nullopt;
    return value;
}

// The server's stricter form for what it parses off the wire: decimal digits only, no sign, no
// leading zero unless the text is "0", at most nine digits (so it always fits an int).
inline std::optional<int> parse_plain_decimal(std::string_view text)
{
    if (text.empty() || text.size() > 9 || (text.size() > 1 && text.front() == '0'))
        return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9')
            return std::nullopt;
    return parse_decimal(text);
}

} // namespace durak::core
