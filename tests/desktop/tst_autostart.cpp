/*
 * Checks that the autostart entry is brought in line with a switch, first against a recording
 * double and then through the two real kinds of entry. syncAutostart asks the entry for its
 * registered program, compares that with the wanted state and writes or removes only where they
 * differ. The XDG entry works on a temporary folder and the Windows one on scripted tool results,
 * so neither touches the user's own settings. Each task is waited for before its effects are
 * checked.
 */
#include "core/failure.h"
#include "core/wait_for.h"
#include "desktop/scheduled_task_autostart.h"
#include "desktop/xdg_autostart_entry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <deque>

namespace {

// An entry that only records what it was asked.
class RecordingEntry : public AutostartEntry {
public:
    // nullopt means there is no entry, which is not the same as an entry holding an empty string;
    // the table below has rows for both.
    std::optional<QString> registered;
    QStringList calls;
    // Passed as const, so the result is a copy and the field keeps its value for the next query.
    QCoro::Task<std::optional<QString>> registeredProgram() override { co_return std::as_const(registered); }
    QCoro::Task<> write(QString programPath) override {
        calls << QStringLiteral("write ") + programPath;
        registered = programPath;
        co_return;
    }
    QCoro::Task<> remove() override {
        calls << QStringLiteral("remove");
        registered.reset();
        co_return;
    }
};

// Answers each run with the next scripted result and records the command lines.
class ScriptedTools : public ToolRunner {
public:
    QList<QStringList> runs;
    std::deque<ToolResult> answers;
    QCoro::Task<ToolResult> run(const QString& program, const QStringList& arguments,
                                std::chrono::milliseconds) override {
        // The program goes in front of its arguments, so one list holds the full command line.
        runs << (QStringList{program} + arguments);
        // Once the script is used up a default ToolResult is returned, as front() on an empty
        // deque is undefined.
        ToolResult answer = answers.empty() ? ToolResult{} : answers.front();
        if (!answers.empty())
            answers.pop_front();
        co_return answer;
    }
};

// What schtasks /Query /XML prints of the task, in short.
const QString taskXml = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n"
    "<Task version=\"1.2\" xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\">\n"
    "  <Actions Context=\"Author\">\n"
    "    <Exec>\n"
    "      <Command>\"C:\\Program Files\\Kiv\\kiv.exe\"</Command>\n"
    "      <Arguments>--hidden</Arguments>\n"
    "    </Exec>\n"
    "  </Actions>\n"
    "</Task>\n");

} // namespace

class AutostartTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theEntryFollowsTheSwitch_data() {
        QTest::addColumn<QString>("registered"); // "-": no entry
        QTest::addColumn<bool>("wanted");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("on, none yet") << "-" << true << QStringList{"write /opt/kiv/kiv"};
        QTest::newRow("on, ours") << "/opt/kiv/kiv" << true << QStringList{};
        QTest::newRow("on, a stale path") << "/old/kiv" << true << QStringList{"write /opt/kiv/kiv"};
        QTest::newRow("on, naming nothing") << "" << true << QStringList{"write /opt/kiv/kiv"};
        QTest::newRow("off, ours") << "/opt/kiv/kiv" << false << QStringList{"remove"};
        // Switching off removes an entry whatever path it names, while switching on compares the
        // path and leaves a matching entry alone.
        QTest::newRow("off, a stale path") << "/old/kiv" << false << QStringList{"remove"};
        QTest::newRow("off, none") << "-" << false << QStringList{};
    }
    void theEntryFollowsTheSwitch() {
        QFETCH(QString, registered);
        QFETCH(bool, wanted);
        QFETCH(QStringList, calls);
        RecordingEntry entry;
        if (registered != QLatin1String("-"))
            entry.registered = registered;
        waitForTask(syncAutostart(entry, wanted, QStringLiteral("/opt/kiv/kiv")));
        QCOMPARE(entry.calls, calls);
    }

    void theXdgFileStartsTheProgramHidden() {
        QTemporaryDir home;
        XdgAutostartEntry entry(home.filePath(QStringLiteral("autostart")));
        // The test does not create the autostart folder, so the query has to cope with its absence
        // and the write below has to make it.
        QCOMPARE(waitForTask(entry.registeredProgram()), std::nullopt);
        waitForTask(syncAutostart(entry, true, QStringLiteral("/home/a b/kiv")));
        QFile file(home.filePath(QStringLiteral("autostart/kiv.desktop")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The newlines on both sides pin this to a complete line. The quotes keep a path with a
        // space together as one argument, with --hidden outside them.
        QVERIFY(file.readAll().contains("\nExec=\"/home/a b/kiv\" --hidden\n"));
        // Reading back gives the bare path, without quotes or --hidden, in the form syncAutostart
        // compares with the wanted program.
        QCOMPARE(waitForTask(entry.registeredProgram()),
                 std::optional<QString>(QStringLiteral("/home/a b/kiv")));
        waitForTask(syncAutostart(entry, true, QStringLiteral("/opt/kiv")));
        QCOMPARE(waitForTask(entry.registeredProgram()), std::optional<QString>(QStringLiteral("/opt/kiv")));
        waitForTask(syncAutostart(entry, false, QStringLiteral("/opt/kiv")));
        QVERIFY(!QFile::exists(file.fileName()));
        QVERIFY(!waitForTask(entry.registeredProgram()));
    }

    void theWindowsTaskIsMadeReadAndRemovedWithSchtasks() {
        auto owned = std::make_unique<ScriptedTools>();
        // The runner is about to be moved into the task. Moving a unique_ptr does not move the
        // object it owns, so this reference stays valid while the task keeps the runner.
        ScriptedTools& tools = *owned;
        ScheduledTaskAutostart task(std::move(owned));

        tools.answers = {{0, taskXml, {}}};
        // The XML holds a quoted path with backslashes; the result has neither, so it matches the
        // form that write takes.
        QCOMPARE(waitForTask(task.registeredProgram()),
                 std::optional<QString>(QStringLiteral("C:/Program Files/Kiv/kiv.exe")));
        // A query that exits with 1 is read as no task, not raised as a failure.
        tools.answers = {{1, {}, QStringLiteral("ERROR: The system cannot find the file specified.")}};
        QCOMPARE(waitForTask(task.registeredProgram()), std::nullopt);
        QCOMPARE(tools.runs.last(), (QStringList{"schtasks", "/Query", "/TN", "Kiv", "/XML"}));

        tools.answers = {{0, {}, {}}};
        waitForTask(task.write(QStringLiteral("C:/Program Files/Kiv/kiv.exe")));
        // The path goes back to backslashes and is quoted inside the single /TR argument, which
        // carries the program together with --hidden. /F replaces an existing task without asking.
        QCOMPARE(tools.runs.last(),
                 (QStringList{"schtasks", "/Create", "/F", "/TN", "Kiv", "/SC", "ONLOGON", "/RL", "HIGHEST",
                              "/IT", "/TR", "\"C:\\Program Files\\Kiv\\kiv.exe\" --hidden"}));
        tools.answers = {{1, {}, QStringLiteral("ERROR: Access is denied.")}};
        QVERIFY_THROWS_EXCEPTION(StateFailure, waitForTask(task.write(QStringLiteral("C:/kiv.exe"))));

        // Removing a task that is not there is no failure; one that stays there is.
        tools.answers = {{1, {}, {}}, {1, {}, {}}};
        // The first answer goes to the deletion and the second to the check that follows it. Here
        // 1 and 1 mean nothing was deleted and nothing is there; below, 1 and 0 mean the task is
        // still present, so remove throws.
        waitForTask(task.remove());
        tools.answers = {{1, {}, QStringLiteral("ERROR: Access is denied.")}, {0, {}, {}}};
        QVERIFY_THROWS_EXCEPTION(StateFailure, waitForTask(task.remove()));
    }
};

QTEST_GUILESS_MAIN(AutostartTest)
#include "tst_autostart.moc"
