#include "keys/qr_decode.h"

#include "core/failure.h"
#include "keys/access_code_parser.h"
#include "keys/jpeg_luma.h"
#include "keys/keys_log.h"
#include "keys/keys_texts.h"
#include "keys/picture_file.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QImage>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>

#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <exception>
#include <limits>
#include <stdexcept>

namespace {

// Format_RGB32 holds each pixel as one native 32-bit word 0xffRRGGBB; these are its bytes in memory.
constexpr ZXing::ImageFormat rgb32Layout =
    QSysInfo::ByteOrder == QSysInfo::LittleEndian ? ZXing::ImageFormat::BGRX : ZXing::ImageFormat::XRGB;

// Keys are handed out as screenshots and photos. Other formats the image plugins know (SVG, TIFF, PSD
// and more) would bring their parsers within reach of any file the user is sent, for no use here.
bool isPictureFormat(const QByteArray& format) {
    static const QByteArrayList formats{"png", "jpeg", "bmp", "gif", "webp"};
    return formats.contains(format);
}

// The format is recognised from the content alone: a file's name says nothing reliable about it.
// Absent when no decoder recognises the bytes; throws when one recognises them but fails, or when they
// are in a format not read here.
std::optional<QImage> decodeImage(QByteArrayView bytes) {
    QBuffer buffer;
    buffer.setData(QByteArray::fromRawData(bytes.data(), bytes.size()));
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return std::nullopt;
    if (!isPictureFormat(reader.format()))
        throw std::runtime_error(
            texts::keys::unsupportedFormat(QString::fromLatin1(reader.format().toUpper())).toStdString());
    QImage image; // an animated image gives its first frame
    if (!reader.read(&image))
        throw std::runtime_error(reader.errorString().toStdString());
    if (image.isNull())
        return std::nullopt;
    return image;
}

// Past the image decoder nothing fails: whatever goes wrong in the reader means "no code here".
std::optional<QString> readSymbol(const ZXing::ImageView& view) {
    // One pass over the image as it is: no extra-effort search, no rotated or downscaled retries.
    const auto hints = ZXing::DecodeHints()
                           .setFormats(ZXing::BarcodeFormat::QRCode)
                           .setBinarizer(ZXing::Binarizer::GlobalHistogram)
                           .setTryHarder(false)
                           .setTryRotate(false)
                           .setTryDownscale(false)
                           .setIsPure(false)
                           .setMaxNumberOfSymbols(1);
    try {
        const ZXing::Result result = ZXing::ReadBarcode(view, hints);
        if (!result.isValid())
            return std::nullopt;
        return QString::fromStdString(result.text());
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<QString> readSymbol(const LumaImage& image) {
    return readSymbol(ZXing::ImageView(image.pixels.data(), image.width, image.height,
                                       ZXing::ImageFormat::Lum, image.width));
}

// Four channels, which the reader turns into luminance itself.
std::optional<QString> readSymbol(const QImage& image) {
    const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    return readSymbol(ZXing::ImageView(pixels.constBits(), pixels.width(), pixels.height(), rgb32Layout,
                                       int(pixels.bytesPerLine())));
}

// A picture too large for the general decoder has to fail as it always did, so the JPEG luminance
// path leaves it to that decoder: it takes no picture that would not fit the limit at four bytes a
// pixel. libjpeg's working memory has the same limit.
JpegBounds jpegBounds() {
    const qint64 limitBytes = qint64(QImageReader::allocationLimit()) * 1024 * 1024; // 0: no limit
    return JpegBounds{.maxPixels = limitBytes > 0 ? limitBytes / 4 : std::numeric_limits<qint64>::max(),
                      .maxMemory = long(std::min<qint64>(limitBytes, std::numeric_limits<long>::max())),
                      .maxScans = 100};
}

// What the worker hands back: the symbol's text, or the failure to rethrow on the event loop.
struct WorkerOutcome {
    std::optional<QString> symbolText;
    std::exception_ptr failure;
};

} // namespace

std::optional<QString> QrCodeDecode::symbolText(QByteArrayView bytes) {
    // Photos come as JPEG: reading only their brightness skips most of the decoding work.
    if (const std::optional<LumaImage> luma = jpegLuma(bytes, jpegBounds()))
        return readSymbol(*luma);
    const std::optional<QImage> image = decodeImage(bytes);
    if (!image)
        return std::nullopt;
    return readSymbol(*image);
}

std::optional<QString> QrCodeDecode::accessCodeFromBytes(const QByteArray& bytes) {
    const std::optional<QString> text = symbolText(bytes);
    return text ? AccessCodeParser::tryParse(*text) : std::nullopt;
}

QCoro::Task<std::optional<QString>> QrCodeDecode::accessCodeFromFile(QString path) {
    // Named rather than awaited as a temporary: g++ 12 mishandles a temporary whose life spans the
    // suspension (the closure's copy of the path was released twice).
    QFuture<WorkerOutcome> work = QtConcurrent::run([path] {
        WorkerOutcome result;
        try {
            const PictureBytes file = readPictureFile(path);
            result.symbolText = symbolText(QByteArrayView(file.buffer.data(), qsizetype(file.size)));
        } catch (...) {
            result.failure = std::current_exception();
        }
        return result;
    });
    const WorkerOutcome outcome = co_await work;
    if (outcome.failure) {
        qCInfo(lcKeys).noquote() << "picture not read:" << failureText(outcome.failure);
        std::rethrow_exception(outcome.failure);
    }
    if (!outcome.symbolText) {
        qCInfo(lcKeys) << "picture read: no QR code in it";
        co_return std::nullopt;
    }
    // The parser's patterns are shared, so the text is parsed back here on the event loop.
    const std::optional<QString> code = AccessCodeParser::tryParse(*outcome.symbolText);
    qCInfo(lcKeys) << "picture read: its QR code" << (code ? "holds a key" : "holds no key");
    co_return code;
}
