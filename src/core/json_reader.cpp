#include "core/json_reader.h"

#include <string>

using Json = nlohmann::ordered_json;

Json readJson(std::string_view text, int depthLimit) {
    // The callback sees every value as it starts; refusing the opening bracket of one level too many keeps
    // the half-built value shallow as well.
    const Json::parser_callback_t refuseDeepValues = [depthLimit](int depth, Json::parse_event_t event,
                                                                  Json&) {
        if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
            depth >= depthLimit)
            throw JsonReadError("JSON nested deeper than " + std::to_string(depthLimit) + " levels");
        return true;
    };
    try {
        return Json::parse(text.begin(), text.end(), refuseDeepValues);
    } catch (const Json::exception& error) {
        throw JsonReadError(error.what());
    }
}
