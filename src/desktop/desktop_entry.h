#pragma once

#include <QString>
#include <QStringList>

// The desktop entry that makes a Linux desktop open kiv links with this program.

// An argument of an Exec line, quoted as desktop entries quote arguments.
QString desktopQuoted(const QString& argument);

// The entry's Exec line: the program quoted, "--" so that no link is read as an option, then the link.
QString kivDesktopExec(const QString& programPath);

// A desktop entry of the client: the lines every such entry shares, with this Exec line, then the extra
// lines. Empty when a line holds a line break (a program path can), which would end that line early.
QByteArray kivEntryFile(const QString& exec, const QStringList& extraLines);

// Writes the whole file through a temporary one, making its folder first; false (and a log line) when it
// could not.
bool saveEntryFile(const QString& path, const QByteArray& content);

// The whole kiv.desktop file for the program.
QByteArray kivDesktopEntry(const QString& programPath);

// Writes kiv.desktop into the user's folder of applications unless one of the system's folders holds
// one (the client is installed) or the user's file already says the same. Returns true when it wrote.
bool writeKivDesktopEntry(const QString& programPath, const QString& userFolder,
                          const QStringList& systemFolders);
