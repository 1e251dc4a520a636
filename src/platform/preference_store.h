#pragma once

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The per-user key-value preference store: one JSON object in one file, each key holding a text, a list
// of texts or a boolean. Every change is written at once and atomically, so a crash mid-write leaves the
// previous file whole; changes made together in one batch() reach the file in one write. A file that
// cannot be read as a JSON object is moved aside (kept under a new name) and the store starts empty.
//
// A write that fails (a full disk, a file made read-only) throws nowhere: the change stays in effect for
// this run, reaches the file with the next write that succeeds, and the failure goes to the listener.
//
// A file written by an older version, edited by hand or damaged may hold a value of another type than a
// reader expects: such a value reads as absent (and is logged), the rest of the file keeps its values.
class PreferenceStore {
public:
    // Puts the whole document in place of the file, atomically; throws std::runtime_error when it cannot.
    using Writer = std::function<void(const QString& path, const QByteArray& document)>;
    // Told why a write failed.
    using WriteFailureListener = std::function<void(const QString& reason)>;

    explicit PreferenceStore(QString filePath, Writer writer = {});

    // The writer a store has unless it is given another one.
    static void writeAtomically(const QString& path, const QByteArray& document);
    void setWriteFailureListener(WriteFailureListener listener) { m_onWriteFailed = std::move(listener); }

    QString filePath() const { return m_filePath; }
    // Where an unparsable file was moved at load; empty when nothing was moved.
    QString movedAsidePath() const { return m_movedAsidePath; }

    bool contains(const QString& key) const;
    std::optional<QString> text(const QString& key) const;
    std::optional<QStringList> textList(const QString& key) const;
    std::optional<bool> boolean(const QString& key) const;

    void setText(const QString& key, const QString& value);
    void setTextList(const QString& key, const QStringList& value);
    void setBool(const QString& key, bool value);
    void remove(const QString& key);

    // Runs the changes and writes them in one go. When they throw, the store takes back every change of
    // the batch and writes nothing.
    void batch(const std::function<void()>& changes);

private:
    void load();
    void changed();
    void persist() const;
    // The value under key when it holds the wanted type; otherwise none, and a wrong type is logged once.
    const nlohmann::json* typed(const QString& key, bool (nlohmann::json::*isWanted)() const noexcept,
                                const char* wanted) const;

    QString m_filePath;
    Writer m_writer;
    WriteFailureListener m_onWriteFailed;
    QString m_movedAsidePath;
    nlohmann::json m_values = nlohmann::json::object();
    int m_batchDepth = 0;
    bool m_batchChanged = false;
    mutable QSet<QString> m_reportedKeys;
};
