#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

namespace cli {

// A subcommand's arguments: options "--name VALUE" (repeatable) and flags "--name"; everything else is
// positional.
class Arguments {
public:
    // valueOptions take a value, flags do not; any other option is an error.
    Arguments(const QStringList& args, const QStringList& valueOptions, const QStringList& flags);
    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    QStringList positional() const { return m_parser.positionalArguments(); }
    bool has(const QString& name) const { return m_parser.isSet(name); }
    // The last value given, or empty.
    QString value(const QString& name) const { return m_parser.value(name); }
    // Every value given, in order.
    QStringList values(const QString& name) const { return m_parser.values(name); }

private:
    QCommandLineParser m_parser;
    QString m_error;
};

} // namespace cli
