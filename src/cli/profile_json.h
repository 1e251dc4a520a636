#pragma once

#include "model/kiv_profile.h"

#include <nlohmann/json.hpp>

#include <QString>

#include <string>

namespace cli {

// Reads and parses a profile document; throws std::runtime_error naming the file and the problem.
KivProfile readProfileFile(const QString& path);

// The profile as kivctl prints it. The access key, the user id and the REALITY keys are shown only
// as present or empty: this output gets pasted into support chats.
nlohmann::ordered_json profileToJson(const KivProfile& profile);

// A secret as kivctl prints it: "(hidden)", or empty when there is none.
std::string hidden(const QString& secret);

} // namespace cli
