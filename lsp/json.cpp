// The JSON of the protocol, through nlohmann-json, without exceptions: a body that is no
// JSON is a discarded value, and text the server writes is valid UTF-8 by construction.
#include "lsp/json.h"

Json ParseJson(std::string_view text) {
  return Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
}

std::string JsonText(const Json& value) {
  // Every string the server builds is UTF-8; should one not be, it is mended, not thrown.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

const Json* JsonMember(const Json& object, std::string_view name) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

std::string JsonString(const Json& object, std::string_view name, std::string_view fallback) {
  const Json* member = JsonMember(object, name);
  if (!member || !member->is_string()) return std::string(fallback);
  return member->get_ref<const std::string&>();
}

long long JsonInteger(const Json& object, std::string_view name, long long fallback) {
  const Json* member = JsonMember(object, name);
  if (!member) return fallback;
  if (member->is_number_integer()) return member->get<long long>();
  if (member->is_number_unsigned()) {
    unsigned long long value = member->get<unsigned long long>();
    return value > 0x7FFFFFFFFFFFFFFFull ? fallback : static_cast<long long>(value);
  }
  return fallback;
}

bool JsonBool(const Json& object, std::string_view name, bool fallback) {
  const Json* member = JsonMember(object, name);
  return member && member->is_boolean() ? member->get<bool>() : fallback;
}
