#include "platform/preference_store.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class PreferenceStoreTest : public QObject {
    Q_OBJECT

    QString writeFile(const QTemporaryDir& dir, const QByteArray& bytes) {
        const QString path = dir.filePath(QStringLiteral("preferences.json"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

private Q_SLOTS:
    void valuesSurviveANewStore() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sub/preferences.json"));
        {
            PreferenceStore store(path);
            store.setText(QStringLiteral("t"), QStringLiteral("Пользовательские"));
            store.setTextList(QStringLiteral("l"), {QStringLiteral("b"), QStringLiteral("a")});
            store.setBool(QStringLiteral("b"), true);
            store.setText(QStringLiteral("gone"), QStringLiteral("x"));
            store.remove(QStringLiteral("gone"));
        }
        PreferenceStore store(path);
        QCOMPARE(store.text(QStringLiteral("t")), QStringLiteral("Пользовательские"));
        QCOMPARE(store.textList(QStringLiteral("l")),
                 (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
        QCOMPARE(store.boolean(QStringLiteral("b")), true);
        QVERIFY(!store.contains(QStringLiteral("gone")));
        QCOMPARE(store.text(QStringLiteral("missing")), std::nullopt);
    }

    void typedReadOfAnotherTypeFails_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("read");
        QTest::newRow("list read as text") << QByteArray("[\"a\"]") << "text";
        QTest::newRow("bool read as text") << QByteArray("true") << "text";
        QTest::newRow("number read as text") << QByteArray("5") << "text";
        QTest::newRow("text read as list") << QByteArray("\"a\"") << "list";
        QTest::newRow("list of numbers read as list") << QByteArray("[1]") << "list";
        QTest::newRow("text read as bool") << QByteArray("\"true\"") << "bool";
    }

    void typedReadOfAnotherTypeFails() {
        QFETCH(QByteArray, stored);
        QFETCH(QString, read);
        QTemporaryDir dir;
        PreferenceStore store(writeFile(dir, "{\"k\": " + stored + "}"));
        const QString key = QStringLiteral("k");
        if (read == QLatin1String("text"))
            QVERIFY_THROWS_EXCEPTION(PreferenceTypeError, store.text(key));
        else if (read == QLatin1String("list"))
            QVERIFY_THROWS_EXCEPTION(PreferenceTypeError, store.textList(key));
        else
            QVERIFY_THROWS_EXCEPTION(PreferenceTypeError, store.boolean(key));
    }

    void aWriteReplacesTheFileInsteadOfRewritingIt() {
        // A reader holding the old file still sees it whole: the new content arrived as a new file,
        // so a crash mid-write could never have left a half-written one.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("preferences.json"));
        PreferenceStore store(path);
        store.setText(QStringLiteral("k"), QStringLiteral("old"));
        QFile before(path);
        QVERIFY(before.open(QIODevice::ReadOnly));

        store.setText(QStringLiteral("k"), QString(10000, QLatin1Char('n')));

        const QByteArray old = before.readAll();
        QVERIFY(old.contains("\"old\""));
        QCOMPARE(PreferenceStore(path).text(QStringLiteral("k"))->size(), 10000);
    }

    void anUnparsableFileIsMovedAsideAndTheStoreStartsEmpty_data() {
        QTest::addColumn<QByteArray>("content");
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
        QCOMPARE(aside.readAll(), content);

        store.setBool(QStringLiteral("routing_v2_migrated"), true);
        QCOMPARE(PreferenceStore(path).boolean(QStringLiteral("routing_v2_migrated")), true);
        QVERIFY(QFile::exists(store.movedAsidePath()));
    }
};

QTEST_GUILESS_MAIN(PreferenceStoreTest)
#include "tst_preference_store.moc"
