#include "app/request_json.h"

#include <fmt/format.h>

#include <cstdint>
#include <vector>

namespace tillora {
namespace {

using nlohmann::json;

// Builds the value as the parser reads it, leaving out whatever passes a
// limit. A container left out is skipped whole by a count of its levels, so
// skipping costs nothing however deep it goes.
class BoundedBuilder final : public nlohmann::json_sax<json> {
 public:
  json root;
  JsonFault fault = JsonFault::none;

  bool null() override { return put(nullptr); }
  bool boolean(bool v) override { return put(v); }
  bool number_integer(number_integer_t v) override { return put(v); }
  bool number_unsigned(number_unsigned_t v) override { return put(v); }
  bool number_float(number_float_t v, const string_t&) override { return put(v); }
  bool string(string_t& v) override { return put(std::move(v)); }
  bool binary(binary_t& v) override { return put(json::binary(std::move(v))); }
  bool start_object(std::size_t) override { return open(json::object()); }
  bool start_array(std::size_t) override { return open(json::array()); }
  bool key(string_t& k) override {
    if (skipped_levels_ == 0) key_ = std::move(k);
    return true;
  }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  // Whether one more value may be built; the first refusal names the fault.
  bool counted(JsonFault past) {
    if (past == JsonFault::none && values_ < kMaxJsonValues) {
      ++values_;
      return true;
    }
    if (fault == JsonFault::none) fault = past == JsonFault::none ? JsonFault::too_many : past;
    return false;
  }

  json* place(json v) {
    if (open_.empty()) {
      root = std::move(v);
      return &root;
    }
    json& parent = *open_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(v));
      return &parent.back();
    }
    json& slot = parent[key_];
    slot = std::move(v);
    return &slot;
  }

  bool put(json v) {
    if (skipped_levels_ == 0 && counted(JsonFault::none)) place(std::move(v));
    return true;
  }

  bool open(json container) {
    if (skipped_levels_ > 0 ||
        !counted(open_.size() >= std::size_t(kMaxJsonDepth) ? JsonFault::too_deep : JsonFault::none)) {
      ++skipped_levels_;
      return true;
    }
    open_.push_back(place(std::move(container)));
    return true;
  }

  bool close() {
    if (skipped_levels_ > 0)
      --skipped_levels_;
    else
      open_.pop_back();
    return true;
  }

  // The containers being built, outermost first (at most kMaxJsonDepth): a
  // child is placed in its parent only while the parent is the innermost, so
  // the pointers stay valid.
  std::vector<json*> open_;
  std::uint64_t skipped_levels_ = 0;
  std::size_t values_ = 0;
  std::string key_;
};

}  // namespace

RequestJson parse_request_json(std::string_view text) {
  BoundedBuilder builder;
  RequestJson out;
  if (text.size() > kMaxJsonTextBytes) {
    // Only the head is read, for the keys it starts with; it ends mid-text.
    (void)json::sax_parse(text.substr(0, kMaxJsonTextBytes), &builder);
    out.value = std::move(builder.root);
    out.fault = JsonFault::too_long;
    return out;
  }
  if (!json::sax_parse(text, &builder)) {
    out.value = json(json::value_t::discarded);
    out.fault = JsonFault::not_json;
    return out;
  }
  out.value = std::move(builder.root);
  out.fault = builder.fault;
  return out;
}

std::string json_fault_text(JsonFault fault, std::string_view what) {
  switch (fault) {
    case JsonFault::not_json: return fmt::format("{} is not valid JSON", what);
    case JsonFault::too_deep: return fmt::format("{} nests JSON deeper than {} levels", what, kMaxJsonDepth);
    case JsonFault::too_many: return fmt::format("{} holds more than {} JSON values", what, kMaxJsonValues);
    case JsonFault::too_long: return fmt::format("{} is larger than {} bytes", what, kMaxJsonTextBytes);
    case JsonFault::none: break;
  }
  return {};
}

}  // namespace tillora
