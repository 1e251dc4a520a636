/*
 * Checks the light and dark colour schemes against the seed colour, and the switch from one to the
 * other. The scheme test runs once per data row on the plain scheme functions. The palette test
 * goes through a preference store, the theme controller and the palette, and uses the same
 * functions for the expected start and end colours.
 */
#include "platform/preference_store.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/kiv_palette.h"
#include "ui/theme/kiv_theme.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

class ColorSchemeTest : public QObject {
    Q_OBJECT

    static double hueDistance(double a, double b) {
        // Hues lie on a circle: 350 and 10 are 340 apart as numbers, but 360 - 340 = 20 degrees
        // apart in hue.
        const double d = std::fabs(a - b);
        return std::min(d, 360.0 - d);
    }

private Q_SLOTS:
    void schemesKeepTheSeedHueAndReadableContrast_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void schemesKeepTheSeedHueAndReadableContrast() {
        QFETCH(bool, dark);
        const KivColorScheme scheme = dark ? kivDarkTheme() : kivLightTheme();
        double seedHue = 0, seedChroma = 0, hue = 0, chroma = 0;
        hueAndChroma(kivSeedColor, seedHue, seedChroma);
        hueAndChroma(scheme.color(KivColorScheme::Primary), hue, chroma);
        QVERIFY2(hueDistance(hue, seedHue) < 8.0, qPrintable(QString::number(hue)));

        const auto pairs = {std::pair{KivColorScheme::Primary, KivColorScheme::OnPrimary},
                            std::pair{KivColorScheme::Surface, KivColorScheme::OnSurface},
                            std::pair{KivColorScheme::ErrorContainer, KivColorScheme::OnErrorContainer},
                            std::pair{KivColorScheme::Surface, KivColorScheme::OnSurfaceVariant}};
        for (const auto& [background, foreground] : pairs) {
            // The absolute value lets one limit serve both schemes, whether the text is the darker
            // or the lighter colour of the pair.
            const double gap =
                std::fabs(lightnessOf(scheme.color(background)) - lightnessOf(scheme.color(foreground)));
            QVERIFY2(gap >= 40.0, qPrintable(KivColorScheme::roleName(foreground)));
        }
        const double surface = lightnessOf(scheme.color(KivColorScheme::Surface));
        QVERIFY(dark ? surface < 15.0 : surface > 90.0);
    }

    void paletteAnimatesAModeChangeToTheNewScheme() {
        QTemporaryDir dir;
        PreferenceStore store(dir.filePath(QStringLiteral("p.json")));
        KivThemeController theme(store);
        // Chosen before the palette is built, so that it starts on the light colours and no
        // animation is under way when the spy is attached.
        theme.setPreference(KivThemePreference::Light);
        KivPalette palette(theme, [] { return false; });
        QCOMPARE(palette.surface(), kivLightTheme().color(KivColorScheme::Surface));

        QSignalSpy frames(&palette, &KivPalette::changed);
        theme.setPreference(KivThemePreference::Dark);
        // The dark flag is expected at once, while the colours may still be on their way; hence
        // the retried comparison after it.
        QVERIFY(palette.dark());
        QTRY_COMPARE(palette.surface(), kivDarkTheme().color(KivColorScheme::Surface));
        // A direct jump to the final colour would also satisfy the comparison above, so the number
        // of change signals has to show the steps.
        QVERIFY2(frames.count() > 2, "the change should pass through intermediate colours");
    }
};

QTEST_MAIN(ColorSchemeTest)
#include "tst_color_scheme.moc"
