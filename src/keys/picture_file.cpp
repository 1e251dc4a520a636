#include "keys/picture_file.h"

#include "keys/keys_texts.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

[[noreturn]] void fail(const QString& path, const QString& reason) {
    throw std::runtime_error(QStringLiteral("%1: %2").arg(path, reason).toStdString());
}

[[noreturn]] void failTooLarge(const QString& path, qint64 limit) {
    fail(path, texts::keys::fileLarger(limit / (qint64{1024} * 1024)));
}

} // namespace

std::optional<PictureBytes> readAtMost(QIODevice& device, qint64 limit) {
    // The device's size is only a first guess at the buffer's: a file may grow while it is read. One
    // byte past the limit tells a device at the limit from a larger one.
    constexpr qint64 smallestGuess = qint64{64} * 1024;
    const std::size_t largestBuffer = std::size_t(limit) + 1;
    PictureBytes bytes{
        LargeBuffer(std::min(std::size_t(std::max(device.size(), smallestGuess)) + 1, largestBuffer))};
    for (;;) {
        if (bytes.size == bytes.buffer.size()) {
            if (bytes.size == largestBuffer)
                return std::nullopt;
            LargeBuffer larger(std::min(bytes.buffer.size() * 2, largestBuffer));
            std::memcpy(larger.data(), bytes.buffer.data(), bytes.size);
            bytes.buffer = std::move(larger);
        }
        const qint64 got = device.read(reinterpret_cast<char*>(bytes.buffer.data() + bytes.size),
                                       qint64(bytes.buffer.size() - bytes.size));
        if (got < 0)
            throw std::runtime_error(device.errorString().toStdString());
        if (got == 0)
            return bytes;
        bytes.size += std::size_t(got);
    }
}

PictureBytes readPictureFile(const QString& path, qint64 limit) {
    // Opening a FIFO waits for a writer that may never come, and a device or a folder is never a
    // picture: only a regular file is opened.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        fail(path, texts::keys::notRegularFile);
    if (info.size() > limit)
        failTooLarge(path, limit);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(path, file.errorString());
    std::optional<PictureBytes> bytes;
    try {
        bytes = readAtMost(file, limit);
    } catch (const std::runtime_error& failure) {
        fail(path, QString::fromUtf8(failure.what()));
    }
    if (!bytes)
        failTooLarge(path, limit);
    return std::move(*bytes);
}
