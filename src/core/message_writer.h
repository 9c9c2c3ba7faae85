#pragma once
// Building the payloads the client sends: a command is exactly one wire string, room creation
// exactly one typed record. Both write into a buffer the caller keeps and reuses, so that a
// steady stream of commands does not allocate once the buffer has grown.

#include "core/records.h"
#include "platform/result.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace durak::core {

// Replaces the contents of `buffer` with `command` as one wire string (byte count, UTF-8 bytes).
// Fails only for a text longer than a wire string can carry; `buffer` is then empty.
platform::Status write_command(std::vector<std::uint8_t>& buffer, std::string_view command);

// Replaces the contents of `buffer` with one typed record of its kind. Fails only for a string
// or array too long for the wire; `buffer` is then empty.
template <RecordKind Kind>
platform::Status write_record(std::vector<std::uint8_t>& buffer, const Kind& record)
{
    buffer.clear();
    return append_record(buffer, record);
}

} // namespace durak::core
