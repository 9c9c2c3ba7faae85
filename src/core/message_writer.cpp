/*
 * Encodes a command as a bare wire string, with no type identifier in front.
 */
#include "core/message_writer.h"

#include "core/wire_codec.h"

namespace durak::core {

platform::Status write_command(std::vector<std::uint8_t>& buffer, std::string_view command)
{
    buffer.clear();
    WireWriter writer(buffer);
    writer.write_string(command);
    return writer.status();
}

} // namespace durak::core
