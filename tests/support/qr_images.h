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

#include <algorithm>
#include <cstdio> // jpeglib.h expects FILE to be declared
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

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

// The picture as a CMYK JPEG the way print software saves one (inverted ink values, marked by an
// Adobe segment): it has no brightness channel of its own.
inline QByteArray cmykJpeg(const QImage& image) {
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(grey.width());
    info.image_height = JDIMENSION(grey.height());
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(std::size_t(grey.width()) * 4);
    while (info.next_scanline < info.image_height) {
        const uchar* line = grey.constScanLine(int(info.next_scanline));
        for (int x = 0; x < grey.width(); ++x)
            std::fill_n(row.begin() + 4 * x, 4, line[x]); // inverted: full value means no ink
        JSAMPROW rowPointer = row.data();
        jpeg_write_scanlines(&info, &rowPointer, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    const QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
    std::free(out);
    return bytes;
}

} // namespace qrimages
