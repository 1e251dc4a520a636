/*
 * Checks how an eight-character access code is found in pasted text and in links, and that it
 * comes back in upper case without separators. The tryParse table covers free text and whole
 * links, while the fromUri table pins down which parts of a link that narrower method may look at.
 * Each table feeds the test of the same name, which turns an absent result into an empty string
 * before comparing.
 */
#include "keys/access_code_parser.h"

#include <QTest>

class TestAccessCodeParser : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tryParse_data();
    void tryParse();
    void fromUriLooksOnlyAtCodeAndPath_data();
    void fromUriLooksOnlyAtCodeAndPath();
};

// An empty expectation means "no code".
void TestAccessCodeParser::tryParse_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("code");

    QTest::newRow("canonical") << "7K3M9QX2"
                               << "7K3M9QX2";
    QTest::newRow("lower case, space") << "abcd 1234"
                                       << "ABCD1234";
    QTest::newRow("lower case, dash") << "abcd-1234"
                                      << "ABCD1234";
    QTest::newRow("separators mixed") << "  ab_cd- 12\t34 "
                                      << "ABCD1234";
    QTest::newRow("line break after") << "abcd1234\r\n"
                                      << "ABCD1234";
    QTest::newRow("line break inside") << "ABCD\n1234"
                                       << "ABCD1234";
    QTest::newRow("non-breaking space") << QStringLiteral("ABCD\u00A01234") << "ABCD1234";
    // No boundary is needed after the code: the first eight characters of a longer run are taken
    // and the 9 is dropped.
    QTest::newRow("nine characters") << "ABCDEFGH9"
                                     << "ABCDEFGH";
    QTest::newRow("sentence, foreign words") << QStringLiteral("Ключ: abcd-1234, до встречи") << "ABCD1234";
    // Separators go first, so a word before the code joins it into one run.
    QTest::newRow("sentence, word joins") << "Here is ABCD 1234"
                                          << "SABCD123";
    // O is not a code character, so only the seven letters before it form a run, one short of a
    // code.
    QTest::newRow("O among eight letters") << "ABCDEFGO"
                                           << "";
    QTest::newRow("I L O U end runs") << "ABCIDEFLGHOJKUMN"
                                      << "";
    // The colon stays in the text and leaves two runs of four, neither long enough.
    QTest::newRow("colon is no separator") << "ABCD:1234"
                                           << "";
    QTest::newRow("dot is no separator") << "ABCD.1234"
                                         << "";
    QTest::newRow("query code with dash") << "kiv://add?code=abcd-1234"
                                          << "ABCD1234";
    // In a query a plus stands for a space, which then drops out like any separator: abcd+1234
    // becomes abcd 1234, then ABCD1234.
    QTest::newRow("query plus is space") << "https://kiv.example/activate?code=abcd+1234"
                                         << "ABCD1234";
    // The escape must be decoded before the search. Left as it is, the percent sign would split
    // the value into abcd and 201234.
    QTest::newRow("query percent escape") << "https://kiv.example/?ref=x&code=abcd%201234"
                                          << "ABCD1234";
    // ZZZZ9999 would be a valid code too, so this row fixes the order: the code parameter comes
    // before the path.
    QTest::newRow("query before path") << "https://kiv.example/ZZZZ9999?code=abcd-1234"
                                       << "ABCD1234";
    // A code parameter that holds no code does not end the search; the path is tried next.
    QTest::newRow("query without code, path") << "https://kiv.example/k/abcd-1234?code=none"
                                              << "ABCD1234";
    QTest::newRow("web link last segment") << "https://kiv.example/connect/key/abcd-1234"
                                           << "ABCD1234";
    // The closing slash leaves an empty segment at the end, which must not hide the code before
    // it.
    QTest::newRow("segment percent escape") << "https://kiv.example/key/abcd%201234/"
                                            << "ABCD1234";
    // fromUri finds nothing in this link, as the first row of its own table shows, so tryParse has
    // to look beyond it.
    QTest::newRow("kiv host") << "kiv://ab12cd34"
                              << "AB12CD34";
    QTest::newRow("kiv host, surrounding space") << "  kiv://AB12CD34\n"
                                                 << "AB12CD34";
    // The code value is a whole link; searching the outer text instead would find "3DABCD12".
    QTest::newRow("link in a code parameter")
        << "https://kiv.example/?code=kiv%3A%2F%2Fadd%3Fcode%3Dabcd-1234"
        << "ABCD1234";
    // Each of the 20000 "a:" pairs can pass for a scheme with a link behind it. Following them by
    // one nested call each could exhaust the stack, yet the code at the end must still be found.
    QTest::newRow("scheme-like pairs, deeply nested") << QString("a:").repeated(20000) + "abcd-1234"
                                                      << "ABCD1234";
    QTest::newRow("link without code") << "kiv://add?code=zzzz&x=1"
                                       << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("white space only") << " \t\r\n "
                                      << "";
    QTest::newRow("separators only") << " -_- "
                                     << "";
}

void TestAccessCodeParser::tryParse() {
    QFETCH(QString, text);
    QFETCH(QString, code);
    // An empty QString equals a null one, so this cannot tell an absent result from a present but
    // empty one.
    QCOMPARE(AccessCodeParser::tryParse(text).value_or(QString()), code);
}

void TestAccessCodeParser::fromUriLooksOnlyAtCodeAndPath_data() {
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("code");

    QTest::newRow("code in host") << "kiv://AB12CD34"
                                  << "";
    QTest::newRow("code in fragment") << "https://kiv.example/#ABCD1234"
                                      << "";
    // The value is a valid code, but under another name it is ignored.
    QTest::newRow("code in other parameter") << "https://kiv.example/?key=ABCD1234"
                                             << "";
    QTest::newRow("code parameter") << "https://kiv.example/?key=ZZZZ9999&code=abcd_1234"
                                    << "ABCD1234";
    // Both segments hold a code, and the earlier one wins.
    QTest::newRow("first segment with code") << "https://kiv.example/abcd-1234/ZZZZ9999"
                                             << "ABCD1234";
}

void TestAccessCodeParser::fromUriLooksOnlyAtCodeAndPath() {
    QFETCH(QString, uri);
    QFETCH(QString, code);
    QCOMPARE(AccessCodeParser::fromUri(QUrl(uri)).value_or(QString()), code);
}

QTEST_GUILESS_MAIN(TestAccessCodeParser)
#include "tst_access_code_parser.moc"
