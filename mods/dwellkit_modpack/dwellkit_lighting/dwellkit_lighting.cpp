// Loading the lighting package: the lamps, the recipes, the aliases of older and word names, and
// the run-once conversions of the older per-colour lamps.
#include "mods/dwellkit_modpack/dwellkit_lighting/dwellkit_lighting.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/env/env.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/palettor/palettor.h"

namespace tessera::dwellkit_lighting {

namespace {

// Matches anywhere in the name, so the parts passed in have to be distinctive enough not to turn
// up inside another word.
bool has(const std::string& name, const char* part) {
    return name.find(part) != std::string::npos;
}

}  // namespace

// Dividing by 4 drops the turn around the axis and leaves the axis itself: 9 gives axis 2 and so
// side 4. Values from 24 up lie outside the table and get side 1.
int glowlight_wall_side(int old_param2) {
    constexpr std::array<int, 6> BY_AXIS = {1, 5, 4, 3, 2, 0};
    const int axis = old_param2 / 4;
    return axis < 6 ? BY_AXIS[axis] : 1;
}

// The remainder keeps the low five bits and ignores what is stored above them: 34 gives facing 2
// and side 2. Facings 4 to 31 have no entry and get side 3.
int desk_lamp_wall_side(int old_param2) {
    constexpr std::array<int, 4> BY_FACING = {3, 4, 2, 5};
    const int f = old_param2 % 32;
    return f < 4 ? BY_FACING[f] : 3;
}

// register_fixed_candles() is absent from this list because register_fixed() calls it; adding it
// here would register the candles twice.
void DwellkitLighting::load() {
    register_glowlights();
    register_mesh_lamps();
    register_lanterns();
    register_coloured_lamps();
    register_on_off();
    register_fixed();
    register_recipes();
    register_aliases();
    register_conversions();
}

void DwellkitLighting::register_recipes() {
    Crafting& c = server().crafting();
    palettor::Palettor& pal = game().get<palettor::Palettor>();
    // Adds the recipe that dyes a piece, one neutral piece beside one dye. Output and neutral
    // piece are the same item, so only the colour differs. The palette names must agree with those
    // the conversions look up: "extended" for standing and table lamps, "wallmounted" for
    // glowlights and desk lamps.
    const auto colouring = [&pal](const std::string& piece, const std::string& palette) {
        palettor::ColorCraft cc;
        cc.output = cc.neutral_node = piece;
        cc.palette = palette;
        cc.recipe = {"NEUTRAL_NODE", "MAIN_DYE"};
        pal.register_color_craft(cc);
    };
    const std::string steel = "default:steel_ingot", iron = "default:iron_lump",
                      torch = "default:torch", glass = "default:glass",
                      brass = "vuviv_irozudedo:brass_ingot",
                      link_s = "vuviv_irozudedo:chainlink_steel",
                      link_b = "vuviv_irozudedo:chainlink_brass", string = "farming:string",
                      paraffin = "vuviv_irozudedo:paraffin",
                      crystal = "vuviv_irozudedo:energy_crystal_simple",
                      plastic = "vuviv_irozudedo:plastic_sheet", stick = "group:stick",
                      large = "dwellkit:lattice_lantern_large",
                      small = "dwellkit:lattice_lantern_small", half = "dwellkit:glowlight_half",
                      quarter = "dwellkit:glowlight_quarter",
                      cube = "dwellkit:glowlight_small_cube", oil = "vuviv_irozudedo:oil_extract";
    // clang-format off
    c.register_shaped("dwellkit:chain_steel_top",   {{steel}, {link_s}});
    c.register_shaped("dwellkit:chandelier_steel",  {{"", link_s, ""}, {torch, link_s, torch}, {steel, steel, steel}});
    c.register_shaped("dwellkit:chain_brass_top",   {{brass}, {link_b}});
    c.register_shaped("dwellkit:chandelier_brass",  {{"", link_b, ""}, {torch, link_b, torch}, {brass, brass, brass}});
    // A number after the item name is the count one craft yields, here four thin candles. Where
    // the name comes from a variable, the space in the appended text, as in " 2", keeps name and
    // count apart.
    c.register_shaped("dwellkit:candle_thin 4",     {{string}, {paraffin}});
    c.register_shaped("dwellkit:candle 2",          {{string}, {paraffin}, {paraffin}});
    c.register_shaped("dwellkit:wall_sconce 2",     {{iron, "", ""}, {iron, "dwellkit:candle", ""}, {iron, "", ""}});
    c.register_shaped("dwellkit:candlestick_wrought_iron", {{""}, {"dwellkit:candle_thin"}, {iron}});
    c.register_shaped("dwellkit:candlestick_brass", {{""}, {"dwellkit:candle_thin"}, {brass}});
    c.register_shaped("dwellkit:oil_lamp",          {{"", "vessels:glass_bottle", ""}, {"", string, ""}, {steel, oil, steel}});
    c.register_shaped("dwellkit:oil_lamp_tabletop", {{"", "vessels:glass_bottle", ""}, {"", string, ""}, {iron, oil, iron}});
    c.register_shaped("dwellkit:ground_lantern",    {{iron, iron, iron}, {iron, torch, iron}, {"", iron, ""}});
    c.register_shaped(large + " 2",                 {{"dye:black", "dye:yellow", "dye:black"}, {stick, "building_blocks:woodglass", stick}, {stick, crystal, stick}});
    // This recipe and the next undo each other: one large lantern gives eight small ones, and
    // eight small ones give one large. Changing one count alone would let players gain or lose
    // lanterns by crafting back and forth.
    c.register_shaped(small + " 8",                 {{large}});
    c.register_shapeless(large,                     {small, small, small, small, small, small, small, small});
    c.register_shaped(half + " 6",                  {{glass, crystal, glass}});
    // Four cubes make one half, and the cube recipe further down returns four cubes for a half, so
    // the two counts belong together.
    c.register_shaped(half,                         {{cube, cube}, {cube, cube}});
    c.register_shapeless(half,                      {quarter, quarter});
    colouring(half, "wallmounted");
    // Three halves give six quarters, the same rate as the two quarters that make a half above.
    c.register_shaped(quarter + " 6",               {{half, half, half}});
    colouring(quarter, "wallmounted");
    c.register_shaped(cube + " 8",                  {{"dye:white"}, {glass}, {crystal}});
    c.register_shaped(cube + " 4",                  {{half}});
    colouring(cube, "wallmounted");
    c.register_shaped("dwellkit:plasma_lamp",       {{"", glass, ""}, {glass, crystal, glass}, {"", glass, ""}});
    // The output is an alias: register_aliases() maps "dwellkit:plasma_ball" to the "_on" kind, so
    // the crafted ball is a lit one.
    c.register_shaped("dwellkit:plasma_ball 2",     {{"", glass, ""}, {glass, "default:copper_ingot", glass}, {plastic, crystal, plastic}});
    c.register_shaped("dwellkit:desk_lamp 2",       {{"", steel, cube}, {"", "vuviv_irozudedo:steel_strip", ""}, {plastic, "vuviv_irozudedo:copper_wire", plastic}});
    colouring("dwellkit:desk_lamp", "wallmounted");
    c.register_shaped("dwellkit:hanging_lantern 2", {{iron, iron, ""}, {iron, large, ""}, {iron, "", ""}});
    c.register_shaped("dwellkit:ceiling_lantern 2", {{iron, iron, iron}, {iron, large, iron}, {"", iron, ""}});
    c.register_shaped("dwellkit:wall_lamp 2",       {{"", large, ""}, {iron, stick, ""}, {iron, stick, ""}});
    c.register_shaped("dwellkit:ceiling_lamp",      {{"", brass, ""}, {"", link_b, ""}, {glass, cube, glass}});
    c.register_shaped("dwellkit:standing_lamp_hi",  {{"dwellkit:table_lamp_hi"}, {stick}, {stick}});
    colouring("dwellkit:standing_lamp_hi", "extended");
    c.register_fuel("dwellkit:table_lamp_hi", 10);
    c.register_shaped("dwellkit:table_lamp_hi",     {{"wool:white", torch, "wool:white"}, {"", stick, ""}, {"", "stairs:slab_wood", ""}});
    colouring("dwellkit:table_lamp_hi", "extended");
    // clang-format on
}

void DwellkitLighting::register_aliases() {
    Registry& reg = server().registry();
    reg.register_alias("chains:chain_top", "dwellkit:chain_steel_top");
    reg.register_alias("chains:chain_top_brass", "dwellkit:chain_brass_top");
    reg.register_alias("chains:chandelier", "dwellkit:chandelier_steel");
    reg.register_alias("chains:chandelier_steel", "dwellkit:chandelier_steel");
    reg.register_alias("chains:chandelier_brass", "dwellkit:chandelier_brass");
    // A kind's name without a level stands for full brightness. The word loop below registers the
    // "_max" names again with the same target, so level 14 has to stay the same in both places.
    for (const std::string& kind : dimmable_kinds()) {
        reg.register_alias("dwellkit:" + kind, "dwellkit:" + kind + "_14");
        reg.register_alias("dwellkit:" + kind + "_max", "dwellkit:" + kind + "_14");
    }
    reg.register_alias("3vodoruvuze:table_lamp", "dwellkit:table_lamp_14");
    reg.register_alias("3vodoruvuze:table_lamp_max", "dwellkit:table_lamp_14");
    reg.register_alias("3vodoruvuze:torch_wall", "dwellkit:torch_wall");
    reg.register_alias("torch_wall", "dwellkit:torch_wall");
    reg.register_alias("dwellkit:plasma_ball", "dwellkit:plasma_ball_on");
    reg.register_alias("dwellkit:wall_lamp", "dwellkit:wall_lamp_on");
    // Rope lights exist as "_on" and "_off" rather than by number, so the two ends of the level
    // scale are mapped onto those states.
    for (const std::string rope : {"rope_light_on_floor", "rope_light_on_ceiling"}) {
        reg.register_alias("dwellkit:" + rope + "_0", "dwellkit:" + rope + "_off");
        reg.register_alias("dwellkit:" + rope + "_14", "dwellkit:" + rope + "_on");
    }
    std::vector<std::string> ladder;
    for (const std::string& kind : dimmable_kinds()) ladder.push_back("dwellkit:" + kind);
    for (const char* kind : {"plasma_ball", "rope_light_on_floor", "rope_light_on_ceiling"})
        ladder.push_back(std::string("dwellkit:") + kind);
    ladder.push_back("3vodoruvuze:table_lamp");
    // Each word is paired with each name in the ladder. "on" and "max" both stand for 14, so two
    // aliases of a lamp can share one target.
    for (const auto& [word, level] : word_to_bright)
        for (const std::string& name : ladder) {
            // The 3vodoruvuze lamp has no kind of its own, so its names lead straight to the
            // dwellkit lamp: "3vodoruvuze:table_lamp_med" becomes "dwellkit:table_lamp_7".
            const std::string target =
                name == "3vodoruvuze:table_lamp" ? "dwellkit:table_lamp" : name;
            reg.register_alias(name + "_" + word, target + "_" + std::to_string(level));
        }
}

void DwellkitLighting::register_conversions() {
    // Assigning the list, not appending to it, gives the loops below a fresh start. Six glowlight
    // names stand here, and the loops add 5 powers x 6 colours x 2 kinds = 60 lamp names, such as
    // "dwellkit:table_lamp_white_off", which makes 66.
    old_static_nodes = {
        "dwellkit:glowlight_quarter_white",    "dwellkit:glowlight_quarter_yellow",
        "dwellkit:glowlight_half_white",       "dwellkit:glowlight_half_yellow",
        "dwellkit:glowlight_small_cube_white", "dwellkit:glowlight_small_cube_yellow"};
    for (const char* power : {"off", "low", "med", "hi", "max"})
        for (const char* colour : {"white", "blue", "green", "pink", "red", "violet"})
            for (const char* kind : {"table_lamp_", "standing_lamp_"})
                old_static_nodes.push_back(std::string("dwellkit:") + kind + colour + "_" + power);
    old_static_desk_lamps = {"dwellkit:desk_lamp_red", "dwellkit:desk_lamp_blue",
                             "dwellkit:desk_lamp_green", "dwellkit:desk_lamp_violet"};
    Env& env = server().env();
    // The action captures `this` and uses the caches in this object, so the package must live as
    // long as the environment may run the action. The same holds for the desk lamp action below.
    env.register_lbm({.name = "dwellkit:convert_lighting",
                      .label = "Convert the older lamps",
                      .nodenames = old_static_nodes,
                      .action = [this](Pos p, const Node& n, double) { convert_lighting(p, n); }});
    env.register_lbm({.name = "dwellkit:convert_desk_lamps",
                      .label = "Convert the older desk lamps",
                      .nodenames = old_static_desk_lamps,
                      .action = [this](Pos p, const Node& n, double) { convert_desk_lamp(p, n); }});
}

// Both caches are emptied together, so a pointer returned by converted() or converted_desk_lamp()
// must not be kept past a later lookup, which may find a newer registry revision. Adding entries
// alone does no harm, because an unordered_map doesn't move its elements.
void DwellkitLighting::forget_stale_conversions() {
    // Kinds and aliases registered since may change the answers.
    const uint64_t now = server().registry().revision();
    if (now == converted_revision_) return;
    converted_.clear();
    converted_desks_.clear();
    converted_revision_ = now;
}

// Derives the new kind, dye and palette index from parts of the old name.
// "dwellkit:table_lamp_blue_low" gives the target "dwellkit:table_lamp_low", which is then
// resolved through the aliases, the dye "palettor:blue" and `lamp` set. Returns null for a name
// that contains none of the known pieces.
const DwellkitLighting::Converted* DwellkitLighting::converted(const std::string& name) {
    forget_stale_conversions();
    auto it = converted_.find(name);
    // An entry without a value means the name was examined before and has no conversion, so it is
    // not worked out again.
    if (it != converted_.end()) return it->second ? &*it->second : nullptr;
    std::string target;
    if (has(name, "small_cube"))
        target = "dwellkit:glowlight_small_cube";
    else if (has(name, "glowlight_half"))
        target = "dwellkit:glowlight_half";
    else if (has(name, "glowlight_quarter"))
        target = "dwellkit:glowlight_quarter";
    const bool lamp = has(name, "standing_lamp") || has(name, "table_lamp");
    if (lamp) {
        target = has(name, "standing_lamp") ? "dwellkit:standing_lamp" : "dwellkit:table_lamp";
        // The leading underscore matters: a bare "hi" would also match inside "white". A lamp name
        // with none of these words keeps the bare target, which stands for level 14 through the
        // aliases.
        for (const char* word : {"_off", "_low", "_med", "_hi", "_max"})
            if (has(name, word)) {
                target += word;
                break;
            }
    }
    if (target.empty()) {
        converted_.emplace(name, std::nullopt);
        return nullptr;
    }
    // White is the starting value and is missing from the search list, so "_white" names and names
    // without a known colour both end up white.
    std::string colour = "white";
    for (const char* c : {"red", "pink", "green", "blue", "yellow", "violet"})
        if (has(name, c)) {
            colour = c;
            break;
        }
    Converted to;
    to.target = server().registry().resolve(target);
    // May stay empty when the resolved name is not registered; replace() then writes by name.
    to.kind = server().registry().find_id(to.target);
    to.dye = "palettor:" + colour;
    // The index is only meaningful within the palette it was looked up in, so this choice has to
    // match the way convert_lighting() builds the orientation byte: whole byte for lamps, colour
    // plus wall side for the others.
    const std::optional<palettor::PaletteIndex> at =
        game().get<palettor::Palettor>().getpaletteidx(to.dye, lamp ? "extended" : "wallmounted");
    // A dye the palette doesn't hold gives index 0, and the block is still converted.
    to.colour = at ? at->index : 0;
    to.lamp = lamp;
    // The pointer refers to the entry inside the map, since the local `to` has been moved from and
    // ends with this call.
    return &*converted_.emplace(name, std::move(to)).first->second;
}

const DwellkitLighting::Converted* DwellkitLighting::converted_desk_lamp(const std::string& name) {
    forget_stale_conversions();
    auto it = converted_desks_.find(name);
    if (it != converted_desks_.end()) return it->second ? &*it->second : nullptr;
    // The search covers the last eight characters, so that it finds the underscore before the
    // colour and not the one in "desk_lamp". "dwellkit:desk_lamp_red" has 22 characters: the
    // search starts at 14, just past the underscore at 13, finds the one at 18 and yields "red". A
    // colour word longer than seven letters would put its underscore out of reach.
    const size_t from = name.size() >= 8 ? name.size() - 8 : 0;
    const size_t at = name.find('_', from);
    if (at == std::string::npos) {
        converted_desks_.emplace(name, std::nullopt);
        return nullptr;
    }
    std::string colour = name.substr(at + 1);
    // Desk lamps take other dyes for these two words than converted() does, which keeps "green"
    // and "violet" as they are.
    if (colour == "green") colour = "medium_green";
    if (colour == "violet") colour = "magenta";
    Converted to;
    to.target = server().registry().resolve("dwellkit:desk_lamp");
    to.kind = server().registry().find_id(to.target);
    to.dye = "palettor:" + colour;
    const std::optional<palettor::PaletteIndex> idx =
        game().get<palettor::Palettor>().getpaletteidx(to.dye, "wallmounted");
    // `lamp` stays false, so the block gets a wall side in its orientation byte and no "palette"
    // entry in its metadata.
    to.colour = idx ? idx->index : 0;
    return &*converted_desks_.emplace(name, std::move(to)).first->second;
}

// A whole block write, as setting a block by name does (the old kind's callbacks, the cell's
// metadata and timer cleared, the light byte 0, the new kind's on_construct), without looking
// the new kind up by name for every block.
void DwellkitLighting::replace(Pos pos, const Converted& to, uint8_t param2) {
    World& w = server().world();
    if (!to.kind) {
        w.set_node(pos, Node{to.target, 0, param2});  // refused, with its warning
    } else {
        // Read before the write, because after_destruct is handed the old block once it is gone
        // from the world.
        const MapNode old = w.get_raw(pos);
        const Registry& reg = server().registry();
        const NodeDef& old_def = reg.node(old.id);
        // Runs while the old block and its metadata are still in place, so the callback can read
        // them; clearing the metadata first would leave it nothing to look at.
        if (old_def.on_destruct) old_def.on_destruct(pos);
        w.remove_meta_and_timer(pos);
        // after_destruct and on_construct run only when the write is accepted, so neither sees a
        // change that did not happen.
        if (w.set_raw(pos, MapNode{*to.kind, 0, param2})) {
            if (old_def.after_destruct) old_def.after_destruct(pos, w.to_node(old));
            const NodeDef& def = reg.node(*to.kind);
            if (def.on_construct) def.on_construct(pos);
        }
    }
    // The dye is stored last: the clearing above would remove it, and on_construct could overwrite
    // it if it ran afterwards.
    NodeMeta& meta = w.get_meta(pos);
    meta.set_string("dye", to.dye);
    if (to.lamp) meta.set_string("palette", "ext");
}

void DwellkitLighting::convert_lighting(Pos pos, const Node& node) {
    const Converted* to = converted(node.name);
    if (!to) return;
    // A lamp uses the whole byte for its colour. A glowlight adds its wall side, 0 to 5, to the
    // colour index, so the two can be told apart again only if the indices in the "wallmounted"
    // palette leave room for those values.
    const int param2 = to->colour + (to->lamp ? 0 : glowlight_wall_side(node.param2));
    replace(pos, *to, uint8_t(param2));
}

void DwellkitLighting::convert_desk_lamp(Pos pos, const Node& node) {
    const Converted* to = converted_desk_lamp(node.name);
    // A name without a readable colour leaves the block as it stands.
    if (!to) return;
    replace(pos, *to, uint8_t(to->colour + desk_lamp_wall_side(node.param2)));
}

}  // namespace tessera::dwellkit_lighting
