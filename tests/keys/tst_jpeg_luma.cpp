#include "keys/jpeg_luma.h"

#include "support/qr_images.h"

#include <QImageWriter>
#include <QTest>

#include <limits>

namespace {

using qrimages::encoded;

constexpr qint64 noLimit = std::numeric_limits<qint64>::max();
const JpegBounds unbounded{noLimit, 0, std::numeric_limits<int>::max()};

// Brightness 0.299 R + 0.587 G + 0.114 B = 124.
QImage flatColour() {
    QImage image(48, 32, QImage::Format_RGB32);
    image.fill(qRgb(200, 100, 50));
    return image;
}

QImage flatGrey(int value) {
    QImage image(48, 32, QImage::Format_Grayscale8);
    image.fill(qRgb(value, value, value));
    return image;
}

QByteArray progressiveJpeg(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    writer.setProgressiveScanWrite(true);
    writer.write(image);
    return bytes;
}

} // namespace

class TestJpegLuma : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsBrightness_data();
    void readsBrightness();
    void refusesWhatItCannotRead_data();
    void refusesWhatItCannotRead();
    void failsPastItsBounds_data();
    void failsPastItsBounds();
};

// The top left pixel's brightness is checked: it is decoded even when the data ends early.
void TestJpegLuma::readsBrightness_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("topLeft");

    QTest::newRow("colour") << encoded(flatColour(), "JPEG") << QSize(48, 32) << 124;
    QTest::newRow("colour, progressive") << progressiveJpeg(flatColour()) << QSize(48, 32) << 124;
    QTest::newRow("grey") << encoded(flatGrey(90), "JPEG") << QSize(48, 32) << 90;
    // Adobe's inverted ink: every channel 200 of 255 (the grey it was made from) reads as 200 · 200 / 255.
    QTest::newRow("CMYK") << qrimages::cmykJpeg(flatGrey(200)) << QSize(48, 32) << 157;
    // As the general decoder does, the missing rest is filled in rather than refused.
    const QByteArray code = encoded(qrimages::qrCode("ab12cd34", 8), "JPEG");
    QTest::newRow("data cut short") << code.left(code.size() * 2 / 3) << QSize(232, 232) << 255;
}

void TestJpegLuma::readsBrightness() {
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, size);
    QFETCH(int, topLeft);
    const std::optional<LumaImage> image = jpegLuma(bytes, unbounded);
    QVERIFY(image);
    QCOMPARE(QSize(image->width, image->height), size);
    QCOMPARE(image->pixels.size(), std::size_t(size.width()) * size.height());
    const int found = image->pixels.data()[0];
    QVERIFY2(qAbs(found - topLeft) <= 2, qPrintable(QString::number(found)));
}

void TestJpegLuma::refusesWhatItCannotRead_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("maxPixels");
    QTest::addColumn<bool>("taken");

    const QByteArray colour = encoded(flatColour(), "JPEG");
    QTest::newRow("as many pixels as allowed") << colour << qint64(48 * 32) << true;
    QTest::newRow("more pixels than allowed") << colour << qint64(48 * 32 - 1) << false;
    QTest::newRow("PNG") << encoded(flatColour(), "PNG") << noLimit << false;
    QTest::newRow("header cut short") << colour.left(100) << noLimit << false;
    QTest::newRow("no bytes") << QByteArray() << noLimit << false;
}

// What it refuses comes back absent (libjpeg would otherwise end the process on an error), for the
// general image decoder to deal with.
void TestJpegLuma::refusesWhatItCannotRead() {
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, maxPixels);
    QFETCH(bool, taken);
    QCOMPARE(jpegLuma(bytes, {maxPixels, 0, std::numeric_limits<int>::max()}).has_value(), taken);
}

// Past these bounds the picture fails rather than going to the general decoder, which has none.
// `reason` empty: it is read.
void TestJpegLuma::failsPastItsBounds_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<long>("maxMemory");
    QTest::addColumn<int>("maxScans");
    QTest::addColumn<QString>("reason");

    using qrimages::libjpegEncoded;
    const QByteArray tenScans = libjpegEncoded(flatColour(), {.acScans = 3}); // 1 + 3 components × 3
    // Tall enough that its coefficients are more than libjpeg reaches at once: without the memory to hold
    // them all it would need a backing store, which it has not.
    const QByteArray tallProgressive = libjpegEncoded(flatColour().scaled(48, 400), {.acScans = 1});
    const QByteArray baseline = encoded(flatColour(), "JPEG");
    QTest::newRow("as many scans as allowed") << tenScans << 0L << 10 << "";
    QTest::newRow("one scan too many") << tenScans << 0L << 9 << "в прогрессивном JPEG больше 9 проходов";
    QTest::newRow("CMYK, one scan too many") << libjpegEncoded(flatColour(), {.cmyk = true, .acScans = 2})
                                             << 0L << 8 << "в прогрессивном JPEG больше 8 проходов";
    // The whole picture's coefficients, kept until the last scan, must fit beside libjpeg's tables.
    QTest::newRow("progressive within the memory") << tallProgressive << 1024 * 1024L << 100 << "";
    QTest::newRow("progressive past the memory")
        << tallProgressive << 16 * 1024L << 100 << "для разбора JPEG нужно";
    // Decoded row by row, it keeps no whole-picture buffer for the limit to refuse.
    QTest::newRow("baseline, little memory") << baseline << 16 * 1024L << 100 << "";
}

void TestJpegLuma::failsPastItsBounds() {
    QFETCH(QByteArray, bytes);
    QFETCH(long, maxMemory);
    QFETCH(int, maxScans);
    QFETCH(QString, reason);
    try {
        const bool taken = jpegLuma(bytes, {noLimit, maxMemory, maxScans}).has_value();
        QVERIFY2(reason.isEmpty(), "no failure");
        QVERIFY(taken);
    } catch (const std::runtime_error& failure) {
        QVERIFY2(!reason.isEmpty() && QString::fromUtf8(failure.what()).startsWith(reason), failure.what());
    }
}

QTEST_GUILESS_MAIN(TestJpegLuma)
#include "tst_jpeg_luma.moc"
