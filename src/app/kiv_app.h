#pragma once

#include "theme/kiv_palette.h"

#include <QObject>
#include <QQmlApplicationEngine>

#include <memory>

class KivThemeController;
class QuickAppWindow;
class QQuickWindow;

// The root of the interface: loads the main window with its screens and carries the theme controller
// and the palette that follows it for the whole run.
class KivApp : public QObject {
    Q_OBJECT
public:
    KivApp(KivThemeController& theme, KivPalette::SystemDarkQuery systemPrefersDark,
           QObject* parent = nullptr);
    ~KivApp() override;

    // Loads the main window; false when the QML could not be loaded.
    bool load();

    KivPalette& palette() { return m_palette; }
    QQuickWindow* window() const;
    QuickAppWindow* windowControl() const { return m_window.get(); }

private:
    KivThemeController& m_theme;
    KivPalette m_palette;
    QQmlApplicationEngine m_engine;
    std::unique_ptr<QuickAppWindow> m_window;
};
