/*
 * Keeps the user's theme preference and derives from it the mode to show. load() and
 * setPreference() change the preference, and both end in _refresh(), which turns it into light,
 * dark or system and signals only a real change. For the automatic preference the mode depends on
 * the clock, so load() also starts a repeating timer that calls _refresh() again.
 */
#include "theme/kiv_theme.h"

#include "platform/preference_store.h"

namespace {
const QString kThemeKey = QStringLiteral("kiv_theme_preference");
}

// These names are what the store holds, so they must stay in step with themePreferenceFromName();
// a name it does not know loads as system. The automatic choice is stored as "auto", not by its
// enumerator's name.
QString themePreferenceName(KivThemePreference preference) {
    switch (preference) {
    case KivThemePreference::light:
        return QStringLiteral("light");
    case KivThemePreference::dark:
        return QStringLiteral("dark");
    case KivThemePreference::system:
        return QStringLiteral("system");
    case KivThemePreference::automatic:
        return QStringLiteral("auto");
    }
    return QStringLiteral("system");
}

// The match is exact and case-sensitive, and an unknown name is left for the caller to handle.
std::optional<KivThemePreference> themePreferenceFromName(const QString& name) {
    if (name == QLatin1String("light"))
        return KivThemePreference::light;
    if (name == QLatin1String("dark"))
        return KivThemePreference::dark;
    if (name == QLatin1String("system"))
        return KivThemePreference::system;
    if (name == QLatin1String("auto"))
        return KivThemePreference::automatic;
    return std::nullopt;
}

KivThemeController::KivThemeController(PreferenceStore& store, Clock clock, Timing timing, QObject* parent)
    : QObject(parent), m_store(store), m_clock(std::move(clock)), m_timing(timing) {}

QString KivThemeController::modeName() const {
    switch (m_mode) {
    case KivThemeMode::light:
        return QStringLiteral("light");
    case KivThemeMode::dark:
        return QStringLiteral("dark");
    case KivThemeMode::system:
        return QStringLiteral("system");
    }
    return QStringLiteral("system");
}

// May be called again: the preference is read afresh and the same timer is reused. The stored text
// is only read here, so an unknown name stays in the store until a preference is set.
void KivThemeController::load() {
    const QString stored = m_store.text(kThemeKey).value_or(QString());
    // Only the three explicit choices are recognised here; anything else, "system" included, is system.
    KivThemePreference preference = KivThemePreference::system;
    if (const auto known = themePreferenceFromName(stored))
        preference = *known;
    if (preference != m_preference) {
        m_preference = preference;
        Q_EMIT preferenceChanged();
    }
    _refresh();

    if (_timer)
        _timer->stop();
    else
        _timer = new QTimer(this);
    _timer->setInterval(m_timing.nightCheck);
    // Without this a second load() would add another connection, and each tick would refresh
    // twice.
    QObject::disconnect(_timer, nullptr, this, nullptr);
    // The timer runs under every preference and the tick decides whether it matters, so
    // setPreference() can switch to automatic without touching the timer.
    connect(_timer, &QTimer::timeout, this, [this] {
        if (m_preference == KivThemePreference::automatic)
            _refresh();
    });
    _timer->start();
}

// Listeners to preferenceChanged run before the store is written and before the mode is updated,
// so they may still see the old mode. The name is written even when the preference is unchanged,
// which replaces an unknown stored name.
void KivThemeController::setPreference(KivThemePreference preference) {
    const bool changed = preference != m_preference;
    m_preference = preference;
    if (changed)
        Q_EMIT preferenceChanged();
    m_store.setText(kThemeKey, themePreferenceName(preference));
    _refresh();
}

// An unknown name is ignored and the current preference stays.
void KivThemeController::setPreferenceName(const QString& name) {
    if (const auto preference = themePreferenceFromName(name))
        setPreference(*preference);
}

// Ends the periodic check; a later load() starts it again.
void KivThemeController::dispose() {
    if (_timer)
        _timer->stop();
}

void KivThemeController::_refresh() {
    KivThemeMode wanted = KivThemeMode::system;
    switch (m_preference) {
    case KivThemePreference::light:
        wanted = KivThemeMode::light;
        break;
    case KivThemePreference::dark:
        wanted = KivThemeMode::dark;
        break;
    case KivThemePreference::system:
        wanted = KivThemeMode::system;
        break;
    case KivThemePreference::automatic:
        wanted = _isNight() ? KivThemeMode::dark : KivThemeMode::light;
        break;
    }
    // Repeated ticks within one night end here, so modeChanged marks only the real switches.
    if (wanted == m_mode)
        return;
    m_mode = wanted;
    Q_EMIT modeChanged();
}

// The night wraps past midnight, hence "or" and not "and": 22:00 to 06:59 is night, so hours 23
// and 3 are night, while 7 and 21 are day.
bool KivThemeController::_isNight() const {
    const int hour = m_clock().time().hour();
    return hour >= 22 || hour < 7;
}
