// Text and links a user brings a key in: whatever comes back is no key or a key in its canonical form.
#include "harness.h"

#include "keys/access_code_parser.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);
    fuzz::checkKey(AccessCodeParser::tryParse(text), QStringLiteral("tryParse"));
    // Links come as a program argument and, from a second instance, as encoded bytes.
    fuzz::checkKey(AccessCodeParser::fromUri(QUrl(text)), QStringLiteral("fromUri(argument)"));
    fuzz::checkKey(AccessCodeParser::fromUri(QUrl::fromEncoded(bytes)), QStringLiteral("fromUri(encoded)"));
    return 0;
}
