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

// How libjpegEncoded lays a picture out.
struct JpegLayout {
    // As print software saves CMYK (inverted ink values, marked by an Adobe segment): no brightness
    // channel of its own. Otherwise colour.
    bool cmyk = false;
    // Progressive: one DC scan, then each component's AC coefficients in this many scans (up to 63), for
    // 1 + components × acScans scans in all. 0: baseline.
    int acScans = 0;
};

// The picture written by libjpeg itself, for the layouts Qt's writer does not make.
inline QByteArray libjpegEncoded(const QImage& image, JpegLayout layout) {
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    const QImage colour = image.convertToFormat(QImage::Format_RGB888);
    const int components = layout.cmyk ? 4 : 3;
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(image.width());
    info.image_height = JDIMENSION(image.height());
    info.input_components = components;
    info.in_color_space = layout.cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    std::vector<jpeg_scan_info> scans;
    if (layout.acScans > 0) {
        jpeg_scan_info dc{};
        dc.comps_in_scan = components;
        for (int c = 0; c < components; ++c)
            dc.component_index[c] = c;
        scans.push_back(dc);
        for (int c = 0; c < components; ++c) {
            for (int band = 0; band < layout.acScans; ++band) {
                jpeg_scan_info ac{};
                ac.comps_in_scan = 1;
                ac.component_index[0] = c;
                ac.Ss = 1 + band * 63 / layout.acScans;
                ac.Se = (band + 1) * 63 / layout.acScans;
                scans.push_back(ac);
            }
        }
        info.scan_info = scans.data();
        info.num_scans = int(scans.size());
    }
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(std::size_t(image.width()) * components);
    while (info.next_scanline < info.image_height) {
        const int y = int(info.next_scanline);
        if (layout.cmyk) {
            const uchar* line = grey.constScanLine(y);
            for (int x = 0; x < image.width(); ++x)
                std::fill_n(row.begin() + 4 * x, 4, line[x]); // inverted: full value means no ink
        } else {
            std::copy_n(colour.constScanLine(y), row.size(), row.begin());
        }
        JSAMPROW rowPointer = row.data();
        jpeg_write_scanlines(&info, &rowPointer, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    const QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
    std::free(out);
    return bytes;
}

inline QByteArray cmykJpeg(const QImage& image) {
    return libjpegEncoded(image, {.cmyk = true});
}

} // namespace qrimages
