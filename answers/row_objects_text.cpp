#include "answers/row_objects_text.h"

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
  for (int i = 0; i < c.size(); ++i) {
    std::string name = c.name(i);
    by_key.insert_or_assign(name, Member{name, i, -1});
  }
  for (std::size_t k = 0; k < extra_keys_.size(); ++k) {
    auto [it, added] = by_key.try_emplace(extra_keys_[k], Member{extra_keys_[k], -1, int(k)});
    if (!added) it->second.extra = int(k);
  }
  for (auto& [key, member] : by_key) members_.push_back(std::move(member));
  planned_ = true;
}

void RowObjectsText::row(Cols& c, const Extra& extra) {
  if (!planned_) plan(c);
  out_.begin_object();
  for (const Member& m : members_) {
    if (m.extra >= 0) {
      if (const std::optional<double> v = extra(std::size_t(m.extra))) {
        out_.key(m.key);
        out_.number(*v);
        continue;
      }
      if (m.column < 0) continue;
    }
    out_.key(m.key);
    switch (c.stored_class(m.column)) {
      case sqlite::StorageClass::Integer: out_.integer(c.stored_integer(m.column)); break;
      case sqlite::StorageClass::Real: out_.number(c.stored_real(m.column)); break;
      case sqlite::StorageClass::Text:
        if (auto bytes = c.stored_text_view(m.column)) out_.text(*bytes);
        else out_.text(c.stored_text(m.column));
        break;
      case sqlite::StorageClass::Null:
      case sqlite::StorageClass::Blob: out_.null(); break;
    }
  }
  out_.end_object();
}

std::string RowObjectsText::take() {
  out_.end_array();
  return out_.take();
}

}  // namespace tillora
