#pragma once

#include <QString>
#include <QStringList>

// The desktop entry that makes a Linux desktop open kiv links with this program.

// An argument of an Exec line, quoted as desktop entries quote arguments.
QString desktopQuoted(const QString& argument);

// The entry's Exec line: the program quoted, "--" so that no link is read as an option, then the link.
QString kivDesktopExec(const QString& programPath);

// The whole kiv.desktop file for the program.
QByteArray kivDesktopEntry(const QString& programPath);

// Writes kiv.desktop into the user's folder of applications unless one of the system's folders holds
// one (the client is installed) or the user's file already says the same. Returns true when it wrote.
bool writeKivDesktopEntry(const QString& programPath, const QString& userFolder,
                          const QStringList& systemFolders);
