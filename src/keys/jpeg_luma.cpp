#include "keys/jpeg_luma.h"

#include "keys/keys_texts.h"

#include <QString>

#include <csetjmp>
#include <cstdio> // jpeglib.h expects FILE to be declared
#include <limits>
#include <stdexcept>

#include <jpeglib.h>

#include <jerror.h>

namespace {

enum class Outcome { Decoded, NotTaken, TooManyScans, TooMuchMemory };

// What libjpeg's hooks reach through the decompressor's client data. libjpeg's own error handler ends
// the process on an error and writes warnings to stderr; these hooks jump back to the caller and stay
// silent.
struct Session {
    jpeg_error_mgr errors;
    jpeg_progress_mgr progress;
    std::jmp_buf escape;
    int maxScans = 0;
    bool tooManyScans = false;
};

Session& sessionOf(j_common_ptr info) {
    return *static_cast<Session*>(info->client_data);
}

[[noreturn]] void escape(j_common_ptr info) {
    std::longjmp(sessionOf(info).escape, 1);
}

void stayQuiet(j_common_ptr) {}

// libjpeg reports progress between pieces of work, for a progressive picture at least once a scan.
void countScans(j_common_ptr info) {
    Session& session = sessionOf(info);
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > session.maxScans) {
        session.tooManyScans = true;
        escape(info);
    }
}

// Print software saves CMYK the way Adobe does, with the ink inverted: 255 means none.
void brightnessFromInk(const JSAMPLE* ink, unsigned char* luma, int width) {
    for (int x = 0; x < width; ++x, ink += 4) {
        const int black = ink[3];
        const int red = ink[0] * black / 255;
        const int green = ink[1] * black / 255;
        const int blue = ink[2] * black / 255;
        luma[x] = static_cast<unsigned char>((77 * red + 150 * green + 29 * blue + 128) >> 8);
    }
}

// An error leaves through longjmp, which skips destructors: nothing in this function may own a
// resource. libjpeg's own memory goes with jpeg_destroy_decompress, the pixels with `image`.
Outcome decode(jpeg_decompress_struct& info, Session& session, QByteArrayView bytes, const JpegBounds& bounds,
               LumaImage& image) {
    if (setjmp(session.escape)) {
        if (session.tooManyScans)
            return Outcome::TooManyScans;
        // Without a backing store, a working set over the limit cannot be paged out: libjpeg gives up.
        return session.errors.msg_code == JERR_NO_BACKING_STORE ? Outcome::TooMuchMemory : Outcome::NotTaken;
    }
    jpeg_create_decompress(&info);
    info.progress = &session.progress;
    info.mem->max_memory_to_use = bounds.maxMemory;
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    if (qint64(info.image_width) * info.image_height > bounds.maxPixels)
        return Outcome::NotTaken;
    // Grey output reads the brightness channel alone and skips the colour channels' upsampling.
    const bool ink = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = ink ? JCS_CMYK : JCS_GRAYSCALE;
    jpeg_start_decompress(&info);
    image.width = int(info.output_width);
    image.height = int(info.output_height);
    image.pixels = LargeBuffer(std::size_t(image.width) * image.height);
    JSAMPARRAY inkRow = ink ? (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                        info.output_width * 4, 1)
                            : nullptr;
    while (info.output_scanline < info.output_height) {
        unsigned char* luma = image.pixels.data() + std::size_t(info.output_scanline) * image.width;
        if (ink) {
            jpeg_read_scanlines(&info, inkRow, 1);
            brightnessFromInk(inkRow[0], luma, image.width);
        } else {
            jpeg_read_scanlines(&info, &luma, 1);
        }
    }
    jpeg_finish_decompress(&info);
    return Outcome::Decoded;
}

} // namespace

std::optional<LumaImage> jpegLuma(QByteArrayView bytes, const JpegBounds& bounds) {
    // The start marker alone makes a JPEG, to libjpeg and to the image plugin alike: both pass over
    // stray bytes after it. libjpeg takes the length as unsigned long, 32 bits wide on Windows.
    if (!bytes.startsWith("\xFF\xD8") || quint64(bytes.size()) > std::numeric_limits<unsigned long>::max())
        return std::nullopt;
    Session session{};
    session.maxScans = bounds.maxScans;
    session.progress.progress_monitor = countScans;
    jpeg_decompress_struct info;
    info.err = jpeg_std_error(&session.errors);
    session.errors.error_exit = escape;
    session.errors.output_message = stayQuiet;
    info.client_data = &session; // kept by jpeg_create_decompress, as the error handler is
    LumaImage image;
    const Outcome outcome = decode(info, session, bytes, bounds, image);
    // Safe after a failed start too: libjpeg clears its memory pointer before anything can fail.
    jpeg_destroy_decompress(&info);
    switch (outcome) {
    case Outcome::Decoded:
        return image;
    case Outcome::NotTaken:
        break;
    case Outcome::TooManyScans:
        throw std::runtime_error(texts::keys::tooManyScans(bounds.maxScans).toStdString());
    case Outcome::TooMuchMemory:
        throw std::runtime_error(
            texts::keys::jpegNeedsMemory(bounds.maxMemory / (1024L * 1024)).toStdString());
    }
    return std::nullopt;
}
