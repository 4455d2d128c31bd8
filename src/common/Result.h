#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <variant>

// The outcome of an operation whose failure the caller must show the user or
// report: the value, or a message saying what went wrong in words fit to be
// shown as they are (to the launcher's user, or in the diagnostics). Return
// it where a refusal or failure is an ordinary answer (a request that cannot
// be carried out, input that makes no sense, a socket that cannot be had),
// so the message travels with the outcome instead of in an out-parameter
// beside a bool. Not for "nothing there", which is no failure
// (std::optional), nor for programming errors.
//
//     Result<TunnelUpdate> apply(...) { if (bad) return Failure { why }; return reply; }
//     if (!result) show(result.error()); else use(*result);

// What went wrong, in words fit to be shown as they are.
struct Failure {
    QString message;
};

template<class T> class [[nodiscard]] Result {
public:
    Result(T value)
        : m_outcome(std::in_place_index<0>, std::move(value))
    {
    }
    Result(Failure failure)
        : m_outcome(std::in_place_index<1>, std::move(failure.message))
    {
    }

    bool ok() const { return m_outcome.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Only when ok().
    const T &value() const & { return std::get<0>(m_outcome); }
    T &value() & { return std::get<0>(m_outcome); }
    T &&value() && { return std::get<0>(std::move(m_outcome)); }
    const T &operator*() const & { return value(); }
    T &operator*() & { return value(); }
    const T *operator->() const { return &value(); }
    T *operator->() { return &value(); }

    // Empty when ok().
    QString error() const { return ok() ? QString() : std::get<1>(m_outcome); }

private:
    std::variant<T, QString> m_outcome;
};

// An operation that has nothing to give back but may be refused; a
// default-made one succeeded.
template<> class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failure)
        : m_error(std::move(failure.message))
    {
    }

    bool ok() const { return !m_error.has_value(); }
    explicit operator bool() const { return ok(); }
    // Empty when ok().
    QString error() const { return m_error.value_or(QString()); }

private:
    std::optional<QString> m_error;
};
