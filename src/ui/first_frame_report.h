#pragma once

class QQuickWindow;

// For the start-up benchmark, which reads the lines on stdout with their times. Prints "first-frame" as
// the window's first frame reaches the screen, from the thread that presented it (the render thread,
// where there is one), so that work the main thread does meanwhile does not delay the mark; then prints
// "main-thread-free" once the main thread gets to it, and quits.
void reportFirstFrameAndQuit(QQuickWindow* window);
