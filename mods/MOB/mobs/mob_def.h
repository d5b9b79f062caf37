#pragma once
// A creature definition and the kind made from it. The plain fields are a table (the same
// shape as the saved state, so lookups and saving need no per-field code); the hooks are
// callbacks beside it.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/content/definitions.h"
#include "engine/core/pos.h"
#include "engine/core/string_hash.h"
#include "engine/core/value.h"
#include "engine/objects/object_ref.h"

namespace tessera::mobs {

class Mob;

struct MobHooks {
    std::function<void(Mob&, const ObjectRef& clicker)> on_rightclick;
    std::function<bool(Mob&)> on_spawn;  // true: never again for this creature
    std::function<void(Mob&, const std::string& staticdata, double dtime)> after_activate;
    std::function<bool(Mob&, double dtime)> do_custom;  // false ends the step
    std::function<void(Mob&, Vec3 pos)> on_die;
    std::function<void(Mob&, double damage)> on_blast;
    // false: no baby (the partner is the null handle when it is gone).
    std::function<bool(Mob&, const ObjectRef& partner)> on_breed;
    std::function<void(Mob&)> on_grown;
    // false keeps the block.
    std::function<bool(Mob&, Vec3 pos, const std::string& old_name, const std::string& new_name)>
        on_replace;
    // Close combat hits only when this answers true (called with the point it aims at).
    std::function<bool(Mob&, Vec3 target)> custom_attack;
    // false cancels the whole punch.
    std::function<bool(Mob&, const ObjectRef& hitter, double tflp, const ToolCapabilities& caps,
                       std::optional<Vec3> dir)>
        do_punch;
    // Loot made at the death position, in place of the `drops` list.
    std::function<Value(Vec3 pos)> drops;
};

struct MobDef {
    Value fields = Value::table();
    MobHooks hooks;
};

// A field name as a kind's creatures look it up: its number among the names asked so far, and
// what the kind or else the class defaults answer for it (nil when neither has it), which
// never changes once the kind is made.
struct FieldSlot {
    uint32_t index = 0;
    const Value* inherited = nullptr;
};

// A field name as asked for. A name written in the code as a literal is marked fixed (the
// constructor runs while compiling, so nothing else can be one): its text never changes where
// it lies, and a recent lookup of that place and length needs no comparison of the text.
class FieldKey {
public:
    template <size_t N>
    consteval FieldKey(const char (&text)[N]) : data_(text), size_(FIXED | (N - 1)) {}
    FieldKey(std::string_view text) : data_(text.data()), size_(text.size()) {}
    FieldKey(const std::string& text) : data_(text.data()), size_(text.size()) {}

    std::string_view text() const { return {data_, size_ & ~FIXED}; }
    bool fixed() const { return (size_ & FIXED) != 0; }
    operator std::string_view() const { return text(); }

private:
    // Two words, passed in registers; the mark in the length's top bit.
    static constexpr size_t FIXED = ~(~size_t{0} >> 1);
    const char* data_;
    size_t size_;
};

// A registered kind: the copied and derived fields, the hooks, and the definition itself, held
// by reference because activation reads some of its fields again each time.
struct MobKind {
    std::string name;
    Value fields = Value::table();
    MobHooks hooks;
    std::shared_ptr<MobDef> def;

    // The name's slot, numbered when first asked. The recent lookup is here, where the field
    // is read: most reads are answered by it, and the call cost as much as the rest.
    const FieldSlot& slot(FieldKey field) const {
        const std::string_view text = field.text();
        RecentSlot& recent = recent_.at[recent_index(text)];
        // A fixed name at the place and of the length of the recent one is that name: the text
        // there is the same as when it was noted.
        if (recent.asked == text.data() && recent.size == text.size() && recent.name &&
            (field.fixed() || *recent.name == text)) [[likely]]
            return *recent.slot;
        return find_or_add_slot(text, recent);
    }
    // The slot if the name was asked before.
    const FieldSlot* find_slot(std::string_view field) const;

private:
    struct RecentSlot;
    const FieldSlot& find_or_add_slot(std::string_view field, RecentSlot& recent) const;
    mutable std::unordered_map<std::string, FieldSlot, StringHash, std::equal_to<>> slots_;
    // Recent lookups by where the asked name's text lies (the names asked are mostly the same
    // literals, step after step), each checked against the text before it counts: hashing the
    // name was most of a field read. A copy of the kind starts with none.
    struct RecentSlot {
        const char* asked = nullptr;
        size_t size = 0;
        const std::string* name = nullptr;  // the map's key, stable while the kind lives
        const FieldSlot* slot = nullptr;
    };
    struct RecentSlots {
        static constexpr int BITS = 9;
        static constexpr size_t SIZE = size_t{1} << BITS;
        RecentSlot at[SIZE];
        RecentSlots() = default;
        RecentSlots(const RecentSlots&) {}
        RecentSlots& operator=(const RecentSlots&) {
            for (RecentSlot& r : at) r = {};
            return *this;
        }
    };
    // The texts' addresses mostly differ in their low bits: mixed by a multiplication, so that
    // names lying a multiple of the table apart do not keep pushing each other out.
    static size_t recent_index(std::string_view field) {
        const auto where = reinterpret_cast<uintptr_t>(field.data());
        return ((where ^ field.size()) * 0x9E3779B97F4A7C15ull) >> (64 - RecentSlots::BITS);
    }
    mutable RecentSlots recent_;
};

// The class defaults: the fields every lookup falls back to last.
const Value& class_defaults();

}  // namespace tessera::mobs
