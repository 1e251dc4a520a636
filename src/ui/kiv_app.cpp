/*
 * Builds the QML engine with its palette and screen state, then loads the main window. The palette
 * and screen state are made as the engine's children, so m_engine must stay declared before them.
 */
#include "ui/kiv_app.h"

#include "ui/kiv_module.h"
#include "desktop/app_window.h"
#include "ui/theme/kiv_theme.h"

#include <QQuickWindow>

KivApp::KivApp(KivThemeController& theme, KivPalette::SystemDarkQuery systemPrefersDark, QObject* parent)
    : QObject(parent), m_theme(theme),
      m_palette(*new KivPalette(theme, std::move(systemPrefersDark), &m_engine)),
      m_screen(*new KivScreen(m_engine)) {}

KivApp::~KivApp() {
    m_theme.dispose();
}

bool KivApp::load(bool shown) {
    useKivModule(m_engine);
    // Initial properties reach only objects created afterwards, so this has to come before load().
    m_engine.setInitialProperties({{QStringLiteral("visible"), shown}});
    m_engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Kiv/Main.qml")));
    if (m_engine.rootObjects().isEmpty())
        return false;
    auto* window = qobject_cast<QQuickWindow*>(m_engine.rootObjects().constFirst());
    if (!window)
        return false;
    m_window = std::make_unique<QuickAppWindow>(window);
    return true;
}

// Null until load() has succeeded.
QQuickWindow* KivApp::window() const {
    return m_window ? m_window->window() : nullptr;
}
