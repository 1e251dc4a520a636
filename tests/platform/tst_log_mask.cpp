/*
 * Feeds text through LogMask and compares the result. Values are hidden in two ways: those
 * registered with hide() wherever they occur, and unregistered ones recognised by their shape. The
 * rows also mark the limits, so that ordinary log text stays readable.
 */
#include "platform/log_mask.h"

#include <QtTest>

class LogMaskTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void hides_data() {
        QTest::addColumn<QStringList>("registered");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");

        const QStringList none;
        // Matching ignores letter case, and every occurrence is replaced, not just the first.
        QTest::newRow("registered key, in the letter case the user typed")
            << QStringList{QStringLiteral("HR4V9TZQ")} << QStringLiteral("key hr4v9tzq and HR4V9TZQ")
            << QStringLiteral("key *** and ***");
        QTest::newRow("registered short id inside a longer word")
            << QStringList{QStringLiteral("c17149d4")} << QStringLiteral("sid=c17149d4;")
            << QStringLiteral("sid=***;");
        QTest::newRow("every registered value")
            << QStringList{QStringLiteral("HR4V9TZQ"), QStringLiteral("c17149d4")}
            << QStringLiteral("c17149d4/HR4V9TZQ") << QStringLiteral("***/***");
        // Hiding "ab" would turn the text into "***out ***c", and an empty value would match
        // everywhere, so hide() must ignore such values.
        QTest::newRow("values too short to hide are left alone")
            << QStringList{QStringLiteral("ab"), QStringLiteral("")} << QStringLiteral("about abc")
            << QStringLiteral("about abc");
        QTest::newRow("a user id by its shape")
            << none << QStringLiteral("uuid 6513270e-269e-4d37-b2a7-4de452e6b438 failed")
            << QStringLiteral("uuid *** failed");
        // The shape is a run of exactly 32 hex digits in either letter case; the full stop after
        // it is kept.
        QTest::newRow("a control secret by its shape")
            << none << QStringLiteral("Bearer 0123456789abcdef0123456789ABCDEF.")
            << QStringLiteral("Bearer ***.");
        // 43 characters of the URL-safe base64 alphabet, the unpadded length of 32 bytes. One
        // character more, as in the 44-character row, is left alone.
        QTest::newRow("a public key by its shape")
            << none << QStringLiteral("pbk=pgwS0okYXZUO6IE2CRZvaxE9F41sD9OQH_I5oaCV8g8 sni")
            << QStringLiteral("pbk=*** sni");
        // Longer tokens are not secrets of these shapes; cutting a piece out of them would only mislead.
        QTest::newRow("hex runs of other lengths")
            << none << QStringLiteral("sha 0123456789abcdef0123456789abcdef01 pid 31337")
            << QStringLiteral("sha 0123456789abcdef0123456789abcdef01 pid 31337");
        QTest::newRow("a 44-character token")
            << none << QStringLiteral("pgwS0okYXZUO6IE2CRZvaxE9F41sD9OQH_I5oaCV8g8x")
            << QStringLiteral("pgwS0okYXZUO6IE2CRZvaxE9F41sD9OQH_I5oaCV8g8x");
        QTest::newRow("ordinary log text")
            << none << QStringLiteral("POST /api/profile answered HTTP 200; engine pid 4242 exit code 1")
            << QStringLiteral("POST /api/profile answered HTTP 200; engine pid 4242 exit code 1");
    }

    void hides() {
        QFETCH(QStringList, registered);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        LogMask mask;
        // All values are registered before the text is masked, since apply() can hide by value
        // just what it has been told.
        for (const QString& secret : registered)
            mask.hide(secret);
        QCOMPARE(mask.apply(text), expected);
    }
};

QTEST_GUILESS_MAIN(LogMaskTest)
#include "tst_log_mask.moc"
