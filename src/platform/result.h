#pragma once
// Result<T>: a value or an error message. Fallible operations return one instead of throwing across
// layers; callers that only care about success test it like a bool.

#include <string>
#include <utility>
#include <variant>

namespace durak::platform {

struct Error {
    std::string message;
};

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : m_state(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Only valid when ok(); the value may be moved out.
    T& value() { return std::get<0>(m_state); }
    const T& value() const { return std::get<0>(m_state); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }

    // Only valid when !ok().
    const std::string& error() const { return std::get<1>(m_state).message; }

private:
    std::variant<T, Error> m_state;
};

// For operations that give nothing back but may fail.
struct Ok {};
using Status = Result<Ok>;

inline Status ok_status() { return Ok{}; }

} // namespace durak::platform
