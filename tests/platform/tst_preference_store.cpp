/*
 * Checks PreferenceStore, a JSON file of text, list and boolean values, against lost and damaged
 * data. Each change outside a batch is written at once, a batch is written once at its end, and a
 * failed write leaves the change in memory for the next one. Tests that look at the disk open a
 * second store on the same path; those that count or break writes pass their own write function,
 * which takes the place of the file.
 */
#include "platform/preference_store.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class PreferenceStoreTest : public QObject {
    Q_OBJECT

    QString writeFile(const QTemporaryDir& dir, const QByteArray& bytes) {
        const QString path = dir.filePath(QStringLiteral("preferences.json"));
        QFile file(path);
        // The file is closed when this function returns, so a store opened on the returned path
        // sees all the bytes.
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

private Q_SLOTS:
    void valuesSurviveANewStore() {
        QTemporaryDir dir;
        // The sub folder is missing at first; the store has to create it before its first write.
        const QString path = dir.filePath(QStringLiteral("sub/preferences.json"));
        {
            PreferenceStore store(path);
            store.setText(QStringLiteral("t"), QStringLiteral("Пользовательские"));
            // Deliberately unsorted: a list has to come back in the order it was given.
            store.setTextList(QStringLiteral("l"), {QStringLiteral("b"), QStringLiteral("a")});
            store.setBool(QStringLiteral("b"), true);
            store.setText(QStringLiteral("gone"), QStringLiteral("x"));
            store.remove(QStringLiteral("gone"));
        }
        // A new object has nothing in memory, so every value below must have come from the file.
        PreferenceStore store(path);
        QCOMPARE(store.text(QStringLiteral("t")), QStringLiteral("Пользовательские"));
        QCOMPARE(store.textList(QStringLiteral("l")),
                 (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
        QCOMPARE(store.boolean(QStringLiteral("b")), true);
        QVERIFY(!store.contains(QStringLiteral("gone")));
        // A missing key gives no value, which callers can tell apart from a stored empty text.
        QCOMPARE(store.text(QStringLiteral("missing")), std::nullopt);
    }

    // An older version, a hand edit or a damaged disk may leave any type under any key: it reads as
    // absent, and the file's other values stay readable and stay in the file.
    void aValueOfAnotherTypeReadsAsAbsent_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("read");
        QTest::newRow("list read as text") << QByteArray("[\"a\"]") << "text";
        QTest::newRow("bool read as text") << QByteArray("true") << "text";
        QTest::newRow("number read as text") << QByteArray("5") << "text";
        QTest::newRow("object read as text") << QByteArray("{\"a\": \"b\"}") << "text";
        QTest::newRow("null read as text") << QByteArray("null") << "text";
        QTest::newRow("text read as list") << QByteArray("\"a\"") << "list";
        // One element of the wrong type makes the whole list absent; the store does not return a
        // shortened list.
        QTest::newRow("list of numbers read as list") << QByteArray("[1]") << "list";
        QTest::newRow("nested list read as list") << QByteArray("[[\"a\"]]") << "list";
        // No conversion takes place: neither the text "true" nor the number 1 counts as a boolean.
        QTest::newRow("text read as bool") << QByteArray("\"true\"") << "bool";
        QTest::newRow("number read as bool") << QByteArray("1") << "bool";
    }

    void aValueOfAnotherTypeReadsAsAbsent() {
        QFETCH(QByteArray, stored);
        QFETCH(QString, read);
        QTemporaryDir dir;
        // Builds the document around the raw fragment, for example {"k": 5, "other": "kept"}, so
        // that the file as a whole stays valid JSON.
        const QString path = writeFile(dir, "{\"k\": " + stored + ", \"other\": \"kept\"}");
        PreferenceStore store(path);
        const QString key = QStringLiteral("k");
        if (read == QLatin1String("text"))
            QCOMPARE(store.text(key), std::nullopt);
        else if (read == QLatin1String("list"))
            QCOMPARE(store.textList(key), std::nullopt);
        else
            QCOMPARE(store.boolean(key), std::nullopt);
        QCOMPARE(store.text(QStringLiteral("other")), QStringLiteral("kept"));
        // A wrong type under one key is no reason to set the file aside; that is kept for files
        // that cannot be parsed as an object.
        QVERIFY(store.movedAsidePath().isEmpty());

        // A write puts out the whole document, so values the store did not touch have to be
        // carried along or they would be lost here.
        store.setBool(QStringLiteral("written"), true);
        QCOMPARE(PreferenceStore(path).text(QStringLiteral("other")), QStringLiteral("kept"));
    }

    void aBatchReachesTheFileInOneWrite() {
        QTemporaryDir dir;
        QList<QByteArray> writes;
        PreferenceStore store(dir.filePath(QStringLiteral("preferences.json")),
                              [&](const QString&, const QByteArray& document) { writes << document; });
        // Four changes lead to one document. Key a is set and then removed inside the batch, so it
        // must not show up even briefly in a write.
        store.batch([&] {
            store.setText(QStringLiteral("a"), QStringLiteral("1"));
            store.setBool(QStringLiteral("b"), true);
            store.remove(QStringLiteral("a"));
            store.setTextList(QStringLiteral("c"), {QStringLiteral("x")});
        });
        QCOMPARE(writes.size(), 1);
        QVERIFY(!writes[0].contains("\"a\""));
        QVERIFY(writes[0].contains("\"b\": true"));
        QVERIFY(writes[0].contains("\"c\""));
    }

    void aBatchThatThrowsTakesItsChangesBackAndWritesNothing() {
        QTemporaryDir dir;
        int writes = 0;
        PreferenceStore store(dir.filePath(QStringLiteral("preferences.json")),
                              [&](const QString&, const QByteArray&) { ++writes; });
        // This accounts for the single write counted below and gives the batch an earlier value to
        // restore.
        store.setText(QStringLiteral("kept"), QStringLiteral("old"));
        // The exception reaches the caller after the changes are undone: the overwritten key is
        // "old" again and the added key is gone, in memory as well.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, store.batch([&] {
            store.setText(QStringLiteral("kept"), QStringLiteral("new"));
            store.setBool(QStringLiteral("added"), true);
            throw std::runtime_error("disk full");
        }));
        QCOMPARE(writes, 1);
        QCOMPARE(store.text(QStringLiteral("kept")), QStringLiteral("old"));
        QVERIFY(!store.contains(QStringLiteral("added")));
    }

    // A full disk or a read-only file must not end the client: the change holds for the run, the listener
    // hears why it was not saved, and the next write that succeeds carries it to the file.
    void aFailedWriteThrowsNowhereAndKeepsTheChangeForTheNextWrite() {
        QTemporaryDir dir;
        bool failing = true;
        QList<QByteArray> written;
        PreferenceStore store(dir.filePath(QStringLiteral("preferences.json")),
                              [&](const QString&, const QByteArray& document) {
                                  if (failing)
                                      throw std::runtime_error("disk full");
                                  written << document;
                              });
        QStringList reasons;
        store.setWriteFailureListener([&](const QString& reason) { reasons << reason; });
        store.setText(QStringLiteral("theme"), QStringLiteral("dark"));
        // Here the write fails, not the code inside the batch. The batch then neither throws nor
        // takes its change back, and the listener is told just as for a single set.
        store.batch([&] { store.setBool(QStringLiteral("connect_at_start"), true); });
        QCOMPARE(reasons, QStringList({QStringLiteral("disk full"), QStringLiteral("disk full")}));
        QCOMPARE(store.text(QStringLiteral("theme")), QStringLiteral("dark"));

        failing = false;
        // One successful write brings the file up to date: it holds this value and both that
        // failed before, and the listener hears nothing more.
        store.setText(QStringLiteral("close_action"), QStringLiteral("hide"));
        QCOMPARE(written.size(), 1);
        QVERIFY(written[0].contains("\"theme\": \"dark\""));
        QVERIFY(written[0].contains("\"connect_at_start\": true"));
        QCOMPARE(reasons.size(), 2);
    }

    void aWriteReplacesTheFileInsteadOfRewritingIt() {
        // A reader holding the old file still sees it whole: the new content arrived as a new file,
        // so a crash mid-write could never have left a half-written one.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("preferences.json"));
        PreferenceStore store(path);
        store.setText(QStringLiteral("k"), QStringLiteral("old"));
        // Opened before the second write and not read until after it, so readAll() returns what
        // the open file holds and not text buffered earlier.
        QFile before(path);
        QVERIFY(before.open(QIODevice::ReadOnly));

        store.setText(QStringLiteral("k"), QString(10000, QLatin1Char('n')));

        const QByteArray old = before.readAll();
        QVERIFY(old.contains("\"old\""));
        QCOMPARE(PreferenceStore(path).text(QStringLiteral("k"))->size(), 10000);
    }

    void anUnparsableFileIsMovedAsideAndTheStoreStartsEmpty_data() {
        QTest::addColumn<QByteArray>("content");
        // The first content breaks off inside a string. The second is valid JSON, but its top
        // level is a list, which cannot hold keys; both are treated alike.
        QTest::newRow("truncated") << QByteArray("{\"access_code\": \"AB12");
        QTest::newRow("not an object") << QByteArray("[\"a\"]");
    }

    void anUnparsableFileIsMovedAsideAndTheStoreStartsEmpty() {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = writeFile(dir, content);

        PreferenceStore store(path);
        QVERIFY(!store.contains(QStringLiteral("access_code")));
        QVERIFY(!store.movedAsidePath().isEmpty());
        QFile aside(store.movedAsidePath());
        QVERIFY(aside.open(QIODevice::ReadOnly));
        // The damaged file is kept byte for byte, so its content can still be recovered by hand.
        QCOMPARE(aside.readAll(), content);

        // The store remains usable: the next write creates a new file at the original path and
        // leaves the one set aside in place.
        store.setBool(QStringLiteral("routing_v2_migrated"), true);
        QCOMPARE(PreferenceStore(path).boolean(QStringLiteral("routing_v2_migrated")), true);
        QVERIFY(QFile::exists(store.movedAsidePath()));
    }
};

QTEST_GUILESS_MAIN(PreferenceStoreTest)
#include "tst_preference_store.moc"
