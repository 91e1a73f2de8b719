#include "db-writer/store.h"

#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <ctime>

#include <fmt/format.h>

namespace tillora {

// ---------------------------------------------------------------- transactions

WriteResult<Transaction> Transaction::begin(const sqlite::Connection& db) {
  if (auto r = db.exec("BEGIN IMMEDIATE"); !r) return std::unexpected(WriteError::sqlite(r.error()));
  return Transaction(&db);
}

Transaction::~Transaction() {
  if (db_ != nullptr) rollback_if_open(*db_);
}

WriteResult<void> Transaction::commit() {
  if (auto r = db_->exec("COMMIT"); !r) return std::unexpected(WriteError::sqlite(r.error()));
  return {};
}

void rollback_if_open(const sqlite::Connection& db) {
  if (db.handle() != nullptr && sqlite3_get_autocommit(db.handle()) == 0) (void)db.exec("ROLLBACK");
}

// ---------------------------------------------------------------- getters

WriteError not_found(std::string_view entity, std::int64_t id) {
  return WriteError::invalid(fmt::format("{} {} not found", entity, id));
}

namespace {

nlohmann::json real_json(double v) { return std::isfinite(v) ? nlohmann::json(v) : nlohmann::json(nullptr); }
nlohmann::json to_json(std::int64_t v) { return v; }
nlohmann::json to_json(double v) { return real_json(v); }
nlohmann::json to_json(std::string v) { return nlohmann::json(std::move(v)); }
template <class T>
nlohmann::json to_json(std::optional<T> v) {
  return v ? to_json(std::move(*v)) : nlohmann::json(nullptr);
}

template <class T>
std::expected<nlohmann::json, sqlite::Error> as_json(sqlite::Result<T> r) {
  if (!r) return std::unexpected(std::move(r.error()));
  return to_json(std::move(*r));
}

std::expected<nlohmann::json, sqlite::Error> read_column(const sqlite::Statement& st, int i, ColumnKind kind) {
  switch (kind) {
    case ColumnKind::integer: return as_json(st.column_int64(i));
    case ColumnKind::real: return as_json(st.column_double(i));
    case ColumnKind::text: return as_json(st.column_text(i));
    case ColumnKind::optional_integer: return as_json(st.column_optional_int64(i));
    case ColumnKind::optional_real: return as_json(st.column_optional_double(i));
    case ColumnKind::optional_text: return as_json(st.column_optional_text(i));
  }
  return std::unexpected(sqlite::Error{SQLITE_MISMATCH, "unknown column kind"});
}

}  // namespace

WriteResult<sqlite::Statement> prepare_statement(const sqlite::Connection& db, std::string_view sql,
                                                 std::initializer_list<sqlite::Value> params) {
  auto st = db.prepare(sql);
  if (!st) return std::unexpected(WriteError::sqlite(st.error()));
  int index = 1;
  for (const auto& p : params) {
    if (auto b = st->bind(index++, p); !b) return std::unexpected(WriteError::sqlite(b.error()));
  }
  return std::move(*st);
}

WriteResult<nlohmann::json> get_row(const sqlite::Connection& db, std::string_view sql, std::int64_t id,
                                    std::span<const KeyColumn> keys, std::string_view entity) {
  auto st = prepare_statement(db, sql, {id});
  if (!st) return std::unexpected(not_found(entity, id));
  auto row = st->step();
  if (!row || !*row) return std::unexpected(not_found(entity, id));
  nlohmann::json obj = nlohmann::json::object();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    auto v = read_column(*st, static_cast<int>(i), keys[i].kind);
    if (!v) return std::unexpected(not_found(entity, id));
    obj[keys[i].key] = std::move(*v);
  }
  return obj;
}

WriteResult<void> require_row(const sqlite::Connection& db, std::string_view sql, std::int64_t id,
                              std::string_view entity) {
  auto st = prepare_statement(db, sql, {id});
  if (!st) return std::unexpected(not_found(entity, id));
  auto row = st->step();
  if (!row || !*row) return std::unexpected(not_found(entity, id));
  return {};
}

WriteResult<void> run(const sqlite::Connection& db, std::string_view sql, std::initializer_list<sqlite::Value> params) {
  auto st = prepare_statement(db, sql, params);
  if (!st) return std::unexpected(st.error());
  if (auto r = st->run(); !r) return std::unexpected(WriteError::sqlite(r.error()));
  return {};
}

WriteResult<std::optional<std::int64_t>> query_optional_int64(const sqlite::Connection& db, std::string_view sql,
                                                              std::initializer_list<sqlite::Value> params) {
  auto st = prepare_statement(db, sql, params);
  if (!st) return std::unexpected(st.error());
  auto row = st->step();
  if (!row) return std::unexpected(WriteError::sqlite(row.error()));
  if (!*row) return std::optional<std::int64_t>{};
  auto v = st->column_int64(0);
  if (!v) return std::unexpected(WriteError::sqlite(v.error()));
  return std::optional<std::int64_t>{*v};
}

WriteResult<std::int64_t> query_int64(const sqlite::Connection& db, std::string_view sql,
                                      std::initializer_list<sqlite::Value> params) {
  auto v = query_optional_int64(db, sql, params);
  if (!v) return std::unexpected(v.error());
  if (!*v) return std::unexpected(WriteError::sqlite("Query returned no rows"));
  return **v;
}

// ---------------------------------------------------------------- month texts

namespace {

// Length of the Unicode White_Space character starting at s[i], or 0.
std::size_t space_len_at(std::string_view s, std::size_t i) {
  const std::size_t left = s.size() - i;
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const unsigned char c = b(0);
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
  if (c == 0xC2 && left >= 2 && (b(1) == 0x85 || b(1) == 0xA0)) return 2;  // U+0085, U+00A0
  if (left < 3) return 0;
  if (c == 0xE1 && b(1) == 0x9A && b(2) == 0x80) return 3;                 // U+1680
  if (c == 0xE2 && b(1) == 0x80 && (b(2) <= 0x8A || b(2) == 0xA8 || b(2) == 0xA9 || b(2) == 0xAF))
    return 3;                                                              // U+2000..200A, 2028, 2029, 202F
  if (c == 0xE2 && b(1) == 0x81 && b(2) == 0x9F) return 3;                 // U+205F
  if (c == 0xE3 && b(1) == 0x80 && b(2) == 0x80) return 3;                 // U+3000
  return 0;
}

std::string_view trim_unicode(std::string_view s) {
  while (!s.empty()) {
    std::size_t n = space_len_at(s, 0);
    if (n == 0) break;
    s.remove_prefix(n);
  }
  while (!s.empty()) {
    std::size_t n = 0;
    for (std::size_t k = 1; k <= 3 && k <= s.size(); ++k) {
      if (space_len_at(s, s.size() - k) == k) {
        n = k;
        break;
      }
    }
    if (n == 0) break;
    s.remove_suffix(n);
  }
  return s;
}

bool all_digits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

WriteResult<std::string> normalize_month(std::string_view text) {
  const std::string_view t = trim_unicode(text);
  auto bad = [&] { return std::unexpected(WriteError::invalid(fmt::format("bad month: {}", t))); };
  const std::size_t dash = t.find('-');
  if (dash == std::string_view::npos) return bad();
  const std::string_view year = t.substr(0, dash);
  std::string_view month = t.substr(dash + 1);
  if (std::size_t second = month.find('-'); second != std::string_view::npos) month = month.substr(0, second);
  // Digits and a real month only: one stored "2025-13" would make every later
  // projection fail to load.
  if (year.size() != 4 || month.size() != 2 || !all_digits(year) || !all_digits(month)) return bad();
  const int m = (month[0] - '0') * 10 + (month[1] - '0');
  if (m < 1 || m > 12) return bad();
  return fmt::format("{}-{}-01", year, month);
}

WriteResult<std::optional<std::string>> normalize_optional_month(const std::optional<std::string>& text) {
  if (!text) return std::optional<std::string>{};
  auto m = normalize_month(*text);
  if (!m) return std::unexpected(m.error());
  return std::optional<std::string>{std::move(*m)};
}

WriteResult<MonthSpan> normalize_span(const std::string& start, const std::optional<std::string>& end) {
  auto s = normalize_month(start);
  if (!s) return std::unexpected(s.error());
  auto e = normalize_optional_month(end);
  if (!e) return std::unexpected(e.error());
  return MonthSpan{std::move(*s), std::move(*e)};
}

std::string month_text(int year, unsigned month) { return fmt::format("{:04}-{:02}-01", year, month); }

std::string current_month_text() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return month_text(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1));
}

namespace strategy {

namespace {

// An optional sign (`allow_minus` says whether "-" is one) followed by at least one digit.
std::optional<long long> parse_decimal(std::string_view s, bool allow_minus) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || (allow_minus && s[0] == '-'))) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty() || !all_digits(s)) return std::nullopt;
  long long v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return negative ? -v : v;
}

}  // namespace

std::string next_month(std::string_view month) {
  const std::string_view year_part = month.size() >= 4 ? month.substr(0, 4) : std::string_view{};
  const std::string_view month_part = month.size() >= 7 ? month.substr(5, 2) : std::string_view{};
  long long year = parse_decimal(year_part, true).value_or(0);
  long long m = parse_decimal(month_part, false).value_or(1);
  if (m < 12) return fmt::format("{:04}-{:02}-01", year, m + 1);
  return fmt::format("{:04}-{:02}-01", year + 1, 1);
}

}  // namespace strategy

}  // namespace tillora
