#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>

// Starts a task without waiting for it. The task runs to its end on the event loop even though nobody
// holds it; a failure that escapes it is reported (see setEscapedFailureReporter), never lost.
void spawn(QCoro::Task<> task, QString what = {});

// Receives the description of the spawned work and the failure's text. The default writes a warning.
// Returns the previous reporter so tests can restore it.
using EscapedFailureReporter = std::function<void(const QString& what, const QString& failure)>;
EscapedFailureReporter setEscapedFailureReporter(EscapedFailureReporter reporter);
