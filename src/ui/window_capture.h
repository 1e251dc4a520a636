#pragma once

#include <QString>

#include <functional>

class QQuickWindow;

// Saves the window to a PNG once it has rendered its first frame, then calls done with the outcome.
void captureWhenRendered(QQuickWindow* window, const QString& pngPath,
                         const std::function<void(bool saved)>& done);
