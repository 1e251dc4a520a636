/*
 * Turns the raw bytes of an answer into JSON in two steps: the Content-Type selects a decoder for
 * the text, and the text goes to the JSON reader as UTF-8. Failures of either step leave as
 * std::runtime_error with a message that says which step failed.
 */
#include "service/service_answer.h"

#include "core/json_reader.h"

#include <QList>
#include <QStringDecoder>

#include <stdexcept>
#include <string>

namespace {

// The charset parameter of a Content-Type value, or empty.
QByteArray charsetOf(const QByteArray& contentType) {
    const QList<QByteArray> parts = contentType.split(';');
    // Starts at 1 because part 0 is the media type. For text/html; Charset="utf-8" part 1 splits
    // at the equals sign, its name matches in lower case, and the value loses its quotes: utf-8.
    // The first charset parameter wins.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray parameter = parts[i].trimmed();
        const qsizetype equals = parameter.indexOf('=');
        if (equals < 0 || parameter.left(equals).trimmed().toLower() != "charset")
            continue;
        QByteArray value = parameter.mid(equals + 1).trimmed();
        // The size test keeps a lone quote, which both starts and ends with itself, from being cut
        // to a negative length.
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}

QString decodeBody(const QByteArray& body, const QByteArray& contentType) {
    QByteArray charset = charsetOf(contentType);
    // An empty charset value is treated like a missing one. Splitting yields at least one part
    // even for an empty header, so first() is valid below.
    if (charset.isEmpty()) {
        const QByteArray mediaType = contentType.split(';').first().trimmed().toLower();
        charset = mediaType == "application/json" ? "UTF-8" : "ISO-8859-1";
    }
    QStringDecoder decoder(charset.constData());
    if (!decoder.isValid())
        throw std::runtime_error("The service answered in an unsupported charset: " + charset.toStdString());
    // The decoding takes place in the conversion to QString, so hasError() means something only
    // after this line.
    QString text = decoder.decode(body);
    if (decoder.hasError())
        throw std::runtime_error("The service's answer is not valid " + charset.toStdString() + " text");
    return text;
}

} // namespace

nlohmann::ordered_json readServiceAnswer(const QByteArray& body, const QByteArray& contentType) {
    const std::string text = decodeBody(body, contentType).toStdString();
    try {
        return readJson(text);
    } catch (const JsonReadError& error) {
        throw std::runtime_error(std::string("The service's answer is not JSON: ") + error.what());
    }
}
