/*
 * Converts between JSON text and Value by way of an nlohmann::json tree. Reading runs the nesting
 * scan, the library parser and then from_json; writing runs to_json and then the library's dump.
 * The scan has to come first, because from_json recurses once per nesting level and only that
 * limit bounds its stack use.
 */
#include "engine/core/json.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/serialize.h"

namespace tessera {

namespace {

using Json = nlohmann::json;

// Deeper input than this is refused before conversion so that no recursion runs away.
constexpr size_t MAX_JSON_DEPTH = 512;

// Counts open brackets in one pass, ignoring those inside strings. Brackets are not matched up, so
// malformed text passes here and is left to the parser. The 512th open level still passes; the
// 513th returns false.
bool nesting_within_limit(std::string_view text) {
    size_t depth = 0;
    bool in_string = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (in_string) {
            // The escaped character is skipped too, so \" does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > MAX_JSON_DEPTH) return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // The depth test above keeps a stray closing bracket from wrapping the unsigned count.
            --depth;
        }
    }
    return true;
}

Value from_json(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null:
        case Json::value_t::discarded:
            return Value();
        case Json::value_t::boolean:
            return Value(j.get<bool>());
        case Json::value_t::number_integer:
            // A double is exact for every whole number only up to 2^53: 9007199254740993 arrives
            // as 9007199254740992.
            return Value(static_cast<double>(j.get<int64_t>()));
        case Json::value_t::number_unsigned:
            return Value(static_cast<double>(j.get<uint64_t>()));
        case Json::value_t::number_float:
            return Value(j.get<double>());
        case Json::value_t::string:
            return Value(j.get<std::string>());
        case Json::value_t::binary:
            return Value();
        case Json::value_t::array: {
            // A null item leaves a hole, as nil does in a list table.
            Value t = Value::table();
            double index = 1;
            for (const auto& item : j) {
                t.set(Value(index), from_json(item));
                // Advances for null items as well, so [10,null,30] puts 30 at key 3.
                index += 1;
            }
            return t;
        }
        case Json::value_t::object: {
            Value t = Value::table();
            for (const auto& [key, item] : j.items()) t.set(Value(key), from_json(item));
            return t;
        }
    }
    return Value();
}

// Expects a string, bool or number key: whatever is not one of the first two is read as a number,
// so to_json skips nil and table keys before calling.
std::string key_text(const Value& key) {
    if (key.is_string()) return key.as_string();
    if (key.is_bool()) return key.as_bool() ? "true" : "false";
    return serialize_number(key.as_number());
}

Json to_json(const Value& v) {
    switch (v.type()) {
        case Value::Type::Nil:
            return nullptr;
        case Value::Type::Bool:
            return v.as_bool();
        case Value::Type::Number: {
            double d = v.as_number();
            if (!std::isfinite(d)) return nullptr;
            // Whole numbers print without a fraction.
            if (d == std::floor(d) && std::abs(d) < 9007199254740992.0)
                return static_cast<int64_t>(d);
            // Fractions and magnitudes from 2^53 up stay doubles; the bound also keeps the integer
            // cast above in range.
            return d;
        }
        case Value::Type::String:
            return v.as_string();
        case Value::Type::Table: {
            const Table& t = *v.table_ptr();
            // An array when the list part 1..n holds every entry.
            const size_t n = v.list_size();
            const auto present = std::count_if(t.begin(), t.end(),
                                               [](const auto& e) { return !e.second.is_nil(); });
            // Keys 1, 2, 3 give 3 == 3 and an array; adding a "name" key makes it 4 against 3 and
            // so an object. An empty table compares 0 with 0 and is written as [].
            if (static_cast<size_t>(present) == n) {
                Json arr = Json::array();
                for (size_t i = 1; i <= n; ++i)
                    arr.push_back(to_json(t.find(Value(static_cast<double>(i)))->second));
                return arr;
            }
            Json obj = Json::object();
            for (const auto& [key, val] : t) {
                if (val.is_nil() || key.is_nil() || key.is_table()) continue;
                obj[key_text(key)] = to_json(val);
            }
            return obj;
        }
    }
    return nullptr;
}

}  // namespace

// A JSON null succeeds with a nil Value, which differs from the empty optional of a failure. The
// error text is written only on failure, and only if a string was passed.
std::optional<Value> parse_json(std::string_view text, std::string* error) {
    if (!nesting_within_limit(text)) {
        if (error) *error = "JSON nested deeper than " + std::to_string(MAX_JSON_DEPTH) + " levels";
        return std::nullopt;
    }
    try {
        Json j = Json::parse(text.begin(), text.end());
        return from_json(j);
    } catch (const Json::exception& e) {
        if (error) *error = e.what();
        return std::nullopt;
    }
}

std::string write_json(const Value& value, bool styled) {
    // Bytes that are not UTF-8 are replaced rather than failing the whole write.
    return to_json(value).dump(styled ? 2 : -1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace tessera
