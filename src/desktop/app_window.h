#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>

#include <functional>

// The main window as the rest of the client sees it. The close button never closes the window by
// itself: it only raises a close request, which goes to the one installed handler.
class AppWindow : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void show() = 0;
    virtual void focus() = 0;
    virtual void hide() = 0;
    // To the task bar: where the desktop has no tray, hiding would leave no way back.
    virtual void minimize() = 0;
    // Takes the window away for good.
    virtual void destroy() = 0;
    // On screen, possibly minimised; not when hidden to the tray or not yet shown.
    virtual bool isShown() const = 0;

    void setCloseHandler(std::function<void()> handler) { m_closeHandler = std::move(handler); }
    // A close request from the user (the title bar's close button, Alt+F4, the system).
    void requestClose();

Q_SIGNALS:
    // The window came on screen or left it.
    void shownChanged(bool shown);

private:
    std::function<void()> m_closeHandler;
};

// The production window: a QQuickWindow whose close events are turned into close requests.
class QuickAppWindow : public AppWindow {
    Q_OBJECT
public:
    explicit QuickAppWindow(QQuickWindow* window, QObject* parent = nullptr);

    void show() override;
    void focus() override;
    void hide() override;
    void minimize() override;
    void destroy() override;
    bool isShown() const override { return m_window && m_window->isVisible(); }

    QQuickWindow* window() const { return m_window; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QQuickWindow> m_window;
};
