#pragma once

#include <QRegularExpression>
#include <QString>
#include <QUrl>

#include <optional>

// Finds the eight-character access code (the "key") in whatever a user brings: typed text with
// separators, a sentence, a kiv:// link, a web link or the text of a QR code. Returns the canonical
// form: upper case, no separators, every character from "0123456789ABCDEFGHJKMNPQRSTVWXYZ".
class AccessCodeParser {
public:
    static std::optional<QString> tryParse(const QString& text);
    // The code in the "code" query parameter, else the first path segment holding one.
    static std::optional<QString> fromUri(const QUrl& uri);

private:
    static const QRegularExpression _exact;
    static const QRegularExpression _token;
};
