#pragma once
// Lenient JSON for plain records: texts that servers, saves and settings files hand us, and the
// compact texts we write back. Reading never throws and never fails on a missing member: a member
// that is absent, null or of another type reads as empty (empty text, 0, false, no elements), and
// members nobody asks for are ignored. Only text that is not JSON at all (a syntax error, invalid
// UTF-8, trailing bytes) is an error. The JSON library stays behind this header.

#include "platform/result.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace durak::platform {

// --- Reading ----------------------------------------------------------------------------------

// A read-only view of one value inside a JsonDocument. It does not own the value: it is valid for
// as long as the document lives. A default view stands for "nothing" and reads as empty.
class JsonView {
public:
    JsonView() = default;

    bool is_object() const;
    bool is_array() const;
    bool is_null() const; // also true for the default view

    // Members of an object, by name; empty when this is not an object or the member is absent or
    // of another type.
    std::string string_member(std::string_view name) const;
    // An integer member within the range of int; 0 for anything else (a fraction, a text, out of
    // range). A number written with a fraction part of zero (3.0) counts as an integer.
    int int_member(std::string_view name) const;
    bool bool_member(std::string_view name) const;
    // Any number, converted to float; 0 for anything else.
    float float_member(std::string_view name) const;
    JsonView object_member(std::string_view name) const; // the default view unless an object
    JsonView array_member(std::string_view name) const;  // the default view unless an array
    bool has_member(std::string_view name) const;         // present, whatever its type

    // Elements of an array; size() is 0 for anything else, element() out of range is the default view.
    std::size_t size() const;
    JsonView element(std::size_t index) const;

    // This value itself, with the same lenient rules as the members.
    std::string as_string() const;
    int as_int() const;
    bool as_bool() const;
    float as_float() const;

private:
    friend class JsonDocument;
    explicit JsonView(const nlohmann::json* value) : m_value(value) {}
    JsonView member(std::string_view name) const;

    const nlohmann::json* m_value = nullptr; // owned by the document
};

// A parsed JSON text. Owns the parsed tree; views from root() point into it.
class JsonDocument {
public:
    // Parses UTF-8 JSON text. The error names the byte offset where parsing failed, never the
    // text around it, so a text that holds a secret can be parsed safely.
    static Result<JsonDocument> parse(std::string_view text);

    JsonDocument(JsonDocument&&) noexcept;
    JsonDocument& operator=(JsonDocument&&) noexcept;
    ~JsonDocument();

    JsonView root() const;

private:
    JsonDocument();
    std::unique_ptr<nlohmann::json> m_tree;
};

// --- Writing ----------------------------------------------------------------------------------

// What text() does with a text that is not valid UTF-8.
enum class InvalidUtf8 {
    Refuse,  // text() fails; for anything that will be read back or stored
    Replace, // each bad byte becomes U+FFFD; for diagnostic output
};

// One JSON object being built; members keep the order in which they were first set, and setting a
// member again replaces its value in place. text() gives compact JSON (no spaces or newlines), with
// quotes, backslashes and control characters escaped and all other characters as UTF-8.
class JsonWriter {
public:
    JsonWriter();
    JsonWriter(const JsonWriter&);
    JsonWriter& operator=(const JsonWriter&);
    JsonWriter(JsonWriter&&) noexcept;
    JsonWriter& operator=(JsonWriter&&) noexcept;
    ~JsonWriter();

    // Members of the plain kinds. A float that is not finite is written as null.
    JsonWriter& set_string(std::string_view name, std::string_view value);
    JsonWriter& set_int(std::string_view name, int value);
    JsonWriter& set_bool(std::string_view name, bool value);
    JsonWriter& set_float(std::string_view name, float value);
    JsonWriter& set_object(std::string_view name, const JsonWriter& value);
    // Arrays of the plain kinds.
    JsonWriter& set_strings(std::string_view name, const std::vector<std::string>& values);
    JsonWriter& set_ints(std::string_view name, const std::vector<int>& values);
    JsonWriter& set_bools(std::string_view name, const std::vector<bool>& values);
    JsonWriter& set_objects(std::string_view name, const std::vector<JsonWriter>& values);

    // The object as compact JSON text; an error only for invalid UTF-8 under InvalidUtf8::Refuse.
    Result<std::string> text(InvalidUtf8 invalid = InvalidUtf8::Refuse) const;

private:
    std::unique_ptr<nlohmann::ordered_json> m_object;
};

} // namespace durak::platform
