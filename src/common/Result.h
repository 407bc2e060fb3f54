#pragma once
// Errors are values: every fallible operation returns a Status or a Result<T>, never throws.

#include <string>
#include <utility>
#include <variant>

namespace zozevor {

// What went wrong: a code of our own and a text for people (often the server's own reply).
struct Error {
    enum class Code {
        Failed,    // generic failure
        Refused,   // the server answered with an error reply
        Timeout,   // a wait ran out
        Cancelled, // the run was stopped
        Network,   // socket level failure
        Protocol,  // the server's answer made no sense
        Io,        // local file system
        Invalid,   // bad input
    };
    Code code = Code::Failed;
    std::string text;
};

class [[nodiscard]] Status {
public:
    Status() = default;
    Status(Error error) : m_error(std::move(error)), m_ok(false) {}
    static Status success() { return {}; }
    static Status failure(Error::Code code, std::string text) {
        return Status(Error{code, std::move(text)});
    }

    bool ok() const { return m_ok; }
    explicit operator bool() const { return m_ok; }
    const Error& error() const { return m_error; }

private:
    Error m_error;
    bool m_ok = true;
};

template <class T> class [[nodiscard]] Result {
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Error error) : m_value(std::move(error)) {}
    Result(Status status) : m_value(status.error()) {} // only from a failed Status

    bool ok() const { return m_value.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() & { return std::get<0>(m_value); }
    const T& value() const& { return std::get<0>(m_value); }
    T&& value() && { return std::get<0>(std::move(m_value)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const Error& error() const { return std::get<1>(m_value); }
    Status status() const { return ok() ? Status() : Status(error()); }

private:
    std::variant<T, Error> m_value;
};

} // namespace zozevor
