#include "ui/app_options.h"

#include "desktop/autostart_entry.h"

namespace {
const QString screenshotName = QStringLiteral("screenshot");
const QString themeName = QStringLiteral("theme");
const QString sizeName = QStringLiteral("size");
const QString quitName = QStringLiteral("quit");
// As the sign-in entry writes it.
const QString hiddenName = hiddenStartOption.mid(2);
} // namespace

void AppOptions::describe(QCommandLineParser& parser) {
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("link"), QStringLiteral("A kiv link to apply."));
    parser.addOptions({
        {screenshotName, QStringLiteral("Render the main window to a PNG file and exit."),
         QStringLiteral("file")},
        {themeName, QStringLiteral("With --screenshot: light or dark."), QStringLiteral("theme")},
        {sizeName, QStringLiteral("With --screenshot: WIDTHxHEIGHT."), QStringLiteral("size")},
        {quitName, QStringLiteral("Ask the running Kiv to stop its tunnel and exit; return once it has.")},
        {hiddenName, QStringLiteral("Start in the tray without showing the window.")},
    });
}

AppOptions AppOptions::read(const QCommandLineParser& parser) {
    AppOptions options;
    if (parser.isSet(screenshotName))
        options.screenshot = parser.value(screenshotName);
    if (parser.isSet(themeName))
        options.theme = parser.value(themeName);
    const QStringList size = parser.value(sizeName).split(QLatin1Char('x'));
    if (size.size() == 2 && size[0].toInt() > 0 && size[1].toInt() > 0)
        options.size = QSize(size[0].toInt(), size[1].toInt());
    options.quit = parser.isSet(quitName);
    options.hidden = parser.isSet(hiddenName);
    return options;
}
