#include "db-writer/settings.h"

#include "db-writer/statements.h"
#include "db-writer/transaction.h"


#include <fmt/format.h>

#include <ctime>

namespace tillora::settings {

namespace {

constexpr std::string_view kUpdate =
    "UPDATE user_settings SET birth_year = COALESCE(?1, birth_year), "
    "projection_end_year = COALESCE(?2, projection_end_year), "
    "default_account_id = CASE WHEN ?5 THEN ?3 ELSE default_account_id END WHERE id = ?4";

constexpr std::string_view kReadBack =
    "SELECT id, birth_year, projection_end_year, default_account_id, created_at, updated_at "
    "FROM user_settings WHERE id = ?1";

// The row read back; unlike a getter, a failure here is the database's own error.
WriteResult<nlohmann::json> read_row(const sqlite::Connection& db, std::int64_t id) {
  auto st = db.prepare(kReadBack);
  if (!st) return std::unexpected(WriteError::sqlite(st.error().message));
  if (auto b = st->bind(1, id); !b) return std::unexpected(WriteError::sqlite(b.error().message));
  auto row = st->step();
  if (!row) return std::unexpected(WriteError::sqlite(row.error().message));
  if (!*row) return std::unexpected(WriteError::sqlite("Query returned no rows"));

  auto id_v = st->column_int64(0);
  auto birth = st->column_optional_int64(1);
  auto end_year = st->column_int64(2);
  auto account = st->column_optional_int64(3);
  auto created = st->column_text(4);
  auto updated = st->column_text(5);
  for (const sqlite::Error* e : {id_v ? nullptr : &id_v.error(), birth ? nullptr : &birth.error(),
                                 end_year ? nullptr : &end_year.error(), account ? nullptr : &account.error(),
                                 created ? nullptr : &created.error(), updated ? nullptr : &updated.error()})
    if (e != nullptr) return std::unexpected(WriteError::sqlite(e->message));

  auto opt = [](const std::optional<std::int64_t>& v) { return v ? nlohmann::json(*v) : nlohmann::json(nullptr); };
  return nlohmann::json{{"id", *id_v},
                        {"birth_year", opt(*birth)},
                        {"projection_end_year", *end_year},
                        {"default_account_id", opt(*account)},
                        {"created_at", *created},
                        {"updated_at", *updated}};
}


}  // namespace

std::expected<nlohmann::json, WriteError> update_settings(const sqlite::Connection& db, const SettingsPatch& patch,
                                                          int current_year) {
  if (patch.projection_end_year) {
    // The default projection ends on January 1 of the horizon year and must
    // end after the current month, so the current year itself is refused too.
    if (*patch.projection_end_year <= current_year)
      return std::unexpected(WriteError::invalid("projection_end_year cannot be in the past"));
    const std::int64_t limit = std::int64_t{current_year} + 100;
    if (*patch.projection_end_year > limit)
      return std::unexpected(WriteError::invalid(fmt::format("projection_end_year cannot exceed {}", limit)));
  }

  auto tx = Transaction::begin(db);
  if (!tx) return std::unexpected(tx.error());

  auto id = query_int64(db, "SELECT id FROM user_settings ORDER BY id LIMIT 1");
  if (!id) return std::unexpected(WriteError::invalid("user settings not initialised"));

  using Action = Clearable<std::int64_t>::Action;
  const auto& account = patch.default_account_id;
  sqlite::Value account_value = nullptr;
  if (account.action == Action::set) account_value = account.value;
  auto opt = [](const std::optional<std::int64_t>& v) -> sqlite::Value {
    if (v) return *v;
    return nullptr;
  };
  if (auto r = run(db, kUpdate,
                   {opt(patch.birth_year), opt(patch.projection_end_year), account_value, *id,
                    std::int64_t{account.action == Action::leave ? 0 : 1}});
      !r)
    return std::unexpected(r.error());

  auto row = read_row(db, *id);
  if (!row) return row;
  if (auto c = tx->commit(); !c) return std::unexpected(c.error());
  return row;
}


}  // namespace tillora::settings
