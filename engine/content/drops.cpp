/*
 * Works out the item stacks a dug node yields. Self and simple drops return at once without using
 * the random generator or the tool name; a table drop walks its entries, passing each through the
 * limit, the draw and the tool filter in that order. That order fixes how many numbers are drawn,
 * so changing it shifts later results from the same generator.
 */
#include "engine/content/drops.h"

#include <cmath>

#include "engine/core/random.h"

namespace tessera {

namespace {

bool lucky_draw(double rarity, RandomGenerator& rng) {
    if (rarity <= 1) return true;
    if (rarity == std::floor(rarity)) return rng.next(1, static_cast<int>(rarity)) == 1;
    // A rarity of 2.5 puts the bound at 1717986918.4, so raw draws up to 1717986918 win.
    return static_cast<double>(rng.next_raw()) < 4294967296.0 / rarity;
}

// "~pick" matches any name containing "pick"; a lone "~" matches every name, since the empty text
// is found in all of them.
bool tool_matches(const std::vector<std::string>& tools, std::string_view tool_name) {
    for (const auto& t : tools) {
        if (!t.empty() && t.front() == '~') {
            if (tool_name.find(std::string_view(t).substr(1)) != std::string_view::npos)
                return true;
        } else if (t == tool_name) {
            return true;
        }
    }
    return false;
}

}  // namespace

// For param2 0xAD, "color" gives 173, "colorfacedir" 0xA0 (160) and "colorwallmounted" 0xA8 (168).
std::optional<int> palette_bits(std::string_view paramtype2, uint8_t param2) {
    if (paramtype2 == "color") return param2;
    if (paramtype2 == "colorfacedir") return param2 & 0xE0;
    if (paramtype2 == "colorwallmounted") return param2 & 0xF8;
    return std::nullopt;
}

std::vector<ItemStack> get_node_drops(const NodeDef& def, const Node& node,
                                      std::string_view tool_name, RandomGenerator& rng) {
    std::vector<ItemStack> drops;
    switch (def.drop.kind) {
        case DropSpec::Kind::Self:
            if (!def.name.empty()) drops.emplace_back(def.name);
            return drops;
        case DropSpec::Kind::Simple: {
            ItemStack stack = ItemStack::from_string(def.drop.simple);
            if (!stack.empty()) drops.push_back(std::move(stack));
            return drops;
        }
        case DropSpec::Kind::Table:
            break;
    }

    const std::optional<int> colour = palette_bits(def.paramtype2, node.param2);
    int taken = 0;
    for (const DropEntry& entry : def.drop.items) {
        if (def.drop.max_items >= 0 && taken >= def.drop.max_items) break;
        if (!lucky_draw(entry.rarity, rng)) continue;
        if (!entry.tools.empty() && !tool_matches(entry.tools, tool_name)) continue;
        // Counted per entry, not per stack: an entry whose items all parse to empty stacks still
        // uses up one of max_items.
        ++taken;
        for (const auto& text : entry.items) {
            ItemStack stack = ItemStack::from_string(text);
            if (stack.empty()) continue;
            // This tests whether a colour is present, not its value, so colour 0 is written too.
            if (entry.inherit_color && colour) stack.meta().set_int("palette_index", *colour);
            drops.push_back(std::move(stack));
        }
    }
    return drops;
}

}  // namespace tessera
