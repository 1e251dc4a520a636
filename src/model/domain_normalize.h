#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Reduces a typed domain (a link, an address with a port, a trailing dot...) to a bare lower-case host
// name, or nothing.
std::optional<QString> normalizeDomainInput(const QString& text);
// The normalised values of a list, each once, sorted by plain character code order.
QStringList normalizeDomainList(const QStringList& list);
