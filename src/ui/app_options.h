#pragma once

#include <QCommandLineParser>
#include <QSize>
#include <QString>

#include <optional>

// The client's own command line: rendering a picture of the window, and asking a running client to exit.
// Every other argument, and every argument after "--", is a link to open, never an option.
struct AppOptions {
    std::optional<QString> screenshot; // render the main window to this PNG file and exit
    std::optional<QString> theme;      // with screenshot: "light" or "dark"
    std::optional<QSize> size;         // with screenshot
    bool quit = false;                 // ask the running client to exit, then end
    bool hidden = false;               // start in the tray without the window (as the sign-in entry starts it)

    // Describes the options to the parser (help included).
    static void describe(QCommandLineParser& parser);
    // What the parser found, after it has parsed.
    static AppOptions read(const QCommandLineParser& parser);
};
