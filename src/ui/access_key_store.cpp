#include "ui/access_key_store.h"

#include "ui/secret_store.h"
#include "platform/preference_store.h"

namespace {
const QString preference() {
    return QString::fromLatin1(AccessKeyStore::preferenceKey);
}
const QString secret() {
    return QString::fromLatin1(AccessKeyStore::secretName);
}
} // namespace

QCoro::Task<std::optional<QString>> AccessKeyStore::load() {
    const QString entry = secret();
    const std::optional<QString> inPrefs = m_prefs.text(preference());
    std::optional<QString> stored;
    try {
        stored = co_await m_secrets.read(entry);
    } catch (const SecretStoreUnavailable&) {
        co_return inPrefs;
    }
    if (!inPrefs || inPrefs->isEmpty())
        co_return stored;
    // A key in the preference store was written by an older version or while the credential store did not
    // answer; either way it is the newer one.
    try {
        co_await m_secrets.write(entry, *inPrefs);
    } catch (const SecretStoreUnavailable&) {
        co_return inPrefs;
    }
    m_prefs.remove(preference());
    co_return inPrefs;
}

QCoro::Task<> AccessKeyStore::save(QString code) {
    const QString entry = secret();
    try {
        co_await m_secrets.write(entry, code);
    } catch (const SecretStoreUnavailable&) {
        m_prefs.setText(preference(), code);
        co_return;
    }
    m_prefs.remove(preference());
}

QCoro::Task<> AccessKeyStore::remove() {
    m_prefs.remove(preference());
    const QString entry = secret();
    try {
        co_await m_secrets.remove(entry);
    } catch (const SecretStoreUnavailable&) {
        // The preference copy is gone; a store that does not answer now cannot be cleared now.
    }
}
