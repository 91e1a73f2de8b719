#include "errors/error.h"

#include <gtest/gtest.h>

namespace tillora {
namespace {

// The detail is the text callers have always read; each row is one way a
// failure is worded today.
TEST(ErrorDetail, IsBuiltFromWhereCodeAndMessage) {
  struct Case {
    Error error;
    std::string detail;
    std::string_view answered;
  };
  const Case cases[] = {
      {{ErrorCode::refused, "label required", "create_bill"}, "label required", "error"},
      {{ErrorCode::refused, "mode is required", "cc_set_mode", "cc_set_mode"}, "cc_set_mode: mode is required", "error"},
      {{ErrorCode::invalid, "amount must be non-negative", "create_bill"},
       "create_bill: invalid: amount must be non-negative", "error"},
      {{ErrorCode::database, "FOREIGN KEY constraint failed", "update_bill"},
       "update_bill: sqlite: FOREIGN KEY constraint failed", "error"},
      {{ErrorCode::database, "disk I/O error", "update_bill", "open db"}, "open db: sqlite: disk I/O error", "error"},
      {{ErrorCode::month_parse, "2026-13", "project", "load projection"}, "load projection: month parse: 2026-13",
       "error"},
      {{ErrorCode::confirm_required, "confirm_required: 3 rows", "cc_set_mode"},
       "cc_set_mode: invalid: confirm_required: 3 rows", "confirm_required"},
      {{ErrorCode::budget_below_minimum, "budget too low", "calculate_strategy"},
       "calculate_strategy: invalid: budget too low", "budget_below_minimum"},
      {{ErrorCode::no_data_dir, "app_data_dir: HOME is not set", "list_bills"}, "app_data_dir: HOME is not set",
       "error"},
      {{ErrorCode::internal, "boom", "list_bills"}, "list_bills: boom", "error"},
      {{ErrorCode::invalid, "bill 7 not found"}, "invalid: bill 7 not found", "error"},
      {{ErrorCode::data_file_newer, "Update Tillora.", "list_bills"}, "Update Tillora.", "data_file_newer"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_detail(c.error), c.detail);
    EXPECT_EQ(answered_code(c.error.code), c.answered) << c.detail;
  }
}

}  // namespace
}  // namespace tillora
