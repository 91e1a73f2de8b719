// The JSON document of one projection: the `project` answer.
//
// Value forms shared with the checklist document: money goes through
// round_cents once more and is null when not finite, ids are JSON integers,
// months are "YYYY-MM-01" texts, absent optional values are null. Every object
// keeps its keys in ascending byte order (the JSON object type sorts them), so
// id-keyed objects list "10" before "2".
#pragma once

#include "engine/projection.h"

#include <nlohmann/json.hpp>

#include <map>
#include <string>

namespace tillora {

// An amount rounded to cents once more; null when the result is not finite.
nlohmann::json money_to_json(double amount);

// id (in decimal) -> money.
nlohmann::json amount_map_to_json(const IdAmounts& amounts);

// id (in decimal) -> text.
nlohmann::json id_name_map_to_json(const std::map<Id, std::string>& names);

// The whole document. Never fails.
nlohmann::json projection_to_json(const ProjectionResult& result);

}  // namespace tillora
