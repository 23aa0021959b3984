#pragma once

// Errors as values. A failing operation returns a Result holding either its value or an Error whose
// text is meant for the user as it stands (or is the operating system's own message). A layer that must
// tell failures apart names its own error type as the second parameter.

#include <cassert>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace quillory::base {

struct Error {
    std::string text;
    bool operator==(const Error&) const = default;
};

template <typename T, typename E = Error> class [[nodiscard]] Result {
  public:
    Result(T value) : m_value(std::in_place_index<0>, std::move(value)) {}
    // Anything T can be made from, so a body may answer a string or nullptr where T is a JSON value.
    template <typename U>
    requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::remove_cvref_t<U>, T> &&
             !std::is_same_v<std::remove_cvref_t<U>, E> && !std::is_same_v<std::remove_cvref_t<U>, Result>)
        Result(U&& value)
        : m_value(std::in_place_index<0>, std::forward<U>(value)) {}
    Result(E error) : m_value(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return m_value.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & {
        assert(ok());
        return std::get<0>(m_value);
    }
    const T& value() const& {
        assert(ok());
        return std::get<0>(m_value);
    }
    T&& value() && {
        assert(ok());
        return std::get<0>(std::move(m_value));
    }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    // The value moved out, for TRY.
    T release_value() { return std::move(value()); }

    const E& error() const {
        assert(!ok());
        return std::get<1>(m_value);
    }

  private:
    std::variant<T, E> m_value;
};

template <typename E> class [[nodiscard]] Result<void, E> {
  public:
    Result() = default;
    Result(E error) : m_error(std::move(error)) {}

    bool ok() const { return !m_error.has_value(); }
    explicit operator bool() const { return ok(); }
    void release_value() {}
    const E& error() const {
        assert(!ok());
        return *m_error;
    }

  private:
    std::optional<E> m_error;
};

} // namespace quillory::base

// Evaluates a Result: on an error, returns that error from the enclosing function; otherwise the
// expression is the value (nothing for Result<void>). `auto port = TRY(listener.local_port());`
// A GNU statement expression, which GCC and Clang both have.
#define TRY(expression)                                                                                      \
    ({                                                                                                       \
        auto _try_result = (expression);                                                                     \
        if (!_try_result.ok())                                                                               \
            return _try_result.error();                                                                      \
        _try_result.release_value();                                                                         \
    })
