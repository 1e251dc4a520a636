#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>
#include <stdexcept>

// No credential store answered (none installed, locked, or access refused).
class SecretStoreUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The operating system's credential store, by entry name. Every operation throws SecretStoreUnavailable
// when the store does not answer.
class SecretStore {
public:
    virtual ~SecretStore() = default;
    // None when the store answers but holds no such entry.
    virtual QCoro::Task<std::optional<QString>> read(QString name) = 0;
    virtual QCoro::Task<> write(QString name, QString value) = 0;
    // Removing an entry that does not exist succeeds.
    virtual QCoro::Task<> remove(QString name) = 0;
};
