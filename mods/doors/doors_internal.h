#pragma once
// Helpers shared by the files of the doors package (not part of its surface).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/pos.h"

namespace tessera {
class Server;
}

namespace tessera::doors {

inline constexpr const char* HIDDEN = "doors:hidden";

// The whole number the text holds, or nothing (empty, a fraction, trailing text).
std::optional<int64_t> whole_number(std::string_view text);
// A door sound heard around the cell.
void play_at(Server& s, const std::string& sound, Pos pos, double gain, double range);
// Removes the cell above `pos` when it holds the hidden door segment.
void remove_hidden_above(Server& s, Pos pos);

// One row of the older doors' conversion.
struct ConversionRow {
    const char* suffix;  // the new kind, after the door's name
    int state;
    int hidden_turn;  // the hidden block's facing: the door's plus this, mod 4
};
// older_kind: the last character of the older kind ('1' or '2'); right: its "right" field.
const ConversionRow& conversion_row(char older_kind, std::string_view right);

}  // namespace tessera::doors
