#pragma once
// Block metadata: per-cell text fields and a block inventory of named stack lists.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/value.h"

namespace tessera {

class Inventory;

class NodeMeta {
public:
    using FieldMap = std::map<std::string, std::string, std::less<>>;

    NodeMeta();
    NodeMeta(const NodeMeta& o);
    NodeMeta(NodeMeta&&) noexcept;
    NodeMeta& operator=(const NodeMeta& o);
    NodeMeta& operator=(NodeMeta&&) noexcept;
    ~NodeMeta();

    std::string get_string(std::string_view key) const;  // "" when absent
    void set_string(std::string_view key, std::string_view value);  // "" deletes the field
    // The leading whole number of the text (0 when there is none).
    int64_t get_int(std::string_view key) const;
    void set_int(std::string_view key, int64_t value);
    // Reals are kept as text, in shortest round-trip form.
    double get_float(std::string_view key) const;
    void set_float(std::string_view key, double value);
    bool contains(std::string_view key) const;
    const FieldMap& fields() const { return fields_; }

    Inventory& inventory() { return *inv_; }
    const Inventory& inventory() const { return *inv_; }

    // Removes every field and every list.
    void clear();
    // No fields and no list that holds anything.
    bool empty() const;

    // Whole-table form: {fields = {key = "text", ...}, inventory = {listname = {"stack", ...}}}.
    Value to_table() const;
    // Replaces everything with the table (fields given as numbers are kept as their text;
    // list entries are stack strings). A nil value clears. false on a value that is not a
    // table of that shape, leaving the metadata as it was.
    bool from_table(const Value& table);

private:
    FieldMap fields_;
    std::unique_ptr<Inventory> inv_;
};

}  // namespace tessera
