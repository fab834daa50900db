// A JSON file a code reads (a USGS answer, TS 1170.5 site parameters),
// parsed with one wording of why it cannot be.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace synthoseis::kit {

// The text parsed into `value`; "" or why it is not JSON that can be read.
inline std::string parsed_json(std::string_view text, nlohmann::json& value) {
  try {
    value = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& failure) {
    return "not JSON: a syntax error at byte " + std::to_string(failure.byte);
  } catch (const nlohmann::json::exception&) {
    return "not JSON that can be read: a number beyond the range of a double";
  }
  return "";
}

}  // namespace synthoseis::kit
