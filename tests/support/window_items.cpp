/*
 * Looks up a window's objects by objectName and clicks them with simulated mouse events.
 */
#include "window_items.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

QObject* findInWindow(const QQuickWindow& window, const char* name) {
    return window.findChild<QObject*>(QString::fromLatin1(name));
}

QQuickItem* itemInWindow(const QQuickWindow& window, const char* name) {
    // Null also for an object that is no visual item, which is why the popup check uses
    // findInWindow instead.
    return qobject_cast<QQuickItem*>(findInWindow(window, name));
}

bool clickInWindow(QQuickWindow& window, const char* name) {
    QQuickItem* target = nullptr;
    if (!QTest::qWaitFor([&] {
            // Looked up again on each poll, because the item may be created or replaced during the
            // wait.
            target = itemInWindow(window, name);
            return target && target->isVisible() && target->isEnabled();
        }))
        return false;
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    return true;
}

bool popupOpenInWindow(const QQuickWindow& window, const char* name) {
    QObject* popup = findInWindow(window, name);
    return popup && popup->property("opened").toBool();
}
