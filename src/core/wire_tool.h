#pragma once
// The logic of `durak-wire`, the protocol tool for whoever debugs a server; tools/durak_wire.cpp
// only hands it the command line and the standard streams.
//
//   durak-wire typeid NAME           the type identifier of NAME: 0x and 16 lower-case hex digits
//   durak-wire encode-command TEXT   the payload that carries command TEXT, as hex
//   durak-wire decode HEX            each record of a received payload as one JSON line
//                                    ({"kind":..., fields by name}); where the reader stops
//                                    early, a last line saying why
//
// Exit status: 0 when a payload was read to its end (and for typeid and encode-command), 1 when
// decoding stopped early, 2 for bad arguments or bad hex (with a usage line on the error stream).

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace durak::core {

inline constexpr int kWireToolOk = 0;
inline constexpr int kWireToolStoppedEarly = 1;
inline constexpr int kWireToolUsage = 2;

// Runs the tool on `args` (the program name not included) and returns its exit status.
int run_wire_tool(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

// Bytes from hex digits in either case; white space between them is ignored. Nothing for an odd
// number of digits or any other character.
std::optional<std::vector<std::uint8_t>> parse_hex(std::string_view text);

// Bytes as lower-case hex digits, no separators.
std::string format_hex(std::span<const std::uint8_t> bytes);

} // namespace durak::core
