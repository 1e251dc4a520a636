/*
 * Checks where the access key is kept: in the credential store when that answers, otherwise in the
 * preference file. The first two tests drive the key store directly over an in-memory credential
 * store and a preference file in a fresh directory, and look at both places after each step. The
 * last one goes through the whole controller and a login, then reads the preference file as raw
 * text.
 */
#include "ui/access_key_store.h"
#include "core/wait_for.h"
#include "platform/preference_store.h"
#include "support/home_fakes.h"
#include "support/home_rig.h"
#include "support/task_failure.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Both places use this same entry name, so one constant serves to set up and to inspect either of
// them.
const QString key = QStringLiteral("access_code");

// Reads the file itself, so a check sees what is on disk and not what a PreferenceStore holds in
// memory. A missing file gives an empty text.
QByteArray fileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

class AccessKeyStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the state of both places before loading, the key expected from load(), and
    // the state of both places afterwards.
    void load_data() {
        QTest::addColumn<bool>("available");
        QTest::addColumn<QString>("inSecrets");
        QTest::addColumn<QString>("inPrefs");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("secretsAfter");
        QTest::addColumn<QString>("prefsAfter");
        QTest::newRow("kept in the credential store")
            << true << QStringLiteral("AAAA1111") << QStringLiteral("") << QStringLiteral("AAAA1111")
            << QStringLiteral("AAAA1111") << QStringLiteral("");
        QTest::newRow("older installation: moved over")
            << true << QStringLiteral("") << QStringLiteral("BBBB2222") << QStringLiteral("BBBB2222")
            << QStringLiteral("BBBB2222") << QStringLiteral("");
        // Both places hold a key here: the preference is returned, replaces AAAA1111 in the
        // credential store and is then cleared.
        QTest::newRow("preference written while the store was away wins")
            << true << QStringLiteral("AAAA1111") << QStringLiteral("BBBB2222") << QStringLiteral("BBBB2222")
            << QStringLiteral("BBBB2222") << QStringLiteral("");
        QTest::newRow("no credential store: the preference stays")
            << false << QStringLiteral("") << QStringLiteral("BBBB2222") << QStringLiteral("BBBB2222")
            << QStringLiteral("") << QStringLiteral("BBBB2222");
        QTest::newRow("nothing anywhere") << true << QStringLiteral("") << QStringLiteral("")
                                          << QStringLiteral("") << QStringLiteral("") << QStringLiteral("");
    }
    void load() {
        QFETCH(bool, available);
        QFETCH(QString, inSecrets);
        QFETCH(QString, inPrefs);
        QFETCH(QString, expected);
        QFETCH(QString, secretsAfter);
        QFETCH(QString, prefsAfter);
        QTemporaryDir dir;
        PreferenceStore prefs(dir.filePath(QStringLiteral("prefs.json")));
        MemorySecretStore secrets;
        // An empty cell leaves the entry out altogether instead of storing an empty key.
        if (!inSecrets.isEmpty())
            secrets.entries.insert(key, inSecrets);
        if (!inPrefs.isEmpty())
            prefs.setText(key, inPrefs);
        secrets.available = available;
        AccessKeyStore store(prefs, secrets);
        // No key and an empty key compare alike here, which lets the rows write "nothing" as an
        // empty text.
        QCOMPARE(waitForTask(store.load()).value_or(QString()), expected);
        QCOMPARE(secrets.entries.value(key), secretsAfter);
        QCOMPARE(prefs.text(key).value_or(QString()), prefsAfter);
    }

    void saveAndRemove_data() {
        QTest::addColumn<bool>("available");
        QTest::newRow("credential store answers") << true;
        QTest::newRow("no credential store") << false;
    }
    void saveAndRemove() {
        QFETCH(bool, available);
        QTemporaryDir dir;
        PreferenceStore prefs(dir.filePath(QStringLiteral("prefs.json")));
        MemorySecretStore secrets;
        secrets.available = available;
        AccessKeyStore store(prefs, secrets);
        waitForTask(store.save(QStringLiteral("AAAA1111")));
        // The key must be in exactly one of the two places: the entry exists when the store is
        // available, and the file holds the text when it is not.
        QCOMPARE(secrets.entries.contains(key), available);
        QCOMPARE(fileText(prefs.filePath()).contains("AAAA1111"), !available);
        // Loading gives the same key either way, so a caller need not know which place was used.
        QCOMPARE(waitForTask(store.load()), std::optional<QString>(QStringLiteral("AAAA1111")));
        waitForTask(store.remove());
        // Removal is checked in both places whichever one held the key, since a copy left behind
        // could be found by a later load.
        QVERIFY(!secrets.entries.contains(key));
        QVERIFY(!prefs.contains(key));
    }

    // After a login the key is in the credential store and nowhere in the preference file, also when an
    // older version had left it there.
    void loginLeavesNoKeyInThePreferenceFile() {
        HomeRig rig;
        // Plays the older installation: its key lies in the preferences, and the service is given
        // a profile for AAAA1111 alone.
        rig.prefs.setText(key, QStringLiteral("OLD11111"));
        rig.service->profiles.insert(QStringLiteral("AAAA1111"),
                                     HomeRig::profile(QStringLiteral("AAAA1111")));
        rig.start();
        QVERIFY(!rig.home->hasProfile()); // the old key is not known to the service
        QCOMPARE(rig.home->keyText(), QStringLiteral("OLD11111"));
        // Typed in small letters with a dash; the profile and the stored entry show that it is
        // used as AAAA1111.
        waitForTask(rig.home->login(QStringLiteral("aaaa-1111")));
        QVERIFY(rig.home->hasProfile());
        QCOMPARE(rig.secrets->entries.value(key), QStringLiteral("AAAA1111"));
        const QByteArray file = fileText(rig.prefs.filePath());
        // An unreadable or missing file would also contain none of the texts below, so the file
        // must have content for the next check to mean something.
        QVERIFY(!file.isEmpty());
        // The entry name is searched for as well as both keys, so even an entry with an empty
        // value would fail the test.
        QVERIFY2(!file.contains("access_code") && !file.contains("AAAA1111") && !file.contains("OLD11111"),
                 file.constData());
    }
};

QTEST_GUILESS_MAIN(AccessKeyStoreTest)
#include "tst_access_key_store.moc"
