/*
 * Checks that an access code is found in picture bytes and in picture files, and that pictures
 * which cannot or may not be read end in an exception instead of an empty answer. Apart from the
 * event loop test, the tests are driven by tables: a _data slot adds rows, and the slot of the
 * same name fetches one row at a time and compares. The pictures are made in memory, and the file
 * tests write them into one shared temporary directory and wait for the task through waitForTask.
 */
#include "core/wait_for.h"
#include "keys/qr_decode.h"

#include "support/qr_images.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

using qrimages::encoded;

QByteArray qrPng(const QString& text) {
    return encoded(qrimages::qrCode(text, 8), "PNG");
}

// A JPEG whose header claims 8000 x 8000 pixels, more than the image decoder agrees to hold.
QByteArray oversizedJpeg() {
    QByteArray bytes = encoded(qrimages::qrCode("7k3m9qx2", 8), "JPEG");
    // The marker takes 2 bytes, the length 2 and the precision 1, so the height starts at offset 5
    // and 4 bytes cover height and width. Both become 0x1F40, which is 31 x 256 + 64 = 8000. The
    // picture data behind the header stays as it was, so the input itself remains small.
    const qsizetype frame = bytes.indexOf("\xFF\xC0"); // then length, precision, height, width
    return bytes.replace(frame + 5, 4, QByteArray("\x1F\x40\x1F\x40", 4));
}

// A 1 x 1 GIF: the format is read, the picture holds no code.
const QByteArray dotGif = QByteArray::fromHex("47494638396101000100800000ffffff00000021f904010000"
                                              "00002c00000000010001000002024401003b");

// The file closes when the QFile leaves scope, so the bytes are on disk before a test hands the
// path to the decoder.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class TestQrDecode : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this slot before the other tests and their _data functions.
    // accessCodeFromBytes_data relies on that, because it copies m_photo into a row.
    void initTestCase();
    void accessCodeFromBytes_data();
    void accessCodeFromBytes();
    void accessCodeFromFile_data();
    void accessCodeFromFile();
    void unreadableInputFails_data();
    void unreadableInputFails();
    void refusedPictureFails_data();
    void refusedPictureFails();
    void eventLoopTurnsWhileDecoding();

private:
    // Shared by the tests that need files, and removed with its content when the test object goes.
    // No test may write missing.png here, since one row needs that file to be absent.
    QTemporaryDir m_dir;
    // Encoded once and used by two tests, because building a 4000 x 3000 photo is slow.
    QByteArray m_photo;
};

void TestQrDecode::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_photo = encoded(qrimages::photo(4000, 3000, QStringLiteral("kiv://add?code=7k3m-9qx2")), "JPEG");
}

// An empty expectation means "no code".
void TestQrDecode::accessCodeFromBytes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("code");

    // The code comes back in upper case and without its dash: 7k3m-9qx2 in the link gives
    // 7K3M9QX2.
    QTest::newRow("kiv link, code query with dash") << qrPng("kiv://add?code=7k3m-9qx2") << "7K3M9QX2";
    QTest::newRow("bare lower-case code, JPEG")
        << encoded(qrimages::qrCode("ab12cd34", 8), "JPEG") << "AB12CD34";
    QTest::newRow("CMYK JPEG") << qrimages::cmykJpeg(qrimages::qrCode("ab12cd34", 8)) << "AB12CD34";
    QTest::newRow("BMP") << encoded(qrimages::qrCode("ab12cd34", 8), "BMP") << "AB12CD34";
    QTest::newRow("WebP") << encoded(qrimages::qrCode("ab12cd34", 8), "WEBP") << "AB12CD34";
    QTest::newRow("GIF without a code") << dotGif << "";
    QTest::newRow("progressive JPEG")
        << qrimages::libjpegEncoded(qrimages::qrCode("ab12cd34", 8), {.acScans = 3}) << "AB12CD34";
    QTest::newRow("web link, code in path") << qrPng("https://kiv.example/k/ab12-cd34") << "AB12CD34";
    QTest::newRow("text without a code") << qrPng("Hello, world") << "";
    QTest::newRow("photo without a code") << encoded(qrimages::photo(1200, 900), "JPEG") << "";
    // The text starts with something shaped like a code, so this row would catch a reader that
    // searches the raw bytes. Input that is no picture counts as "no code", not as a failure.
    QTest::newRow("text, not an image") << QByteArray("ABCD1234 is not a picture\n") << "";
    QTest::newRow("no bytes") << QByteArray() << "";
    QTest::newRow("photo, small code in a corner") << m_photo << "7K3M9QX2";
}

void TestQrDecode::accessCodeFromBytes() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, code);
    // value_or turns an absent result into an empty string, which equals the empty expectation. An
    // exception is not caught here, so it fails the row.
    QCOMPARE(QrCodeDecode::accessCodeFromBytes(bytes).value_or(QString()), code);
}

void TestQrDecode::accessCodeFromFile_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("code");

    QTest::newRow("PNG") << "key.png" << qrPng("7k3m9qx2") << "7K3M9QX2";
    // The name says nothing about the content: a PNG saved as .jpg still reads.
    QTest::newRow("PNG named .jpg") << "key.jpg" << qrPng("7k3m9qx2") << "7K3M9QX2";
    QTest::newRow("text named .png") << "note.png" << QByteArray("my key is 7K3M-9QX2\n") << "";
}

void TestQrDecode::accessCodeFromFile() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, code);
    const QString path = m_dir.filePath(name);
    writeFile(path, bytes);
    QCOMPARE(waitForTask(QrCodeDecode::accessCodeFromFile(path)).value_or(QString()), code);
}

// Failures, not "no code": the caller shows the reason.
void TestQrDecode::unreadableInputFails_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes"); // null: no file at all
    QTest::addColumn<QString>("reason");

    QTest::newRow("missing file") << "missing.png" << QByteArray() << "No such file or directory";
    // Enough of the start is left for the format to be recognised. That makes it a damaged
    // picture, which must fail, while plain text in a .png file merely holds no code.
    QByteArray brokenPng = qrPng("7k3m9qx2");
    brokenPng.truncate(60); // the signature and the header, then nothing
    QTest::newRow("PNG cut short") << "broken.png" << brokenPng << "Unable to read image data";
    const QByteArray brokenJpeg =
        encoded(qrimages::qrCode("7k3m9qx2", 8), "JPEG").left(100); // inside the tables
    QTest::newRow("JPEG cut short") << "broken.jpg" << brokenJpeg << "Unable to read image data";
    QTest::newRow("JPEG too large") << "huge.jpg" << oversizedJpeg() << "Unable to read image data";
}

void TestQrDecode::unreadableInputFails() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    const QString path = m_dir.filePath(name);
    // The check is isNull and not isEmpty, so a row with empty but non-null bytes would still
    // create an empty file.
    if (!bytes.isNull())
        writeFile(path, bytes);
    try {
        const auto code = waitForTask(QrCodeDecode::accessCodeFromFile(path));
        QFAIL(qPrintable(QStringLiteral("no failure, result %1").arg(code.value_or("absent"))));
    } catch (const std::runtime_error& failure) {
        // The reason may be surrounded by other text, so it is searched for and not compared
        // whole.
        QVERIFY2(QString::fromUtf8(failure.what()).contains(reason), failure.what());
    }
}

// Formats other than those keys come in, and JPEGs that would keep the decoder busy for long, fail
// with the reason rather than being read.
void TestQrDecode::refusedPictureFails_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");

    const QImage code = qrimages::qrCode("ab12cd34", 8);
    const QString formats = QStringLiteral(" не поддерживается, подойдут PNG, JPEG, BMP, GIF и WebP");
    const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\">"
                           "<rect width=\"8\" height=\"8\"/></svg>";
    QTest::newRow("SVG") << svg << "формат SVG" + formats;
    QTest::newRow("TIFF") << encoded(code, "TIFF") << "формат TIFF" + formats;
    // ICO holds at most 256 pixels a side, hence the smaller copy. Whether the code survives the
    // scaling does not matter, as the format alone is refused.
    QTest::newRow("ICO") << encoded(code.scaled(64, 64), "ICO") << "формат ICO" + formats;
    QTest::newRow("PPM") << encoded(code, "PPM") << "формат PPM" + formats;
    QTest::newRow("XPM") << encoded(code, "XPM") << "формат XPM" + formats;
    const QString tooManyScans = QStringLiteral("в прогрессивном JPEG больше 100 проходов");
    // The row names fit one scan shared by the components plus 63 for each of them: 1 + 3 x 63 =
    // 190, and with the four components of CMYK 1 + 4 x 63 = 253. Both are above the limit of 100.
    const QByteArray manyScans = qrimages::libjpegEncoded(code, {.acScans = 63});
    QTest::newRow("JPEG of 190 scans") << manyScans << tooManyScans;
    // libjpeg, and the image plugin with it, pass over stray bytes between the start marker and the next.
    QTest::newRow("JPEG of 190 scans, a stray byte after its start")
        << QByteArray(manyScans).insert(2, '\0') << tooManyScans;
    QTest::newRow("CMYK JPEG of 253 scans")
        << qrimages::libjpegEncoded(code, {.cmyk = true, .acScans = 63}) << tooManyScans;
}

void TestQrDecode::refusedPictureFails() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    try {
        const auto found = QrCodeDecode::accessCodeFromBytes(bytes);
        QFAIL(qPrintable(QStringLiteral("no failure, result %1").arg(found.value_or("absent"))));
    } catch (const std::runtime_error& failure) {
        // Compared whole, unlike in unreadableInputFails: the message has to be exactly this text.
        QCOMPARE(QString::fromUtf8(failure.what()), reason);
    }
}

// The decode of a photo runs off the event loop: timers keep firing while it is under way.
void TestQrDecode::eventLoopTurnsWhileDecoding() {
    const QString path = m_dir.filePath("photo.jpg");
    writeFile(path, m_photo);
    bool running = true;
    int ticksWhileRunning = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    // The lambda refers to the two locals above, so they are declared before the ticker and
    // outlive it.
    connect(&ticker, &QTimer::timeout, this, [&] { ticksWhileRunning += running ? 1 : 0; });
    ticker.start();
    const auto code = waitForTask(QrCodeDecode::accessCodeFromFile(path));
    running = false;
    QCOMPARE(code.value_or(QString()), QStringLiteral("7K3M9QX2"));
    // Ticks can only be counted if the wait lets the event loop run. Asking for several keeps a
    // single timeout just before or after a blocking decode from passing the test.
    QVERIFY2(ticksWhileRunning >= 3, qPrintable(QString::number(ticksWhileRunning)));
}

// No window system is needed, but the core application object is, for the event loop and the
// timer.
QTEST_GUILESS_MAIN(TestQrDecode)
#include "tst_qr_decode.moc"
