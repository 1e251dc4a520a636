// Decode time of QR key images, and how long the event loop stalls while a large photo is decoded.
// Prints figures; asserts nothing.
#include "core/wait_for.h"
#include "vpn/qr_decode.h"

#include "../tests/support/qr_images.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTimer>

#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

constexpr int runs = 7;

QByteArray photoJpeg(int width, int height, bool withCode) {
    return qrimages::encoded(
        qrimages::photo(width, height, withCode ? QStringLiteral("kiv://add?code=7k3m-9qx2") : QString()),
        "JPEG");
}

// Wall time, and the process's CPU time, which a busy machine does not inflate (the work is single
// threaded and nothing else runs meanwhile). Medians over the runs.
struct Timing {
    double wallMs;
    double cpuMs;
};

Timing median(const std::function<void()>& work) {
    std::vector<double> wall;
    std::vector<double> cpu;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        const std::clock_t cpuStart = std::clock();
        work();
        cpu.push_back(1000.0 * double(std::clock() - cpuStart) / CLOCKS_PER_SEC);
        wall.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    return {wall[wall.size() / 2], cpu[cpu.size() / 2]};
}

// Where the time goes: the image decoder, the conversion to four channels, the QR reader.
void printStages(const QByteArray& bytes) {
    QImage image;
    const Timing decode = median([&] {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        image = QImageReader(&buffer).read();
    });
    QImage pixels;
    const Timing convert = median([&] { pixels = image.convertToFormat(QImage::Format_RGB32); });
    const auto hints = ZXing::DecodeHints()
                           .setFormats(ZXing::BarcodeFormat::QRCode)
                           .setBinarizer(ZXing::Binarizer::GlobalHistogram)
                           .setTryHarder(false)
                           .setTryRotate(false)
                           .setTryDownscale(false);
    const Timing read = median([&] {
        const ZXing::ImageView view(pixels.constBits(), pixels.width(), pixels.height(),
                                    ZXing::ImageFormat::BGRX, int(pixels.bytesPerLine()));
        ZXing::ReadBarcode(view, hints);
    });
    std::printf("      stages (CPU): image decoder %.1f ms, conversion %.1f ms, QR reader %.1f ms\n",
                decode.cpuMs, convert.cpuMs, read.cpuMs);
}

void benchDecode(const char* label, int width, int height) {
    for (const bool withCode : {true, false}) {
        const QByteArray bytes = photoJpeg(width, height, withCode);
        std::optional<QString> code;
        const Timing timing = median([&] { code = QrCodeDecode::accessCodeFromBytes(bytes); });
        std::printf("%-6s %dx%d JPEG %4.1f MB, %-5s: median of %d runs %6.1f ms wall, %6.1f ms CPU (%s)\n",
                    label, width, height, bytes.size() / 1e6, withCode ? "QR" : "no QR", runs, timing.wallMs,
                    timing.cpuMs, code ? "code found" : "no code");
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

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    benchDecode("1 MP", 1152, 864);
    benchDecode("12 MP", 4000, 3000);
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
