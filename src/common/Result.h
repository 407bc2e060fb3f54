#pragma once
// Errors are values: every fallible operation returns a Status or a Result<T>, never throws.

#include <string>
#include <utility>
#include <variant>

namespace zozevor {

// What went wrong. The server's reply and our own description are kept apart, so that no
// consumer has to guess whose words a text is: a refused log-in shows the server's reply
// exactly as sent, and a failure of ours says what we could not do.
class Error {
public:
    enum class Code {
        Failed,    // generic failure
        Refused,   // the server answered with an error reply
        Timeout,   // a wait ran out
        Cancelled, // the run was stopped
        Network,   // socket level failure
        Lost,      // a connection that had been made, and greeted us, broke off
        Protocol,  // the server's answer made no sense
        Io,        // local file system
        Invalid,   // bad input
    };

    Error() = default;

    static Error failed(std::string description = {}) {
        return Error(Code::Failed, {}, std::move(description));
    }
    // The server's error reply, all its lines joined by "\r\n", without the final line end.
    static Error refused(std::string serverReply) {
        return Error(Code::Refused, std::move(serverReply), {});
    }
    // A reply that made no sense; the reply is kept when there was one.
    static Error protocol(std::string serverReply = {}) {
        return Error(Code::Protocol, std::move(serverReply), {});
    }
    static Error timeout() { return Error(Code::Timeout, {}, {}); }
    static Error cancelled() { return Error(Code::Cancelled, {}, {}); }
    static Error network(std::string description = {}) {
        return Error(Code::Network, {}, std::move(description));
    }
    static Error lost(std::string description = {}) {
        return Error(Code::Lost, {}, std::move(description));
    }
    static Error io(std::string description) { return Error(Code::Io, {}, std::move(description)); }
    static Error invalid(std::string description = {}) {
        return Error(Code::Invalid, {}, std::move(description));
    }
    // The same error in other words of ours.
    Error describedAs(std::string description) const {
        Error error = *this;
        error.m_description = std::move(description);
        return error;
    }
    // code with the system's words for errno value error.
    static Error fromErrno(Code code, int error);

    Code code() const { return m_code; }
    // The server's own words, exactly as sent; empty when the server said nothing to the point.
    const std::string& serverReply() const { return m_serverReply; }
    // Our own words; empty when there is nothing to add to the code.
    const std::string& description() const { return m_description; }
    // For people: the server's words when it gave any, else ours.
    const std::string& text() const {
        return m_serverReply.empty() ? m_description : m_serverReply;
    }

private:
    Error(Code code, std::string serverReply, std::string description)
        : m_code(code), m_serverReply(std::move(serverReply)),
          m_description(std::move(description)) {}

    Code m_code = Code::Failed;
    std::string m_serverReply;
    std::string m_description;
};

// The system's words for errno value error ("No such file or directory").
std::string SystemErrorText(int error);

inline Error Error::fromErrno(Code code, int error) {
    return Error(code, {}, SystemErrorText(error));
}

class [[nodiscard]] Status {
public:
    Status() = default;
    Status(Error error) : m_error(std::move(error)), m_ok(false) {}
    static Status success() { return {}; }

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
    const T& operator*() const& { return value(); }
    const Error& error() const { return std::get<1>(m_value); }
    Status status() const { return ok() ? Status() : Status(error()); }

private:
    std::variant<T, Error> m_value;
};

} // namespace zozevor
