#pragma once
// The dynamic value: saved object state, free-form tables of definitions and everything that
// the table text format (serialize.h) and JSON carry. Tables hold keys of number, string or
// boolean kind; a list is a table whose keys are 1..n.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tessera {

class Value;

// Key order: booleans, then numbers, then strings (so writers that sort keys are deterministic).
struct ValueKeyLess {
    bool operator()(const Value& a, const Value& b) const;
};

using Table = std::map<Value, Value, ValueKeyLess>;

class Value {
public:
    enum class Type { Nil, Bool, Number, String, Table };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : v_(b) {}
    Value(int n) : v_(static_cast<double>(n)) {}
    Value(long n) : v_(static_cast<double>(n)) {}
    Value(long long n) : v_(static_cast<double>(n)) {}
    Value(unsigned n) : v_(static_cast<double>(n)) {}
    Value(unsigned long n) : v_(static_cast<double>(n)) {}
    Value(unsigned long long n) : v_(static_cast<double>(n)) {}
    Value(double n) : v_(n) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(std::string_view s) : v_(std::string(s)) {}
    Value(Table t) : v_(std::make_unique<Table>(std::move(t))) {}

    Value(const Value& o);
    Value(Value&&) noexcept = default;
    Value& operator=(const Value& o);
    Value& operator=(Value&&) noexcept = default;
    ~Value();

    static Value table() { return Value(Table{}); }
    // A list table {1 = items[0], 2 = items[1], ...}.
    static Value list(std::vector<Value> items);

    Type type() const { return static_cast<Type>(v_.index()); }
    bool is_nil() const { return type() == Type::Nil; }
    bool is_bool() const { return type() == Type::Bool; }
    bool is_number() const { return type() == Type::Number; }
    bool is_string() const { return type() == Type::String; }
    bool is_table() const { return type() == Type::Table; }

    // Typed reads with a fallback for any other kind.
    bool as_bool(bool fallback = false) const;
    double as_number(double fallback = 0) const;
    // The number with its fraction cut off, saturated at the int64 range (NaN gives fallback).
    int64_t as_int(int64_t fallback = 0) const;
    const std::string& as_string() const;  // "" when not a string
    std::string as_string_or(std::string_view fallback) const;
    // Truthiness as the table format's readers see it: nil and false are false.
    bool truthy() const { return !(is_nil() || (is_bool() && !std::get<bool>(v_))); }

    // Table access; on a non-table, mutable access turns the value into an empty table.
    Table& as_table();
    const Table* table_ptr() const;
    Value& operator[](const Value& key);
    Value& operator[](const char* key) { return (*this)[Value(key)]; }
    // Lookup without inserting; a shared nil when absent or not a table.
    const Value& get(const Value& key) const;
    const Value& get(const char* key) const { return get(Value(key)); }
    bool has(const Value& key) const { return !get(key).is_nil(); }
    // Setting nil removes the key; nil, NaN and table keys are ignored.
    void set(const Value& key, Value v);
    // Number of list items 1..n with no gap.
    size_t list_size() const;
    void push_back(Value v);

    // Deep comparison; NaN equals NaN (a value read back equals the value written) and table
    // entries holding nil count as absent.
    bool operator==(const Value& o) const;
    bool operator!=(const Value& o) const { return !(*this == o); }

    // A short readable form for logs and test failure messages.
    std::string debug_string() const;

private:
    std::variant<std::monostate, bool, double, std::string, std::unique_ptr<Table>> v_;
};

}  // namespace tessera
