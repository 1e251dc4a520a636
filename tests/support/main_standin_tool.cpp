// Stand-ins for the Windows tools netstat, tasklist, taskkill, where and powershell in one program that
// acts by the name it is called under. They answer from the state directory (standin_env.h), log every
// run there, and taskkill kills only engines the stand-in engine registered: processes the test started.
#include "standin_env.h"
#include "standin_state.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <csignal>
#include <cstdio>

namespace {

void print(FILE* stream, const QString& text) {
    std::fputs(text.toUtf8().constData(), stream);
    std::fflush(stream);
}

// One row in the CSV form of tasklist; only the name and process id vary.
QString taskLine(const QString& name, qint64 pid) {
    return QStringLiteral("\"%1\",\"%2\",\"Console\",\"1\",\"12,345 K\"\n").arg(name).arg(pid);
}

const QString noTasks = QStringLiteral("INFO: No tasks are running which match the specified criteria.\n");

int netstat(const StandinState& state) {
    QString out = QStringLiteral("\nActive Connections\n\n  Proto  Local Address          Foreign Address    "
                                 "    State           PID\n");
    // An engine that has not opened its port yet is registered without one and stays out of the
    // table.
    for (const StandinState::Engine& engine : state.liveEngines())
        if (engine.port != 0)
            out += QStringLiteral("  TCP    127.0.0.1:%1         0.0.0.0:0              LISTENING       %2\n")
                       .arg(engine.port)
                       .arg(engine.pid);
    // Extra rows are appended as they stand, so a test can show listeners that are not engines.
    out += QString::fromUtf8(state.read(QString::fromLatin1(standin::netstatExtra)));
    print(stdout, out);
    return 0;
}

int tasklist(const StandinState& state, const QStringList& args) {
    // Takes the argument after "/FI": for "/FI", "PID eq 42" the filter is "PID eq 42". A filter
    // of neither form below leaves the output empty.
    const QString filter = args.value(args.indexOf(QStringLiteral("/FI")) + 1);
    QString out;
    if (filter.startsWith(QLatin1String("PID eq "))) {
        // 7 is the length of "PID eq ", as 13 is that of "IMAGENAME eq " below.
        const qint64 pid = filter.mid(7).toLongLong();
        for (const StandinState::Engine& engine : state.liveEngines())
            if (engine.pid == pid)
                out += taskLine(engine.imageName, pid);
        const QString declared =
            QString::fromLatin1(standin::namesDir) + QLatin1Char('/') + QString::number(pid);
        // A live engine takes precedence; the declared name is used only for a process id that no
        // engine holds.
        if (out.isEmpty() && state.exists(declared))
            out = taskLine(QString::fromUtf8(state.read(declared)).trimmed(), pid);
    } else if (filter.startsWith(QLatin1String("IMAGENAME eq "))) {
        const QString image = filter.mid(13);
        for (const StandinState::Engine& engine : state.liveEngines())
            if (engine.imageName.compare(image, Qt::CaseInsensitive) == 0)
                out += taskLine(engine.imageName, engine.pid);
    }
    // The exit code is 0 with or without a match, so a caller has to read the text to tell them
    // apart.
    print(stdout, out.isEmpty() ? noTasks : out);
    return 0;
}

// Real taskkill returns once the process is terminated; wait until it is gone (or a zombie).
void killAndWait(qint64 pid) {
    ::kill(pid_t(pid), SIGKILL);
    // Checks every 5 ms and gives up after 2 seconds, so a process that will not go cannot block
    // the tool for good.
    QElapsedTimer waited;
    waited.start();
    while (StandinState::isAlive(pid) && waited.elapsed() < 2000)
        QThread::msleep(5);
}

// Collects the victims first and kills afterwards. "/PID" wins over "/IM" if both are given; a
// process id matches at most the engine holding it, while an image name, compared without regard
// to case, can match several.
int taskkill(const StandinState& state, const QStringList& args) {
    QList<qint64> victims;
    const QList<StandinState::Engine> engines = state.liveEngines();
    if (const qsizetype at = args.indexOf(QStringLiteral("/PID")); at >= 0) {
        const qint64 pid = args.value(at + 1).toLongLong();
        for (const StandinState::Engine& engine : engines)
            if (engine.pid == pid)
                victims.append(pid);
    } else if (const qsizetype image = args.indexOf(QStringLiteral("/IM")); image >= 0) {
        for (const StandinState::Engine& engine : engines)
            if (engine.imageName.compare(args.value(image + 1), Qt::CaseInsensitive) == 0)
                victims.append(engine.pid);
    }
    // A process id that is alive but not among the engines ends up here as well, without being
    // signalled.
    if (victims.isEmpty()) {
        print(stderr, QStringLiteral("ERROR: The process \"%1\" not found.\n").arg(args.value(1)));
        return 128;
    }
    for (const qint64 pid : victims) {
        killAndWait(pid);
        print(stdout, QStringLiteral("SUCCESS: The process with PID %1 has been terminated.\n").arg(pid));
    }
    return 0;
}

int where(const StandinState& state) {
    // The existence of the answer file decides, not its content: an empty file gives exit code 0
    // and no output.
    if (!state.exists(QString::fromLatin1(standin::whereAnswer))) {
        print(stderr, QStringLiteral("INFO: Could not find files for the given pattern(s).\n"));
        return 1;
    }
    print(stdout, QString::fromUtf8(state.read(QString::fromLatin1(standin::whereAnswer))));
    return 0;
}

// Does not execute the script: it keeps a copy for the test to inspect, then replays the prepared
// output, errors and exit code.
int powershell(const StandinState& state, const QStringList& args) {
    const QString script = args.value(args.indexOf(QStringLiteral("-File")) + 1);
    const QDir scripts(state.path(QString::fromLatin1(standin::powershellScripts)));
    // Copies are numbered in the order of the calls: with two files already there, the next is
    // 3.ps1.
    const QString copy = QString::fromLatin1(standin::powershellScripts) + QLatin1Char('/') +
                         QString::number(scripts.entryList(QDir::Files).size() + 1) + QStringLiteral(".ps1");
    QFile file(script);
    // A script that cannot be opened leaves no copy, yet the prepared answer is still given.
    if (file.open(QIODevice::ReadOnly))
        state.write(copy, file.readAll());
    print(stdout, QString::fromUtf8(state.read(QString::fromLatin1(standin::powershellStdout))));
    print(stderr, QString::fromUtf8(state.read(QString::fromLatin1(standin::powershellStderr))));
    const QByteArray code = state.read(QString::fromLatin1(standin::powershellExit)).trimmed();
    // Without a prepared exit code the call counts as successful.
    return code.isEmpty() ? 0 : code.toInt();
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // The lower-case file name without its last suffix selects the tool, so both "taskkill" and
    // "Taskkill.exe" act as taskkill.
    const QString tool = QFileInfo(QString::fromLocal8Bit(argv[0])).completeBaseName().toLower();
    const QStringList args = QCoreApplication::arguments().mid(1);
    const StandinState state = StandinState::fromEnvironment();
    // Logged before the possible hang, so a run that the caller kills while waiting is still on
    // record.
    state.appendLine(QString::fromLatin1(standin::toolLog),
                     (QStringList{tool} + args).join(QLatin1Char('\t')));
    // The marker file is per tool, so one can hang while the others answer. After the 60 seconds
    // the tool goes on and answers as usual.
    if (state.exists(tool + QLatin1String(standin::hangsSuffix)))
        QThread::sleep(60);
    if (tool == QLatin1String("netstat"))
        return netstat(state);
    if (tool == QLatin1String("tasklist"))
        return tasklist(state, args);
    if (tool == QLatin1String("taskkill"))
        return taskkill(state, args);
    if (tool == QLatin1String("where"))
        return where(state);
    if (tool == QLatin1String("powershell"))
        return powershell(state, args);
    print(stderr, QStringLiteral("standin_tool: unknown tool %1\n").arg(tool));
    return 2;
}
