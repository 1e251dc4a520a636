/*
 * Keeps the preferences as one JSON object in memory and writes the whole document out after a
 * change. The getters go through typed(), which yields null for a missing or unfitting value. The
 * setters and remove() edit m_values and then call changed(), which saves at once or, inside
 * batch(), only notes that a save is due. Nothing here locks, so calls from several threads must
 * be serialised by the caller.
 */
#include "platform/preference_store.h"

#include "core/json_reader.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>

#include <stdexcept>
#include <utility>

namespace {

Q_LOGGING_CATEGORY(lcPreferences, "kiv.platform.preferences")

using Json = nlohmann::json;

std::string utf8(const QString& text) {
    return text.toStdString();
}

} // namespace

void PreferenceStore::writeAtomically(const QString& path, const QByteArray& document) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    // The chain stops at the first failure, so commit() runs only once every byte was accepted.
    // Until then QSaveFile holds the data in a temporary file and the old one stays untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(document) != document.size() || !file.commit())
        throw std::runtime_error(
            QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()).toStdString());
}

PreferenceStore::PreferenceStore(QString filePath, Writer writer)
    : m_filePath(std::move(filePath)),
      m_writer(writer ? std::move(writer) : Writer(&PreferenceStore::writeAtomically)) {
    load();
}

void PreferenceStore::load() {
    QFile file(m_filePath);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    // Closed before the rename below, which Windows can refuse for an open file.
    file.close();
    try {
        const nlohmann::ordered_json document =
            readJson(std::string_view(bytes.constData(), std::size_t(bytes.size())));
        // Valid JSON of another kind, such as a list, falls through and is moved aside like a file
        // that does not parse.
        if (document.is_object()) {
            m_values = document;
            return;
        }
    } catch (const JsonReadError& error) {
        qCWarning(lcPreferences) << "unreadable preference file:" << error.what();
    }
    // Keep every byte of the unreadable file; the store starts empty beside it.
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    const QString aside = m_filePath + QStringLiteral(".corrupt-") + stamp;
    if (QFile::rename(m_filePath, aside))
        m_movedAsidePath = aside;
}

// The type test comes in as a pointer to a json member such as is_string. The result points into
// m_values, so it must be used before the next change to the store.
const Json* PreferenceStore::typed(const QString& key, bool (Json::*isWanted)() const noexcept,
                                   const char* wanted) const {
    const auto found = m_values.find(utf8(key));
    if (found == m_values.end())
        return nullptr;
    bool fits = ((*found).*isWanted)();
    // A list fits only when each element is a text: ["a", 1] reads as absent, while an empty list
    // is accepted.
    if (fits && found->is_array())
        for (const Json& element : *found)
            fits = fits && element.is_string();
    if (fits)
        return &*found;
    // A getter may be called often; remembering the key keeps one bad value from filling the log.
    if (!m_reportedKeys.contains(key)) {
        m_reportedKeys.insert(key);
        qCWarning(lcPreferences).noquote()
            << QStringLiteral("preference \"%1\" does not hold %2 but %3; read as absent")
                   .arg(key, QLatin1String(wanted), QLatin1String(found->type_name()));
    }
    return nullptr;
}

// Looks at the key alone, so it can be true while text(), textList() and boolean() all return
// nothing for a value of an unexpected type.
bool PreferenceStore::contains(const QString& key) const {
    return m_values.contains(utf8(key));
}

std::optional<QString> PreferenceStore::text(const QString& key) const {
    const Json* value = typed(key, &Json::is_string, "a text");
    if (!value)
        return std::nullopt;
    return QString::fromStdString(value->get_ref<const std::string&>());
}

std::optional<QStringList> PreferenceStore::textList(const QString& key) const {
    const Json* value = typed(key, &Json::is_array, "a list of texts");
    if (!value)
        return std::nullopt;
    QStringList list;
    for (const Json& element : *value)
        list.append(QString::fromStdString(element.get_ref<const std::string&>()));
    return list;
}

std::optional<bool> PreferenceStore::boolean(const QString& key) const {
    const Json* value = typed(key, &Json::is_boolean, "a boolean");
    if (!value)
        return std::nullopt;
    return value->get<bool>();
}

void PreferenceStore::setText(const QString& key, const QString& value) {
    m_values[utf8(key)] = utf8(value);
    changed();
}

void PreferenceStore::setTextList(const QString& key, const QStringList& value) {
    Json list = Json::array();
    for (const QString& text : value)
        list.push_back(utf8(text));
    m_values[utf8(key)] = std::move(list);
    changed();
}

void PreferenceStore::setBool(const QString& key, bool value) {
    m_values[utf8(key)] = value;
    changed();
}

void PreferenceStore::remove(const QString& key) {
    // Removing an absent key changes nothing and causes no write.
    if (m_values.erase(utf8(key)) > 0)
        changed();
}

void PreferenceStore::batch(const std::function<void()>& changes) {
    // A full copy, taken before any change, is what the rollback below restores.
    const Json before = m_values;
    ++m_batchDepth;
    try {
        changes();
    } catch (...) {
        --m_batchDepth;
        // The rollback is left to the outermost batch, whose copy predates the changes of the
        // nested ones.
        if (m_batchDepth == 0) {
            m_values = before;
            m_batchChanged = false;
        }
        throw;
    }
    // The flag is read and cleared only at depth zero, so nested batches end in a single write,
    // and a batch that changed nothing writes nothing.
    if (--m_batchDepth == 0 && std::exchange(m_batchChanged, false))
        persist();
}

void PreferenceStore::changed() {
    if (m_batchDepth > 0)
        m_batchChanged = true;
    else
        persist();
}

void PreferenceStore::persist() const {
    // Invalid UTF-8 is replaced instead of making dump() throw, which matters because this call
    // stands outside the try block.
    const std::string document = m_values.dump(4, ' ', false, Json::error_handler_t::replace);
    try {
        m_writer(m_filePath, QByteArray::fromStdString(document + '\n'));
    } catch (const std::exception& failure) {
        const QString reason = QString::fromUtf8(failure.what());
        qCWarning(lcPreferences).noquote() << "preferences not saved:" << reason;
        if (m_onWriteFailed)
            m_onWriteFailed(reason);
    }
}
