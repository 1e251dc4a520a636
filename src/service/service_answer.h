#pragma once

#include <nlohmann/json.hpp>

#include <QByteArray>

// The body of a service answer as JSON: decoded by the charset of its Content-Type (application/json
// without one is UTF-8, anything else without one, and no Content-Type at all, is Latin-1) and read
// through the bounded JSON reader. Throws std::runtime_error for an unknown charset, text that is not valid
// in its charset, and text that is not JSON or nests too deep.
nlohmann::ordered_json readServiceAnswer(const QByteArray& body, const QByteArray& contentType);
