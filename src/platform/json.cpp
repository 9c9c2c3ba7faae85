/*
 * Wraps nlohmann::json for lenient reading and ordered writing. JsonDocument::parse turns the
 * library's exceptions into error results and keeps the tree on the heap; JsonView is a bare
 * pointer into that tree. The typed member readers go through member() and then a conversion that
 * checks the stored type, so a missing member and a wrong type end in the same empty value.
 * JsonWriter's setters reach their member through slot(), and bad UTF-8 shows up only when text()
 * serialises the object.
 */
#include "platform/json.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>

namespace durak::platform {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Both int limits are exact as doubles, so the comparison does not round: 2147483647.0 passes,
// 2147483648.0 and 3.5 do not. The cast in as_int() relies on this check, since converting an
// out-of-range double to int is undefined.
bool integral_in_int_range(double number)
{
    return std::isfinite(number) && std::trunc(number) == number &&
           number >= static_cast<double>(std::numeric_limits<int>::min()) &&
           number <= static_cast<double>(std::numeric_limits<int>::max());
}

} // namespace

// --- JsonView ---------------------------------------------------------------------------------

bool JsonView::is_object() const { return m_value != nullptr && m_value->is_object(); }
bool JsonView::is_array() const { return m_value != nullptr && m_value->is_array(); }
bool JsonView::is_null() const { return m_value == nullptr || m_value->is_null(); }

JsonView JsonView::member(std::string_view name) const
{
    if (!is_object()) {
        return {};
    }
    auto found = m_value->find(name);
    // The view points at the value inside the tree, not at a copy.
    return found == m_value->end() ? JsonView{} : JsonView{&*found};
}

// A member whose value is null counts as present, because its view still points at a value;
// is_null() tells the two apart.
bool JsonView::has_member(std::string_view name) const { return member(name).m_value != nullptr; }

std::string JsonView::string_member(std::string_view name) const { return member(name).as_string(); }
int JsonView::int_member(std::string_view name) const { return member(name).as_int(); }
bool JsonView::bool_member(std::string_view name) const { return member(name).as_bool(); }
float JsonView::float_member(std::string_view name) const { return member(name).as_float(); }

JsonView JsonView::object_member(std::string_view name) const
{
    JsonView found = member(name);
    return found.is_object() ? found : JsonView{};
}

JsonView JsonView::array_member(std::string_view name) const
{
    JsonView found = member(name);
    return found.is_array() ? found : JsonView{};
}

std::size_t JsonView::size() const { return is_array() ? m_value->size() : 0; }

JsonView JsonView::element(std::size_t index) const
{
    // size() is 0 for anything but an array, so this one test also covers the default view. The
    // library's const operator[] does not check the index itself.
    if (index >= size()) {
        return {};
    }
    return JsonView{&(*m_value)[index]};
}

std::string JsonView::as_string() const
{
    if (m_value == nullptr || !m_value->is_string()) {
        return {};
    }
    return m_value->get_ref<const std::string&>();
}

int JsonView::as_int() const
{
    if (m_value == nullptr) {
        return 0;
    }
    // The library's is_number_integer() is also true for unsigned values, hence the second test.
    // Its parser stores -5 as signed and 5 as unsigned, so negative numbers are handled here and
    // the others below.
    if (m_value->is_number_integer() && !m_value->is_number_unsigned()) {
        auto number = m_value->get<std::int64_t>();
        if (number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max()) {
            return static_cast<int>(number);
        }
        return 0;
    }
    if (m_value->is_number_unsigned()) {
        auto number = m_value->get<std::uint64_t>();
        // The comparison is made in 64 bits before narrowing, so 3000000000 reads as 0 rather than
        // as a wrapped negative number.
        return number <= static_cast<std::uint64_t>(std::numeric_limits<int>::max()) ? static_cast<int>(number) : 0;
    }
    // Numbers with a fraction or exponent arrive here, as do integers too large for 64 bits: 1e3
    // reads as 1000, 2.5 as 0.
    if (m_value->is_number_float()) {
        double number = m_value->get<double>();
        return integral_in_int_range(number) ? static_cast<int>(number) : 0;
    }
    return 0;
}

// There is no conversion from other types: the number 1 and the text "true" both read as false.
bool JsonView::as_bool() const { return m_value != nullptr && m_value->is_boolean() && m_value->get<bool>(); }

float JsonView::as_float() const
{
    if (m_value == nullptr || !m_value->is_number()) {
        return 0.0F;
    }
    return static_cast<float>(m_value->get<double>());
}

// --- JsonDocument -----------------------------------------------------------------------------

JsonDocument::JsonDocument() : m_tree(std::make_unique<json>()) {}
JsonDocument::JsonDocument(JsonDocument&&) noexcept = default;
JsonDocument& JsonDocument::operator=(JsonDocument&&) noexcept = default;
// The destructor and the moves are defined here because the header only forward-declares the JSON
// type, and unique_ptr needs the full type to delete it.
JsonDocument::~JsonDocument() = default;

Result<JsonDocument> JsonDocument::parse(std::string_view text)
{
    // The library takes a NUL byte for the end of the input and would silently ignore what
    // follows; raw NUL is never valid JSON, so it is refused here.
    if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
        return Error{"not valid JSON (at byte " + std::to_string(nul) + ")"};
    }
    JsonDocument document;
    try {
        // The library checks UTF-8 inside strings and refuses trailing content by itself.
        *document.m_tree = json::parse(text.begin(), text.end());
    } catch (const json::parse_error& error) {
        // error.what() quotes the text near the fault; only the offset is safe to pass on.
        return Error{"not valid JSON (at byte " + std::to_string(error.byte) + ")"};
    } catch (const json::exception&) {
        // Reached by failures that are not syntax errors, such as a number too large for a double
        // (1e999). The handlers must go from the most derived type to the base, or the earlier
        // ones would never run.
        return Error{"not valid JSON"};
    } catch (const std::exception&) {
        return Error{"JSON text too large to hold"};
    }
    return document;
}

// Moving the document moves only the pointer, so views taken earlier stay valid while the new
// owner keeps the tree.
JsonView JsonDocument::root() const { return JsonView{m_tree.get()}; }

// --- JsonWriter -------------------------------------------------------------------------------

JsonWriter::JsonWriter() : m_object(std::make_unique<ordered_json>(ordered_json::object())) {}
JsonWriter::JsonWriter(const JsonWriter& other) : m_object(std::make_unique<ordered_json>(*other.m_object)) {}
JsonWriter& JsonWriter::operator=(const JsonWriter& other)
{
    if (this != &other) {
        *m_object = *other.m_object;
    }
    return *this;
}
// A moved-from writer gets a fresh empty object, so that it stays usable.
JsonWriter::JsonWriter(JsonWriter&& other) noexcept : m_object(std::move(other.m_object)) {}
JsonWriter& JsonWriter::operator=(JsonWriter&& other) noexcept
{
    // After the swap the source holds this writer's former object, whereas the move constructor
    // leaves its source with a null pointer that slot() and text() handle.
    std::swap(m_object, other.m_object);
    return *this;
}
JsonWriter::~JsonWriter() = default;

namespace {

// Finds or creates the member to assign to. A new name is appended and an existing one keeps its
// place, which gives the writer its stable order. The reference must be used at once, since adding
// another member can move the stored ones.
ordered_json& slot(std::unique_ptr<ordered_json>& object, std::string_view name)
{
    if (!object) {
        object = std::make_unique<ordered_json>(ordered_json::object());
    }
    return (*object)[std::string(name)];
}

} // namespace

JsonWriter& JsonWriter::set_string(std::string_view name, std::string_view value)
{
    // The bytes are copied without a check; invalid UTF-8 is dealt with in text().
    slot(m_object, name) = std::string(value);
    return *this;
}

JsonWriter& JsonWriter::set_int(std::string_view name, int value)
{
    slot(m_object, name) = value;
    return *this;
}

JsonWriter& JsonWriter::set_bool(std::string_view name, bool value)
{
    slot(m_object, name) = value;
    return *this;
}

JsonWriter& JsonWriter::set_float(std::string_view name, float value)
{
    if (std::isfinite(value)) {
        // Stored as the double nearest to the float's shortest decimal form, so that 29.7F is
        // written as 29.7 rather than as 29.700000762939453; it still reads back as the same float.
        char digits[32];
        // 32 characters are ample for the shortest form of any float, sign and exponent included.
        auto written = std::to_chars(std::begin(digits), std::end(digits), value);
        double nearest = 0.0;
        std::from_chars(std::begin(digits), written.ptr, nearest);
        slot(m_object, name) = nearest;
    } else {
        // JSON has no NaN or infinity. The null written here reads back as 0 through as_float().
        slot(m_object, name) = nullptr;
    }
    return *this;
}

JsonWriter& JsonWriter::set_object(std::string_view name, const JsonWriter& value)
{
    // The nested object is copied, so later changes to value do not show up here. A moved-from
    // writer counts as {}.
    slot(m_object, name) = value.m_object ? *value.m_object : ordered_json::object();
    return *this;
}

JsonWriter& JsonWriter::set_strings(std::string_view name, const std::vector<std::string>& values)
{
    slot(m_object, name) = values;
    return *this;
}

JsonWriter& JsonWriter::set_ints(std::string_view name, const std::vector<int>& values)
{
    slot(m_object, name) = values;
    return *this;
}

JsonWriter& JsonWriter::set_bools(std::string_view name, const std::vector<bool>& values)
{
    // Built element by element and then assigned whole, so an earlier value under this name is
    // replaced, not extended; an empty list gives [].
    ordered_json array = ordered_json::array();
    for (bool value : values) {
        array.push_back(value);
    }
    slot(m_object, name) = std::move(array);
    return *this;
}

JsonWriter& JsonWriter::set_objects(std::string_view name, const std::vector<JsonWriter>& values)
{
    ordered_json array = ordered_json::array();
    for (const JsonWriter& value : values) {
        array.push_back(value.m_object ? *value.m_object : ordered_json::object());
    }
    slot(m_object, name) = std::move(array);
    return *this;
}

Result<std::string> JsonWriter::text(InvalidUtf8 invalid) const
{
    if (!m_object) {
        return std::string("{}");
    }
    // The strict handler makes dump() throw on a bad byte, which becomes the error below; the
    // replace handler does not throw for it. Member names are checked in the same way as values.
    auto handler = invalid == InvalidUtf8::Refuse ? ordered_json::error_handler_t::strict
                                                  : ordered_json::error_handler_t::replace;
    try {
        // An indent of -1 selects the compact form, and false leaves non-ASCII characters
        // unescaped.
        return m_object->dump(-1, ' ', false, handler);
    } catch (const ordered_json::type_error&) {
        return Error{"a text member is not valid UTF-8"};
    }
}

} // namespace durak::platform
