// The JSON of the protocol, through nlohmann-json, without exceptions: a body that is no
// JSON is a discarded value, and text the server writes is valid UTF-8 by construction.
#ifndef LSP_JSON_H_
#define LSP_JSON_H_

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

using Json = nlohmann::json;

// The body parsed; a discarded value (is_discarded()) when it is not JSON.
Json ParseJson(std::string_view text);
// The compact text of a value.
std::string JsonText(const Json& value);

// Members read without exceptions: the fallback when the member is absent or of another type.
const Json* JsonMember(const Json& object, std::string_view name);
std::string JsonString(const Json& object, std::string_view name, std::string_view fallback = "");
long long JsonInteger(const Json& object, std::string_view name, long long fallback);
bool JsonBool(const Json& object, std::string_view name, bool fallback);

#endif  // LSP_JSON_H_
