/*
 * Turns the rows of a prepared SQLite statement into nlohmann::json values. Each column is mapped
 * by its stored class, with text passed through utf8_lossy. A row becomes an object keyed either
 * by caller-given names or by the statement's own names. query_rows_json prepares the statement,
 * checks and binds parameters, then calls collect_rows_json repeatedly, each call stepping once,
 * and gathers the objects into an array. Column names are read once per query and reused for every
 * row.
 */
#include "db-loader/row_json.h"

#include <sqlite3.h>

#include <fmt/format.h>

#include <cmath>

namespace tillora {

std::string utf8_lossy(std::string_view s) {
  // Valid input is copied unchanged, skipping the byte-by-byte scan.
  if (sqlite::is_valid_utf8(s)) return std::string(s);
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  // This is only a size hint: each replacement writes three bytes for one or more input bytes, so
  // the output can still grow past it.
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
    unsigned char lo = 0x80, hi = 0xBF;
    // Lead-byte ranges follow the UTF-8 standard, and lo and hi narrow the second byte so overlong
    // forms, surrogates and values past U+10FFFF fail; for example, ED A0 80 stops at A0 because
    // hi is 9F.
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
    // The scan stops at the end of input, so a truncated tail such as E2 82 leaves k at 2 and
    // yields one replacement.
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
    // On a broken sequence k counts only the bytes that matched, so the breaking byte is examined
    // next: E2 82 41 gives U+FFFD and then 'A'.
    i += k;
  }
  return out;
}

nlohmann::json column_to_json(const sqlite::Statement& st, int i) {
  switch (st.column_class(i)) {
    case sqlite::StorageClass::Integer: return st.raw_int64(i);
    case sqlite::StorageClass::Real: {
      double v = st.raw_double(i);
      // JSON has no NaN or infinity, so non-finite reals become null.
      if (!std::isfinite(v)) return nullptr;
      return v;
    }
    case sqlite::StorageClass::Text: return utf8_lossy(st.raw_text(i));
    case sqlite::StorageClass::Null:
    case sqlite::StorageClass::Blob: return nullptr;
  }
  // This is reached only if the storage class is none of the enumerators handled above.
  return nullptr;
}

std::vector<std::string> column_names(const sqlite::Statement& st) {
  std::vector<std::string> names;
  const int n = st.column_count();
  names.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) names.push_back(st.column_name(i));
  return names;
}

sqlite::Result<nlohmann::json> row_to_json(const sqlite::Statement& st, const std::vector<std::string>& names) {
  nlohmann::json obj = nlohmann::json::object();
  const int count = st.column_count();
  // The loop runs over names, not columns, so columns beyond names are left out and a duplicate
  // name overwrites the earlier value.
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The index is checked before the column is read, so five names on a four-column row fail at
    // index 4.
    if (static_cast<int>(i) >= count)
      return std::unexpected(sqlite::Error{SQLITE_RANGE, fmt::format("Invalid column index: {}", i)});
    obj[names[i]] = column_to_json(st, static_cast<int>(i));
  }
  return obj;
}

nlohmann::json row_to_json(const sqlite::Statement& st) {
  nlohmann::json obj = nlohmann::json::object();
  const int count = st.column_count();
  // Keys are the statement's own names, and a repeated name keeps the last column read.
  for (int i = 0; i < count; ++i) obj[st.column_name(i)] = column_to_json(st, i);
  return obj;
}

sqlite::Result<std::optional<nlohmann::json>> collect_rows_json(sqlite::Statement& st,
                                                                const std::vector<std::string>& names) {
  auto row = st.step();
  if (!row) return std::unexpected(row.error());
  // A false step result means the rows are exhausted; this is reported as an empty optional rather
  // than an error.
  if (!*row) return std::optional<nlohmann::json>{};
  auto obj = row_to_json(st, names);
  if (!obj) return std::unexpected(obj.error());
  return std::optional<nlohmann::json>{std::move(*obj)};
}

std::expected<nlohmann::json, LoadError> query_rows_json(const sqlite::Connection& conn, std::string_view sql,
                                                         const std::vector<sqlite::Value>& params) {
  auto st = conn.prepare(sql);
  if (!st) return std::unexpected(LoadError::sqlite(st.error()));
  // Names are fetched once here and reused for every row.
  const auto names = column_names(*st);
  const int needed = st->parameter_count();
  // The count is checked before any bind, so one value for a query using ?1 and ?2 fails with "Got
  // 1, needed 2".
  if (static_cast<int>(params.size()) != needed)
    return std::unexpected(LoadError::sqlite(sqlite::Error{
        SQLITE_RANGE, fmt::format("Wrong number of parameters passed to query. Got {}, needed {}", params.size(),
                                  needed)}));
  // SQLite parameters are 1-based, hence i + 1.
  for (std::size_t i = 0; i < params.size(); ++i)
    if (auto b = st->bind(static_cast<int>(i + 1), params[i]); !b)
      return std::unexpected(LoadError::sqlite(b.error()));
  nlohmann::json rows = nlohmann::json::array();
  while (true) {
    auto next = collect_rows_json(*st, names);
    // Any error drops the rows gathered so far, so only a complete array is ever returned.
    if (!next) return std::unexpected(LoadError::sqlite(next.error()));
    if (!*next) break;
    rows.push_back(std::move(**next));
  }
  return rows;
}

}  // namespace tillora
