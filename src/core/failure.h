#pragma once

#include <QString>

#include <exception>
#include <stdexcept>
#include <string>

// Failures travel as exceptions. Two kinds have a display form of their own; every other exception
// shows its own description (what()). Code that must tell failures apart asks for their FailureKind,
// never their text.

enum class FailureKind {
    Other,
    // The engine was launched but reported trouble with the TUN adapter or with its rights.
    TunnelBusy,
    // The engine was launched but did not become ready, or ended while it was waited for.
    EngineDidNotStart,
    // The engine was launched but the system denied it the right to create the TUN adapter.
    TunPermission,
};

// A failure of the client's own state or of the tunnel subsystem. Shown as "Bad state: " + message.
class StateFailure : public std::runtime_error {
public:
    explicit StateFailure(const QString& message, FailureKind kind = FailureKind::Other);
    QString message() const { return m_message; }
    FailureKind kind() const { return m_kind; }

private:
    QString m_message;
    FailureKind m_kind;
};

// A failure reported by the service with its own message. Shown as "Exception: " + message.
class ServiceFailure : public std::runtime_error {
public:
    explicit ServiceFailure(const QString& message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The one place that turns a caught failure into the text the screens show.
QString failureText(const std::exception& failure);
QString failureText(const std::exception_ptr& failure);
// FailureKind::Other for all but a StateFailure of another kind, and for none.
FailureKind failureKind(const std::exception_ptr& failure);
// The kind as the log names it: "tunnel busy", "engine did not start", "state", "service" or "other".
QString failureKindName(const std::exception_ptr& failure);
