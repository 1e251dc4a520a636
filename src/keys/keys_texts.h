/*
 * Builds the Russian messages that say why a picture was refused, putting the format or the
 * exceeded limit into the text.
 */
#pragma once

#include <QString>

// Why a picture gave no key.
namespace texts::keys {

inline QString unsupportedFormat(const QString& format) {
    return QStringLiteral("формат %1 не поддерживается, подойдут PNG, JPEG, BMP, GIF и WebP").arg(format);
}
inline QString tooManyScans(int limit) {
    return QStringLiteral("в прогрессивном JPEG больше %1 проходов").arg(limit);
}
// Expects whole mebibytes, not bytes: jpegLuma divides its limit first, so 67108864 bytes arrive
// as 64.
inline QString jpegNeedsMemory(qint64 mebibytes) {
    return QStringLiteral("для разбора JPEG нужно больше %1 МБ памяти").arg(mebibytes);
}
inline QString fileLarger(qint64 mebibytes) {
    return QStringLiteral("файл больше %1 МБ").arg(mebibytes);
}
inline const QString notRegularFile = QStringLiteral("не обычный файл (папка, канал или устройство)");

} // namespace texts::keys
