#include "platform/preference_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSaveFile>

namespace {

[[noreturn]] void throwTypeError(const QString& key, const char* wanted) {
    throw PreferenceTypeError(
        QStringLiteral("Preference \"%1\" does not hold %2").arg(key, QLatin1String(wanted)).toStdString());
}

} // namespace

PreferenceStore::PreferenceStore(QString filePath) : m_filePath(std::move(filePath)) {
    load();
}

void PreferenceStore::load() {
    QFile file(m_filePath);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    file.close();

    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error == QJsonParseError::NoError && document.isObject()) {
        m_values = document.object();
        return;
    }
    // Keep every byte of the unreadable file; the store starts empty beside it.
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    const QString aside = m_filePath + QStringLiteral(".corrupt-") + stamp;
    if (QFile::rename(m_filePath, aside))
        m_movedAsidePath = aside;
}

std::optional<QString> PreferenceStore::text(const QString& key) const {
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    if (!it->isString())
        throwTypeError(key, "a text");
    return it->toString();
}

std::optional<QStringList> PreferenceStore::textList(const QString& key) const {
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    if (!it->isArray())
        throwTypeError(key, "a list of texts");
    QStringList list;
    for (const QJsonValue& element : it->toArray()) {
        if (!element.isString())
            throwTypeError(key, "a list of texts");
        list.append(element.toString());
    }
    return list;
}

std::optional<bool> PreferenceStore::boolean(const QString& key) const {
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    if (!it->isBool())
        throwTypeError(key, "a boolean");
    return it->toBool();
}

void PreferenceStore::setText(const QString& key, const QString& value) {
    m_values.insert(key, value);
    persist();
}

void PreferenceStore::setTextList(const QString& key, const QStringList& value) {
    m_values.insert(key, QJsonArray::fromStringList(value));
    persist();
}

void PreferenceStore::setBool(const QString& key, bool value) {
    m_values.insert(key, value);
    persist();
}

void PreferenceStore::remove(const QString& key) {
    if (!m_values.contains(key))
        return;
    m_values.remove(key);
    persist();
}

void PreferenceStore::persist() const {
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(
            QStringLiteral("Cannot write %1: %2").arg(m_filePath, file.errorString()).toStdString());
    file.write(QJsonDocument(m_values).toJson(QJsonDocument::Indented));
    if (!file.commit())
        throw std::runtime_error(
            QStringLiteral("Cannot write %1: %2").arg(m_filePath, file.errorString()).toStdString());
}
