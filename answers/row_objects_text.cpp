/*
 * Streams stored rows as a JSON array of objects: the constructor opens the array, each row() call
 * appends one object, and take() closes the array and returns the text. The first row() builds the
 * member plan from that row's column names and the caller's extra keys, sorted by key through a
 * std::map, and every later row reuses it, so all rows must come from one statement. Each row is
 * resolved in two passes: first into values_ and quoted_ while summing an upper bound on its
 * length, then written into one reserved span.
 */
#include "answers/row_objects_text.h"

#include <algorithm>
#include <charconv>
#include <map>

namespace tillora {

RowObjectsText::RowObjectsText(std::vector<std::string> extra_keys, std::size_t expected_size)
    : extra_keys_(std::move(extra_keys)), out_(expected_size) {
  out_.begin_array();
}

// The names are the statement's, the same for every row, so the order of the
// members is worked out once.
void RowObjectsText::plan(const Cols& c) {
  std::map<std::string, Member, std::less<>> by_key;
  // insert_or_assign lets a name selected twice keep the later column: columns "id" at 0 and "id"
  // at 5 leave column 5.
  for (int i = 0; i < c.size(); ++i) {
    std::string name = c.name(i);
    by_key.insert_or_assign(name, Member{name, i, -1, {}});
  }
  for (std::size_t k = 0; k < extra_keys_.size(); ++k) {
    // An extra key that names a column keeps the column index and only gains `extra`, so a row
    // whose extra(k) gives none falls back to the stored column.
    auto [it, added] = by_key.try_emplace(extra_keys_[k], Member{extra_keys_[k], -1, int(k), {}});
    if (!added) it->second.extra = int(k);
  }
  for (auto& [key, member] : by_key) {
    // Our own names (columns, the caller's keys): printable, no quote or backslash.
    member.name = '"' + key + "\":";
    members_.push_back(std::move(member));
  }
  values_.resize(members_.size());
  planned_ = true;
}

// A row is read whole first, to know the room its text needs, and then
// written in one piece: a writer's bookkeeping per member was most of the
// text's cost.
void RowObjectsText::row(Cols& c, const Extra& extra) {
  using Kind = Value::Kind;
  if (!planned_) plan(c);
  quoted_.clear();
  std::size_t room = 2;
  for (std::size_t i = 0; i < members_.size(); ++i) {
    const Member& m = members_[i];
    Value& v = values_[i];
    v = Value{};
    // The caller's value is looked up first and wins; the column is read only when the extra gave
    // nothing.
    if (m.extra >= 0)
      if (const std::optional<ExtraValue> x = extra(std::size_t(m.extra)))
        v = std::holds_alternative<bool>(*x) ? Value{Kind::boolean, std::get<bool>(*x) ? 1 : 0, 0, {}}
                                             : Value{Kind::number, 0, std::get<double>(*x), {}};
    if (v.kind == Kind::none && m.column >= 0) {
      switch (c.stored_class(m.column)) {
        case sqlite::StorageClass::Integer: v = Value{Kind::integer, c.stored_integer(m.column), 0, {}}; break;
        case sqlite::StorageClass::Real: v = Value{Kind::number, 0, c.stored_real(m.column), {}}; break;
        case sqlite::StorageClass::Text: {
          const std::optional<std::string_view> bytes = c.stored_text_view(m.column);
          if (bytes && JsonText::printable_ascii(*bytes)) {
            v = Value{Kind::printable, 0, 0, *bytes};
          } else {
            // quoted_ is filled in member order, and the writing pass takes its entries back in
            // that same order through next_quoted.
            quoted_.push_back(JsonText::quoted_text(bytes ? std::string(*bytes) : c.stored_text(m.column)));
            v = Value{Kind::quoted, 0, 0, {}};
          }
          break;
        }
        case sqlite::StorageClass::Null:
        case sqlite::StorageClass::Blob: v = Value{Kind::null, 0, 0, {}}; break;
      }
    }
    // A member with neither a given extra nor a column is left out of this row and adds nothing to
    // `room`.
    if (v.kind == Kind::none) continue;
    // Worked bound: a member "label" holding printable "Rent" adds 1 for the comma, 8 for
    // "\"label\":" and 2*4+2 = 10, which is 19 bytes.
    room += 1 + m.name.size();
    switch (v.kind) {
      case Kind::printable: room += 2 * v.text.size() + 2; break;
      // back() is the text pushed for this very member a few lines above.
      case Kind::quoted: room += quoted_.back().size(); break;
      default: room += JsonText::kMaxNumberText; break;
    }
  }
  std::size_t next_quoted = 0;
  // The lambda writes at most `room` bytes and returns the end it reached.
  out_.raw(rapidjson::kObjectType, room, [&](char* p) {
    *p++ = '{';
    bool first = true;
    for (std::size_t i = 0; i < members_.size(); ++i) {
      const Value& v = values_[i];
      if (v.kind == Kind::none) continue;
      // The comma is placed by what was actually written, because skipped members would otherwise
      // leave stray or doubled commas.
      if (!first) *p++ = ',';
      first = false;
      p = std::copy(members_[i].name.begin(), members_[i].name.end(), p);
      switch (v.kind) {
        case Kind::integer: p = std::to_chars(p, p + JsonText::kMaxNumberText, v.integer).ptr; break;
        case Kind::number: p = JsonText::number_text(p, v.number); break;
        case Kind::boolean: p = v.integer ? std::copy_n("true", 4, p) : std::copy_n("false", 5, p); break;
        case Kind::null: p = std::copy_n("null", 4, p); break;
        case Kind::printable: p = JsonText::printable_text(p, v.text); break;
        case Kind::quoted: {
          const std::string& q = quoted_[next_quoted++];
          p = std::copy(q.begin(), q.end(), p);
          break;
        }
        case Kind::none: break;
      }
    }
    *p++ = '}';
    return p;
  });
}

// Closes the array opened in the constructor; no row may be written after this.
std::string RowObjectsText::take() {
  out_.end_array();
  return out_.take();
}

}  // namespace tillora
