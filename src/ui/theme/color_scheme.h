#pragma once

#include <QColor>
#include <QString>

#include <array>

// A Material 3 colour scheme generated from one seed colour: tonal palettes that keep the seed's hue
// (and, for the accents, related hues) with tones chosen by perceptual lightness (CIELAB L*).
struct KivColorScheme {
    enum Role {
        Primary,
        OnPrimary,
        PrimaryContainer,
        OnPrimaryContainer,
        Secondary,
        OnSecondary,
        SecondaryContainer,
        OnSecondaryContainer,
        Tertiary,
        OnTertiary,
        TertiaryContainer,
        OnTertiaryContainer,
        Error,
        OnError,
        ErrorContainer,
        OnErrorContainer,
        Background,
        OnBackground,
        Surface,
        OnSurface,
        SurfaceVariant,
        OnSurfaceVariant,
        SurfaceContainerLow,
        SurfaceContainer,
        SurfaceContainerHigh,
        SurfaceContainerHighest,
        Outline,
        OutlineVariant,
        InverseSurface,
        InverseOnSurface,
        InversePrimary,
        Shadow,
        Scrim,
        RoleCount
    };

    bool dark = false;
    std::array<QColor, RoleCount> colors;

    static KivColorScheme fromSeed(const QColor& seed, bool dark);
    static QString roleName(Role role);

    QColor color(Role role) const { return colors[role]; }
    // The scheme a fraction t of the way from `from` to `to` (both in sRGB), for animated changes.
    static KivColorScheme blend(const KivColorScheme& from, const KivColorScheme& to, double t);
};

// The client's seed colour.
inline const QColor kivSeedColor{0x2F, 0x6F, 0xED};

KivColorScheme kivLightTheme();
KivColorScheme kivDarkTheme();

// One colour of a tonal palette: the given hue and chroma (CIE LCh, D65) at lightness `tone` (0..100),
// with the chroma reduced as far as needed to stay inside sRGB.
QColor toneColor(double hueDegrees, double chroma, double tone);
// Hue and chroma of a colour in CIE LCh.
void hueAndChroma(const QColor& color, double& hueDegrees, double& chroma);
// CIELAB lightness of a colour.
double lightnessOf(const QColor& color);
