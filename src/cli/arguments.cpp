/*
 * Parses a subcommand's arguments in the constructor and reduces a failure to one error text,
 * which is what ok() and error() go by.
 */
#include "cli/arguments.h"

namespace cli {

Arguments::Arguments(const QStringList& args, const QStringList& valueOptions, const QStringList& flags) {
    for (const QString& name : valueOptions)
        m_parser.addOption(QCommandLineOption(name, QString(), QStringLiteral("value")));
    for (const QString& name : flags)
        m_parser.addOption(QCommandLineOption(name));
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // The parser reads the program's name first.
    if (m_parser.parse(QStringList{QStringLiteral("kivctl")} + args))
        return;
    // An unknown option is reported first. Otherwise a value option in last place is the cause:
    // "--profile" without its two dashes is "profile", which is in valueOptions.
    const QStringList unknown = m_parser.unknownOptionNames();
    if (!unknown.isEmpty())
        m_error = QStringLiteral("unknown option --%1").arg(unknown.first());
    else if (valueOptions.contains(args.last().mid(2)))
        m_error = QStringLiteral("%1 needs a value").arg(args.last());
    else
        m_error = m_parser.errorText();
}

} // namespace cli
