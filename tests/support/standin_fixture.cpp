#include "standin_fixture.h"

#include "platform/tool_runner.h"
#include "standin_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <csignal>

namespace {
const QStringList toolNames{QStringLiteral("netstat"), QStringLiteral("tasklist"), QStringLiteral("taskkill"),
                            QStringLiteral("where"), QStringLiteral("powershell")};

// Where a tool lies in the installation's stand-in of the Windows folder.
QString toolPath(const QString& root, const QString& tool) {
    // Holds SystemRoot alone, so the result depends only on `root`. Asking windowsToolPath() puts
    // the links at the paths that function gives for this SystemRoot.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("SystemRoot"), root + QStringLiteral("/windows"));
    return windowsToolPath(tool, environment);
}

QList<QStringList> tabSeparatedLines(const QByteArray& content) {
    QList<QStringList> lines;
    // Empty lines are dropped, but empty fields within a line are kept, so the later columns stay
    // at their index.
    for (const QString& line : QString::fromUtf8(content).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        lines.append(line.split(QLatin1Char('\t')));
    return lines;
}
} // namespace

// m_state takes its path from m_root, so m_root has to be initialised before it. Once a step
// fails, `ok` stays false and the remaining file steps are skipped; m_valid tells the test.
StandinFixture::StandinFixture(const QString& bin) : m_state(m_root.path() + QStringLiteral("/state")) {
    const QString root = m_root.path();
    bool ok = m_root.isValid();
    for (const char* dir : {"prog", "path", "state", "support", "config", "temp"})
        ok = ok && QDir().mkpath(root + QLatin1Char('/') + QLatin1String(dir));
    ok = ok &&
         QFile::link(bin + QStringLiteral("/standin_engine"), root + QStringLiteral("/prog/sing-box.exe"));
    QFile wintun(root + QStringLiteral("/prog/wintun.dll"));
    // Opening for writing is enough to create the file, which stays empty.
    ok = ok && wintun.open(QIODevice::WriteOnly);
    for (const QString& tool : toolNames) {
        const QString path = toolPath(root, tool);
        // The folder must exist before the link can be made in it.
        ok = ok && QDir().mkpath(QFileInfo(path).absolutePath()) &&
             QFile::link(bin + QStringLiteral("/standin_tool"), path);
    }
    m_paths.supportDir = root + QStringLiteral("/support");
    m_paths.configDir = root + QStringLiteral("/config");
    m_paths.tempDir = root + QStringLiteral("/temp");
    m_paths.executableDir = root + QStringLiteral("/prog");
    m_paths.environment = QProcessEnvironment::systemEnvironment();
    // The tools must be found in the system folder; the PATH leads nowhere useful.
    m_paths.environment.insert(QStringLiteral("PATH"), root + QStringLiteral("/path"));
    m_paths.environment.insert(QStringLiteral("SystemRoot"), root + QStringLiteral("/windows"));
    m_paths.environment.insert(QString::fromLatin1(standin::stateDirVar), root + QStringLiteral("/state"));
    m_paths.environment.remove(QStringLiteral("LOCALAPPDATA"));
    // The stand-ins play the Windows tools, so the client must run its Windows backend over them.
    m_paths.environment.insert(QStringLiteral("KIV_PLATFORM_TOOLS"), QStringLiteral("windows"));
    m_valid = ok;
}

StandinFixture::~StandinFixture() {
    // Goes by the pids in the state rather than by m_launched, so an engine that launchEngine()
    // did not start is ended too.
    for (const StandinState::Engine& engine : m_state.liveEngines())
        ::kill(pid_t(engine.pid), SIGKILL);
    qDeleteAll(m_launched);
}

QString StandinFixture::minimalDocument() {
    const QString document = m_root.path() + QStringLiteral("/minimal.json");
    QFile file(document);
    if (file.open(QIODevice::WriteOnly))
        file.write(
            R"({"inbounds": [{"type": "mixed", "tag": "mixed-in", "listen": "127.0.0.1", "listen_port": 2080}]})");
    return document;
}

// Returns the engine's pid once its port is open, or 0 when it does not start or opens no port in
// time.
qint64 StandinFixture::launchEngine() {
    const QString document = minimalDocument();
    auto* process = new QProcess;
    m_launched.append(process);
    process->setProcessEnvironment(m_paths.environment);
    process->start(enginePath(), {QStringLiteral("run"), QStringLiteral("-c"), document});
    if (!process->waitForStarted(5000))
        return 0;
    // Up to 500 looks, 10 ms apart, make about five seconds. A started process is not enough: the
    // port stays 0 in the state until it is open.
    for (int waited = 0; waited < 5000; waited += 10) {
        for (const StandinState::Engine& engine : m_state.liveEngines())
            if (engine.pid == process->processId() && engine.port != 0)
                return engine.pid;
        QThread::msleep(10);
    }
    return 0;
}

QString StandinFixture::programDir() const {
    return m_paths.executableDir;
}
QString StandinFixture::enginePath() const {
    return programDir() + QStringLiteral("/sing-box.exe");
}

void StandinFixture::setEnv(const char* name, const QString& value) {
    // launchEngine() hands over the environment as it is at that moment, so a variable set here
    // reaches only the engines it launches afterwards.
    m_paths.environment.insert(QString::fromLatin1(name), value);
}

void StandinFixture::removeTool(const QString& tool) {
    QFile::remove(toolPath(m_root.path(), tool));
}

void StandinFixture::hangTool(const QString& tool) {
    // The name alone carries the request, for example "netstat_hangs"; the file is empty.
    m_state.write(tool + QLatin1String(standin::hangsSuffix), {});
}

void StandinFixture::removeProgramFile(const QString& name) {
    QFile::remove(programDir() + QLatin1Char('/') + name);
}

QList<QStringList> StandinFixture::toolCalls(const QString& tool) const {
    QList<QStringList> calls;
    for (const QStringList& call : tabSeparatedLines(m_state.read(QString::fromLatin1(standin::toolLog))))
        if (tool.isEmpty() || call.value(0) == tool)
            calls.append(call);
    return calls;
}

QStringList StandinFixture::toolCallLines(const QString& tool) const {
    QStringList lines;
    for (const QStringList& call : toolCalls(tool))
        lines.append(call.join(QLatin1Char(' ')));
    return lines;
}

QList<StandinFixture::EngineRun> StandinFixture::engineRuns() const {
    QList<EngineRun> runs;
    for (const QStringList& line : tabSeparatedLines(m_state.read(QString::fromLatin1(standin::engineLog))))
        runs.append({line.value(0).toLongLong(), line.value(1), line.mid(2)});
    return runs;
}

QList<StandinFixture::EngineRun> StandinFixture::engineStarts() const {
    QList<EngineRun> starts;
    // The log also holds runs with other commands, such as "version"; only those whose first
    // argument is "run" count as starts.
    for (const EngineRun& run : engineRuns())
        if (run.arguments.value(0) == QLatin1String("run"))
            starts.append(run);
    return starts;
}
