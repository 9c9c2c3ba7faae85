/*
 * Encodes and decodes the six record kinds by sending small visitors over the field lists of
 * record_fields.h. Encoding writes the type identifier and then lets FieldWriter add each field.
 * Decoding walks the bytes twice, first with FieldSkipper on a copy of the reader and then with
 * FieldReader on the real one, which is what makes it all or nothing. The public overloads at the
 * end only forward to the two templates.
 */
#include "core/records.h"

#include "core/record_fields.h"

namespace durak::core {

namespace {

// Field names are ignored, since only values go on the wire. No write is checked here; append asks
// the writer for its status once, after the last field.
struct FieldWriter {
    WireWriter& writer;

    void operator()(std::string_view, int value) { writer.write_int(value); }
    void operator()(std::string_view, float value) { writer.write_float(value); }
    void operator()(std::string_view, bool value) { writer.write_bool(value); }
    void operator()(std::string_view, const std::string& value) { writer.write_string(value); }
    void operator()(std::string_view, const std::vector<std::string>& values) { writer.write_strings(values); }
    void operator()(std::string_view, const std::vector<int>& values) { writer.write_ints(values); }
    void operator()(std::string_view, const std::vector<bool>& values) { writer.write_bools(values); }
};

// Walks the fields' bytes without storing anything, to learn whether the whole record is there.
struct FieldSkipper {
    WireReader& reader;
    // Once false it stays false, and the && then keeps later calls from touching the reader,
    // although the walk itself goes on to the last field.
    bool complete = true;

    void operator()(std::string_view, const int&) { complete = complete && reader.skip_int(); }
    void operator()(std::string_view, const float&) { complete = complete && reader.skip_float(); }
    void operator()(std::string_view, const bool&) { complete = complete && reader.skip_bool(); }
    void operator()(std::string_view, const std::string&) { complete = complete && reader.skip_string(); }
    void operator()(std::string_view, const std::vector<std::string>&) { complete = complete && reader.skip_strings(); }
    void operator()(std::string_view, const std::vector<int>&) { complete = complete && reader.skip_ints(); }
    void operator()(std::string_view, const std::vector<bool>&) { complete = complete && reader.skip_bools(); }
};

// Only run after a FieldSkipper walked the same bytes, so no read can fail.
struct FieldReader {
    WireReader& reader;

    void operator()(std::string_view, int& value) { reader.read_int(value); }
    void operator()(std::string_view, float& value) { reader.read_float(value); }
    void operator()(std::string_view, bool& value) { reader.read_bool(value); }
    void operator()(std::string_view, std::string& value) { reader.read_string(value); }
    void operator()(std::string_view, std::vector<std::string>& values) { reader.read_strings(values); }
    void operator()(std::string_view, std::vector<int>& values) { reader.read_ints(values); }
    void operator()(std::string_view, std::vector<bool>& values) { reader.read_bools(values); }
};

template <RecordKind Kind>
platform::Status append(std::vector<std::uint8_t>& out, const Kind& record)
{
    // The buffer may already hold earlier data. If it had 12 bytes and a string proves too long,
    // it is cut back to 12, which removes the identifier and the fields already written.
    const std::size_t old_size = out.size();
    WireWriter writer(out);
    writer.write_type_id(Kind::kTypeId);
    for_each_field(record, FieldWriter{writer});
    platform::Status status = writer.status();
    if (!status) {
        out.resize(old_size);
    }
    return status;
}

template <RecordKind Kind>
bool decode(WireReader& reader, Kind& target)
{
    // The check moves this copy, so the caller's reader still stands at the first field, whether
    // to be left there on failure or read from below.
    WireReader probe = reader;
    FieldSkipper skipper{probe};
    // The skipper is passed as a named object, not a temporary, because its result is read after
    // the walk. The target only supplies the field types and is not changed.
    for_each_field(static_cast<const Kind&>(target), skipper);
    if (!skipper.complete) {
        return false;
    }
    for_each_field(target, FieldReader{reader});
    return true;
}

} // namespace

// A new kind needs an overload here and in the decoding group, a field list, and a place in the
// RecordKind concept.
platform::Status append_record(std::vector<std::uint8_t>& out, const info& record) { return append(out, record); }
platform::Status append_record(std::vector<std::uint8_t>& out, const Tables& record) { return append(out, record); }
platform::Status append_record(std::vector<std::uint8_t>& out, const Player& record) { return append(out, record); }
platform::Status append_record(std::vector<std::uint8_t>& out, const modelroom& record) { return append(out, record); }
platform::Status append_record(std::vector<std::uint8_t>& out, const allrooms& record) { return append(out, record); }
platform::Status append_record(std::vector<std::uint8_t>& out, const roomlist& record) { return append(out, record); }

// These expect the reader just past the type identifier; MessageReader::read consumes it before
// the slot calls them.
bool decode_fields(WireReader& reader, info& target) { return decode(reader, target); }
bool decode_fields(WireReader& reader, Tables& target) { return decode(reader, target); }
bool decode_fields(WireReader& reader, Player& target) { return decode(reader, target); }
bool decode_fields(WireReader& reader, modelroom& target) { return decode(reader, target); }
bool decode_fields(WireReader& reader, allrooms& target) { return decode(reader, target); }
bool decode_fields(WireReader& reader, roomlist& target) { return decode(reader, target); }

} // namespace durak::core
