#pragma once

#include <QString>

// Where the engine serves its control API (traffic, the delay test): on this machine only, behind the
// secret of the document that started it.
namespace controlApi {
inline const QString address = QStringLiteral("127.0.0.1:9090");
} // namespace controlApi
