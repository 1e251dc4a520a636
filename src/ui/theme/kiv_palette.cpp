/*
 * Turns the controller's mode into the colours on screen. A mode change or a forced setting leads
 * to follow, which picks the target scheme and either starts the animation or shows it at once;
 * each animation step blends from m_from to m_target, and show stores the result and announces it
 * with one signal for all colours.
 */
#include "ui/theme/kiv_palette.h"

#include "model/vpn_ui_state.h"
#include "ui/theme/engine_singleton.h"
#include "ui/theme/kiv_theme.h"

KivPalette::KivPalette(KivThemeController& theme, SystemDarkQuery systemPrefersDark, QObject* parent)
    : QObject(parent), m_theme(theme), m_systemPrefersDark(std::move(systemPrefersDark)) {
    m_animation.setDuration(transitionMs);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    m_animation.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        show(KivColorScheme::blend(m_from, m_target, value.toDouble()));
    });
    connect(&m_theme, &KivThemeController::modeChanged, this, [this] { follow(true); });
    follow(false);
}

KivPalette* KivPalette::create(QQmlEngine* engine, QJSEngine*) {
    return engineSingleton<KivPalette>(engine);
}

QColor KivPalette::connectionColor(int state) {
    switch (VpnUiState(state)) {
    case VpnUiState::Idle:
        return QColor(0x8B, 0x92, 0x9A);
    case VpnUiState::Connecting:
        return QColor(0xE6, 0xA7, 0x00);
    case VpnUiState::Connected:
        return QColor(0x2B, 0xB6, 0x73);
    case VpnUiState::Failed:
        // Shares the final return, so a number outside the enum also comes out red.
        break;
    }
    return QColor(0xE0, 0x45, 0x45);
}

void KivPalette::setForcedDark(std::optional<bool> dark) {
    m_forcedDark = dark;
    follow(false);
}

bool KivPalette::wantDark() const {
    if (m_forcedDark)
        return *m_forcedDark;
    switch (m_theme.mode()) {
    case KivThemeMode::Light:
        return false;
    case KivThemeMode::Dark:
        return true;
    case KivThemeMode::System:
        return m_systemPrefersDark && m_systemPrefersDark();
    }
    return false;
}

void KivPalette::follow(bool animate) {
    const bool dark = wantDark();
    // An unchanged target needs no work once settled; during a fade this goes on, so a forced
    // setting can cut it short.
    if (m_showing && dark == m_target.dark && m_animation.state() != QAbstractAnimation::Running)
        return;
    m_animation.stop();
    // Starting from the colours now on screen keeps a change made mid-fade from jumping.
    m_from = m_shown;
    m_target = dark ? kivDarkTheme() : kivLightTheme();
    if (animate && m_showing)
        m_animation.start();
    else
        show(m_target);
}

void KivPalette::show(const KivColorScheme& scheme) {
    m_shown = scheme;
    m_showing = true;
    Q_EMIT changed();
}
