/*
 * Exercises the path of a log line: LogFile queues it, applies the LogMask, writes it and rotates
 * the files by size, while FileLogging feeds it Qt's log messages. Writing is deferred, so tests
 * read the file after the LogFile has been destroyed or flushed. The mask is declared before the
 * file in each test and so outlives it.
 */
#include "platform/file_logging.h"
#include "platform/log_file.h"
#include "platform/log_mask.h"

#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

Q_LOGGING_CATEGORY(lcTest, "kiv.test")

QStringList linesOf(const QString& path) {
    // A file that cannot be opened gives an empty list, so callers check the line count or
    // content. Skipping empty parts drops the piece after the last line break.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Each line has 51 characters, with the number padded to five digits, so lines are equally long
// and the expected text follows from the index.
QString numbered(int n) {
    return QStringLiteral("line %1 ").arg(n, 5, 10, QLatin1Char('0')) + QString(40, QLatin1Char('.'));
}

} // namespace

class LogFileTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Far more than the files hold: the newest lines survive, in order, across the kept files, and no
    // file passes the limit.
    void rotates_data() {
        QTest::addColumn<int>("keptFiles");
        QTest::newRow("none kept") << 0;
        QTest::newRow("one kept") << 1;
        QTest::newRow("three kept") << 3;
    }

    void rotates() {
        QFETCH(int, keptFiles);
        QTemporaryDir dir;
        // The logs folder does not exist yet; LogFile has to create it.
        const QString path = dir.filePath(QStringLiteral("logs/kiv.log"));
        const LogMask mask;
        LogFileLimits limits;
        // With its line break a line takes at least 52 bytes, so a file holds at most 19 of them
        // and three kept files plus the current one at most 76 of the 500.
        limits.maxBytes = 1000;
        limits.keptFiles = keptFiles;
        const int written = 500;
        {
            LogFile file(path, mask, limits);
            for (int n = 0; n < written; ++n) {
                file.write(numbered(n));
                // Waiting now and then keeps the queue short, so no line is dropped.
                if (n % 50 == 0)
                    file.flush();
            }
        }
        QStringList all;
        // Goes from the highest suffix, the oldest file, down to the plain path, the newest, so
        // that the joined lines run in writing order.
        for (int generation = keptFiles; generation >= 0; --generation) {
            const QString name =
                generation == 0 ? path : path + QLatin1Char('.') + QString::number(generation);
            QVERIFY2(QFile::exists(name), qPrintable(name));
            QVERIFY2(QFileInfo(name).size() <= limits.maxBytes, qPrintable(name));
            all += linesOf(name);
        }
        QVERIFY(!QFile::exists(path + QLatin1Char('.') + QString::number(keptFiles + 1)));
        QVERIFY(!all.isEmpty());
        QCOMPARE(all.last(), numbered(written - 1));
        for (qsizetype i = 1; i < all.size(); ++i)
            QCOMPARE(all[i], numbered(written - int(all.size()) + int(i)));
    }

    void startsBehindWhatAnEarlierRunLeft() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kiv.log"));
        const LogMask mask;
        { LogFile(path, mask).write(QStringLiteral("first run")); }
        { LogFile(path, mask).write(QStringLiteral("second run")); }
        // Each temporary LogFile ends with its statement, so the first line is on disk before the
        // second file object opens the path and appends.
        QCOMPARE(linesOf(path), (QStringList{QStringLiteral("first run"), QStringLiteral("second run")}));
    }

    void linesStayLinesAndStayBounded() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kiv.log"));
        const LogMask mask;
        LogFileLimits limits;
        limits.maxLineChars = 20;
        {
            LogFile file(path, mask, limits);
            // The line break is written as a backslash and an n, which makes 19 characters and
            // stays within the limit of 20.
            file.write(QStringLiteral("engine said:\nfatal"));
            file.write(QString(1000, QLatin1Char('x')));
        }
        const QStringList lines = linesOf(path);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], QStringLiteral("engine said:\\nfatal"));
        QVERIFY(lines[1].startsWith(QString(20, QLatin1Char('x'))));
        // The cut line may carry an ending after its 20 kept characters, but a short one.
        QVERIFY2(lines[1].size() < 40, qPrintable(lines[1]));
    }

    // Secrets learnt after a line was queued are hidden too: the mask is applied at the disk.
    void writesThroughTheMask() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kiv.log"));
        LogMask mask;
        {
            LogFile file(path, mask);
            // Registered after the file received the mask, so the file has to consult the caller's
            // mask and not a snapshot. The user id below is never registered and is hidden by its
            // shape.
            mask.hide(QStringLiteral("HR4V9TZQ"));
            file.write(QStringLiteral("login with hr4v9tzq"));
            file.write(QStringLiteral("user 6513270e-269e-4d37-b2a7-4de452e6b438"));
        }
        QCOMPARE(linesOf(path), (QStringList{QStringLiteral("login with ***"), QStringLiteral("user ***")}));
    }

    // A log that cannot be written drops its lines; the client goes on.
    void anUnwritablePlaceDropsLines() {
        QTemporaryDir dir;
        const QString blocker = dir.filePath(QStringLiteral("file"));
        QFile block(blocker);
        QVERIFY(block.open(QIODevice::WriteOnly));
        block.close();
        // The parent of logs is an ordinary file, so the folder cannot be created whatever rights
        // the test runs with.
        const QString path = blocker + QStringLiteral("/logs/kiv.log");
        const LogMask mask;
        LogFile file(path, mask);
        for (int n = 0; n < 100; ++n)
            file.write(numbered(n));
        // Must return even though no line can be written, and not wait for the queue to reach the
        // disk.
        file.flush();
        QVERIFY(!QFile::exists(path));
    }

    void messagesReachTheFileWhileInstalled() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kiv.log"));
        LogMask mask;
        mask.hide(QStringLiteral("c17149d4"));
        {
            LogFile file(path, mask);
            {
                // Messages are redirected for the lifetime of this object. The file is still open
                // when "after" is logged, so its absence shows that the end of the scope stopped
                // the redirection.
                const FileLogging logging(file);
                qCInfo(lcTest) << "tunnel up";
                qCWarning(lcTest) << "short id"
                                  << "c17149d4";
            }
            qCInfo(lcTest) << "after";
        }
        const QStringList lines = linesOf(path);
        QCOMPARE(lines.size(), 2);
        // UTC time with milliseconds, followed by the level, the category and the message.
        const QString time = QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z ");
        QVERIFY2(QRegularExpression(time + QStringLiteral("info kiv\\.test: tunnel up$"))
                     .match(lines[0])
                     .hasMatch(),
                 qPrintable(lines[0]));
        QVERIFY2(QRegularExpression(time + QStringLiteral("warning kiv\\.test: short id \\*\\*\\*$"))
                     .match(lines[1])
                     .hasMatch(),
                 qPrintable(lines[1]));
    }
};

QTEST_GUILESS_MAIN(LogFileTest)
#include "tst_log_file.moc"
