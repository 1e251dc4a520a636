/*
 * Keeps the tray's listeners and passes clicks and menu choices on to them in the order they
 * subscribed. The list holds plain pointers and owns none, so a listener must unsubscribe before
 * it is destroyed.
 */
#include "desktop/tray_icon.h"

void TrayIcon::subscribe(TrayListener* listener) {
    if (!m_listeners.contains(listener))
        m_listeners.append(listener);
}

void TrayIcon::unsubscribe(TrayListener* listener) {
    m_listeners.removeAll(listener);
}

// Listeners get a copy of the list: one may unsubscribe while being told.
void TrayIcon::notifyLeftDown() {
    for (TrayListener* listener : QList(m_listeners))
        listener->onIconLeftDown();
}

void TrayIcon::notifyRightDown() {
    for (TrayListener* listener : QList(m_listeners))
        listener->onIconRightDown();
}

void TrayIcon::notifyMenuItemChosen(const TrayMenuItem& item) {
    for (TrayListener* listener : QList(m_listeners))
        listener->onMenuItemChosen(item);
}
