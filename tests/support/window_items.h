#pragma once

class QObject;
class QQuickItem;
class QQuickWindow;

// The window's items found by their objectName, and clicks on them as a user's.
QObject* findInWindow(const QQuickWindow& window, const char* name);
QQuickItem* itemInWindow(const QQuickWindow& window, const char* name);
// Clicks the item's centre once it is visible and enabled; false when it never is.
bool clickInWindow(QQuickWindow& window, const char* name);
// Whether the popup exists and is open.
bool popupOpenInWindow(const QQuickWindow& window, const char* name);
