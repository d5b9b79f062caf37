#pragma once
// Text helpers of the guide shared by its source files (not part of its surface).
#include <string>
#include <string_view>

namespace tessera::recipedex {

// The first blank-separated word ("default:wood 4" -> "default:wood").
std::string first_word(std::string_view s);
// The text in a colour, with the platform's colour escapes.
std::string colorize(std::string_view colour, std::string_view text);
// A number in the general format with at most 14 significant digits.
std::string general_number(double v);
// The group label of a cell's group list ("wood" -> "Any wood planks"); "" when none.
std::string group_label(std::string_view groups);
// A description shown as the guide shows it: first line, "@…)" prefix cut, title-cased
// when it has no capital letter.
std::string display_text(std::string text);

}  // namespace tessera::recipedex
