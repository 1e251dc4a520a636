#include "core/json_reader.h"

#include <string>

using Json = nlohmann::ordered_json;

namespace {

// The deepest nesting of brackets outside strings. For any text the parser accepts, and for every part of
// a text it reads before it fails, this is at least as deep as what the parser builds, so a text that
// passes this check is never built deeper than the limit.
void checkNesting(std::string_view text, int depthLimit) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > depthLimit)
                throw JsonReadError("JSON nested deeper than " + std::to_string(depthLimit) + " levels");
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
}

} // namespace

Json readJson(std::string_view text, int depthLimit) {
    // Checked before anything is built: nlohmann's parser itself does not recurse, but copying, printing
    // and comparing what it built do.
    checkNesting(text, depthLimit);
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::exception& error) {
        throw JsonReadError(error.what());
    }
}
