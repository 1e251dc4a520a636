#pragma once

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string_view>

// Every JSON document that comes from outside the client (service answers, the engine's traffic lines,
// stored documents, files named on kivctl's command line) is read here. A value nested deeper than the
// limit is refused while it is read, so no later copy, dump or destruction of what was read can recurse
// deep enough to exhaust a thread's stack. The documents the client knows nest a handful of levels.

// The text is not JSON, or nests deeper than allowed. what() says which, in English, for the log and for
// the text of the failure that wraps it.
class JsonReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr int jsonDepthLimit = 64;

// Throws JsonReadError.
nlohmann::ordered_json readJson(std::string_view text, int depthLimit = jsonDepthLimit);
