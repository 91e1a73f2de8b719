/*
 * Runs SQLite queries and hands each result row to a callback through Cols, or collects the rows
 * as JSON objects. each_row and first_row prepare and bind through prepare_bound, then share
 * each_row_of, which steps until the statement is done, a row limit is reached, or the first step
 * error or column error recorded in the row's Cols. rows_json prepares and binds by itself so it
 * can first reject a parameter count that differs from the statement's. It then reads every column
 * by storage class through stored_json. utf8_lossy backs the text conversions, replacing a broken
 * UTF-8 sequence once with U+FFFD.
 */
#include "rows/row_reader.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdint>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace tillora {
namespace {

// A NaN or infinity has no JSON number form, so it becomes null; for example, 9e999 is stored as
// an infinity and reads as null.
nlohmann::json real_json(double v) { return std::isfinite(v) ? nlohmann::json(v) : nlohmann::json(nullptr); }
nlohmann::json to_json(std::int64_t v) { return v; }
nlohmann::json to_json(double v) { return real_json(v); }
nlohmann::json to_json(std::string v) { return nlohmann::json(std::move(v)); }
template <class T>
nlohmann::json to_json(std::optional<T> v) {
  return v ? to_json(std::move(*v)) : nlohmann::json(nullptr);
}

// Binds the values to positions 1, 2, ... in order and stops at the first bind that fails; the
// count is not compared with the statement's, and an empty list binds nothing.
sqlite::Result<void> bind_all(sqlite::Statement& st, const std::vector<sqlite::Value>& params) {
  int index = 1;
  for (const auto& p : params)
    if (auto b = st.bind(index++, p); !b) return std::unexpected(b.error());
  return {};
}

// Steps through the rows, at most `limit` of them; the number read.
sqlite::Result<std::size_t> each_row_of(sqlite::Statement& st, const std::function<void(Cols&)>& on_row,
                                        std::size_t limit = SIZE_MAX) {
  std::size_t read = 0;
  // The limit is tested before stepping, so with a limit of 1 the statement is stepped once and a
  // failure in a later row is never reached.
  while (read < limit) {
    auto row = st.step();
    if (!row) return std::unexpected(row.error());
    // A step that yields no row means the statement has finished.
    if (!*row) break;
    Cols cols(st);
    on_row(cols);
    // The first column read that failed inside the callback ends the walk, and that row is not
    // counted.
    if (cols.error()) return std::unexpected(*cols.error());
    ++read;
  }
  return read;
}

sqlite::Result<sqlite::Statement> prepare_bound(const sqlite::Connection& conn, std::string_view sql,
                                                const std::vector<sqlite::Value>& params) {
  auto st = conn.prepare(sql);
  if (!st) return std::unexpected(st.error());
  if (auto b = bind_all(*st, params); !b) return std::unexpected(b.error());
  return std::move(*st);
}

}  // namespace

// Reads through the typed readers, so a stored value that does not fit the kind records the first
// error and yields that reader's default as JSON (0, 0.0, "" or null); a non-finite real becomes
// null through to_json.
nlohmann::json Cols::json(int i, ColumnKind kind) {
  switch (kind) {
    case ColumnKind::integer: return to_json(integer(i));
    case ColumnKind::real: return to_json(real(i));
    case ColumnKind::text: return to_json(text(i));
    case ColumnKind::optional_integer: return to_json(opt_integer(i));
    case ColumnKind::optional_real: return to_json(opt_real(i));
    case ColumnKind::optional_text: return to_json(opt_text(i));
  }
  // Reached only for a value outside the listed enumerators; an earlier error is kept.
  if (!error_) error_ = sqlite::Error{SQLITE_MISMATCH, "unknown column kind"};
  return nullptr;
}

// Uses the raw accessors, which record no error, so a row read this way never fails; text goes
// through stored_text and is made valid UTF-8.
nlohmann::json Cols::stored_json(int i) const {
  switch (st_.column_class(i)) {
    case sqlite::StorageClass::Integer: return st_.raw_int64(i);
    case sqlite::StorageClass::Real: return real_json(st_.raw_double(i));
    case sqlite::StorageClass::Text: return stored_text(i);
    case sqlite::StorageClass::Null:
    case sqlite::StorageClass::Blob: return nullptr;
  }
  return nullptr;
}

std::string Cols::stored_text(int i) const { return utf8_lossy(st_.raw_text_view(i)); }

std::optional<std::string_view> Cols::stored_text_view(int i) const {
  const std::string_view bytes = st_.raw_text_view(i);
  // Bytes that are not valid UTF-8 give no value rather than a repaired copy, because a view
  // cannot be altered in place.
  if (!sqlite::is_valid_utf8(bytes)) return std::nullopt;
  return bytes;
}

std::optional<std::string> Cols::stored_bytes(int i) const {
  // Only NULL gives no value; every other class, blob included, gives SQLite's bytes as text, for
  // example 2.5 as "2.5".
  if (st_.column_class(i) == sqlite::StorageClass::Null) return std::nullopt;
  return st_.raw_text(i);
}

sqlite::Result<void> each_row(const sqlite::Connection& conn, std::string_view sql,
                              const std::vector<sqlite::Value>& params, const std::function<void(Cols&)>& on_row) {
  auto st = prepare_bound(conn, sql, params);
  if (!st) return std::unexpected(st.error());
  if (auto read = each_row_of(*st, on_row); !read) return std::unexpected(read.error());
  return {};
}

sqlite::Result<bool> first_row(const sqlite::Connection& conn, std::string_view sql,
                               const std::vector<sqlite::Value>& params, const std::function<void(Cols&)>& on_row) {
  auto st = prepare_bound(conn, sql, params);
  if (!st) return std::unexpected(st.error());
  // With a limit of 1, *read is 1 exactly when a row was there; an error recorded while reading
  // that row still fails the call.
  auto read = each_row_of(*st, on_row, 1);
  if (!read) return std::unexpected(read.error());
  return *read == 1;
}

sqlite::Result<nlohmann::json> rows_json(const sqlite::Connection& conn, std::string_view sql,
                                         const std::vector<sqlite::Value>& params) {
  auto st = conn.prepare(sql);
  if (!st) return std::unexpected(st.error());
  // A list query given too few values would quietly match NULL.
  const int needed = st->parameter_count();
  // Checked before binding: one value for a statement using ?1 and ?2 fails with "Got 1, needed
  // 2", and so does any value for a statement with no parameters.
  if (static_cast<int>(params.size()) != needed)
    return std::unexpected(sqlite::Error{
        SQLITE_RANGE,
        fmt::format("Wrong number of parameters passed to query. Got {}, needed {}", params.size(), needed)});
  if (auto b = bind_all(*st, params); !b) return std::unexpected(b.error());
  // The names are the statement's, the same for every row.
  std::vector<std::string> names;
  for (int i = 0; i < st->column_count(); ++i) names.push_back(st->column_name(i));
  nlohmann::json rows = nlohmann::json::array();
  auto ok = each_row_of(*st, [&](Cols& c) {
    nlohmann::json obj = nlohmann::json::object();
    // Assigning by name lets the later of two same-named columns win; nlohmann::json objects keep
    // their keys sorted, which gives the ascending byte order.
    for (std::size_t i = 0; i < names.size(); ++i) obj[names[i]] = c.stored_json(static_cast<int>(i));
    rows.push_back(std::move(obj));
  });
  // rows is dropped on failure, so a failure in a later row also discards the rows collected
  // before it.
  if (!ok) return std::unexpected(ok.error());
  return rows;
}

std::string utf8_lossy(std::string_view s) {
  // Valid input is copied whole without the byte-by-byte scan.
  if (sqlite::is_valid_utf8(s)) return std::string(s);
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  // Each replacement is 3 bytes for at least one input byte, so the 8 extra bytes are only a first
  // guess; the string grows as needed.
  out.reserve(s.size() + 8);
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    std::size_t len = 0;
    // lo and hi bound only the second byte; they narrow for E0, ED, F0 and F4 to exclude overlong
    // forms, surrogates and code points above U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    // C0, C1, F5 to FF and a stray continuation byte 80 to BF match no branch and leave len at 0.
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    }
    if (len == 0) {  // a byte that never starts a sequence
      out += kReplacement;
      ++i;
      continue;
    }
    // Take the longest valid start of the sequence; a broken sequence is
    // replaced once, and the byte that broke it is looked at afresh.
    std::size_t k = 1;
    while (k < len && i + k < n) {
      unsigned char ck = static_cast<unsigned char>(s[i + k]);
      unsigned char l = k == 1 ? lo : 0x80;
      unsigned char h = k == 1 ? hi : 0xBF;
      if (ck < l || ck > h) break;
      ++k;
    }
    if (k == len) {
      out.append(s.substr(i, len));
    } else {
      out += kReplacement;
    }
    // Advancing by k rather than len resumes at the byte that broke the sequence: E2 82 41 gives
    // one U+FFFD, then A.
    i += k;
  }
  return out;
}

}  // namespace tillora
