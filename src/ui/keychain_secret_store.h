#pragma once

#include "ui/secret_store.h"

// The credential store through QtKeychain: the Windows Credential Manager, the Secret Service on Linux.
class KeychainSecretStore : public SecretStore {
public:
    explicit KeychainSecretStore(QString service) : m_service(std::move(service)) {}

    QCoro::Task<std::optional<QString>> read(QString name) override;
    QCoro::Task<> write(QString name, QString value) override;
    QCoro::Task<> remove(QString name) override;

private:
    QString m_service;
};
