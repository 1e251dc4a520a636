/*
 * Holds the messenger's fixed domains and address ranges, and decides from a domain list and
 * presets whether its routes are needed.
 */
#include "model/telegram_routes.h"

#include "model/domain_match.h"

// Built on the first call and kept until the program ends, so the returned reference stays valid.
const QStringList& TelegramRoutes::domains() {
    static const QStringList names{
        QStringLiteral("telegram.org"),     QStringLiteral("telegram-cdn.org"),
        QStringLiteral("cdn-telegram.org"), QStringLiteral("t.me"),
        QStringLiteral("telegram.me"),      QStringLiteral("telegram.dog"),
        QStringLiteral("tdesktop.com"),     QStringLiteral("telegra.ph"),
        QStringLiteral("tg.dev"),           QStringLiteral("fragment.com"),
    };
    return names;
}

const QStringList& TelegramRoutes::ipCidrs() {
    static const QStringList ranges{
        QStringLiteral("91.108.4.0/22"),    QStringLiteral("91.108.8.0/22"),
        QStringLiteral("91.108.12.0/22"),   QStringLiteral("91.108.16.0/22"),
        QStringLiteral("91.108.20.0/22"),   QStringLiteral("91.108.36.0/23"),
        QStringLiteral("91.108.38.0/23"),   QStringLiteral("91.108.56.0/22"),
        QStringLiteral("149.154.160.0/20"), QStringLiteral("149.154.164.0/22"),
        QStringLiteral("149.154.168.0/22"), QStringLiteral("149.154.172.0/22"),
        QStringLiteral("95.161.64.0/20"),
    };
    return ranges;
}

// Passes domains() on for the match, so a name added there also widens this test.
bool TelegramRoutes::neededFor(const QStringList& list, const OrderedStringSet& presets) {
    return serviceRoutesNeeded(list, presets, QStringLiteral("telegram"), domains());
}
