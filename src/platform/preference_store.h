#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

// A typed read found a value of another type under the key.
class PreferenceTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The per-user key-value preference store: one JSON object in one file, each key holding a text, a list
// of texts or a boolean. Every change is written at once and atomically, so a crash mid-write leaves the
// previous file whole. A file that cannot be parsed is moved aside (kept under a new name) and the store
// starts empty.
class PreferenceStore {
public:
    explicit PreferenceStore(QString filePath);

    QString filePath() const { return m_filePath; }
    // Where an unparsable file was moved at load; empty when nothing was moved.
    QString movedAsidePath() const { return m_movedAsidePath; }

    bool contains(const QString& key) const { return m_values.contains(key); }
    std::optional<QString> text(const QString& key) const;
    std::optional<QStringList> textList(const QString& key) const;
    std::optional<bool> boolean(const QString& key) const;

    void setText(const QString& key, const QString& value);
    void setTextList(const QString& key, const QStringList& value);
    void setBool(const QString& key, bool value);
    void remove(const QString& key);

private:
    void load();
    void persist() const;

    QString m_filePath;
    QString m_movedAsidePath;
    QJsonObject m_values;
};
