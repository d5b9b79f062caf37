/*
 * Turns the text of definitions into enums and flag sets, and keeps the registered biomes, ore
 * rules and decoration rules in three lists. A registration checks its definition, repairs some
 * fields, and either appends it or logs a warning and returns nothing, leaving the registry
 * untouched. An id is the entry's index in its list, so it holds until that list is cleared.
 * Accepted registrations, clears and notice requests each raise revision_, so an unchanged number
 * means an unchanged registry.
 */
#include "engine/mapgen/registries.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/core/log.h"
#include "engine/world/map.h"

namespace tessera {

namespace {

// Calls fn(word) for each comma-separated word, trimmed of blanks.
template <class Fn>
void for_each_word(std::string_view text, Fn&& fn) {
    // `<=` lets start equal the size, where substr still gives an empty word. For "a, b" (size 4)
    // the comma at 1 yields "a", then start 2 finds no comma, so end becomes 4 and " b" is trimmed
    // to "b"; start 5 ends the loop.
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view w = text.substr(start, end - start);
        while (!w.empty() && (w.front() == ' ' || w.front() == '\t')) w.remove_prefix(1);
        while (!w.empty() && (w.back() == ' ' || w.back() == '\t')) w.remove_suffix(1);
        // Doubled or trailing commas and blank text produce no call.
        if (!w.empty()) fn(w);
        start = end + 1;
    }
}

}  // namespace

// The match is exact: unlike the flag lists below, the text is neither trimmed nor split.
std::optional<OreType> parse_ore_type(std::string_view text) {
    static constexpr std::pair<std::string_view, OreType> names[] = {
        {"scatter", OreType::Scatter}, {"sheet", OreType::Sheet}, {"puff", OreType::Puff},
        {"blob", OreType::Blob},       {"vein", OreType::Vein},   {"stratum", OreType::Stratum}};
    for (const auto& [n, t] : names)
        if (n == text) return t;
    return std::nullopt;
}

// Unknown words are ignored without a warning, and the order or repetition of words makes no
// difference.
uint32_t parse_ore_flags(std::string_view text) {
    uint32_t f = 0;
    for_each_word(text, [&](std::string_view w) {
        if (w == "puff_cliffs") f |= ORE_PUFF_CLIFFS;
        if (w == "puff_additive_composition") f |= ORE_PUFF_ADDITIVE_COMPOSITION;
    });
    return f;
}

std::optional<DecorationType> parse_decoration_type(std::string_view text) {
    if (text == "simple") return DecorationType::Simple;
    if (text == "schematic") return DecorationType::Schematic;
    return std::nullopt;
}

DecorationFlags parse_decoration_flags(std::string_view text) {
    DecorationFlags f;
    for_each_word(text, [&](std::string_view w) {
        if (w == "place_center_x") f.place_center_x = true;
        if (w == "place_center_y") f.place_center_y = true;
        if (w == "place_center_z") f.place_center_z = true;
        if (w == "force_placement") f.force_placement = true;
        if (w == "all_floors") f.all_floors = true;
        if (w == "all_ceilings") f.all_ceilings = true;
        if (w == "liquid_surface") f.liquid_surface = true;
    });
    return f;
}

// "decoration" sets only the flag; which decorations are meant comes from the ids given to
// request_gen_notify.
uint32_t parse_gen_notify_flags(std::string_view text) {
    uint32_t f = 0;
    for_each_word(text, [&](std::string_view w) {
        if (w == "dungeon") f |= GENNOTIFY_DUNGEON;
        if (w == "temple") f |= GENNOTIFY_TEMPLE;
        if (w == "decoration") f |= GENNOTIFY_DECORATION;
    });
    return f;
}

// Id 3 gives "decoration#3". The key carries the index, not the rule's name, so unnamed rules have
// one too.
std::string gen_notify_decoration_key(size_t decoration_id) {
    return "decoration#" + std::to_string(decoration_id);
}

GeneratedChunk::GeneratedChunk() = default;
GeneratedChunk::~GeneratedChunk() = default;
GeneratedChunk::GeneratedChunk(GeneratedChunk&&) noexcept = default;
GeneratedChunk& GeneratedChunk::operator=(GeneratedChunk&&) noexcept = default;

// A missing key gives a shared empty list that lives as long as the program, so the returned
// reference never dangles for want of an entry.
const std::vector<Pos>& GeneratedChunk::notices(const std::string& key) const {
    static const std::vector<Pos> none;
    auto it = gennotify.find(key);
    return it == gennotify.end() ? none : it->second;
}

MapgenRegistry::MapgenRegistry(Logger* log) : log_(log) {}
MapgenRegistry::~MapgenRegistry() = default;

void MapgenRegistry::warn(const std::string& message) const {
    if (log_) log_->warning(message);
}

std::optional<BiomeId> MapgenRegistry::register_biome(BiomeDef def) {
    if (def.name.empty()) {
        warn("register_biome: a biome needs a name; not registered");
        return std::nullopt;
    }
    // get_biome_id finds a biome by name alone, so a second one of the same name could never be
    // looked up.
    if (get_biome_id(def.name)) {
        warn("register_biome: biome \"" + def.name + "\" is already registered; not registered");
        return std::nullopt;
    }
    if (biomes_.size() >= MAX_BIOMES) {
        warn("register_biome: more than " + std::to_string(MAX_BIOMES) + " biomes; \"" +
             def.name + "\" not registered");
        return std::nullopt;
    }
    // Bounds given the wrong way round are swapped: y_min 50 with y_max -10 becomes -10 to 50.
    if (def.y_max < def.y_min) std::swap(def.y_min, def.y_max);
    def.vertical_blend = std::max(0, def.vertical_blend);
    biomes_.push_back(std::move(def));
    ++revision_;
    return biomes_.size() - 1;
}

// The name is optional and may repeat. Height bounds are kept as given, and place_ores skips a
// rule whose y_min lies above its y_max.
std::optional<OreId> MapgenRegistry::register_ore(OreDef def) {
    if (def.ore.empty()) {
        warn("register_ore: rule " + (def.name.empty() ? std::string("without name") : "\"" + def.name + "\"") +
             " names no ore block; not registered");
        return std::nullopt;
    }
    ores_.push_back(std::move(def));
    ++revision_;
    return ores_.size() - 1;
}

std::optional<DecorationId> MapgenRegistry::register_decoration(DecorationDef def) {
    const std::string label =
        def.name.empty() ? std::string("without name") : "\"" + def.name + "\"";
    if (def.deco_type == DecorationType::Simple && def.decoration.empty()) {
        warn("register_decoration: simple rule " + label + " names no block; not registered");
        return std::nullopt;
    }
    // Schematic data already in the definition wins: the file is read only when there is none.
    if (def.deco_type == DecorationType::Schematic && !def.schematic_data) {
        if (def.schematic.empty()) {
            warn("register_decoration: schematic rule " + label +
                 " has neither a file nor a schematic; not registered");
            return std::nullopt;
        }
        std::ifstream in(def.schematic, std::ios::binary);
        std::ostringstream bytes;
        if (in) bytes << in.rdbuf();
        // Catches a file that did not open. An empty one sets the fail state of `bytes`, not of
        // `in`, and so goes on to decode_schematic.
        if (!in) {
            warn("register_decoration: rule " + label + ": cannot read schematic file " +
                 def.schematic + "; not registered");
            return std::nullopt;
        }
        std::string error;
        auto s = decode_schematic(bytes.str(), &error);
        if (!s) {
            warn("register_decoration: rule " + label + ": schematic file " + def.schematic +
                 " is malformed (" + error + "); not registered");
            return std::nullopt;
        }
        def.schematic_data = std::make_shared<const Schematic>(std::move(*s));
    }
    // Supplied and decoded schematics both pass here, and schematic_data is non-null by now. An
    // empty problem text means it is valid.
    if (def.deco_type == DecorationType::Schematic) {
        const std::string problem = validate_schematic(*def.schematic_data);
        if (!problem.empty()) {
            warn("register_decoration: rule " + label + ": " + problem + "; not registered");
            return std::nullopt;
        }
    }
    def.sidelen = std::max(1, def.sidelen);
    decorations_.push_back(std::move(def));
    ++revision_;
    return decorations_.size() - 1;
}

void MapgenRegistry::clear_registered_biomes() {
    biomes_.clear();
    ++revision_;
}

void MapgenRegistry::clear_registered_ores() {
    ores_.clear();
    ++revision_;
}

// The requested ids go with the rules, since the next rule registered takes id 0 again and would
// inherit an old request. notify_flags_ stays as it was.
void MapgenRegistry::clear_registered_decorations() {
    decorations_.clear();
    notify_decos_.clear();
    ++revision_;
}

std::optional<BiomeId> MapgenRegistry::get_biome_id(std::string_view name) const {
    for (size_t i = 0; i < biomes_.size(); ++i)
        if (biomes_[i].name == name) return i;
    return std::nullopt;
}

// An unknown id gives an empty name. The reference points into biomes_, so a later registration or
// clear can invalidate it.
const std::string& MapgenRegistry::get_biome_name(BiomeId id) const {
    static const std::string none;
    return id < biomes_.size() ? biomes_[id].name : none;
}

std::optional<DecorationId> MapgenRegistry::get_decoration_id(std::string_view name) const {
    // Decorations may be unnamed, so an empty name would otherwise match the first of those.
    if (name.empty()) return std::nullopt;
    for (size_t i = 0; i < decorations_.size(); ++i)
        if (decorations_[i].name == name) return i;
    return std::nullopt;
}

// Requests add up: flags and ids join those already held. Ids are not checked against
// decorations_.
void MapgenRegistry::request_gen_notify(uint32_t flags, const std::vector<DecorationId>& ids) {
    notify_flags_ |= flags;
    if (!ids.empty()) notify_flags_ |= GENNOTIFY_DECORATION;
    // Looking in the list before each push also drops repeats within one call: {4, 4} stores 4
    // once.
    for (DecorationId id : ids)
        if (!notifies_decoration(id)) notify_decos_.push_back(id);
    ++revision_;
}

bool MapgenRegistry::notifies_decoration(DecorationId id) const {
    return std::find(notify_decos_.begin(), notify_decos_.end(), id) != notify_decos_.end();
}

}  // namespace tessera
