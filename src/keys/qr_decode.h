#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QCoroTask>
#include <QString>

#include <optional>

// Reads the access code from a picture of a QR code (a screenshot or a photo).
//
// Two outcomes are told apart: an absent result (no image format recognised, no QR symbol, or a
// symbol without a code) and a failure, thrown as std::runtime_error with a text for the user (a file
// that cannot be read or is not a picture file, a format other than PNG, JPEG, BMP, GIF and WebP,
// content that a decoder recognised as its format but could not decode, or a JPEG that would cost the
// decoder more scans or memory than allowed).
class QrCodeDecode {
public:
    // Reading and decoding run off the event loop, so a large photo does not freeze the window. The
    // path is taken by value: the task may outlive the caller's string.
    static QCoro::Task<std::optional<QString>> accessCodeFromFile(QString path);
    static std::optional<QString> accessCodeFromBytes(const QByteArray& bytes);

private:
    // The text of the first QR symbol found, or absent. Touches no shared state, so it may run on any
    // thread.
    static std::optional<QString> symbolText(QByteArrayView bytes);
};
