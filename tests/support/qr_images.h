#pragma once

// Pictures of QR keys made on the spot, for the QR tests and the QR benchmark (which includes this
// header by path, as it does not link the test support library).

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QString>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

namespace qrimages {

// A black-on-white QR code, `scale` pixels per module, with the standard quiet zone.
inline QImage qrCode(const QString& text, int scale) {
    const ZXing::BitMatrix matrix =
        ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode).setMargin(4).encode(text.toStdString(), 0, 0);
    QImage image(matrix.width() * scale, matrix.height() * scale, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < matrix.height(); ++y)
        for (int x = 0; x < matrix.width(); ++x)
            if (matrix.get(x, y))
                painter.fillRect(x * scale, y * scale, scale, scale, Qt::black);
    return image;
}

// Something like a photo: a diagonal colour gradient with grain, no sharp edges. With `code`, a QR
// code with 10-pixel modules sits near the top right corner, the way a phone catches a printed key.
inline QImage photo(int width, int height, const QString& code = {}) {
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator noise(7);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int base = 60 + 120 * (x + y) / (width + height);
            const int grain = int(noise.bounded(31)) - 15;
            line[x] = qRgb(base + grain, base / 2 + 40 + grain, 200 - base / 2 + grain);
        }
    }
    if (!code.isEmpty()) {
        const QImage symbol = qrCode(code, 10);
        QPainter(&image).drawImage(width - symbol.width() - width / 30, height / 30, symbol);
    }
    return image;
}

inline QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 90);
    return bytes;
}

} // namespace qrimages
