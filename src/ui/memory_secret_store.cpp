/*
 * Serves entries from a map and checks availability first in each operation, so a store switched
 * off throws SecretStoreUnavailable to the awaiting caller.
 */
#include "ui/memory_secret_store.h"

void MemorySecretStore::check() const {
    if (!available)
        throw SecretStoreUnavailable("no credential store");
}

QCoro::Task<std::optional<QString>> MemorySecretStore::read(QString name) {
    check();
    // Asks contains() so that a stored empty text differs from no entry.
    co_return entries.contains(name) ? std::optional<QString>(entries.value(name)) : std::nullopt;
}

QCoro::Task<> MemorySecretStore::write(QString name, QString value) {
    check();
    entries.insert(name, value);
    co_return;
}

QCoro::Task<> MemorySecretStore::remove(QString name) {
    check();
    entries.remove(name);
    co_return;
}
