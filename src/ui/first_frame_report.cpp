/*
 * Marks two start-up moments on stdout, one from the thread that swaps the frame and one from the
 * window's thread.
 */
#include "ui/first_frame_report.h"

#include <QCoreApplication>
#include <QQuickWindow>

#include <cstdio>

namespace {

void printLine(const char* line) {
    std::fputs(line, stdout);
    // Output to a pipe is normally buffered, which would delay the line and spoil its timing.
    std::fflush(stdout);
}

} // namespace

void reportFirstFrameAndQuit(QQuickWindow* window) {
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [window] {
            printLine("first-frame\n");
            QMetaObject::invokeMethod(
                window,
                [] {
                    printLine("main-thread-free\n");
                    QCoreApplication::exit(0);
                },
                Qt::QueuedConnection);
        },
        static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::SingleShotConnection));
}
