/*
 * Checks that jpegLuma turns JPEG bytes into a brightness image of the right size, and that it
 * returns nothing for input it does not take. The images are made in memory by the helpers below,
 * so the expected brightness is known from the colour put in. One table covers what is read,
 * including data that ends early, and the other what is refused.
 */
#include "vpn/jpeg_luma.h"

#include "support/qr_images.h"

#include <QImageWriter>
#include <QTest>

#include <limits>

namespace {

using qrimages::encoded;

// The largest possible limit, for rows where the pixel count must not be the reason for a refusal.
constexpr qint64 noLimit = std::numeric_limits<qint64>::max();

// Brightness 0.299 R + 0.587 G + 0.114 B = 124.
QImage flatColour() {
    QImage image(48, 32, QImage::Format_RGB32);
    // 59.8 + 58.7 + 5.7 = 124.2, hence the 124 expected in the rows.
    image.fill(qRgb(200, 100, 50));
    return image;
}

// One channel only, so the value put in is itself the expected brightness.
QImage flatGrey(int value) {
    QImage image(48, 32, QImage::Format_Grayscale8);
    image.fill(qRgb(value, value, value));
    return image;
}

// Goes through QImageWriter because the progressive option is set there.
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
};

// The top left pixel's brightness is checked: it is decoded even when the data ends early.
void TestJpegLuma::readsBrightness_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("topLeft");

    QTest::newRow("colour") << encoded(flatColour(), "JPEG") << QSize(48, 32) << 124;
    QTest::newRow("colour, progressive") << progressiveJpeg(flatColour()) << QSize(48, 32) << 124;
    QTest::newRow("grey") << encoded(flatGrey(90), "JPEG") << QSize(48, 32) << 90;
    // As the general decoder does, the missing rest is filled in rather than refused.
    const QByteArray code = encoded(qrimages::qrCode("ab12cd34", 8), "JPEG");
    // Two thirds of the bytes keep the header, so the full size is still known.
    QTest::newRow("data cut short") << code.left(code.size() * 2 / 3) << QSize(232, 232) << 255;
}

void TestJpegLuma::readsBrightness() {
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, size);
    QFETCH(int, topLeft);
    const std::optional<LumaImage> image = jpegLuma(bytes, noLimit);
    QVERIFY(image);
    QCOMPARE(QSize(image->width, image->height), size);
    // One byte per pixel with no padding between rows.
    QCOMPARE(image->pixels.size(), std::size_t(size.width()) * size.height());
    const int found = image->pixels.data()[0];
    // JPEG is lossy, so a difference of up to 2 is accepted.
    QVERIFY2(qAbs(found - topLeft) <= 2, qPrintable(QString::number(found)));
}

void TestJpegLuma::refusesWhatItCannotRead_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("maxPixels");
    QTest::addColumn<bool>("taken");

    const QByteArray colour = encoded(flatColour(), "JPEG");
    // The limit is inclusive: 48 × 32 = 1536 pixels pass at 1536 and are refused at 1535.
    QTest::newRow("as many pixels as allowed") << colour << qint64(48 * 32) << true;
    QTest::newRow("more pixels than allowed") << colour << qint64(48 * 32 - 1) << false;
    QTest::newRow("PNG") << encoded(flatColour(), "PNG") << noLimit << false;
    QTest::newRow("CMYK") << qrimages::cmykJpeg(flatColour()) << noLimit << false;
    // Unlike data cut short later on, an incomplete header leaves nothing to fill in.
    QTest::newRow("header cut short") << colour.left(100) << noLimit << false;
    QTest::newRow("no bytes") << QByteArray() << noLimit << false;
}

// What it refuses comes back absent (libjpeg would otherwise end the process on an error), for the
// general image decoder to deal with.
void TestJpegLuma::refusesWhatItCannotRead() {
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, maxPixels);
    QFETCH(bool, taken);
    QCOMPARE(jpegLuma(bytes, maxPixels).has_value(), taken);
}

QTEST_GUILESS_MAIN(TestJpegLuma)
#include "tst_jpeg_luma.moc"
