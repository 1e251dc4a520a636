// The bytes of an image file a user picks: no key, a key in its canonical form, or a failure the
// caller shows.
#include "harness.h"

#include "keys/qr_decode.h"

#include <stdexcept>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    std::optional<QString> code;
    try {
        code = QrCodeDecode::accessCodeFromBytes(bytes);
    } catch (const std::runtime_error&) {
        return 0;
    }
    fuzz::checkKey(code, QStringLiteral("the image"));
    return 0;
}
