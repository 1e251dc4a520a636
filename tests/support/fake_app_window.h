#pragma once

#include "desktop/app_window.h"

#include <QStringList>

// A window that records what was done to it: "show", "focus", "hide", "minimize", "destroy".
class FakeAppWindow : public AppWindow {
    Q_OBJECT
public:
    using AppWindow::AppWindow;

    void show() override { calls.append(QStringLiteral("show")); }
    void focus() override { calls.append(QStringLiteral("focus")); }
    void hide() override { calls.append(QStringLiteral("hide")); }
    void minimize() override { calls.append(QStringLiteral("minimize")); }
    void destroy() override { calls.append(QStringLiteral("destroy")); }

    QStringList calls;
};
