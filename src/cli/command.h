#pragma once

// kivctl's subcommands. Each lives in its own cmd_<name>.cpp and registers itself with a file-level
//     static const CommandRegistration registration{{"name", "usage line", &run}};
//
// Conventions for every subcommand:
//   exit 0  success
//   exit 1  a negative answer (no code found, a failed login, ...)
//   exit 2  an input that cannot be read or is rejected: nothing on stdout, one message on stderr
//   exit 64 bad usage, with the usage text on stderr
// JSON output: 2-space indentation, keys in the stated order, sets printed sorted.

#include <nlohmann/json.hpp>

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace cli {

enum ExitCode { Success = 0, Negative = 1, BadInput = 2, BadUsage = 64 };

struct Command {
    const char* name;
    const char* usage; // the arguments after the name, e.g. "FILE [--endpoint ID]"
    int (*run)(const QStringList& args);
};

class CommandRegistration {
public:
    explicit CommandRegistration(const Command& command);
};

// Prints "usage: kivctl <name> <usage>" (and the message when given) on stderr; returns BadUsage.
int usageError(const char* commandName, const QString& message = {});
// Prints the message on stderr; returns the code.
int fail(ExitCode code, const QString& message);
// Prints the document with 2-space indentation and a final line break.
void printJson(const nlohmann::ordered_json& document);
// Prints one line on stdout.
void printLine(const QString& line);

// Reads a whole file; throws std::runtime_error naming the file and the system's reason.
QByteArray readFile(const QString& path);

// A minimal argument reader: options "--name VALUE" (repeatable) and flags "--name".
class Arguments {
public:
    // valueOptions take a value, flags do not; anything else starting with "--" is an error.
    Arguments(const QStringList& args, const QStringList& valueOptions, const QStringList& flags);
    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    QStringList positional() const { return m_positional; }
    bool has(const QString& name) const;
    QString value(const QString& name) const;      // the last value given, or empty
    QStringList values(const QString& name) const; // every value given, in order

private:
    QString m_error;
    QStringList m_positional;
    QStringList m_flags;
    QList<QPair<QString, QString>> m_ordered;
};

} // namespace cli
