#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

class PreferenceStore;

namespace Theme {
Q_NAMESPACE

// The user's choice, stored under "kiv_theme_preference" by its name (themePreferenceName).
enum class Preference { Light, Dark, System, Automatic };
Q_ENUM_NS(Preference)

} // namespace Theme

using KivThemePreference = Theme::Preference;

// What the application shows: light, dark, or whatever the system uses.
enum class KivThemeMode { Light, Dark, System };

QString themePreferenceName(KivThemePreference preference);
std::optional<KivThemePreference> themePreferenceFromName(const QString& name);

struct KivThemeTiming {
    std::chrono::milliseconds nightCheck{std::chrono::seconds(60)};
};

// Owns the colour theme choice. Listeners learn of a change of the shown mode through modeChanged,
// which fires only when the mode really changes.
class KivThemeController : public QObject {
    Q_OBJECT
    Q_PROPERTY(Theme::Preference preference READ preference WRITE setPreference NOTIFY preferenceChanged)
    Q_PROPERTY(QString mode READ modeName NOTIFY modeChanged)

public:
    using Clock = std::function<QDateTime()>;
    using Timing = KivThemeTiming;

    explicit KivThemeController(PreferenceStore& store, Clock clock = &QDateTime::currentDateTime,
                                Timing timing = {}, QObject* parent = nullptr);

    KivThemePreference preference() const { return m_preference; }
    KivThemeMode mode() const { return m_mode; }
    QString modeName() const;

    void load();
    void setPreference(KivThemePreference preference);
    void dispose();

Q_SIGNALS:
    void modeChanged();
    void preferenceChanged();

private:
    void refresh();
    bool isNight() const;

    PreferenceStore& m_store;
    Clock m_clock;
    Timing m_timing;
    KivThemePreference m_preference = KivThemePreference::System;
    KivThemeMode m_mode = KivThemeMode::System;
    QTimer* m_timer = nullptr;
};
