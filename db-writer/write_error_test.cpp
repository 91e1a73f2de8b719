/*
 * Checks both text forms: the Invalid prefix through display() and the Sqlite prefix through
 * write_error_display.
 */
#include "db-writer/write_error.h"

#include <gtest/gtest.h>

namespace tillora {
namespace {

TEST(WriteErrorText, BothForms) {
  EXPECT_EQ(WriteError::invalid("x").display(), "invalid: x");
  EXPECT_EQ(write_error_display(WriteError::sqlite("FOREIGN KEY constraint failed")),
            "sqlite: FOREIGN KEY constraint failed");
}

}  // namespace
}  // namespace tillora
