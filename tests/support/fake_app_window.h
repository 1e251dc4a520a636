/*
 * Stands in for a real window: each operation is added to calls in the order it came, and only
 * show() and hide() also change the shown state. A second show() in a row is therefore recorded
 * but emits no shownChanged.
 */
#pragma once

#include "desktop/app_window.h"

#include <QStringList>

// A window that records what was done to it: "show", "focus", "hide", "minimize", "destroy". It starts
// shown.
class FakeAppWindow : public AppWindow {
    Q_OBJECT
public:
    using AppWindow::AppWindow;

    void show() override {
        calls.append(QStringLiteral("show"));
        setShown(true);
    }
    void focus() override { calls.append(QStringLiteral("focus")); }
    void hide() override {
        calls.append(QStringLiteral("hide"));
        setShown(false);
    }
    void minimize() override { calls.append(QStringLiteral("minimize")); }
    void destroy() override { calls.append(QStringLiteral("destroy")); }
    bool isShown() const override { return m_shown; }

    QStringList calls;

private:
    void setShown(bool shown) {
        if (shown == m_shown)
            return;
        // Changed before the signal, so a slot that asks isShown() gets the new state.
        m_shown = shown;
        Q_EMIT shownChanged(shown);
    }

    bool m_shown = true;
};
