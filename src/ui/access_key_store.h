#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

class PreferenceStore;
class SecretStore;

// Where the access key is kept between runs: in the operating system's credential store. A key that
// older versions kept in the preference store is moved over on the first load. Where no credential
// store answers, the preference store keeps the key, so logging in keeps working there.
class AccessKeyStore {
public:
    static constexpr const char* preferenceKey = "access_code";
    static constexpr const char* secretName = "access_code";

    AccessKeyStore(PreferenceStore& prefs, SecretStore& secrets) : m_prefs(prefs), m_secrets(secrets) {}

    QCoro::Task<std::optional<QString>> load();
    QCoro::Task<> save(QString code);
    QCoro::Task<> remove();

private:
    PreferenceStore& m_prefs;
    SecretStore& m_secrets;
};
