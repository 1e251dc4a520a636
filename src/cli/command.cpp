/*
 * Keeps the table of subcommands and the output helpers they share. CommandRegistration objects
 * fill the table, and a command is later looked up by name and run through its function pointer.
 * Results go to stdout, while usage errors and failures go to stderr and hand back the exit code
 * for the caller to return.
 */
#include "cli/command.h"

#include <QFile>

#include <cstdio>
#include <map>
#include <string>

namespace cli {

namespace {
std::map<std::string, Command>& registry() {
    // Built on first use, so a registration in another source file can run during static
    // initialisation, whatever the order of the files.
    static std::map<std::string, Command> commands;
    return commands;
}
} // namespace

void printUsage(FILE* out) {
    std::fprintf(out, "usage: kivctl <command> [arguments]\n\ncommands:\n");
    for (const auto& [name, command] : registry())
        std::fprintf(out, "  %s %s\n", name.c_str(), command.usage);
}

const Command* findCommand(const QString& name) {
    const auto it = registry().find(name.toStdString());
    return it == registry().end() ? nullptr : &it->second;
}

CommandRegistration::CommandRegistration(const Command& command) {
    // A second registration under the same name replaces the first.
    registry()[command.name] = command;
}

int usageError(const char* commandName, const QString& message) {
    if (!message.isEmpty())
        std::fprintf(stderr, "kivctl %s: %s\n", commandName, qPrintable(message));
    const auto it = registry().find(commandName);
    std::fprintf(stderr, "usage: kivctl %s %s\n", commandName,
                 it == registry().end() ? "" : it->second.usage);
    return BadUsage;
}

int fail(ExitCode code, const QString& message) {
    std::fprintf(stderr, "%s\n", message.toUtf8().constData());
    return code;
}

void printJson(const nlohmann::ordered_json& document) {
    // With the replace handler, invalid UTF-8 prints as U+FFFD; the default handler would throw.
    const std::string text = document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    std::fprintf(stdout, "%s\n", text.c_str());
    std::fflush(stdout);
}

void printLine(const QString& line) {
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("%1: %2").arg(path, file.errorString()).toStdString());
    return file.readAll();
}

} // namespace cli
