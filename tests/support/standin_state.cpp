#include "standin_state.h"

#include "standin_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

StandinState StandinState::fromEnvironment() {
    return StandinState(qEnvironmentVariable(standin::stateDirVar));
}

bool StandinState::exists(const QString& relative) const {
    return isValid() && QFileInfo::exists(path(relative));
}

QByteArray StandinState::read(const QString& relative) const {
    QFile file(path(relative));
    return isValid() && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void StandinState::write(const QString& relative, const QByteArray& content) const {
    if (!isValid())
        return;
    QDir().mkpath(QFileInfo(path(relative)).absolutePath());
    QFile file(path(relative));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
}

// Creates no parent directory, unlike write(): the line is dropped when the directory is not
// there.
void StandinState::appendLine(const QString& relative, const QString& line) const {
    if (!isValid())
        return;
    QFile file(path(relative));
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write((line + QLatin1Char('\n')).toUtf8());
}

bool StandinState::isAlive(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The process name stands in parentheses and may itself hold one, so the last one counts: in
    // "42 (a) b) S 1" it is at index 8, and the state letter S at index 10.
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && close + 2 < line.size() && line[close + 2] != 'Z' && line[close + 2] != 'X';
}

QList<StandinState::Engine> StandinState::liveEngines() const {
    QList<Engine> engines;
    if (!isValid())
        return engines;
    const QStringList entries =
        QDir(path(QString::fromLatin1(standin::enginesDir))).entryList(QDir::Files, QDir::Name);
    for (const QString& entry : entries) {
        // A file name that is not a number converts to 0 and is skipped below.
        const qint64 pid = entry.toLongLong();
        if (pid <= 0 || !isAlive(pid))
            continue;
        // The first line is the image name, the second the port; a missing second line converts to
        // port 0.
        const QStringList lines =
            QString::fromUtf8(read(QString::fromLatin1(standin::enginesDir) + QLatin1Char('/') + entry))
                .split(QLatin1Char('\n'));
        engines.append({pid, lines.value(0), lines.value(1).toInt()});
    }
    return engines;
}
