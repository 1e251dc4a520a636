/*
 * Loads the QML interface and wraps its root window in a window control. The palette and theme are
 * published to the engine before the load, so bindings find them on first evaluation; window()
 * gives null until load() has succeeded.
 */
#include "app/kiv_app.h"

#include "desktop/app_window.h"
#include "theme/kiv_theme.h"

#include <QQmlContext>
#include <QQuickWindow>

KivApp::KivApp(KivThemeController& theme, KivPalette::SystemDarkQuery systemPrefersDark, QObject* parent)
    : QObject(parent), m_theme(theme), m_palette(theme, std::move(systemPrefersDark)) {}

KivApp::~KivApp() {
    // The destructor body runs before the members go, so the palette and engine still exist here.
    m_theme.dispose();
}

bool KivApp::load() {
    m_engine.rootContext()->setContextProperty(QStringLiteral("kivPalette"), &m_palette);
    m_engine.rootContext()->setContextProperty(QStringLiteral("kivTheme"), &m_theme);
    m_engine.load(QUrl(QStringLiteral("qrc:/qml/Main.qml")));
    if (m_engine.rootObjects().isEmpty())
        return false;
    auto* window = qobject_cast<QQuickWindow*>(m_engine.rootObjects().constFirst());
    if (!window)
        return false;
    m_window = std::make_unique<QuickAppWindow>(window);
    return true;
}

QQuickWindow* KivApp::window() const {
    return m_window ? m_window->window() : nullptr;
}
