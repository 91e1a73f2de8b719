// JSON text written as it goes, for the large answers (the projection and the
// checklist documents), without building a value first.
//
// The text is exactly what the value model (nlohmann::json, `dump` with
// invalid UTF-8 replaced) writes for the same value, so an answer reads the
// same whichever way it was made:
// - numbers: integers in decimal; doubles in the value model's own shortest
//   form ("1.0", "0.13", "-0.0", "1e+21"), not finite ones as null;
// - texts: RapidJSON's writer escapes the plain ones (printable ASCII, where
//   both libraries escape only '"' and '\'); a text with a control character
//   or any byte above ASCII is handed to the value model, whose escapes
//   ("\u001f") and replacement of invalid UTF-8 differ from RapidJSON's.
// The caller writes object members in ascending byte order of their keys, the
// order the value model keeps.
#pragma once

#include <rapidjson/writer.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace tillora {

// RapidJSON's output stream over a growing std::string, which the text is
// taken from at the end without a copy.
class JsonTextOut {
 public:
  using Ch = char;
  void Put(char c) {
    if (size_ == text_.size()) grow(1);
    text_[size_++] = c;
  }
  void Flush() {}
  void reserve(std::size_t n) {
    if (text_.size() - size_ < n) grow(n);
  }
  // After reserve() only.
  void put_unsafe(char c) { text_[size_++] = c; }
  // Writes at most `max` bytes in place: `fill` gets where to write and
  // returns the end of what it wrote.
  template <typename Fill>
  void write_in_place(std::size_t max, Fill fill) {
    reserve(max);
    char* start = text_.data() + size_;
    size_ += std::size_t(fill(start) - start);
  }
  std::string take() {
    text_.resize(size_);
    size_ = 0;
    return std::move(text_);
  }

 private:
  // The room past size_ is written before it is read, so it is left unset.
  void grow(std::size_t n) {
    text_.resize_and_overwrite(std::max(2 * text_.size(), size_ + n + 1024), [](char*, std::size_t m) { return m; });
  }

  std::string text_;  // [0, size_) written, the rest room
  std::size_t size_ = 0;
};

// RapidJSON's writer reserves room for each token and then writes it unchecked.
inline void PutReserve(JsonTextOut& out, std::size_t n) { out.reserve(n); }
inline void PutUnsafe(JsonTextOut& out, char c) { out.put_unsafe(c); }

// RapidJSON's writer, which keeps the commas, colons and nesting, with one
// addition: a token already in JSON form written in place.
class JsonTextWriter : public rapidjson::Writer<JsonTextOut> {
 public:
  using rapidjson::Writer<JsonTextOut>::Writer;
  template <typename Fill>
  void token(rapidjson::Type type, std::size_t max, Fill fill) {
    Prefix(type);
    os_->write_in_place(max, fill);
    EndValue(true);
  }
};

class JsonText {
 public:
  // `expected_size` reserves room for the whole text up front.
  explicit JsonText(std::size_t expected_size = 0);

  void begin_object() { w_.StartObject(); }
  void end_object() { w_.EndObject(); }
  void begin_array() { w_.StartArray(); }
  void end_array() { w_.EndArray(); }

  // A member's key, one of our own (a name, an id, a month): printable ASCII
  // without quotes or backslashes, which needs no escape; its value follows.
  void key(std::string_view k);

  void null() { w_.Null(); }
  void boolean(bool b) { w_.Bool(b); }
  void integer(std::int64_t v) { w_.Int64(v); }
  void text(std::string_view s);
  // A double in the value model's form; null when not finite.
  void number(double v);
  // An amount rounded to cents once more, in the value model's form; null
  // when the result is not finite.
  void money(double amount);

  // A whole value written in place by `fill`, which gets where to write (room
  // for `max` bytes) and returns the end of what it wrote: for objects and
  // arrays made only of what needs no escape (decimal ids, numbers), written
  // without a token's bookkeeping per member.
  template <typename Fill>
  void raw(rapidjson::Type type, std::size_t max, Fill fill) {
    w_.token(type, max, fill);
  }
  // The texts of number() and money() at `p`, at most kMaxNumberText bytes;
  // each returns the end of what it wrote.
  static constexpr std::size_t kMaxNumberText = 32;
  static char* number_text(char* p, double v);
  static char* money_text(char* p, double amount);
  // The text of text(s): for printable ASCII written at `p` (at most
  // 2 * s.size() + 2 bytes), returning the end; any other text quoted whole.
  static bool printable_ascii(std::string_view s);
  static char* printable_text(char* p, std::string_view s);
  static std::string quoted_text(std::string_view s);

  // An optional value, null when absent.
  void integer_or_null(const std::optional<std::int64_t>& v) { v ? integer(*v) : null(); }
  void text_or_null(const std::optional<std::string>& s) { s ? text(*s) : null(); }

  // The finished text; the writer is spent.
  std::string take() { return out_.take(); }

 private:
  JsonTextOut out_;
  JsonTextWriter w_;
};

}  // namespace tillora
