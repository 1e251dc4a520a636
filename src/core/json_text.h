#pragma once

#include <nlohmann/json.hpp>

#include <QString>
#include <QStringList>

#include <string>

// Bridges between Qt texts and JSON values, used wherever documents are read or written.

// The text of a JSON value where text is expected: a string as it is, any other value in its JSON form
// (the number 5 gives "5", true gives "true").
inline QString jsonScalarText(const nlohmann::ordered_json& value) {
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(
        value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

// A JSON list of the texts, in order.
inline nlohmann::ordered_json jsonTextList(const QStringList& texts) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const QString& text : texts)
        list.push_back(text.toStdString());
    return list;
}

// Compact JSON text; non-ASCII characters as themselves, invalid UTF-8 replaced.
inline std::string compactJson(const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}
