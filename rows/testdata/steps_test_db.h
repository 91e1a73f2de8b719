// Test support for the steps the record modules share: a database of one
// table `t` with one row, foreign keys on.
#pragma once

#include "rows/testdata/test_db.h"

#include <gtest/gtest.h>

namespace tillora::testing {

class FrameDb : public ::testing::Test {
 protected:
  TempDir dir;
  sqlite::Connection db = make_db(dir.file("t.db"),
                                  "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, amount REAL,"
                                  " note TEXT, parent INTEGER REFERENCES t(id));"
                                  "INSERT INTO t VALUES (1, 'one', 1.5, NULL, NULL);"
                                  "PRAGMA foreign_keys = ON;");
};

}  // namespace tillora::testing
