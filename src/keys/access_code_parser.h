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
    // `nesting` counts the links the text sits in: a text of many "a:" pairs would otherwise parse as
    // a link within a link once per pair, taking time and memory by the square of its length and
    // finally the stack.
    static std::optional<QString> parse(const QString& text, int nesting);
    static std::optional<QString> fromUri(const QUrl& uri, int nesting);

    static const QRegularExpression exactCode;
    static const QRegularExpression codeToken;
};
