#include "vpn/jpeg_luma.h"

#include <csetjmp>
#include <cstdio> // jpeglib.h expects FILE to be declared
#include <limits>

#include <jpeglib.h>

namespace {

// libjpeg's own handler ends the process on an error and writes warnings to stderr; this one jumps
// back to the caller and stays silent.
struct QuietErrors {
    jpeg_error_mgr manager; // first: libjpeg's pointer to it is a pointer to the whole
    std::jmp_buf escape;
};

[[noreturn]] void escape(j_common_ptr info) {
    std::longjmp(reinterpret_cast<QuietErrors*>(info->err)->escape, 1);
}

void stayQuiet(j_common_ptr) {}

// False when libjpeg gives up or the picture is larger than allowed. An error leaves through
// longjmp, which skips destructors: nothing in this function may own a resource. libjpeg's own
// memory goes with jpeg_destroy_decompress, the pixels with `image`.
bool decode(jpeg_decompress_struct& info, QuietErrors& errors, QByteArrayView bytes, qint64 maxPixels,
            LumaImage& image) {
    if (setjmp(errors.escape))
        return false;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    if (qint64(info.image_width) * info.image_height > maxPixels)
        return false;
    // Grey output reads the brightness channel alone and skips the colour channels' upsampling.
    // A CMYK picture has no such channel: libjpeg refuses it.
    info.out_color_space = JCS_GRAYSCALE;
    jpeg_start_decompress(&info);
    image.width = int(info.output_width);
    image.height = int(info.output_height);
    image.pixels = LargeBuffer(std::size_t(image.width) * image.height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = image.pixels.data() + std::size_t(info.output_scanline) * image.width;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    return true;
}

} // namespace

std::optional<LumaImage> jpegLuma(QByteArrayView bytes, qint64 maxPixels) {
    // libjpeg takes the length as unsigned long, which is 32 bits wide on Windows.
    if (!bytes.startsWith("\xFF\xD8\xFF") ||
        quint64(bytes.size()) > std::numeric_limits<unsigned long>::max())
        return std::nullopt;
    jpeg_decompress_struct info;
    QuietErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = escape;
    errors.manager.output_message = stayQuiet;
    LumaImage image;
    const bool decoded = decode(info, errors, bytes, maxPixels, image);
    // Safe after a failed start too: libjpeg clears its memory pointer before anything can fail.
    jpeg_destroy_decompress(&info);
    if (!decoded)
        return std::nullopt;
    return image;
}
