#pragma once

#include <QString>

#include <functional>

class QQuickWindow;

// Saves the window to a PNG once it has rendered its first frame, then calls done with the outcome.
void captureWhenRendered(QQuickWindow* window, const QString& pngPath,
                         const std::function<void(bool saved)>& done);

// For the start-up benchmark: prints "first-frame" on stdout when the window has shown its first
// frame, then quits.
void reportFirstFrameAndQuit(QQuickWindow* window);
