#pragma once
// What a dug block leaves behind, from its kind's drop description.
//
// Table drops: entries are tried in order; an entry with a whole rarity N > 1 draws next(1, N)
// and is taken on 1, one with a fraction x > 1 is taken when a raw draw lies below 2^32 / x
// (the draw happens whether or not the tool filter then passes, so the sequence of draws does
// not depend on the tool); an entry with tools is taken only when the tool's name
// equals one of them or, for "~text", contains text. Once max_items entries are taken (when
// max_items >= 0) the rest are not tried.
//
// inherit_color: when the kind keeps a palette colour in its orientation byte, the dropped
// stacks get the metadata integer "palette_index" holding the colour bits of that byte as
// they sit there (the whole byte for "color", param2 & 0xE0 for "colorfacedir", param2 & 0xF8
// for "colorwallmounted"), so that placing the item can put them back unshifted.
#include <optional>
#include <string_view>
#include <vector>

#include "engine/content/definitions.h"

namespace tessera {

class RandomGenerator;

std::vector<ItemStack> get_node_drops(const NodeDef& def, const Node& node,
                                      std::string_view tool_name, RandomGenerator& rng);

// The colour bits of `param2` for a colour orientation mode; nothing for other modes.
std::optional<int> palette_bits(std::string_view paramtype2, uint8_t param2);

}  // namespace tessera
