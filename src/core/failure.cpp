/*
 * Gives failures their display text, their kind and their log name. The functions that take an
 * exception_ptr rethrow the stored exception to learn its type, and catch it again on the spot.
 * They deal with a null pointer first, because rethrowing one is undefined behaviour.
 */
#include "core/failure.h"

// The prefix goes only into what(); message() returns the bare text.
StateFailure::StateFailure(const QString& message, FailureKind kind)
    : std::runtime_error(("Bad state: " + message).toStdString()), m_message(message), m_kind(kind) {}

ServiceFailure::ServiceFailure(const QString& message)
    : std::runtime_error(("Exception: " + message).toStdString()), m_message(message) {}

QString failureText(const std::exception& failure) {
    if (const auto* state = dynamic_cast<const StateFailure*>(&failure))
        return "Bad state: " + state->message();
    if (const auto* service = dynamic_cast<const ServiceFailure*>(&failure))
        return "Exception: " + service->message();
    return QString::fromUtf8(failure.what());
}

QString failureText(const std::exception_ptr& failure) {
    if (!failure)
        return {};
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return failureText(e);
    } catch (...) {
        // Reached by thrown values that do not derive from std::exception and so have no what().
        return QStringLiteral("Unknown failure");
    }
}

FailureKind failureKind(const std::exception_ptr& failure) {
    if (!failure)
        return FailureKind::Other;
    try {
        std::rethrow_exception(failure);
    } catch (const StateFailure& state) {
        return state.kind();
    } catch (...) {
        return FailureKind::Other;
    }
}

QString failureKindName(const std::exception_ptr& failure) {
    // A specific kind names the failure; Other falls through to the exception's type. A
    // StateFailure of kind TunnelBusy gives "tunnel busy", while one of kind Other gives "state".
    switch (failureKind(failure)) {
    case FailureKind::TunnelBusy:
        return QStringLiteral("tunnel busy");
    case FailureKind::EngineDidNotStart:
        return QStringLiteral("engine did not start");
    case FailureKind::TunPermission:
        return QStringLiteral("tun permission");
    case FailureKind::Other:
        break;
    }
    if (!failure)
        return QStringLiteral("other");
    try {
        std::rethrow_exception(failure);
    } catch (const StateFailure&) {
        return QStringLiteral("state");
    } catch (const ServiceFailure&) {
        return QStringLiteral("service");
    } catch (...) {
        return QStringLiteral("other");
    }
}
