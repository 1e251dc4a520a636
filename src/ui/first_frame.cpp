#include "ui/first_frame.h"

#include <QQuickWindow>
#include <QTimer>

#include <memory>
#include <utility>

void runAfterFirstFrame(QQuickWindow* window, QObject* context, std::function<void()> work,
                        std::chrono::milliseconds limit) {
    if (!window->isVisible()) {
        work();
        return;
    }
    auto pending = std::make_shared<std::function<void()>>(std::move(work));
    const auto runOnce = [pending] {
        if (*pending)
            std::exchange(*pending, {})();
    };
    // The scene is synchronised on the render thread where there is one; queued, the work runs on this
    // thread once the window's own thread is free again, while the frame is drawn.
    QObject::connect(window, &QQuickWindow::afterSynchronizing, context, runOnce,
                     static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    QTimer::singleShot(limit, context, runOnce);
}
