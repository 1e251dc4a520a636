#pragma once

#include <QCommandLineParser>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// A start's arguments divided at "--". The system opens a kiv link with `"kiv.exe" -- "<link>"`, and a
// link that closes the quotes brings words of its own: the toolkit (which reads options such as
// -platformpluginpath anywhere and knows nothing of "--") and the client's options see only what stands
// before "--"; after it stands one argument, a clean kiv link, or the link is refused.
struct LaunchArguments {
    // The program and the arguments before "--".
    QStringList toolkit;
    // The link to open. A refused one is the bare scheme: it holds no key, so it is taken as any link
    // without one (the window comes forward, the link is logged as ignored).
    std::optional<QUrl> link;
    // Why the link was refused; empty when it was not.
    QString refusal;

    static LaunchArguments split(const QStringList& arguments);
};

// The client's own command line: rendering a picture of the window, and asking a running client to exit.
// A link stands after "--" (before it, a kiv link is taken too, as typed by hand), never an option.
struct AppOptions {
    std::optional<QString> screenshot; // render the main window to this PNG file and exit
    std::optional<QString> theme;      // with screenshot: "light" or "dark"
    std::optional<QSize> size;         // with screenshot
    bool quit = false;                 // ask the running client to exit, then end
    bool hidden = false; // start in the tray without the window (as the sign-in entry starts it)

    // Describes the options to the parser (help included).
    static void describe(QCommandLineParser& parser);
    // What the parser found, after it has parsed.
    static AppOptions read(const QCommandLineParser& parser);
};
