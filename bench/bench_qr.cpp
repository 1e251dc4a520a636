// Decode time of QR key images, how long the event loop stalls while a large photo is decoded, and how
// soon a JPEG of too many scans fails. Prints figures; asserts nothing.
#include "core/wait_for.h"
#include "keys/jpeg_luma.h"
#include "keys/qr_decode.h"

#include "../tests/support/qr_images.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <limits>
#include <stdexcept>
#include <vector>

namespace {

constexpr int runs = 7;

QByteArray photoJpeg(int width, int height, bool withCode) {
    return qrimages::encoded(
        qrimages::photo(width, height, withCode ? QStringLiteral("kiv://add?code=7k3m-9qx2") : QString()),
        "JPEG");
}

// Wall time, and the process's CPU time, which a busy machine does not inflate (the work is single
// threaded and nothing else runs meanwhile). Medians over the runs, and the first run's wall time:
// a fresh process pays for memory that later runs get back from the allocator.
struct Timing {
    double wallMs;
    double cpuMs;
    double firstWallMs;
};

double middle(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

double cpuMsSince(std::clock_t start) {
    return 1000.0 * double(std::clock() - start) / CLOCKS_PER_SEC;
}

Timing median(const std::function<void()>& work) {
    std::vector<double> wall;
    std::vector<double> cpu;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        const std::clock_t cpuStart = std::clock();
        work();
        cpu.push_back(cpuMsSince(cpuStart));
        wall.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    return {middle(wall), middle(cpu), wall.front()};
}

// Where the time goes, each run the way the decode goes: the JPEG's luminance into a fresh buffer,
// then the QR reader over it.
void printStages(const QByteArray& bytes) {
    const auto hints = ZXing::DecodeHints()
                           .setFormats(ZXing::BarcodeFormat::QRCode)
                           .setBinarizer(ZXing::Binarizer::GlobalHistogram)
                           .setTryHarder(false)
                           .setTryRotate(false)
                           .setTryDownscale(false);
    std::vector<double> decode;
    std::vector<double> read;
    // A baseline photo: the bounds on scans and working memory never come into play.
    const JpegBounds unbounded{std::numeric_limits<qint64>::max(), 0, std::numeric_limits<int>::max()};
    for (int i = 0; i < runs; ++i) {
        const std::clock_t start = std::clock();
        const std::optional<LumaImage> luma = jpegLuma(bytes, unbounded);
        decode.push_back(cpuMsSince(start));
        if (!luma) {
            std::printf("      stages: the JPEG luminance decoder refused the picture\n");
            return;
        }
        const std::clock_t readStart = std::clock();
        ZXing::ReadBarcode(ZXing::ImageView(luma->pixels.data(), luma->width, luma->height,
                                            ZXing::ImageFormat::Lum, luma->width),
                           hints);
        read.push_back(cpuMsSince(readStart));
    }
    std::printf("      stages (CPU, medians): JPEG luminance %.1f ms, QR reader %.1f ms\n", middle(decode),
                middle(read));
}

void benchDecode(const char* label, int width, int height) {
    for (const bool withCode : {true, false}) {
        const QByteArray bytes = photoJpeg(width, height, withCode);
        std::optional<QString> code;
        const Timing timing = median([&] { code = QrCodeDecode::accessCodeFromBytes(bytes); });
        std::printf("%-6s %dx%d JPEG %4.1f MB, %-5s: median of %d runs %6.1f ms wall, %6.1f ms CPU, first "
                    "%6.1f ms wall (%s)\n",
                    label, width, height, bytes.size() / 1e6, withCode ? "QR" : "no QR", runs, timing.wallMs,
                    timing.cpuMs, timing.firstWallMs, code ? "code found" : "no code");
        printStages(bytes);
    }
}

// The largest gap between the ticks of a 1 ms timer while a 12 MP photo is read from a file.
void benchStall(const QString& path) {
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 largestGap = 0;
    int ticks = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        largestGap = std::max(largestGap, now - last);
        last = now;
        ++ticks;
    });
    clock.start();
    ticker.start();
    const std::optional<QString> code = waitForTask(QrCodeDecode::accessCodeFromFile(path));
    const qint64 total = clock.nsecsElapsed();
    ticker.stop();
    largestGap = std::max(largestGap, total - last);
    std::printf("stall  12 MP accessCodeFromFile: %.1f ms in all (%s), %d ticks of a 1 ms timer, largest gap "
                "%.2f ms\n",
                total / 1e6, code ? "code found" : "no code", ticks, largestGap / 1e6);
}

// A progressive JPEG that repeats its last scan: a small file, each repeat a pass over the picture.
QByteArray repeatedScans(int width, int height, int repeats) {
    QImage white(width, height, QImage::Format_RGB32);
    white.fill(Qt::white);
    const QByteArray bytes = qrimages::libjpegEncoded(white, {.acScans = 1});
    // Entropy-coded data escapes every 0xFF, so the last start-of-scan marker is found as it is; the
    // scan runs up to the end-of-image marker.
    const qsizetype lastScan = bytes.lastIndexOf("\xFF\xDA");
    const QByteArray scan = bytes.mid(lastScan, bytes.size() - 2 - lastScan);
    return bytes.left(bytes.size() - 2) + scan.repeated(repeats) + "\xFF\xD9";
}

// How soon such a picture fails, and what the image plugin, which has no bound on scans, spends on it.
void benchRepeatedScans() {
    const QByteArray bytes = repeatedScans(4000, 3000, 3000);
    QElapsedTimer clock;
    clock.start();
    QString outcome;
    try {
        QrCodeDecode::accessCodeFromBytes(bytes);
        outcome = QStringLiteral("read");
    } catch (const std::runtime_error& failure) {
        outcome = QString::fromUtf8(failure.what());
    }
    const double refusedMs = clock.nsecsElapsed() / 1e6;
    clock.restart();
    const QImage decoded = QImage::fromData(bytes, "JPEG");
    std::printf("scans  4000x3000 progressive JPEG, %.2f MB, 3003 scans: %.1f ms to \"%s\"; the image plugin "
                "decodes it in %.1f ms (%s)\n",
                bytes.size() / 1e6, refusedMs, qPrintable(outcome), clock.nsecsElapsed() / 1e6,
                decoded.isNull() ? "no image" : "an image");
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    benchDecode("1 MP", 1152, 864);
    benchDecode("12 MP", 4000, 3000);
    benchRepeatedScans();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("photo.jpg"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(photoJpeg(4000, 3000, true)) < 0)
        return 1;
    file.close();
    for (int i = 0; i < 3; ++i)
        benchStall(path);
    return 0;
}
