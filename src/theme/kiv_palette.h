#pragma once

#include "theme/color_scheme.h"

#include <QObject>
#include <QVariantAnimation>
#include <QVariantMap>

#include <functional>
#include <optional>

class KivThemeController;

// The colours every screen binds to. Follows the theme controller's mode and animates each change
// over 200 ms, so all bound colours move together.
class KivPalette : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(QVariantMap colors READ colors NOTIFY changed)

public:
    using SystemDarkQuery = std::function<bool()>;
    KivPalette(KivThemeController& theme, SystemDarkQuery systemPrefersDark, QObject* parent = nullptr);

    bool dark() const { return m_target.dark; }
    QVariantMap colors() const { return m_colors; }

    // Pins light or dark regardless of the preference (screenshots); nullopt follows the theme again.
    void setForcedDark(std::optional<bool> dark);

    static constexpr int transitionMs = 200;

Q_SIGNALS:
    void changed();

private:
    bool wantDark() const;
    void follow(bool animate);
    void show(const KivColorScheme& scheme);

    KivThemeController& m_theme;
    SystemDarkQuery m_systemPrefersDark;
    std::optional<bool> m_forcedDark;
    KivColorScheme m_from;
    KivColorScheme m_target;
    KivColorScheme m_shown;
    QVariantMap m_colors;
    QVariantAnimation m_animation;
};
