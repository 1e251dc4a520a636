/*
 * Separates a kiv link from the rest of the command line and reads the client's own options.
 * LaunchArguments::split() works on the raw list and yields the arguments for the toolkit and at
 * most one link, which withLink() checks. AppOptions works with a parser in two steps: describe()
 * before it parses, read() after. Both steps use the same name constants, so an option cannot be
 * declared under one name and looked up under another.
 */
#include "ui/app_options.h"

#include "desktop/autostart_entry.h"

#include <algorithm>

namespace {
// The scheme is matched in any letter case, so KIV: counts too.
bool isKivLink(const QString& argument) {
    return argument.startsWith(QLatin1String("kiv:"), Qt::CaseInsensitive);
}

// A link the system hands over is one word: a quote, a space or a control character in it means its text
// ran past its quotes.
bool isCleanLink(const QString& argument) {
    return isKivLink(argument) && std::none_of(argument.begin(), argument.end(), [](QChar c) {
               return c == QLatin1Char('"') || c.isSpace() || c.category() == QChar::Other_Control;
           });
}

// With no link arguments the link stays unset, which differs from a refused link: that one is set
// to the bare scheme and comes with a reason.
LaunchArguments withLink(QStringList toolkit, const QStringList& linkArguments) {
    LaunchArguments launch{std::move(toolkit), std::nullopt, {}};
    if (linkArguments.isEmpty())
        return launch;
    if (linkArguments.size() > 1)
        launch.refusal =
            QStringLiteral("%1 arguments after \"--\" where one link belongs").arg(linkArguments.size());
    else if (!isCleanLink(linkArguments.first()))
        launch.refusal =
            QStringLiteral("not a kiv link, or one with a quote, a space or a control character");
    launch.link = launch.refusal.isEmpty() ? QUrl(linkArguments.first()) : QUrl(QStringLiteral("kiv:"));
    return launch;
}

const QString screenshotName = QStringLiteral("screenshot");
const QString themeName = QStringLiteral("theme");
const QString sizeName = QStringLiteral("size");
const QString quitName = QStringLiteral("quit");
// As the sign-in entry writes it.
const QString hiddenName = hiddenStartOption.mid(2);
} // namespace

LaunchArguments LaunchArguments::split(const QStringList& arguments) {
    // The search starts at 1 to skip the program name. Only the first "--" divides: for kiv --
    // kiv:a -x the toolkit gets kiv alone, and the two arguments after the mark lead to a refusal.
    // With nothing after the mark there is no link.
    const qsizetype end = arguments.indexOf(QStringLiteral("--"), 1);
    if (end >= 0)
        return withLink(arguments.mid(0, end), arguments.mid(end + 1));
    // Taking the smaller of 1 and the size keeps the start within an empty list.
    const auto typed = std::find_if(arguments.begin() + std::min<qsizetype>(1, arguments.size()),
                                    arguments.end(), isKivLink);
    // Without "--" the toolkit list keeps every argument, the link included, which is why
    // describe() declares a positional argument. Only the first kiv link is taken, and it passes
    // the same check as one after the mark.
    return withLink(arguments, typed == arguments.end() ? QStringList() : QStringList{*typed});
}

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
    // 1280x800 gives two positive numbers and is accepted. A missing option splits into one empty
    // part, and 0x800 or text that is not a number converts to 0, so in these cases the size stays
    // unset.
    const QStringList size = parser.value(sizeName).split(QLatin1Char('x'));
    if (size.size() == 2 && size[0].toInt() > 0 && size[1].toInt() > 0)
        options.size = QSize(size[0].toInt(), size[1].toInt());
    options.quit = parser.isSet(quitName);
    options.hidden = parser.isSet(hiddenName);
    return options;
}
