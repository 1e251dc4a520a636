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

#include "cli/arguments.h"

#include <nlohmann/json.hpp>

#include <QString>
#include <QStringList>

#include <cstdio>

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

// Prints every command's usage line.
void printUsage(FILE* out);
// The registered command of that name, or null.
const Command* findCommand(const QString& name);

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

} // namespace cli
