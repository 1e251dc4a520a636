#pragma once

#include <QByteArray>

#include <nlohmann/json.hpp>

// QCOMPARE prints JSON values as JSON text. Without this overload (found by argument-dependent lookup)
// QTest looks for any QDebug operator that could print the value; on Windows that search reaches one
// for Win32's MSG, declared there without a definition, and the JSON conversion to it does not compile.
namespace nlohmann {
inline char* toString(const ordered_json& value) {
    return qstrdup(value.dump().c_str());
}
} // namespace nlohmann
