#pragma once

#include "platform/large_buffer.h"

#include <QString>

#include <cstddef>
#include <optional>

class QIODevice;

struct PictureBytes {
    LargeBuffer buffer;
    std::size_t size = 0;
};

// Keys come as screenshots and photos, far smaller than this; a larger file is not one, and reading it
// would only hold memory.
inline constexpr qint64 largestPictureFile = qint64(64) * 1024 * 1024;

// The whole of a picture file the user picked. Throws std::runtime_error, its text "PATH: reason", when
// the path is not a regular file (a folder, a FIFO, a device), when the file is larger than the limit
// (also when it grows past it while it is read) or cannot be read (the system's reason).
PictureBytes readPictureFile(const QString& path, qint64 limit = largestPictureFile);

// The rest of an open device, or absent when it holds more than `limit` bytes; no more than one byte past
// the limit is read. Throws std::runtime_error with the device's reason when reading fails.
std::optional<PictureBytes> readAtMost(QIODevice& device, qint64 limit);
