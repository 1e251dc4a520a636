#pragma once

#include <QFile>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

class LogMask;

struct LogFileLimits {
    // A file that would grow past this is moved aside and a new one begun.
    std::int64_t maxBytes = std::int64_t{1024} * 1024;
    // Files moved aside that are kept (name.1 the newest); older ones are deleted.
    int keptFiles = 3;
    // A longer line is cut to this many characters.
    qsizetype maxLineChars = qsizetype{8} * 1024;
    // Lines waiting for the disk; past this, new lines are dropped and counted.
    std::int64_t maxPendingBytes = std::int64_t{256} * 1024;
};

// Appends lines to a log file from a thread of its own, so that a slow or failing disk never holds up
// the caller: write() only queues, and a line that does not fit the queue, or that the disk refuses, is
// dropped. Every line passes the mask before it is written. Rotates by size. Any thread may write.
class LogFile {
public:
    LogFile(QString path, const LogMask& mask, LogFileLimits limits = {});
    // Writes what is queued, then ends the writer.
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // One line of text; line breaks inside it are written as "\n" so that each call stays one line.
    void write(const QString& line);
    // Waits until every line queued so far has been written or dropped.
    void flush();

    QString path() const { return m_path; }

private:
    void run();
    void writeBatch(std::deque<QString> batch, std::int64_t dropped);
    void writeLine(const QByteArray& bytes);
    bool open(QIODevice::OpenMode mode);
    void rotate();

    const QString m_path;
    const LogMask& m_mask;
    const LogFileLimits m_limits;

    // Owned by the writer thread.
    QFile m_file;
    std::int64_t m_size = 0;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_drained;
    std::deque<QString> m_pending;
    std::int64_t m_pendingBytes = 0;
    std::int64_t m_dropped = 0;
    bool m_writing = false;
    bool m_stopping = false;
    std::thread m_writer;
};
