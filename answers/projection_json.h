// The JSON document of one projection: the `project` answer, written straight
// to text.
//
// Value forms shared with the checklist document: money goes through
// round_cents once more and is null when not finite, ids are JSON integers,
// months are "YYYY-MM-01" texts, absent optional values are null. Every object
// lists its keys in ascending byte order, so id-keyed objects list "10"
// before "2". The text is the one the value model would write for the same
// document (answers/json_text.h).
#pragma once

#include "engine/projection.h"

#include <string>

namespace tillora {

// The whole document as JSON text. Never fails.
std::string projection_json_text(const ProjectionResult& result);

}  // namespace tillora
