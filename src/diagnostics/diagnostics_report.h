#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// What a report for support tells, in the order it tells it. The client and kivctl each fill in what
// they can see.
struct DiagnosticsFacts {
    QDateTime madeAt;
    QString clientVersion;
    QString system;
    QString engineVersion;
    // Lines such as "Состояние: Подключено".
    QStringList connection;
    // The engine's last lines, oldest first.
    QStringList engineOutput;
    // The client's last log lines, oldest first.
    QStringList logLines;
};

// The report as plain text with every secret hidden: the ones given (in any letter case), the ones the
// client's log mask has learnt, and whatever has a secret's shape.
QString diagnosticsReportText(const DiagnosticsFacts& facts, const QStringList& secrets);
