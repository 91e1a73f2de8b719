// A list's stored rows written as JSON text while they are read, for the long
// lists (every live bill): the same text as building the rows with rows_json
// (rows/row_reader.h) and writing that array, without building it.
//
// Each row is an object of its columns by what is stored (INTEGER an integer,
// REAL a number or null when not finite, TEXT a string with invalid UTF-8
// replaced, NULL and BLOB null), keys in ascending byte order, a name
// selected twice keeping the later column. The caller's own members, numbers
// (a worked-out amount; null when not finite) or flags, are merged into that order; one
// of them named as a column replaces the column in the rows where it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "answers/json_text.h"
#include "rows/row_reader.h"

namespace tillora {

class RowObjectsText {
 public:
  // `extra_keys`: the members the caller may add to a row, by index.
  // `expected_size` reserves room for the whole text.
  RowObjectsText(std::vector<std::string> extra_keys, std::size_t expected_size = 0);

  // Writes the row `c` stands on. `extra(k)` gives the value of extra key k
  // in this row (a number, or a flag written as true or false), or none to
  // leave the member out.
  using ExtraValue = std::variant<double, bool>;
  using Extra = std::function<std::optional<ExtraValue>(std::size_t)>;
  void row(Cols& c, const Extra& extra);

  // The array of the rows written so far; the writer is spent.
  std::string take();

 private:
  struct Member {
    std::string key;
    int column;     // -1: none
    int extra;      // -1: none
    std::string name;  // the key written, quoted, with its colon
  };
  // What one member of the row being written holds.
  struct Value {
    enum class Kind { none, integer, boolean, number, null, printable, quoted } kind = Kind::none;
    std::int64_t integer = 0;
    double number = 0;
    std::string_view text;  // printable: the stored bytes; quoted: in `quoted_`
  };
  void plan(const Cols& c);

  std::vector<std::string> extra_keys_;
  std::vector<Member> members_;  // in key order, made from the first row
  bool planned_ = false;
  std::vector<Value> values_;         // the row being written, by member
  std::vector<std::string> quoted_;   // its texts that needed the value model
  JsonText out_;
};

}  // namespace tillora
