/*
 * Installs a process-wide Qt message handler that stamps each message with the UTC time, queues it
 * on the log file and passes it to the handler that was there before. Qt takes a plain function as
 * handler, so the file and the previous handler are kept in globals that the constructor, the
 * destructor and toFileAndOn share.
 */
#include "platform/file_logging.h"

#include "platform/log_file.h"

#include <QDateTime>
#include <QString>

#include <atomic>

namespace {

std::atomic<LogFile*> target = nullptr;
QtMessageHandler previous = nullptr;

QLatin1String levelName(QtMsgType type) {
    switch (type) {
    case QtDebugMsg:
        return QLatin1String("debug");
    case QtInfoMsg:
        return QLatin1String("info");
    case QtWarningMsg:
        return QLatin1String("warning");
    case QtCriticalMsg:
        return QLatin1String("critical");
    case QtFatalMsg:
        return QLatin1String("fatal");
    }
    return QLatin1String("?");
}

QString logLine(const QDateTime& time, QtMsgType type, const char* category, const QString& message) {
    return time.toString(Qt::ISODateWithMs) + QLatin1Char(' ') + levelName(type) + QLatin1Char(' ') +
           QLatin1String(category ? category : "default") + QLatin1String(": ") + message;
}

void toFileAndOn(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Loaded once into a local, so the null test and the calls below use the same pointer.
    if (LogFile* file = target.load()) {
        file->write(logLine(QDateTime::currentDateTimeUtc(), type, context.category, message));
        // The process ends after a fatal message; its line must reach the disk first.
        if (type == QtFatalMsg)
            file->flush();
    }
    if (previous)
        previous(type, context, message);
}

} // namespace

FileLogging::FileLogging(LogFile& file) {
    // Set before the handler is installed, so the first message to reach it already finds the
    // file.
    target = &file;
    previous = qInstallMessageHandler(toFileAndOn);
}

FileLogging::~FileLogging() {
    qInstallMessageHandler(previous);
    if (LogFile* file = target.exchange(nullptr))
        file->flush();
    previous = nullptr;
}
