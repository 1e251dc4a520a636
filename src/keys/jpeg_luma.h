#pragma once

#include "platform/large_buffer.h"

#include <QByteArrayView>

#include <optional>

// A picture as 8-bit luminance, one byte per pixel, rows one after another without padding.
struct LumaImage {
    LargeBuffer pixels;
    int width = 0;
    int height = 0;
};

// How much work one picture may cost the decoder.
struct JpegBounds {
    qint64 maxPixels;
    // libjpeg's working memory, in bytes (0: no limit): a progressive picture holds all its
    // coefficients until its last scan.
    long maxMemory;
    // Each scan of a progressive picture is a pass over the whole of it, and nothing in the format
    // limits their number: a small file could keep the decoder busy for minutes.
    int maxScans;
};

// The luminance of a JPEG, taken straight from its brightness channel: no colour conversion, no
// chroma upsampling, which makes up most of the cost of decoding a large photo in colour. A CMYK
// picture, which has no such channel, is read as ink and turned into brightness row by row.
//
// Absent when the bytes are not a JPEG, when it would hold more than `maxPixels` pixels, or when
// libjpeg cannot decode it (a corrupt file); the caller then has a general image decoder deal with the
// bytes, which fails as quickly. Throws std::runtime_error, with a text for the user, when the picture
// needs more scans or memory than allowed: the general decoder has no such bounds and must not see it
// either. Prints nothing. Safe on any thread.
std::optional<LumaImage> jpegLuma(QByteArrayView bytes, const JpegBounds& bounds);
