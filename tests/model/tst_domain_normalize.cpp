/*
 * Pins down how text typed as a domain is reduced to a bare lower-case host name, and how that is
 * used to decide whether Telegram or Discord is meant by a user's choice. The first tests feed
 * single inputs and lists through the normaliser. The later ones check the built-in route tables,
 * whose names must already be in normal form, and then ask those tables about lists of domains and
 * chosen presets.
 */
#include "model/discord_routes.h"
#include "model/domain_normalize.h"
#include "model/telegram_routes.h"

#include <QTest>

// The slots run in the order of declaration, and a slot with a _data twin runs once for each row
// of it.
class TestDomainNormalize : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void normalizesInput_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected"); // empty: no domain

        QTest::newRow("empty") << ""
                               << "";
        // QString::trimmed alone would not do here: it removes the no-break space U+00A0 but
        // leaves the byte-order mark U+FEFF.
        QTest::newRow("white space and byte-order mark") << QStringLiteral(" \t\uFEFF\u00A0 ") << "";
        QTest::newRow("full link") << "HTTPS://user:pw@Mail.Example.COM:8443/a/b?x=1#top"
                                   << "mail.example.com";
        QTest::newRow("trimmed and lowered")
            << QStringLiteral("\uFEFF  WWW.Example.Org \n") << "www.example.org";
        QTest::newRow("scheme with plus, dot, dash") << "git+ssh.x-y://host.example/repo"
                                                     << "host.example";
        // A scheme has to start with a letter, so nothing is cut in front. The path then starts at
        // the first slash, which leaves "1ab:", and dropping the empty port gives 1ab.
        QTest::newRow("digit first is no scheme") << "1ab://host.example"
                                                  << "1ab";
        QTest::newRow("query without path") << "example.com?a=b"
                                            << "example.com";
        QTest::newRow("fragment without path") << "example.com#frag"
                                               << "example.com";
        // The user part may itself contain an at sign, so everything up to the last one goes.
        QTest::newRow("last at sign wins") << "a@b@c.example"
                                           << "c.example";
        QTest::newRow("trailing dots") << "example.com..."
                                       << "example.com";
        // Nothing is left once the trailing dots are gone, and an empty rest counts as no domain.
        QTest::newRow("dots only") << "..."
                                   << "";
        // A space or a backslash inside the name rejects the whole input, while the tab two rows
        // below passes unchanged.
        QTest::newRow("inner space") << "exa mple.com"
                                     << "";
        QTest::newRow("backslash") << "example\\com"
                                   << "";
        QTest::newRow("inner tab kept") << "exa\tmple.com"
                                        << "exa\tmple.com";
        // A port is cut only when something stands before the colon; otherwise the name would
        // become empty.
        QTest::newRow("colon first keeps the port") << ":8080"
                                                    << ":8080";
        QTest::newRow("host with port") << "mail.example.com:993"
                                        << "mail.example.com";
        QTest::newRow("path only") << "/path"
                                   << "";
        QTest::newRow("non-latin lowered") << QStringLiteral("ПРИМЕР.РФ") << QStringLiteral("пример.рф");
    }
    void normalizesInput() {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(normalizeDomainInput(input).value_or(QString()), expected);
        // The comparison above cannot tell an absent value from an empty string, as value_or makes
        // them equal. This check demands that the value is really absent.
        if (expected.isEmpty())
            QVERIFY(!normalizeDomainInput(input).has_value());
    }

    void normalizesList_data() {
        QTest::addColumn<QStringList>("input");
        QTest::addColumn<QStringList>("expected");

        // Duplicates are found after normalising, so Example.com and example.com become one name,
        // and the empty text is dropped without an error.
        QTest::newRow("duplicates after normalising")
            << QStringList{"Example.com", "example.com", ""} << QStringList{"example.com"};
        // The dash has code 45 and the dot 46, so a-b.example comes before a.example. A sort by
        // language rules could order them differently. The entry with a space is no domain and
        // disappears.
        QTest::newRow("sorted by character code")
            << QStringList{"b.example", "https://A.example/x", "a-b.example", "z.example", "bad host"}
            << QStringList{"a-b.example", "a.example", "b.example", "z.example"};
        QTest::newRow("empty") << QStringList{} << QStringList{};
    }
    void normalizesList() {
        QFETCH(QStringList, input);
        QFETCH(QStringList, expected);
        QCOMPARE(normalizeDomainList(input), expected);
    }

    // Sizes and a few fixed positions guard against names lost or moved by accident. A deliberate
    // change of the tables has to be repeated here.
    void routeTablesHaveTheirShape() {
        QCOMPARE(TelegramRoutes::domains().size(), 10);
        QCOMPARE(TelegramRoutes::domains().first(), QStringLiteral("telegram.org"));
        QCOMPARE(TelegramRoutes::domains()[3], QStringLiteral("t.me"));
        QCOMPARE(TelegramRoutes::ipCidrs().size(), 13);
        QCOMPARE(TelegramRoutes::ipCidrs().last(), QStringLiteral("95.161.64.0/20"));
        QCOMPARE(DiscordRoutes::domains().size(), 13);
        QCOMPARE(DiscordRoutes::domains().first(), QStringLiteral("discord.com"));
        // The extra parentheses keep the commas inside the braces from being taken as separators
        // of macro arguments.
        QCOMPARE(DiscordRoutes::ipCidrs(),
                 (QStringList{"66.22.192.0/18", "66.22.240.0/20", "35.215.0.0/16", "35.217.0.0/16",
                              "35.219.0.0/16", "162.159.128.0/19", "162.159.200.0/21"}));
        // Every name must survive normalisation unchanged, or the builder would write another name.
        for (const QString& name : TelegramRoutes::domains() + DiscordRoutes::domains())
            QCOMPARE(normalizeDomainInput(name).value_or(QString()), name);
    }

    void decidesWhetherServiceIsMeant_data() {
        QTest::addColumn<QString>("service");
        QTest::addColumn<QStringList>("domains");
        QTest::addColumn<QStringList>("presets");
        QTest::addColumn<bool>("expected");

        QTest::newRow("telegram preset") << "telegram" << QStringList{} << QStringList{"telegram"} << true;
        // One matching domain is enough, wherever it stands in the list.
        QTest::newRow("telegram subdomain of main")
            << "telegram" << QStringList{"x.example", "web.telegram.org"} << QStringList{} << true;
        QTest::newRow("telegram subdomain of short link")
            << "telegram" << QStringList{"a.t.me"} << QStringList{} << true;
        QTest::newRow("telegram second short link")
            << "telegram" << QStringList{"TELEGRAM.ME"} << QStringList{} << true;
        // Matching works in one direction: a.t.me lies below t.me and counts, but me lies above it
        // and does not.
        QTest::newRow("last label of short link")
            << "telegram" << QStringList{"me"} << QStringList{} << false;
        // A listed name has to be matched from a dot onwards, not just as the end of the text.
        QTest::newRow("look-alike suffix")
            << "telegram" << QStringList{"notfragment.com"} << QStringList{} << false;
        // Besides the table, the service's own name anywhere in a domain counts, whatever its
        // case.
        QTest::newRow("word in any case")
            << "telegram" << QStringList{"MyTeleGram.example"} << QStringList{} << true;
        QTest::newRow("other presets only")
            << "telegram" << QStringList{"example.com"} << QStringList{"discord"} << false;
        QTest::newRow("discord empty list with preset")
            << "discord" << QStringList{} << QStringList{"discord"} << true;
        QTest::newRow("discord empty list without preset")
            << "discord" << QStringList{} << QStringList{"custom"} << false;
        QTest::newRow("discord word in any case")
            << "discord" << QStringList{"DisCord-fans.example"} << QStringList{} << true;
        // The name does not contain the word discord, so only the table can give this answer.
        QTest::newRow("discord short domain") << "discord" << QStringList{"dis.gd"} << QStringList{} << true;
        QTest::newRow("discord subdomain of upload host")
            << "discord" << QStringList{"eu.discord-attachments-uploads-prd.storage.googleapis.com"}
            << QStringList{} << true;
        // This is the parent of the upload host in the row above. It is shared by unrelated users,
        // so it must not count.
        QTest::newRow("discord unrelated")
            << "discord" << QStringList{"storage.googleapis.com"} << QStringList{} << false;
    }
    void decidesWhetherServiceIsMeant() {
        QFETCH(QString, service);
        QFETCH(QStringList, domains);
        QFETCH(QStringList, presets);
        QFETCH(bool, expected);
        const OrderedStringSet presetSet = OrderedStringSet::fromList(presets);
        // Any service text other than "telegram" is put to the Discord table, so a misspelt row
        // would test the wrong one.
        const bool answer = service == QLatin1String("telegram")
                                ? TelegramRoutes::neededFor(domains, presetSet)
                                : DiscordRoutes::neededFor(domains, presetSet);
        QCOMPARE(answer, expected);
    }
};

QTEST_GUILESS_MAIN(TestDomainNormalize)
#include "tst_domain_normalize.moc"
