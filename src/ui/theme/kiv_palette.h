#pragma once

#include "ui/theme/color_scheme.h"

#include <QColor>
#include <QObject>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class KivThemeController;
class QJSEngine;
class QQmlEngine;

// The colours every screen binds to, one property per colour role the screens use. Follows the theme
// controller's mode and animates each change over 200 ms, so all bound colours move together.
//
// The screens of an engine read it as the singleton KivPalette: the palette made as that engine's child.
class KivPalette : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(QColor primary READ primary NOTIFY changed)
    Q_PROPERTY(QColor onPrimary READ onPrimary NOTIFY changed)
    Q_PROPERTY(QColor primaryContainer READ primaryContainer NOTIFY changed)
    Q_PROPERTY(QColor onPrimaryContainer READ onPrimaryContainer NOTIFY changed)
    Q_PROPERTY(QColor secondaryContainer READ secondaryContainer NOTIFY changed)
    Q_PROPERTY(QColor onSecondaryContainer READ onSecondaryContainer NOTIFY changed)
    Q_PROPERTY(QColor error READ error NOTIFY changed)
    Q_PROPERTY(QColor errorContainer READ errorContainer NOTIFY changed)
    Q_PROPERTY(QColor onErrorContainer READ onErrorContainer NOTIFY changed)
    Q_PROPERTY(QColor surface READ surface NOTIFY changed)
    Q_PROPERTY(QColor onSurface READ onSurface NOTIFY changed)
    Q_PROPERTY(QColor onSurfaceVariant READ onSurfaceVariant NOTIFY changed)
    Q_PROPERTY(QColor surfaceContainerLow READ surfaceContainerLow NOTIFY changed)
    Q_PROPERTY(QColor surfaceContainerHigh READ surfaceContainerHigh NOTIFY changed)
    Q_PROPERTY(QColor outline READ outline NOTIFY changed)
    Q_PROPERTY(QColor outlineVariant READ outlineVariant NOTIFY changed)
    Q_PROPERTY(QColor inverseSurface READ inverseSurface NOTIFY changed)
    Q_PROPERTY(QColor inverseOnSurface READ inverseOnSurface NOTIFY changed)
    Q_PROPERTY(QColor shadow READ shadow NOTIFY changed)

public:
    using SystemDarkQuery = std::function<bool()>;
    KivPalette(KivThemeController& theme, SystemDarkQuery systemPrefersDark, QObject* parent = nullptr);

    // The engine's palette, for its screens; none when the engine was given none.
    static KivPalette* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    bool dark() const { return m_target.dark; }
    // The colours shown now: mid-way between two schemes while a change animates.
    const KivColorScheme& shown() const { return m_shown; }

    QColor primary() const { return m_shown.color(KivColorScheme::Primary); }
    QColor onPrimary() const { return m_shown.color(KivColorScheme::OnPrimary); }
    QColor primaryContainer() const { return m_shown.color(KivColorScheme::PrimaryContainer); }
    QColor onPrimaryContainer() const { return m_shown.color(KivColorScheme::OnPrimaryContainer); }
    QColor secondaryContainer() const { return m_shown.color(KivColorScheme::SecondaryContainer); }
    QColor onSecondaryContainer() const { return m_shown.color(KivColorScheme::OnSecondaryContainer); }
    QColor error() const { return m_shown.color(KivColorScheme::Error); }
    QColor errorContainer() const { return m_shown.color(KivColorScheme::ErrorContainer); }
    QColor onErrorContainer() const { return m_shown.color(KivColorScheme::OnErrorContainer); }
    QColor surface() const { return m_shown.color(KivColorScheme::Surface); }
    QColor onSurface() const { return m_shown.color(KivColorScheme::OnSurface); }
    QColor onSurfaceVariant() const { return m_shown.color(KivColorScheme::OnSurfaceVariant); }
    QColor surfaceContainerLow() const { return m_shown.color(KivColorScheme::SurfaceContainerLow); }
    QColor surfaceContainerHigh() const { return m_shown.color(KivColorScheme::SurfaceContainerHigh); }
    QColor outline() const { return m_shown.color(KivColorScheme::Outline); }
    QColor outlineVariant() const { return m_shown.color(KivColorScheme::OutlineVariant); }
    QColor inverseSurface() const { return m_shown.color(KivColorScheme::InverseSurface); }
    QColor inverseOnSurface() const { return m_shown.color(KivColorScheme::InverseOnSurface); }
    QColor shadow() const { return m_shown.color(KivColorScheme::Shadow); }
    // The connection state's colour (grey, amber, green, red), the same in both themes; state is a VpnUi
    // value.
    Q_INVOKABLE static QColor connectionColor(int state);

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
    bool m_showing = false;
    KivColorScheme m_from;
    KivColorScheme m_target;
    KivColorScheme m_shown;
    QVariantAnimation m_animation;
};
