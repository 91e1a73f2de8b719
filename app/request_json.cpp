#include "app/request_json.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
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
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    overflowed = e.id == 406;
    return false;
  }
  // The text was refused for a number beyond any double (1e309).
  bool overflowed = false;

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

// Whether a number's text lies beyond any double (and not merely below the
// smallest): read apart from the locale, the power of ten of its first
// digit that is not 0 is above 0.
bool overflows(std::string_view number) {
  double d = 0;
  const char* first = number.data() + (number.starts_with('-') ? 1 : 0);
  const auto [end, ec] = std::from_chars(first, number.data() + number.size(), d);
  if (ec != std::errc::result_out_of_range || end != number.data() + number.size()) return false;
  const std::size_t e = number.find_first_of("eE");
  const std::string_view mantissa = number.substr(0, e);
  long long power = 0;
  if (e != std::string_view::npos) {
    std::string_view exponent = number.substr(e + 1);
    const bool down = exponent.starts_with('-');
    if (exponent.starts_with('-') || exponent.starts_with('+')) exponent.remove_prefix(1);
    for (char x : exponent) power = std::min(power * 10 + (x - '0'), 1'000'000'000LL);
    if (down) power = -power;
  }
  const std::size_t lead = mantissa.find_first_of("123456789");
  if (lead == std::string_view::npos) return false;
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  const long long place = lead < point ? static_cast<long long>(point - lead)
                                       : -static_cast<long long>(lead - point - 1);
  return place + power > 0;
}

// `text` with every number beyond any double written as the largest double
// of its sign, which is then refused as out of its key's range like any
// other too large number, in place of the whole text as no JSON: 1e309 is
// JSON, only too large to be held. Strings are passed over whole.
std::string with_overflows_held(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool in_string = false;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (in_string) {
      const std::size_t n = c == '\\' && i + 1 < text.size() ? 2 : 1;
      in_string = c != '"';
      out.append(text.substr(i, n));
      i += n;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      std::size_t end = i + 1;
      while (end < text.size() && std::string_view("0123456789+-.eE").find(text[end]) != std::string_view::npos) ++end;
      const std::string_view number = text.substr(i, end - i);
      out += overflows(number) ? (c == '-' ? "-1.7976931348623157e308" : "1.7976931348623157e308") : number;
      i = end;
    } else {
      in_string = c == '"';
      out += c;
      ++i;
    }
  }
  return out;
}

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
  bool parsed = json::sax_parse(text, &builder);
  if (!parsed && builder.overflowed) {
    builder = BoundedBuilder();
    parsed = json::sax_parse(with_overflows_held(text), &builder);
  }
  if (!parsed) {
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
