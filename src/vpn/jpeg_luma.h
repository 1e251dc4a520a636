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

// The luminance of a JPEG, taken straight from its brightness channel: no colour conversion, no
// chroma upsampling, which makes up most of the cost of decoding a large photo in colour.
//
// Absent when the bytes are not a JPEG, when it would hold more than `maxPixels` pixels, or when
// libjpeg cannot give its luminance (a corrupt file, a CMYK picture); the caller then has a general
// image decoder deal with the bytes. Prints nothing. Safe on any thread.
std::optional<LumaImage> jpegLuma(QByteArrayView bytes, qint64 maxPixels);
