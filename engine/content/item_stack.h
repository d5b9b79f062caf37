#pragma once
// Stacks of items and their text form.
//
// Stack string: `name [count [wear ["legacy text" | metadata]]]`, e.g. "default:torch 20",
// "default:pick_steel 1 13107". An empty stack is "". Count is left out when it is 1 and wear
// and metadata are absent; wear is left out when it is 0 and there is no metadata.
//
// Metadata is written after the wear as one quoted text (\" \\ \n \r \t and \xHH for other
// control bytes). Inside the quotes it is either the legacy single text as it stands, or the
// field form: byte 01, then an optional legacy segment (byte 04, text, byte 03), then per
// field: key, byte 02, value, byte 03. Bytes 01..04 and 1B inside keys, values and the legacy
// segment are written as 1B followed by the byte plus 0x40, so any bytes round-trip.
// An unquoted rest after the wear is read as a legacy text (older stacks).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tessera {

class Registry;

// Per-stack metadata: string fields, plus the older single-text form that some items keep
// (books placed as blocks, older keys).
class StackMeta {
public:
    std::string get_string(std::string_view key) const;
    void set_string(std::string_view key, std::string_view value);  // "" deletes
    int64_t get_int(std::string_view key) const;                    // bad text -> 0
    void set_int(std::string_view key, int64_t value);
    double get_float(std::string_view key) const;
    void set_float(std::string_view key, double value);
    bool contains(std::string_view key) const;
    const std::map<std::string, std::string, std::less<>>& fields() const { return fields_; }
    void clear() {
        fields_.clear();
        legacy_.clear();
    }
    bool empty() const { return fields_.empty() && legacy_.empty(); }

    // The legacy single text (older item metadata).
    const std::string& legacy() const { return legacy_; }
    void set_legacy(std::string text) { legacy_ = std::move(text); }

    bool operator==(const StackMeta&) const = default;

    // The text inside the quotes of a stack string (see above); "" for empty metadata.
    std::string serialize() const;
    // Nothing on malformed text.
    static std::optional<StackMeta> deserialize(std::string_view text);

private:
    std::map<std::string, std::string, std::less<>> fields_;
    std::string legacy_;
};

class ItemStack {
public:
    ItemStack() = default;
    ItemStack(std::string name, uint32_t count = 1, uint16_t wear = 0)
        : name_(std::move(name)), count_(count), wear_(wear) {
        normalize();
    }
    // Parses a stack string; an unparsable text gives an empty stack.
    static ItemStack from_string(std::string_view text);
    // The same, with the item name resolved through the registry's aliases.
    static ItemStack from_string(std::string_view text, const Registry& reg);
    std::string to_string() const;

    const std::string& name() const { return name_; }
    uint32_t count() const { return count_; }
    uint16_t wear() const { return wear_; }
    StackMeta& meta() { return meta_; }
    const StackMeta& meta() const { return meta_; }
    bool empty() const { return name_.empty() || count_ == 0; }

    void set_name(std::string name) {
        name_ = std::move(name);
        normalize();
    }
    void set_count(uint32_t count) {
        count_ = count;
        normalize();
    }
    void set_wear(uint16_t wear) { wear_ = wear; }
    void clear() { *this = ItemStack(); }

    // --- with the registry (stack limits, tools, aliases) -------------------------------
    // Most items one stack of this kind holds (1 for tools, 99 for unknown names).
    uint32_t get_stack_max(const Registry& reg) const;
    // Stack max minus count (an empty stack counts with the hand's stack max).
    uint32_t get_free_space(const Registry& reg) const;
    bool is_known(const Registry& reg) const;
    // Adds as much of `item` as fits; returns the leftover (empty when all went in).
    ItemStack add_item(const ItemStack& item, const Registry& reg);
    // The same with the limit given (a container without a registry).
    ItemStack add_item(const ItemStack& item, uint32_t stack_max);
    bool item_fits(const ItemStack& item, const Registry& reg) const;
    // Takes up to n items off the stack and returns them.
    ItemStack take_item(uint32_t n = 1);
    ItemStack peek_item(uint32_t n = 1) const;
    // Adds tool wear; a stack whose wear reaches 65536 breaks (becomes empty).
    // Returns true when the tool broke.
    bool add_wear(uint32_t amount);
    // Same kind, wear and metadata (so that they merge).
    bool can_merge(const ItemStack& other) const;

    bool operator==(const ItemStack& o) const = default;

private:
    void normalize() {
        if (name_.empty() || count_ == 0) {
            name_.clear();
            count_ = 0;
            wear_ = 0;
            meta_.clear();
        }
    }
    std::string name_;
    uint32_t count_ = 0;
    uint16_t wear_ = 0;
    StackMeta meta_;
};

}  // namespace tessera
