#pragma once

#include "ui/secret_store.h"

#include <QMap>
#include <QString>

// Keeps entries for the life of the process only: for runs that must not reach the user's credential
// store (the demo, tests).
class MemorySecretStore : public SecretStore {
public:
    QMap<QString, QString> entries;
    bool available = true; // false: answers as a store that does not respond

    QCoro::Task<std::optional<QString>> read(QString name) override;
    QCoro::Task<> write(QString name, QString value) override;
    QCoro::Task<> remove(QString name) override;

private:
    void check() const;
};
