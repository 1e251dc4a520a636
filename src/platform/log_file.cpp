/*
 * Queues lines under a mutex and lets one writer thread mask, cut and append them to a file that
 * rotates by size. write() adds to m_pending and wakes run(), which takes the whole queue and
 * releases the lock before writeBatch() touches the disk. The file and its size belong to the
 * writer and need no lock; the queue, the counters and the flags are shared and do.
 */
#include "platform/log_file.h"

#include "platform/log_mask.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Set on the writer thread: whatever the file operations themselves report is not written back into it.
thread_local bool onWriterThread = false;

QString rotatedName(const QString& path, int generation) {
    return path + QLatin1Char('.') + QString::number(generation);
}

} // namespace

// m_writer is the last member declared, so the thread starts only after everything run() uses has
// been constructed.
LogFile::LogFile(QString path, const LogMask& mask, LogFileLimits limits)
    : m_path(std::move(path)), m_mask(mask), m_limits(limits), m_writer([this] { run(); }) {}

LogFile::~LogFile() {
    {
        const std::lock_guard lock(m_mutex);
        // Changed under the mutex, so the writer cannot miss it between testing its condition and
        // going to sleep.
        m_stopping = true;
    }
    m_wake.notify_one();
    m_writer.join();
}

void LogFile::write(const QString& line) {
    if (onWriterThread)
        return;
    const std::int64_t size = line.size();
    {
        const std::lock_guard lock(m_mutex);
        // With 262,100 pending and the default limit of 262,144, a line of size 100 is dropped
        // while one of 44 still fits.
        if (m_pendingBytes + size > m_limits.maxPendingBytes) {
            ++m_dropped;
            return;
        }
        m_pending.push_back(line);
        m_pendingBytes += size;
    }
    m_wake.notify_one();
}

void LogFile::flush() {
    // Waiting here on the writer thread would never end: only that thread empties the queue.
    if (onWriterThread)
        return;
    std::unique_lock lock(m_mutex);
    m_drained.wait(lock, [this] { return m_pending.empty() && !m_writing; });
}

void LogFile::run() {
    onWriterThread = true;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_pending.empty() || m_dropped > 0; });
        // Stopping ends the loop only when nothing is left, so lines queued before destruction are
        // still handled.
        if (m_pending.empty() && m_dropped == 0 && m_stopping)
            break;
        std::deque<QString> batch = std::exchange(m_pending, {});
        const std::int64_t dropped = std::exchange(m_dropped, 0);
        m_pendingBytes = 0;
        // Tells flush() that an empty queue is not enough yet: the batch is still on its way to
        // the file.
        m_writing = true;
        lock.unlock();
        writeBatch(std::move(batch), dropped);
        lock.lock();
        m_writing = false;
        if (m_pending.empty())
            m_drained.notify_all();
    }
    m_file.close();
}

void LogFile::writeBatch(std::deque<QString> batch, std::int64_t dropped) {
    if (dropped > 0)
        batch.push_back(QStringLiteral("(%1 log lines dropped: the file could not keep up)").arg(dropped));
    for (const QString& line : batch) {
        // Masked before the cut: a secret severed by the cut would no longer match, and its first
        // part would reach the file.
        QString text = m_mask.apply(line);
        if (text.size() > m_limits.maxLineChars)
            text = text.left(m_limits.maxLineChars) + QStringLiteral("… (cut)");
        text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
        writeLine(text.toUtf8() + '\n');
    }
    if (m_file.isOpen() && !m_file.flush())
        m_file.close(); // reopened for the next line
}

void LogFile::writeLine(const QByteArray& bytes) {
    if (!m_file.isOpen() && !open(QIODevice::Append))
        return;
    // An empty file takes even a line above the limit, since rotating would not make it fit.
    if (m_size > 0 && m_size + bytes.size() > m_limits.maxBytes) {
        rotate();
        // Truncating: a file that could be neither moved aside nor removed must not grow past the limit.
        if (!open(QIODevice::Truncate))
            return;
    }
    if (m_file.write(bytes) != bytes.size()) {
        // Closing makes the next line reopen the file, and open() then reads the true size after a
        // partial write.
        m_file.close();
        return;
    }
    m_size += bytes.size();
}

// A file that cannot be opened drops the line; the next one tries again.
bool LogFile::open(QIODevice::OpenMode mode) {
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    m_file.setFileName(m_path);
    if (!m_file.open(QIODevice::WriteOnly | mode))
        return false;
    m_size = m_file.size();
    return true;
}

void LogFile::rotate() {
    m_file.close();
    QFile::remove(rotatedName(m_path, m_limits.keptFiles));
    // Highest number first, because QFile::rename does not overwrite: with three kept, .3 is
    // removed, .2 becomes .3, .1 becomes .2 and the current file becomes .1.
    for (int generation = m_limits.keptFiles - 1; generation >= 1; --generation)
        QFile::rename(rotatedName(m_path, generation), rotatedName(m_path, generation + 1));
    if (m_limits.keptFiles <= 0 || !QFile::rename(m_path, rotatedName(m_path, 1)))
        QFile::remove(m_path);
}
