// kivctl: the command-line companion of Kiv, for support and power users.
#include "cli/command.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <map>
#include <string>

namespace cli {

namespace {
std::map<std::string, Command>& registry() {
    static std::map<std::string, Command> commands;
    return commands;
}

void printUsage(FILE* out) {
    std::fprintf(out, "usage: kivctl <command> [arguments]\n\ncommands:\n");
    for (const auto& [name, command] : registry())
        std::fprintf(out, "  %s %s\n", name.c_str(), command.usage);
}
} // namespace

CommandRegistration::CommandRegistration(const Command& command) {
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

Arguments::Arguments(const QStringList& args, const QStringList& valueOptions, const QStringList& flags) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (!arg.startsWith(QLatin1String("--")) || arg == QLatin1String("--")) {
            m_positional.append(arg);
            continue;
        }
        const QString name = arg.mid(2);
        if (flags.contains(name)) {
            m_flags.append(name);
        } else if (valueOptions.contains(name)) {
            if (i + 1 >= args.size()) {
                m_error = QStringLiteral("%1 needs a value").arg(arg);
                return;
            }
            m_ordered.append({name, args[++i]});
        } else {
            m_error = QStringLiteral("unknown option %1").arg(arg);
            return;
        }
    }
}

bool Arguments::has(const QString& name) const {
    if (m_flags.contains(name))
        return true;
    for (const auto& entry : m_ordered)
        if (entry.first == name)
            return true;
    return false;
}

QString Arguments::value(const QString& name) const {
    QString last;
    for (const auto& [key, value] : m_ordered)
        if (key == name)
            last = value;
    return last;
}

QStringList Arguments::values(const QString& name) const {
    QStringList all;
    for (const auto& [key, value] : m_ordered)
        if (key == name)
            all.append(value);
    return all;
}

} // namespace cli

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Kiv"));
    QCoreApplication::setOrganizationName(QStringLiteral("Kiv"));
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        cli::printUsage(args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? cli::BadUsage : cli::Success;
    }
    const std::string name = args.takeFirst().toStdString();
    const auto it = cli::registry().find(name);
    if (it == cli::registry().end()) {
        std::fprintf(stderr, "kivctl: unknown command %s\n", name.c_str());
        cli::printUsage(stderr);
        return cli::BadUsage;
    }
    return it->second.run(args);
}
