#pragma once
// world.conf: the seed, the map-generator settings and the game's settings overrides of one world,
// one "key = value" line each.
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tessera {

using WorldConf = std::map<std::string, std::string, std::less<>>;

// Blank lines and lines starting with '#' are skipped; blanks around key and value are dropped; a
// key given twice keeps its last value. A line without '=' or with an empty key is an error.
std::optional<WorldConf> parse_world_conf(std::string_view text, std::string* error = nullptr);

// Keys in sorted order. Refuses (nothing, with the reason) any key or value that would not read
// back the same: line breaks, blanks at either end, '=' in a key, an empty key or one starting
// with '#'.
std::optional<std::string> write_world_conf(const WorldConf& conf, std::string* error = nullptr);

// `old_text` (a world.conf as found) holding the values of `conf`: its comments, blank lines and
// the order of its keys stay, a key that `conf` lacks goes, and the keys it did not have follow
// in sorted order. Refuses what write_world_conf refuses.
std::optional<std::string> update_world_conf(std::string_view old_text, const WorldConf& conf,
                                             std::string* error = nullptr);

}  // namespace tessera
