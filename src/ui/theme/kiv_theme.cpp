/*
 * Keeps the user's theme preference in the store and works out from it the mode to show. Both load
 * and setPreference end in refresh, the one place where the mode changes; a repeating timer also
 * calls it, so that the automatic choice follows the hour. The timer exists only after load, so
 * until then automatic is evaluated only when set.
 */
#include "ui/theme/kiv_theme.h"

#include "platform/preference_store.h"

namespace {
const QString kThemeKey = QStringLiteral("kiv_theme_preference");
}

QString themePreferenceName(KivThemePreference preference) {
    switch (preference) {
    case KivThemePreference::Light:
        return QStringLiteral("light");
    case KivThemePreference::Dark:
        return QStringLiteral("dark");
    case KivThemePreference::System:
        return QStringLiteral("system");
    case KivThemePreference::Automatic:
        return QStringLiteral("auto");
    }
    return QStringLiteral("system");
}

// The match is exact and case-sensitive: "Dark" gives nothing. These names must mirror
// themePreferenceName, or a saved choice would not survive a restart.
std::optional<KivThemePreference> themePreferenceFromName(const QString& name) {
    if (name == QLatin1String("light"))
        return KivThemePreference::Light;
    if (name == QLatin1String("dark"))
        return KivThemePreference::Dark;
    if (name == QLatin1String("system"))
        return KivThemePreference::System;
    if (name == QLatin1String("auto"))
        return KivThemePreference::Automatic;
    return std::nullopt;
}

KivThemeController::KivThemeController(PreferenceStore& store, Clock clock, Timing timing, QObject* parent)
    : QObject(parent), m_store(store), m_clock(std::move(clock)), m_timing(timing) {}

QString KivThemeController::modeName() const {
    switch (m_mode) {
    case KivThemeMode::Light:
        return QStringLiteral("light");
    case KivThemeMode::Dark:
        return QStringLiteral("dark");
    case KivThemeMode::System:
        return QStringLiteral("system");
    }
    return QStringLiteral("system");
}

void KivThemeController::load() {
    const QString stored = m_store.text(kThemeKey).value_or(QString());
    // Only the three explicit choices are recognised here; anything else, "system" included, is system.
    KivThemePreference preference = KivThemePreference::System;
    if (const auto known = themePreferenceFromName(stored))
        preference = *known;
    if (preference != m_preference) {
        m_preference = preference;
        Q_EMIT preferenceChanged();
    }
    refresh();

    if (m_timer)
        m_timer->stop();
    else
        m_timer = new QTimer(this);
    m_timer->setInterval(m_timing.nightCheck);
    // Without this a second load would add another timeout handler to the reused timer, and each
    // tick would refresh twice.
    QObject::disconnect(m_timer, nullptr, this, nullptr);
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (m_preference == KivThemePreference::Automatic)
            refresh();
    });
    m_timer->start();
}

void KivThemeController::setPreference(KivThemePreference preference) {
    const bool changed = preference != m_preference;
    m_preference = preference;
    if (changed)
        Q_EMIT preferenceChanged();
    // Written even when unchanged, so choosing the default explicitly is stored too. Listeners of
    // preferenceChanged run before the write and before the mode is updated.
    m_store.setText(kThemeKey, themePreferenceName(preference));
    refresh();
}

void KivThemeController::dispose() {
    if (m_timer)
        m_timer->stop();
}

void KivThemeController::refresh() {
    KivThemeMode wanted = KivThemeMode::System;
    switch (m_preference) {
    case KivThemePreference::Light:
        wanted = KivThemeMode::Light;
        break;
    case KivThemePreference::Dark:
        wanted = KivThemeMode::Dark;
        break;
    case KivThemePreference::System:
        wanted = KivThemeMode::System;
        break;
    case KivThemePreference::Automatic:
        wanted = isNight() ? KivThemeMode::Dark : KivThemeMode::Light;
        break;
    }
    if (wanted == m_mode)
        return;
    // Set before the signal because KivPalette reads mode() again while handling it.
    m_mode = wanted;
    Q_EMIT modeChanged();
}

bool KivThemeController::isNight() const {
    const int hour = m_clock().time().hour();
    // The night spans midnight, hence "or": 22:00 and 06:59 are night, 07:00 is day.
    return hour >= 22 || hour < 7;
}
