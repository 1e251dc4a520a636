#include "ui/access_key_store.h"
#include "ui/keychain_secret_store.h"
#include "core/wait_for.h"
#include "platform/preference_store.h"
#include "support/task_failure.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Runs against the machine's real credential store. Where none answers (a Linux session without a
// Secret Service) it is skipped; tests.cmake runs it a second time inside a private session bus with a
// keyring daemon when one is installed.
class KeychainSecretStoreTest : public QObject {
    Q_OBJECT

private:
    // A service name of its own, so a real installation's key is never touched.
    KeychainSecretStore m_store{QStringLiteral("Kiv test %1").arg(QCoreApplication::applicationPid())};
    const QString m_name = QStringLiteral("access_code");

private Q_SLOTS:
    void initTestCase() {
        try {
            waitForTask(m_store.read(m_name));
        } catch (const SecretStoreUnavailable& unavailable) {
            QSKIP(qPrintable(QStringLiteral("no credential store answers here: ") +
                             QString::fromUtf8(unavailable.what())));
        }
    }

    void writeReadRemove() {
        QCOMPARE(waitForTask(m_store.read(m_name)), std::nullopt);
        waitForTask(m_store.write(m_name, QStringLiteral("AAAA1111")));
        QCOMPARE(waitForTask(m_store.read(m_name)), std::optional<QString>(QStringLiteral("AAAA1111")));
        waitForTask(m_store.remove(m_name));
        QCOMPARE(waitForTask(m_store.read(m_name)), std::nullopt);
        waitForTask(m_store.remove(m_name)); // removing what is not there succeeds
    }

    // A key that an older version left in the preference file moves to the credential store and leaves the
    // file; a key saved later (a login) never reaches the file.
    void keyLeavesThePreferenceFile() {
        QTemporaryDir dir;
        PreferenceStore prefs(dir.filePath(QStringLiteral("prefs.json")));
        prefs.setText(QStringLiteral("access_code"), QStringLiteral("OLD11111"));
        AccessKeyStore keys(prefs, m_store);
        QCOMPARE(waitForTask(keys.load()), std::optional<QString>(QStringLiteral("OLD11111")));
        waitForTask(keys.save(QStringLiteral("BBBB2222")));
        QFile file(prefs.filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY2(!text.contains("OLD11111") && !text.contains("BBBB2222") && !text.contains("access_code"),
                 text.constData());
        QCOMPARE(waitForTask(m_store.read(m_name)), std::optional<QString>(QStringLiteral("BBBB2222")));
        waitForTask(keys.remove());
        QCOMPARE(waitForTask(m_store.read(m_name)), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(KeychainSecretStoreTest)
#include "tst_keychain_secret_store.moc"
