/*
 * Derives a whole colour scheme from one seed by working in CIELAB, where lightness can be set
 * apart from hue. The seed goes through linear light and XYZ to Lab and is reduced to hue and
 * chroma; fromSeed then settles a few hue and chroma pairs and asks toneColor for each role at a
 * chosen tone. toneColor runs the opposite way, from Lab back to sRGB. Nothing is cached, so each
 * request for a theme computes it anew.
 */
#include "ui/theme/color_scheme.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// D65 white point.
constexpr double Xn = 0.95047, Yn = 1.0, Zn = 1.08883;

// Near zero the sRGB curve is a straight line; the pieces meet at 0.04045, which maps to about
// 0.00313, the threshold delinearise uses.
double linearise(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double delinearise(double c) {
    return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}
double labF(double t) {
    return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0;
}
// The cube is tested because t is on labF's output side: the cutoff corresponds to t = 6/29, about
// 0.207. For L* 0, fy is 16/116, about 0.138, so the linear branch applies and gives zero light.
double labFInverse(double t) {
    return t * t * t > 216.0 / 24389.0 ? t * t * t : (116.0 * t - 16.0) / (24389.0 / 27.0);
}

struct Lab {
    double l, a, b;
};

Lab toLab(const QColor& color) {
    const double r = linearise(color.redF()), g = linearise(color.greenF()), b = linearise(color.blueF());
    const double x = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = 0.0193339 * r + 0.1191920 * g + 0.9503041 * b;
    const double fx = labF(x / Xn), fy = labF(y / Yn), fz = labF(z / Zn);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

// Linear sRGB of a Lab colour; components may fall outside 0..1 when the colour is out of gamut.
std::array<double, 3> linearRgbOf(const Lab& lab) {
    const double fy = (lab.l + 16.0) / 116.0;
    const double fx = fy + lab.a / 500.0;
    const double fz = fy - lab.b / 200.0;
    const double x = Xn * labFInverse(fx), y = Yn * labFInverse(fy), z = Zn * labFInverse(fz);
    return {3.2404542 * x - 1.5371385 * y - 0.4985314 * z, -0.9692660 * x + 1.8760108 * y + 0.0415560 * z,
            0.0556434 * x - 0.2040259 * y + 1.0572252 * z};
}

// The tolerance absorbs rounding in the matrix coefficients, which can put even pure white a hair
// above 1 and would otherwise make it count as out of gamut.
bool inGamut(const std::array<double, 3>& rgb) {
    return std::all_of(rgb.begin(), rgb.end(), [](double c) { return c >= -1e-6 && c <= 1.0 + 1e-6; });
}

struct Palette {
    double hue;
    double chroma;
    QColor tone(double t) const { return toneColor(hue, chroma, t); }
};

} // namespace

QColor toneColor(double hueDegrees, double chroma, double tone) {
    const double h = hueDegrees * std::numbers::pi / 180.0;
    // Bisects for the largest chroma that fits. lo starts at grey, which fits for any tone in
    // 0..100, and moves only to values that fit; hi stays outside. Thirty halvings shrink a range
    // of 84 to under a millionth, and taking lo at the end ensures the result is one that passed
    // the test.
    double lo = 0.0, hi = chroma;
    auto rgbAt = [&](double c) { return linearRgbOf({tone, c * std::cos(h), c * std::sin(h)}); };
    if (!inGamut(rgbAt(hi))) {
        for (int i = 0; i < 30; ++i) {
            const double mid = (lo + hi) / 2.0;
            (inGamut(rgbAt(mid)) ? lo : hi) = mid;
        }
        hi = lo;
    }
    const auto rgb = rgbAt(hi);
    // The inner clamp removes what inGamut tolerated, the outer one any rounding in the power
    // function, so fromRgbF gets values within 0..1.
    auto channel = [](double c) { return std::clamp(delinearise(std::clamp(c, 0.0, 1.0)), 0.0, 1.0); };
    return QColor::fromRgbF(float(channel(rgb[0])), float(channel(rgb[1])), float(channel(rgb[2])));
}

void hueAndChroma(const QColor& color, double& hueDegrees, double& chroma) {
    const Lab lab = toLab(color);
    chroma = std::hypot(lab.a, lab.b);
    // atan2 gives -180..180, so -90 becomes 270. For a grey both a and b are near zero and the hue
    // is mere rounding noise.
    hueDegrees = std::atan2(lab.b, lab.a) * 180.0 / std::numbers::pi;
    if (hueDegrees < 0)
        hueDegrees += 360.0;
}

double lightnessOf(const QColor& color) {
    return toLab(color).l;
}

KivColorScheme KivColorScheme::fromSeed(const QColor& seed, bool dark) {
    double hue = 0, chroma = 0;
    hueAndChroma(seed, hue, chroma);
    // The seed's own lightness is dropped and a dull seed is raised to chroma 48, so the primary
    // colour need not equal the seed. The tertiary hue wraps round the circle: 330 + 60 gives 30.
    // The error palette ignores the seed and stays red.
    const Palette p{hue, std::max(chroma, 48.0)};
    const Palette s{hue, 16.0};
    const Palette t{std::fmod(hue + 60.0, 360.0), 24.0};
    const Palette n{hue, 4.0};
    const Palette nv{hue, 8.0};
    const Palette e{25.0, 84.0};

    KivColorScheme scheme;
    scheme.dark = dark;
    auto& c = scheme.colors;
    // Text and its background stay at least 60 tones apart: 40 against 100 in light, 80 against 20
    // in dark, and 30 against 90 for dark containers.
    auto accent = [&](const Palette& pal, Role role, Role on, Role container, Role onContainer) {
        c[role] = pal.tone(dark ? 80 : 40);
        c[on] = pal.tone(dark ? 20 : 100);
        c[container] = pal.tone(dark ? 30 : 90);
        c[onContainer] = pal.tone(dark ? 90 : 10);
    };
    accent(p, Primary, OnPrimary, PrimaryContainer, OnPrimaryContainer);
    accent(s, Secondary, OnSecondary, SecondaryContainer, OnSecondaryContainer);
    accent(t, Tertiary, OnTertiary, TertiaryContainer, OnTertiaryContainer);
    accent(e, Error, OnError, ErrorContainer, OnErrorContainer);

    c[Background] = n.tone(dark ? 6 : 98);
    c[OnBackground] = n.tone(dark ? 90 : 10);
    c[Surface] = n.tone(dark ? 6 : 98);
    c[OnSurface] = n.tone(dark ? 90 : 10);
    c[SurfaceVariant] = nv.tone(dark ? 30 : 90);
    c[OnSurfaceVariant] = nv.tone(dark ? 80 : 30);
    // Higher containers move away from the background in both themes: darker from 98 down to 90 in
    // light, lighter from 6 up to 22 in dark.
    c[SurfaceContainerLow] = n.tone(dark ? 10 : 96);
    c[SurfaceContainer] = n.tone(dark ? 12 : 94);
    c[SurfaceContainerHigh] = n.tone(dark ? 17 : 92);
    c[SurfaceContainerHighest] = n.tone(dark ? 22 : 90);
    c[Outline] = nv.tone(dark ? 60 : 50);
    c[OutlineVariant] = nv.tone(dark ? 30 : 80);
    c[InverseSurface] = n.tone(dark ? 90 : 20);
    c[InverseOnSurface] = n.tone(dark ? 20 : 95);
    c[InversePrimary] = p.tone(dark ? 40 : 80);
    c[Shadow] = n.tone(0);
    c[Scrim] = n.tone(0);
    return scheme;
}

QString KivColorScheme::roleName(Role role) {
    // Indexed by Role, so the order must match the enum, and RoleCount itself is not a valid
    // argument.
    static const char* const names[RoleCount] = {"primary",
                                                 "onPrimary",
                                                 "primaryContainer",
                                                 "onPrimaryContainer",
                                                 "secondary",
                                                 "onSecondary",
                                                 "secondaryContainer",
                                                 "onSecondaryContainer",
                                                 "tertiary",
                                                 "onTertiary",
                                                 "tertiaryContainer",
                                                 "onTertiaryContainer",
                                                 "error",
                                                 "onError",
                                                 "errorContainer",
                                                 "onErrorContainer",
                                                 "background",
                                                 "onBackground",
                                                 "surface",
                                                 "onSurface",
                                                 "surfaceVariant",
                                                 "onSurfaceVariant",
                                                 "surfaceContainerLow",
                                                 "surfaceContainer",
                                                 "surfaceContainerHigh",
                                                 "surfaceContainerHighest",
                                                 "outline",
                                                 "outlineVariant",
                                                 "inverseSurface",
                                                 "inverseOnSurface",
                                                 "inversePrimary",
                                                 "shadow",
                                                 "scrim"};
    return QString::fromLatin1(names[role]);
}

KivColorScheme KivColorScheme::blend(const KivColorScheme& from, const KivColorScheme& to, double t) {
    // Starting from a copy of the target gives the mix the target's dark flag even at t = 0. A
    // channel going from 0.2 to 0.6 is 0.3 at t = 0.25.
    KivColorScheme mixed = to;
    for (int role = 0; role < RoleCount; ++role) {
        const QColor& a = from.colors[role];
        const QColor& b = to.colors[role];
        mixed.colors[role] = QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                                              float(a.greenF() + (b.greenF() - a.greenF()) * t),
                                              float(a.blueF() + (b.blueF() - a.blueF()) * t));
    }
    return mixed;
}

KivColorScheme kivLightTheme() {
    return KivColorScheme::fromSeed(kivSeedColor, false);
}
KivColorScheme kivDarkTheme() {
    return KivColorScheme::fromSeed(kivSeedColor, true);
}
