/*
 * Holds what the screens show and signals a change only when a pointer differs; being the engine's
 * child, it is deleted with it.
 */
#include "ui/kiv_screen.h"

#include "ui/theme/engine_singleton.h"

KivScreen::KivScreen(QQmlEngine& engine) : QObject(&engine) {}

KivScreen* KivScreen::create(QQmlEngine* engine, QJSEngine*) {
    return engineSingleton<KivScreen>(engine);
}

void KivScreen::setHome(HomePageState* home) {
    if (m_home == home)
        return;
    m_home = home;
    Q_EMIT homeChanged();
}

void KivScreen::setHomeUi(QmlHomePageUi* ui) {
    if (m_homeUi == ui)
        return;
    m_homeUi = ui;
    Q_EMIT homeUiChanged();
}
