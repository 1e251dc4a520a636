#include "keys/access_code_parser.h"

#include <QStringList>

// QRegularExpression compiles its pattern on first match, so these cost nothing until used.
const QRegularExpression AccessCodeParser::exactCode(QStringLiteral("^[0-9A-HJKMNP-TV-Z]{8}$"));
const QRegularExpression AccessCodeParser::codeToken(QStringLiteral("[0-9A-HJKMNP-TV-Z]{8}"));

namespace {

// A link carried in a link (a redirect's target, a percent-encoded kiv:// link) is still read as a link;
// deeper texts are only searched.
constexpr int maxLinkNesting = 4;

// Unicode-aware so that a non-breaking space copied from a web page or a messenger separates too.
const QRegularExpression separators(QStringLiteral("[\\s\\-_]+"),
                                    QRegularExpression::UseUnicodePropertiesOption);

// Query parameters are form-encoded: "+" stands for a space.
QString decodeQueryPart(QByteArray encoded) {
    encoded.replace('+', ' ');
    return QUrl::fromPercentEncoding(encoded);
}

std::optional<QString> queryParameter(const QUrl& uri, const QString& name) {
    const QByteArray query = uri.query(QUrl::FullyEncoded).toUtf8();
    for (const QByteArray& pair : query.split('&')) {
        const qsizetype equals = pair.indexOf('=');
        if (decodeQueryPart(pair.left(equals)) == name)
            return equals < 0 ? QString() : decodeQueryPart(pair.mid(equals + 1));
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> AccessCodeParser::tryParse(const QString& text) {
    return parse(text, 0);
}

std::optional<QString> AccessCodeParser::fromUri(const QUrl& uri) {
    return fromUri(uri, 0);
}

std::optional<QString> AccessCodeParser::parse(const QString& text, int nesting) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;

    if (nesting < maxLinkNesting) {
        const QUrl uri(trimmed);
        if (uri.isValid() && (!uri.scheme().isEmpty() || trimmed.startsWith(QLatin1String("kiv://")))) {
            if (auto code = fromUri(uri, nesting + 1))
                return code;
        }
    }

    // A code in the host part (kiv://CODE) reaches this point too: QUrl lower-cases hosts, and the
    // search below finds the code after "://" in the upper-cased text.
    QString cleaned = trimmed.toUpper();
    cleaned.remove(separators);
    if (cleaned.isEmpty())
        return std::nullopt;
    if (exactCode.match(cleaned).hasMatch())
        return cleaned;
    const QRegularExpressionMatch token = codeToken.match(cleaned);
    if (token.hasMatch())
        return token.captured();
    return std::nullopt;
}

std::optional<QString> AccessCodeParser::fromUri(const QUrl& uri, int nesting) {
    if (const auto code = queryParameter(uri, QStringLiteral("code"))) {
        if (auto parsed = parse(*code, nesting))
            return parsed;
    }
    const QStringList segments = uri.path(QUrl::FullyEncoded).split(u'/', Qt::SkipEmptyParts);
    for (const QString& segment : segments) {
        if (auto parsed = parse(QUrl::fromPercentEncoding(segment.toUtf8()), nesting))
            return parsed;
    }
    return std::nullopt;
}
