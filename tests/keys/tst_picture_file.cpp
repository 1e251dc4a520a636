/*
 * Checks that reading a picture stops at a size limit and that paths which are no regular file are
 * refused, each with its own message. outcomeOf turns success and failure alike into one line of
 * text, so the tables can state either as a plain string. Files are made in one temporary folder
 * shared by the whole class, and a device without end stands in for a source whose size cannot be
 * known beforehand.
 */
#include "keys/picture_file.h"

#include <QFile>
#include <QFuture>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include <cstring>
#include <stdexcept>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// Bytes without end, as a file that keeps growing while it is read gives them.
class EndlessDevice : public QIODevice {
public:
    // Adds up the bytes requested from the device, which shows how far a reader really went.
    qint64 handedOut = 0;
    // A sequential device has no size to ask for, so the reader can find the limit only by
    // counting what it gets.
    bool isSequential() const override { return true; }

protected:
    // Fills every request completely and never reports an end or an error, so only the reader's
    // own limit can stop the reading.
    qint64 readData(char* data, qint64 size) override {
        std::memset(data, 'x', std::size_t(size));
        handedOut += size;
        return size;
    }
    qint64 writeData(const char*, qint64) override { return -1; }
};

// The failure's text, or "read N bytes" when there was none.
QString outcomeOf(const QString& path, qint64 limit = largestPictureFile) {
    // Only runtime_error becomes text; another kind of exception passes through to the caller.
    try {
        return QStringLiteral("read %1 bytes").arg(readPictureFile(path, limit).size);
    } catch (const std::runtime_error& failure) {
        return QString::fromUtf8(failure.what());
    }
}

} // namespace

class TestPictureFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before the other tests and skips them if it fails, so they can rely on the
    // folder.
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void readsUpToTheLimit_data();
    void readsUpToTheLimit();
    void whatIsNoPictureFileFailsAtOnce_data();
    void whatIsNoPictureFileFailsAtOnce();
    void aGrowingSourceIsReadNoFurtherThanTheLimit();

private:
    QString writeFile(const QString& name, qint64 size);

    QTemporaryDir m_dir;
};

// Opening with WriteOnly empties an existing file, so the rows can reuse one name. A failure ends
// the program through qFatal, because QVERIFY returns without a value and cannot be used in a
// function that returns a string.
QString TestPictureFile::writeFile(const QString& name, qint64 size) {
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(size, 'x')) != size)
        qFatal("could not write %s", qPrintable(path));
    return path;
}

void TestPictureFile::readsUpToTheLimit_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<QString>("outcome");

    constexpr qint64 megabyte = 1024 * 1024;
    QTest::newRow("empty") << qint64(0) << megabyte << "read 0 bytes";
    // Larger than the first guess at the buffer, which then grows.
    QTest::newRow("larger than the first buffer") << 300 * 1024LL << megabyte << "read 307200 bytes";
    // The limit itself is still allowed: 1048576 bytes pass, and the next row fails with a single
    // byte more.
    QTest::newRow("at the limit") << megabyte << megabyte << "read 1048576 bytes";
    QTest::newRow("past the limit") << megabyte + 1 << megabyte << "file: файл больше 1 МБ";
}

void TestPictureFile::readsUpToTheLimit() {
    QFETCH(qint64, size);
    QFETCH(qint64, limit);
    QFETCH(QString, outcome);
    const QString path = writeFile(QStringLiteral("file"), size);
    // The temporary folder differs on each run, so it is cut from the message, leaving "file: "
    // and the reason.
    QCOMPARE(outcomeOf(path, limit).replace(m_dir.path() + QLatin1Char('/'), QString()), outcome);
}

// What is no regular file fails before it is opened, and a file far too large before it is read: a
// FIFO without a writer would hold the open for ever, a device or a sparse file give bytes without end.
void TestPictureFile::whatIsNoPictureFileFailsAtOnce_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");

    const QString notAFile = QStringLiteral("не обычный файл (папка, канал или устройство)");
    // No branch of the test creates anything for this kind, so the path stays unused.
    QTest::newRow("missing") << "missing"
                             << "No such file or directory";
    QTest::newRow("folder") << "folder" << notAFile;
    QTest::newRow("10 GB file") << "sparse"
                                << "файл больше 64 МБ";
#ifdef Q_OS_UNIX
    QTest::newRow("FIFO") << "fifo" << notAFile;
    QTest::newRow("device") << "device" << notAFile;
#endif
}

void TestPictureFile::whatIsNoPictureFileFailsAtOnce() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QString path = m_dir.filePath(kind);
    if (kind == "folder") {
        QVERIFY(QDir(m_dir.path()).mkdir(kind));
    } else if (kind == "sparse") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Sets the length without writing any data, so where the file system supports sparse files
        // this takes hardly any disk space.
        QVERIFY(file.resize(qint64(10) * 1024 * 1024 * 1024));
#ifdef Q_OS_UNIX
    } else if (kind == "fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == "device") {
        path = QStringLiteral("/dev/zero");
#endif
    }
    // Reads on another thread, since an open that blocks would otherwise hang the test itself. The
    // path is captured by copy, so the task does not depend on the local variable.
    QFuture<QString> reading = QtConcurrent::run([path] { return outcomeOf(path); });
    if (!QTest::qWaitFor([&] { return reading.isFinished(); }, 10000)) {
        // Opening the FIFO for writing releases a reader stuck in its open, and closing it at once
        // gives that reader the end of the data. Without this the wait below would never return.
        if (kind == "fifo")
            QFile(path).open(QIODevice::WriteOnly); // the writer it waits for, so that it ends
        reading.waitForFinished();
        QFAIL("still reading");
    }
    const QString outcome = reading.result();
    QVERIFY2(outcome == path + QStringLiteral(": ") + reason, qPrintable(outcome));
}

void TestPictureFile::aGrowingSourceIsReadNoFurtherThanTheLimit() {
    EndlessDevice source;
    // Without Unbuffered, QIODevice could fetch more than the reader asked for, and handedOut
    // would count that too.
    QVERIFY(source.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    constexpr qint64 limit = 3 * 1024 * 1024;
    QVERIFY(!readAtMost(source, limit));
    // The one byte past the limit is needed to tell a source that ends exactly there from one that
    // goes on: 3145729 bytes for a limit of 3145728.
    QCOMPARE(source.handedOut, limit + 1);
}

QTEST_GUILESS_MAIN(TestPictureFile)
#include "tst_picture_file.moc"
