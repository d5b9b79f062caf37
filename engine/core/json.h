#pragma once
// JSON text to and from Value. Arrays become list tables, null becomes nil; a table whose keys
// are exactly 1..n is written as an array, any other table as an object.
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/value.h"

namespace tessera {

std::optional<Value> parse_json(std::string_view text, std::string* error = nullptr);
// Object keys that are numbers are written as their number text. Infinite and not-a-number
// values (which JSON cannot carry) are written as null.
std::string write_json(const Value& value, bool styled = false);

}  // namespace tessera
