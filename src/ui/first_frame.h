#pragma once

#include <chrono>
#include <functional>

class QObject;
class QQuickWindow;

// Runs work once, as soon as the window has prepared its first frame: the work then goes on while that
// frame is drawn instead of holding it back. A window that is not shown runs it at once; one shown but
// given no frame within the limit (started minimised) runs it then. Nothing runs once context is gone.
void runAfterFirstFrame(QQuickWindow* window, QObject* context, std::function<void()> work,
                        std::chrono::milliseconds limit = std::chrono::seconds(1));
