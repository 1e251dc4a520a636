// kivctl: the command-line companion of Kiv, for support and power users.
#include "cli/cli_log.h"
#include "cli/command.h"
#include "platform/environment_overrides.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstdio>

int main(int argc, char* argv[]) {
    // Before the toolkit reads its plugin paths and a command reads the service address or the tools.
    const QStringList droppedOverrides = dropEnvironmentOverrides();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Kiv"));
    QCoreApplication::setOrganizationName(QStringLiteral("Kiv"));
    // The client's log goes to stderr here, warnings only: a command's own output is what it reports.
    // QT_LOGGING_RULES (for example "kiv.*=true") brings the rest back.
    QLoggingCategory::setFilterRules(QStringLiteral("kiv.*.debug=false\nkiv.*.info=false"));
    if (!droppedOverrides.isEmpty())
        qCWarning(lcCli).noquote() << "running elevated: ignored"
                                   << droppedOverrides.join(QStringLiteral(", "));

    // Everything from the command's name on belongs to the command.
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOption(help);
    const bool parsed = parser.parse(QCoreApplication::arguments());
    if (parser.isSet(help)) {
        cli::printUsage(stdout);
        return cli::Success;
    }
    QStringList args = parser.positionalArguments();
    if (parsed && args.isEmpty()) {
        cli::printUsage(stderr);
        return cli::BadUsage;
    }
    // An option other than help can only stand first, in the command's place.
    const QString name = parsed ? args.takeFirst() : QCoreApplication::arguments().at(1);
    const cli::Command* command = parsed ? cli::findCommand(name) : nullptr;
    if (!command) {
        std::fprintf(stderr, "kivctl: unknown command %s\n", qPrintable(name));
        cli::printUsage(stderr);
        return cli::BadUsage;
    }
    const int exitCode = command->run(args);
    qCInfo(lcCli).noquote() << "kivctl" << name << "ended with exit code" << exitCode;
    return exitCode;
}
