#include "ui/window_capture.h"

#include <QImage>
#include <QQuickWindow>
#include <QTimer>

#include <memory>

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
