#include "vpn/qr_decode.h"

#include "vpn/access_code_parser.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>

#include <ZXing/ReadBarcode.h>

#include <exception>
#include <stdexcept>

namespace {

// Format_RGB32 holds each pixel as one native 32-bit word 0xffRRGGBB; these are its bytes in memory.
constexpr ZXing::ImageFormat rgb32Layout =
    QSysInfo::ByteOrder == QSysInfo::LittleEndian ? ZXing::ImageFormat::BGRX : ZXing::ImageFormat::XRGB;

// The format is recognised from the content alone: a file's name says nothing reliable about it.
// Absent when no decoder recognises the bytes; throws when one recognises them but fails.
std::optional<QImage> decodeImage(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return std::nullopt;
    QImage image; // an animated image gives its first frame
    if (!reader.read(&image))
        throw std::runtime_error(reader.errorString().toStdString());
    if (image.isNull())
        return std::nullopt;
    return image;
}

std::optional<QString> readSymbol(const QImage& image) {
    // A decoded JPEG already is RGB32, so the common case converts nothing.
    const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    const ZXing::ImageView view(pixels.constBits(), pixels.width(), pixels.height(), rgb32Layout,
                                int(pixels.bytesPerLine()));
    // One pass over the image as it is: no extra-effort search, no rotated or downscaled retries.
    const auto hints = ZXing::DecodeHints()
                           .setFormats(ZXing::BarcodeFormat::QRCode)
                           .setBinarizer(ZXing::Binarizer::GlobalHistogram)
                           .setTryHarder(false)
                           .setTryRotate(false)
                           .setTryDownscale(false)
                           .setIsPure(false)
                           .setMaxNumberOfSymbols(1);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid())
        return std::nullopt;
    return QString::fromStdString(result.text());
}

QByteArray readWholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("%1: %2").arg(path, file.errorString()).toStdString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error(QStringLiteral("%1: %2").arg(path, file.errorString()).toStdString());
    return bytes;
}

// What the worker hands back: the symbol's text, or the failure to rethrow on the event loop.
struct WorkerOutcome {
    std::optional<QString> symbolText;
    std::exception_ptr failure;
};

} // namespace

std::optional<QString> QrCodeDecode::_symbolText(const QByteArray& bytes) {
    const std::optional<QImage> image = decodeImage(bytes);
    if (!image)
        return std::nullopt;
    // Past the image decoder nothing fails: whatever goes wrong in the reader means "no code here".
    try {
        return readSymbol(*image);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<QString> QrCodeDecode::accessCodeFromBytes(const QByteArray& bytes) {
    const std::optional<QString> text = _symbolText(bytes);
    return text ? AccessCodeParser::tryParse(*text) : std::nullopt;
}

QCoro::Task<std::optional<QString>> QrCodeDecode::accessCodeFromFile(QString path) {
    // Named rather than awaited as a temporary: g++ 12 mishandles a temporary whose life spans the
    // suspension (the closure's copy of the path was released twice).
    QFuture<WorkerOutcome> work = QtConcurrent::run([path] {
        WorkerOutcome result;
        try {
            result.symbolText = _symbolText(readWholeFile(path));
        } catch (...) {
            result.failure = std::current_exception();
        }
        return result;
    });
    const WorkerOutcome outcome = co_await work;
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
    // The parser's patterns are shared, so the text is parsed back here on the event loop.
    co_return outcome.symbolText ? AccessCodeParser::tryParse(*outcome.symbolText) : std::nullopt;
}
