#pragma once

#include "ui/kiv_screen.h"
#include "ui/theme/kiv_palette.h"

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

    // Loads the main window, shown or (started in the tray) not; false when the QML could not be loaded.
    bool load(bool shown = true);

    KivPalette& palette() { return m_palette; }
    // What the screens show; the home screen fills it in.
    KivScreen& screen() { return m_screen; }
    QQuickWindow* window() const;
    QuickAppWindow* windowControl() const { return m_window.get(); }

private:
    KivThemeController& m_theme;
    QQmlApplicationEngine m_engine;
    // The engine's singletons. The engine owns them and deletes them after the screens that read them.
    KivPalette& m_palette;
    KivScreen& m_screen;
    std::unique_ptr<QuickAppWindow> m_window;
};
