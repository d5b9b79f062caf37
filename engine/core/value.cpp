/*
 * Implements the dynamic value, whose variant holds nil, a scalar or a table it owns alone. One
 * three-way comparison defines the key order of every table, and the lookups behind get(), set()
 * and list_size() rest on it. Reads never change a value and fall back when the kind is wrong,
 * while mutable access goes through as_table(), which replaces a scalar. Equality is a separate
 * walk, because it treats nil entries as absent and the ordering does not.
 */
#include "engine/core/value.h"

#include <cmath>
#include <limits>

#include "engine/core/serialize.h"

namespace tessera {

namespace {

// Rank of each kind in key order; nil and tables are never stored keys but still need a place
// so that the order stays total.
int kind_rank(Value::Type t) {
    switch (t) {
        case Value::Type::Bool:
            return 0;
        case Value::Type::Number:
            return 1;
        case Value::Type::String:
            return 2;
        case Value::Type::Table:
            return 3;
        case Value::Type::Nil:
            return 4;
    }
    return 4;
}

int compare_values(const Value& a, const Value& b);

// Compares entry by entry, key before value, and a table that is a prefix of the other sorts
// first: the list {1, 2} comes before {1, 2, 3}. Entries holding nil take part here.
int compare_tables(const Table& a, const Table& b) {
    auto ia = a.begin(), ib = b.begin();
    for (; ia != a.end() && ib != b.end(); ++ia, ++ib) {
        if (int c = compare_values(ia->first, ib->first)) return c;
        if (int c = compare_values(ia->second, ib->second)) return c;
    }
    if (ia == a.end() && ib == b.end()) return 0;
    return ia == a.end() ? -1 : 1;
}

// A total order: NaN sorts after every other number and equals itself.
int compare_values(const Value& a, const Value& b) {
    int ra = kind_rank(a.type()), rb = kind_rank(b.type());
    if (ra != rb) return ra < rb ? -1 : 1;
    switch (a.type()) {
        case Value::Type::Bool:
            return static_cast<int>(a.as_bool()) - static_cast<int>(b.as_bool());
        case Value::Type::Number: {
            double x = a.as_number(), y = b.as_number();
            bool nx = std::isnan(x), ny = std::isnan(y);
            if (nx || ny) return nx == ny ? 0 : (nx ? 1 : -1);
            // 0.0 and -0.0 come out equal, so as keys they name the same entry.
            return x < y ? -1 : (y < x ? 1 : 0);
        }
        case Value::Type::String: {
            int c = a.as_string().compare(b.as_string());
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
        case Value::Type::Table:
            return compare_tables(*a.table_ptr(), *b.table_ptr());
        case Value::Type::Nil:
            return 0;
    }
    return 0;
}

bool valid_key(const Value& key) {
    if (key.is_nil() || key.is_table()) return false;
    return !(key.is_number() && std::isnan(key.as_number()));
}

// get() returns a reference, so a miss needs an object that outlives the call.
const Value& shared_nil() {
    static const Value nil;
    return nil;
}

const std::string& shared_empty() {
    static const std::string empty;
    return empty;
}

}  // namespace

bool ValueKeyLess::operator()(const Value& a, const Value& b) const {
    return compare_values(a, b) < 0;
}

// A nil source needs no branch, since v_ starts out as nil. Copying the Table copies its values
// through this constructor again, which makes the copy deep at each level.
Value::Value(const Value& o) {
    if (o.is_table())
        v_ = std::make_unique<Table>(*std::get<std::unique_ptr<Table>>(o.v_));
    else if (o.is_bool())
        v_ = std::get<bool>(o.v_);
    else if (o.is_number())
        v_ = std::get<double>(o.v_);
    else if (o.is_string())
        v_ = std::get<std::string>(o.v_);
}

Value& Value::operator=(const Value& o) {
    if (this != &o) {
        // The copy is finished before the old content is released. This lets a value be assigned
        // from inside its own table, as in t = t.get("k"), and leaves the target untouched if
        // copying throws.
        Value copy(o);
        *this = std::move(copy);
    }
    return *this;
}

Value::~Value() = default;

// A nil item leaves a hole, since set() does not store it: {1, nil, 3} gets keys 1 and 3, and
// list_size() is then 1.
Value Value::list(std::vector<Value> items) {
    Value t = table();
    for (size_t i = 0; i < items.size(); ++i)
        t.set(Value(static_cast<double>(i + 1)), std::move(items[i]));
    return t;
}

bool Value::as_bool(bool fallback) const {
    return is_bool() ? std::get<bool>(v_) : fallback;
}

double Value::as_number(double fallback) const {
    return is_number() ? std::get<double>(v_) : fallback;
}

int64_t Value::as_int(int64_t fallback) const {
    if (!is_number()) return fallback;
    double d = std::trunc(std::get<double>(v_));
    if (std::isnan(d)) return fallback;
    // 2^63 is exactly representable; anything at or beyond it saturates.
    if (d >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
    // The comparison is strict because -2^63 itself fits in int64 and may go on to the cast.
    if (d < -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(d);
}

const std::string& Value::as_string() const {
    return is_string() ? std::get<std::string>(v_) : shared_empty();
}

std::string Value::as_string_or(std::string_view fallback) const {
    return is_string() ? std::get<std::string>(v_) : std::string(fallback);
}

Table& Value::as_table() {
    if (!is_table()) v_ = std::make_unique<Table>();
    return *std::get<std::unique_ptr<Table>>(v_);
}

const Table* Value::table_ptr() const {
    return is_table() ? std::get<std::unique_ptr<Table>>(v_).get() : nullptr;
}

// The reference survives the adding of other keys, as map nodes do not move, but not the erasing
// of this key or the replacing of the whole value.
Value& Value::operator[](const Value& key) {
    return as_table()[key];
}

const Value& Value::get(const Value& key) const {
    const Table* t = table_ptr();
    if (!t) return shared_nil();
    auto it = t->find(key);
    return it == t->end() ? shared_nil() : it->second;
}

void Value::set(const Value& key, Value v) {
    // Checked before as_table(), so a rejected key leaves a scalar as it was.
    if (!valid_key(key)) return;
    Table& t = as_table();
    if (v.is_nil())
        t.erase(key);
    else
        t.insert_or_assign(key, std::move(v));
}

size_t Value::list_size() const {
    const Table* t = table_ptr();
    if (!t) return 0;
    size_t n = 0;
    while (true) {
        auto it = t->find(Value(static_cast<double>(n + 1)));
        if (it == t->end() || it->second.is_nil()) return n;
        ++n;
    }
}

// The item goes into the first hole, not after the highest key: with keys 1 and 3 present it gets
// key 2. The count costs one lookup per item, so appending slows as the list grows.
void Value::push_back(Value v) {
    size_t n = list_size();
    set(Value(static_cast<double>(n + 1)), std::move(v));
}

bool Value::operator==(const Value& o) const {
    if (type() != o.type()) return false;
    switch (type()) {
        case Type::Nil:
            return true;
        case Type::Bool:
            return std::get<bool>(v_) == std::get<bool>(o.v_);
        case Type::Number: {
            double x = std::get<double>(v_), y = std::get<double>(o.v_);
            return x == y || (std::isnan(x) && std::isnan(y));
        }
        case Type::String:
            return std::get<std::string>(v_) == std::get<std::string>(o.v_);
        case Type::Table: {
            // Entries holding nil (left by operator[]) count as absent.
            const Table& a = *table_ptr();
            const Table& b = *o.table_ptr();
            auto ia = a.begin(), ib = b.begin();
            while (true) {
                while (ia != a.end() && ia->second.is_nil()) ++ia;
                while (ib != b.end() && ib->second.is_nil()) ++ib;
                // Equal only if both sides run out together: {1} against {1, 2} leaves an entry
                // over and gives false.
                if (ia == a.end() || ib == b.end()) return ia == a.end() && ib == b.end();
                // Both maps share one key order, so a parallel walk is enough. The values are
                // compared with == so that nil entries in nested tables are skipped too.
                if (compare_values(ia->first, ib->first) != 0 || !(ia->second == ib->second))
                    return false;
                ++ia;
                ++ib;
            }
        }
    }
    return false;
}

std::string Value::debug_string() const {
    std::string s = serialize(*this);
    constexpr std::string_view prefix = "return ";
    return s.compare(0, prefix.size(), prefix) == 0 ? s.substr(prefix.size()) : s;
}

}  // namespace tessera
