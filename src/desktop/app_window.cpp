/*
 * Wraps a QQuickWindow so that its close events become requests to one handler, while the other
 * operations pass through to the window. A QPointer holds the window, so they do nothing once it
 * is gone.
 */
#include "desktop/app_window.h"

#include <QEvent>
#include <QQuickWindow>

void AppWindow::requestClose() {
    if (m_closeHandler)
        m_closeHandler();
}

QuickAppWindow::QuickAppWindow(QQuickWindow* window, QObject* parent) : AppWindow(parent), m_window(window) {
    if (!m_window)
        return;
    m_window->installEventFilter(this);
    connect(m_window, &QQuickWindow::visibleChanged, this, &AppWindow::shownChanged);
}

void QuickAppWindow::show() {
    if (!m_window)
        return;
    // Clearing only the minimised bit keeps the others, so a maximised window comes back
    // maximised.
    if (m_window->windowStates() & Qt::WindowMinimized)
        m_window->setWindowStates(m_window->windowStates() & ~Qt::WindowMinimized);
    m_window->show();
}

void QuickAppWindow::focus() {
    if (!m_window)
        return;
    m_window->raise();
    m_window->requestActivate();
}

void QuickAppWindow::hide() {
    if (m_window)
        m_window->hide();
}

void QuickAppWindow::minimize() {
    if (m_window)
        m_window->showMinimized();
}

void QuickAppWindow::destroy() {
    if (!m_window)
        return;
    // With the filter gone, a late close event no longer becomes a request. Deletion waits for the
    // event loop, so code of the window still on the stack can finish.
    m_window->removeEventFilter(this);
    m_window->hide();
    m_window->deleteLater();
    m_window = nullptr;
}

bool QuickAppWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window && event->type() == QEvent::Close) {
        // Ignoring the event tells Qt that the close was refused; returning true keeps it from the
        // window itself.
        event->ignore();
        requestClose();
        return true;
    }
    return AppWindow::eventFilter(watched, event);
}
