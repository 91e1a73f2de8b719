#include "app/request_json.h"

#include <fmt/format.h>

namespace tillora {

RequestJson parse_request_json(std::string_view text) {
  using Event = nlohmann::json::parse_event_t;
  bool too_deep = false;
  // `depth` counts the containers around the event, so a container that
  // starts at depth kMaxJsonDepth would be one level too many. Leaving it out
  // keeps the parser from building any of it.
  auto within_limit = [&too_deep](int depth, Event event, nlohmann::json&) {
    if ((event == Event::array_start || event == Event::object_start) && depth >= kMaxJsonDepth) {
      too_deep = true;
      return false;
    }
    return true;
  };
  RequestJson out;
  out.value = nlohmann::json::parse(text, within_limit, /*allow_exceptions=*/false);
  if (out.value.is_discarded())
    out.fault = JsonFault::not_json;
  else if (too_deep)
    out.fault = JsonFault::too_deep;
  return out;
}

std::string json_fault_text(JsonFault fault, std::string_view what) {
  switch (fault) {
    case JsonFault::not_json: return fmt::format("{} is not valid JSON", what);
    case JsonFault::too_deep: return fmt::format("{} nests JSON deeper than {} levels", what, kMaxJsonDepth);
    case JsonFault::none: break;
  }
  return {};
}

}  // namespace tillora
