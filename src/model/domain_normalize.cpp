/*
 * Turns typed addresses into bare host names by cutting away, in a fixed order, what surrounds the
 * host; the list version then sorts and removes repeats. Input that leaves no usable host gives no
 * value and drops out of the list.
 */
#include "model/domain_normalize.h"

#include <algorithm>

namespace {

// U+FEFF, the byte order mark, can come along with pasted text, and isSpace() does not count it as
// a space.
bool isBlank(QChar c) {
    return c.isSpace() || c == QChar(0xFEFF);
}

QString trimBlank(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// Length of a leading "scheme://" ([a-z][a-z0-9+.-]*://), or 0 when the text has none.
qsizetype schemeLength(const QString& text) {
    // Lower-case letters are enough, since the caller lower-cases the text first.
    const auto isLetter = [](QChar c) { return c >= QLatin1Char('a') && c <= QLatin1Char('z'); };
    if (text.isEmpty() || !isLetter(text[0]))
        return 0;
    qsizetype i = 1;
    while (i < text.size() &&
           (isLetter(text[i]) || (text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9')) ||
            text[i] == QLatin1Char('+') || text[i] == QLatin1Char('.') || text[i] == QLatin1Char('-')))
        ++i;
    return text.mid(i, 3) == QLatin1String("://") ? i + 3 : 0;
}

void cutAtFirst(QString& text, QChar mark) {
    const qsizetype at = text.indexOf(mark);
    if (at >= 0)
        text.truncate(at);
}

} // namespace

std::optional<QString> normalizeDomainInput(const QString& input) {
    QString text = trimBlank(input).toLower();
    if (text.isEmpty())
        return std::nullopt;
    // The scheme goes first, or the cut at '/' would leave just "https:".
    text.remove(0, schemeLength(text));
    cutAtFirst(text, QLatin1Char('/'));
    cutAtFirst(text, QLatin1Char('?'));
    cutAtFirst(text, QLatin1Char('#'));
    // User information goes before the port: in "user:pw@host:80" the first colon belongs to the
    // password.
    if (const qsizetype at = text.lastIndexOf(QLatin1Char('@')); at >= 0)
        text.remove(0, at + 1);
    // ":8080" alone stays as it is: there is no host before the colon to keep.
    if (const qsizetype colon = text.indexOf(QLatin1Char(':')); colon > 0)
        text.truncate(colon);
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    if (text.isEmpty() || text.contains(QLatin1Char(' ')) || text.contains(QLatin1Char('\\')))
        return std::nullopt;
    return text;
}

QStringList normalizeDomainList(const QStringList& list) {
    QStringList result;
    result.reserve(list.size());
    for (const QString& text : list)
        if (std::optional<QString> domain = normalizeDomainInput(text))
            result.append(std::move(*domain));
    // std::unique drops only neighbouring repeats, so the sort must come first.
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}
