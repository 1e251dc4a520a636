#include "app/window_capture.h"

#include <QCoreApplication>
#include <QImage>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>

void captureWhenRendered(QQuickWindow* window, const QString& pngPath,
                         const std::function<void(bool)>& done) {
    // frameSwapped may come from the render thread, so several can be queued before the first runs.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(window, &QQuickWindow::frameSwapped, window, [=] {
        if (!*connection)
            return;
        QObject::disconnect(*connection);
        *connection = {};
        // Let running animations (the theme fade, first layout passes) settle before the picture.
        QTimer::singleShot(600, window, [=] {
            const QImage image = window->grabWindow();
            done(!image.isNull() && image.save(pngPath, "PNG"));
        });
    });
    window->requestUpdate();
}

void reportFirstFrameAndQuit(QQuickWindow* window) {
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [] {
            std::fputs("first-frame\n", stdout);
            std::fflush(stdout);
            QCoreApplication::exit(0);
        },
        Qt::SingleShotConnection);
}
