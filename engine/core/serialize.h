#pragma once
// The table text format: "return {...}" holding only data. Reading never runs code: anything
// but literal values and table constructors fails the whole read.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/value.h"

namespace tessera {

struct SerializeLimits {
    size_t max_depth = 64;                // nested tables
    size_t max_input = 64 * 1024 * 1024;  // bytes of text
    // Values made (tables, strings, numbers, booleans, keys): a few bytes of text such as
    // "{}," each make a whole table, so the bytes alone do not bound the memory.
    size_t max_values = 1'000'000;
};

// The value of a "return ..." text; nothing (and a message in `error`) when the text is not
// plain data or breaks a limit.
std::optional<Value> deserialize(std::string_view text, std::string* error = nullptr,
                                 const SerializeLimits& limits = {});

// "return <value>", deterministic: keys sorted, list part first, every byte of strings kept.
std::string serialize(const Value& value);

// The number spelling the writer uses: shortest text that reads back the same double,
// integers without fraction, "math.huge", "-math.huge", "0/0".
std::string serialize_number(double n);
// A double-quoted string literal that reads back to exactly `s`.
std::string serialize_string(std::string_view s);

}  // namespace tessera
