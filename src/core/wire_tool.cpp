/*
 * Runs one of three commands and turns its result into text on the output stream and an exit
 * status. Names are converted from UTF-8 to UTF-16 before hashing, and command text is encoded
 * into a payload and shown as hex. Decoding goes the other way: hex becomes bytes, a reader with
 * one subscription per record kind walks them, and each callback prints its record as it arrives.
 * Bad input ends in the usage helper, which writes to the error stream and supplies the status to
 * return.
 */
#include "core/wire_tool.h"

#include "core/message_reader.h"
#include "core/message_writer.h"
#include "core/record_fields.h"
#include "core/wire_codec.h"
#include "platform/json.h"
#include "platform/log.h"

#include <ostream>

namespace durak::core {

namespace {

constexpr std::string_view kUsage =
    "usage: durak-wire typeid NAME | durak-wire encode-command TEXT | durak-wire decode HEX";

// Returns the exit status so that callers can report and leave in one statement. An empty problem
// prints the usage line alone.
int usage(std::ostream& err, std::string_view problem)
{
    if (!problem.empty()) {
        err << "durak-wire: " << problem << '\n';
    }
    err << kUsage << '\n';
    return kWireToolUsage;
}

// UTF-16 code units of UTF-8 text; nothing when the text is not valid UTF-8 (overlong forms,
// surrogates and values past U+10FFFF included).
std::optional<std::u16string> utf8_to_utf16(std::string_view text)
{
    std::u16string units;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // Sequence length, the lead byte's payload bits, and the least code point of that length.
        std::size_t length = 4;
        // These defaults describe a four-byte sequence; the branches below replace them for
        // shorter ones or reject the lead byte.
        char32_t code = lead & 0x07;
        char32_t least = 0x10000;
        if (lead < 0x80) {
            length = 1;
            code = lead;
            least = 0;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            code = lead & 0x1F;
            least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            code = lead & 0x0F;
            least = 0x800;
        } else if ((lead & 0xF8) != 0xF0) {
            // Catches continuation bytes in lead position (0x80 to 0xBF) and leads from 0xF8 up.
            // Leads 0xF5 to 0xF7 get through here and fail the range check after decoding.
            return std::nullopt;
        }
        // Has to come before the loop, which reads up to text[i + length - 1].
        if (text.size() - i < length) {
            return std::nullopt;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return std::nullopt;
            }
            code = (code << 6) | (next & 0x3F);
        }
        // The least value exposes overlong forms: C0 80 decodes to 0, below the 0x80 that two
        // bytes must reach. Surrogates are refused because UTF-16 reserves them for the pairs
        // built below.
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return std::nullopt;
        }
        if (code >= 0x10000) {
            // Leaves 20 bits, ten for each half of the pair. U+1F600 becomes 0xF600, which gives
            // 0xD83D and 0xDE00.
            code -= 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(code));
        }
        i += length;
    }
    return units;
}

// Sets one JSON member per field, under the field's own name.
struct FieldDescriber {
    platform::JsonWriter& json;

    void operator()(std::string_view name, int value) { json.set_int(name, value); }
    void operator()(std::string_view name, float value) { json.set_float(name, value); }
    void operator()(std::string_view name, bool value) { json.set_bool(name, value); }
    void operator()(std::string_view name, const std::string& value) { json.set_string(name, value); }
    void operator()(std::string_view name, const std::vector<std::string>& values) { json.set_strings(name, values); }
    void operator()(std::string_view name, const std::vector<int>& values) { json.set_ints(name, values); }
    void operator()(std::string_view name, const std::vector<bool>& values) { json.set_bools(name, values); }
};

// Subscribes a printer for one record kind. The callback keeps a reference to the stream, so the
// stream must outlive every read made with this reader. Each record gets its own JsonWriter, so no
// members carry over from the one before.
template <RecordKind Kind>
void print_each(MessageReader& reader, std::ostream& out)
{
    // Subscribing outside a read cannot fail.
    (void)reader.subscribe<Kind>([&out](const Kind& record, platform::PeerId) {
        platform::JsonWriter json;
        json.set_string("kind", Kind::kTypeName);
        for_each_field(record, FieldDescriber{json});
        // Replace keeps a record with bytes that are not UTF-8 printable rather than failing.
        out << json.text(platform::InvalidUtf8::Replace).value() << '\n';
    });
}

// Subscribes to the kinds first, because the callbacks do the printing while read() runs. Records
// printed before an early stop therefore stay on the output, followed by the line that explains
// the stop.
int decode(std::string_view hex, std::ostream& out, std::ostream& err)
{
    std::optional<std::vector<std::uint8_t>> payload = parse_hex(hex);
    if (!payload) {
        return usage(err, "HEX must be pairs of hex digits");
    }
    MessageReader reader;
    print_each<info>(reader, out);
    print_each<Tables>(reader, out);
    print_each<Player>(reader, out);
    print_each<modelroom>(reader, out);
    print_each<allrooms>(reader, out);
    print_each<roomlist>(reader, out);

    ReadOutcome outcome;
    {
        // The stop line below says what the reader would log.
        platform::LogCapture quiet;
        outcome = reader.read(*payload, platform::kNoPeer);
    }
    // Counted from the offset where the reader stopped. A 20-byte payload stopped at offset 12
    // reports 8 bytes not read.
    const std::size_t left = payload->size() - outcome.offset;
    switch (outcome.end) {
    case ReadEnd::EndOfPayload:
        // The one case that returns from the switch; the others print their reason and break to
        // the stopped-early status.
        return kWireToolOk;
    case ReadEnd::UnknownKind:
        out << "stopped at byte " << outcome.offset << ": unknown type identifier " << format_type_id(outcome.type_id)
            << "; " << left << " bytes not read\n";
        break;
    case ReadEnd::TruncatedRecord:
        out << "stopped at byte " << outcome.offset << ": the " << outcome.kind
            << " record ends before its last field; " << left << " bytes not read\n";
        break;
    case ReadEnd::TruncatedIdentifier:
        out << "stopped at byte " << outcome.offset << ": " << left << " bytes are too few for a type identifier\n";
        break;
    }
    return kWireToolStoppedEarly;
}

} // namespace

std::optional<std::vector<std::uint8_t>> parse_hex(std::string_view text)
{
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        return -1;
    };
    std::vector<std::uint8_t> bytes;
    // An upper bound, since white space takes up characters but yields no bytes.
    bytes.reserve(text.size() / 2);
    // Holds the first digit of a pair until the second arrives; -1 means no digit is waiting.
    // White space leaves it alone, so "4 1" still gives the single byte 0x41.
    int high = -1;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            continue;
        }
        const int value = digit(c);
        if (value < 0) {
            return std::nullopt;
        }
        if (high < 0) {
            high = value;
        } else {
            // The first digit is the upper half: "4a" gives 4 << 4 | 10, which is 0x4A.
            bytes.push_back(static_cast<std::uint8_t>(high << 4 | value));
            high = -1;
        }
    }
    // A digit still waiting means an odd number of them. Empty or all-blank text gets past this
    // and gives an empty vector, not a failure.
    if (high >= 0) {
        return std::nullopt;
    }
    return bytes;
}

std::string format_hex(std::span<const std::uint8_t> bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (std::uint8_t byte : bytes) {
        // Two characters for every byte, upper half first, so 0x0A gives "0a" and parse_hex can
        // read the result back.
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0xF]);
    }
    return text;
}

int run_wire_tool(std::span<const std::string_view> args, std::ostream& out, std::ostream& err)
{
    if (args.size() != 2) {
        // With no arguments at all the problem is empty, so the user sees just the usage line.
        return usage(err, args.empty() ? "" : "expected a command and one argument");
    }
    const std::string_view command = args[0];
    const std::string_view argument = args[1];
    if (command == "typeid") {
        // type_id hashes UTF-16 units, so the UTF-8 argument has to be converted first. For "info"
        // the printed line is 0xf5d6a8c57ab94f05.
        std::optional<std::u16string> name = utf8_to_utf16(argument);
        if (!name) {
            return usage(err, "NAME is not valid UTF-8");
        }
        out << format_type_id(type_id(*name)) << '\n';
        return kWireToolOk;
    }
    if (command == "encode-command") {
        std::vector<std::uint8_t> payload;
        // Text that write_command refuses is treated as a bad argument: its error is shown with
        // the usage line, and no hex is printed.
        if (platform::Status written = write_command(payload, argument); !written) {
            return usage(err, written.error());
        }
        out << format_hex(payload) << '\n';
        return kWireToolOk;
    }
    if (command == "decode") {
        return decode(argument, out, err);
    }
    return usage(err, "unknown command");
}

} // namespace durak::core
