#pragma once

#include <QPointer>
#include <QtGlobal>

// What an operation of a controller re-checks each time it resumes after a wait: that the controller is
// still there, still attached and, where its owner runs connection attempts, that no newer attempt has
// taken over since the guard was made. The owner is a QObject with isAttached() and, for attempts,
// connectGen().
template <typename Owner> class OperationGuard {
public:
    explicit OperationGuard(Owner& owner) : m_owner(&owner) {
        if constexpr (requires { owner.connectGen(); })
            m_generation = owner.connectGen();
    }

    // Still there, attached or not.
    bool alive() const { return !m_owner.isNull(); }
    bool attached() const { return alive() && m_owner->isAttached(); }
    // Still there and no newer attempt has started, attached or not.
    bool latest() const { return alive() && m_owner->connectGen() == m_generation; }
    // Attached and the latest: the operation may still change what the screen shows.
    bool current() const { return attached() && latest(); }

private:
    QPointer<Owner> m_owner;
    quint64 m_generation = 0;
};
