#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The per-test state directory the stand-ins share: where they log, register and read their orders.
class StandinState {
public:
    // From the environment; empty when the stand-in runs without one.
    static StandinState fromEnvironment();
    explicit StandinState(QString dir) : m_dir(std::move(dir)) {}

    bool isValid() const { return !m_dir.isEmpty(); }
    QString path(const QString& relative) const { return m_dir + QLatin1Char('/') + relative; }
    bool exists(const QString& relative) const;
    QByteArray read(const QString& relative) const;
    void write(const QString& relative, const QByteArray& content) const;
    void appendLine(const QString& relative, const QString& line) const;

    // Engines registered by the stand-in engine and still alive (a zombie counts as gone).
    struct Engine {
        qint64 pid = 0;
        QString imageName;
        int port = 0; // 0 until the mixed port is open
    };
    QList<Engine> liveEngines() const;
    static bool isAlive(qint64 pid);

private:
    QString m_dir;
};
