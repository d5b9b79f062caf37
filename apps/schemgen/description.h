#pragma once
// Readable schematic descriptions, the source of the package's schematic files:
//
//   # comment (also after a line's text)
//   size X Y Z
//   levels P0 P1 ...                       optional: one probability (0..127) per level
//   key C NAME [prob=N] [force] [param2=N] one legend entry per character
//   layer                                  then Z rows of X characters, row z = 0 first;
//                                          one layer per level, from y = 0 upward
#include <optional>
#include <string>
#include <string_view>

#include "engine/world/schematic_format.h"

namespace tessera {

// The schematic a description stands for; nothing, with `error` naming the line, when the
// text is malformed.
std::optional<Schematic> parse_schematic_description(std::string_view text, std::string* error);

}  // namespace tessera
