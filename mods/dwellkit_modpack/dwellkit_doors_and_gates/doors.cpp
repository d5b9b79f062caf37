// The hinged doors, their recipes and older names, and the conversion of older door blocks.
#include <optional>
#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/env/env.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "mods/default/sounds.h"
#include "mods/doors/doors.h"
#include "mods/dwellkit_modpack/dwellkit_doors_and_gates/dwellkit_doors_and_gates.h"

namespace tessera::dwellkit_doors_and_gates {

namespace {

// Selects the material sounds in sounds_of(). The opening and closing sounds are chosen apart from
// it, by the row's `open` and `close`.
enum class Sound { Wood, Glass, Metal };

// One hinged door. `name` feeds the registered kinds, both texture files, the aliases and the
// names to convert, so renaming a row changes them all: "wood_plain" gives
// doors:dwellkit_wood_plain_a, dwellkit_door_wood_plain.png and dwellkit:door_wood_plain_left.
struct DoorRow {
    const char* name;
    const char* description;
    Sound sound;
    const char* open;  // nullptr: the door package's defaults
    const char* close;
    // True switches backface culling on for the door's tile; false leaves the tile's default
    // alone.
    bool backface;
    // True gives the "_a" and "_b" kinds blended transparency, and "_a" a mesh as well.
    bool alpha;
    // Stem of the model files: the kind's suffix and ".obj" are added to it, so both an "_a" and a
    // "_b" file must exist.
    const char* custom_model;  // nullptr: none
};

constexpr const char* DW_OPEN = "dwellkit_door_open";
constexpr const char* DW_CLOSE = "dwellkit_door_close";

// clang-format off
const std::vector<DoorRow>& door_list() {
    static const std::vector<DoorRow> rows = {
        {"wood_plain",      "Plain Wooden Door",                      Sound::Wood,  DW_OPEN, DW_CLOSE, false, false, nullptr},
        {"exterior_fancy",  "Fancy Wood/Glass Door",                  Sound::Wood,  DW_OPEN, DW_CLOSE, true,  true,  "dwellkit_door_fancy"},
        {"french_oak",      "French door, Oak-colored",               Sound::Glass, nullptr, nullptr,  true,  true,  "dwellkit_door_french"},
        {"french_mahogany", "French door, Mahogany-colored",          Sound::Glass, nullptr, nullptr,  true,  true,  "dwellkit_door_french"},
        {"french_white",    "French door, White",                     Sound::Glass, nullptr, nullptr,  true,  true,  "dwellkit_door_french"},
        {"basic_panel",     "Basic white panel Door",                 Sound::Wood,  DW_OPEN, DW_CLOSE, false, false, nullptr},
        {"wrought_iron",    "Wrought Iron Gate/Door",                 Sound::Metal, "doors_steel_door_open", "doors_steel_door_close", true, false, "dwellkit_door_wrought_iron"},
        {"carolina",        "Wooden Carolina door",                   Sound::Wood,  DW_OPEN, DW_CLOSE, true,  true,  nullptr},
        {"woodglass",       "Wooden door with glass insert, type 3",  Sound::Wood,  DW_OPEN, DW_CLOSE, true,  true,  "dwellkit_door_wood_glass_3"},
        {"closet_mahogany", "Mahogany Closet Door",                   Sound::Wood,  nullptr, nullptr,  false, false, "dwellkit_door_closet"},
        {"closet_oak",      "Oak Closet Door",                        Sound::Wood,  nullptr, nullptr,  false, false, "dwellkit_door_closet"},
    };
    return rows;
}
// clang-format on

// Door words of older versions, whose blocks the conversion also looks for.
constexpr const char* kOlderWords[] = {"wood_glass_oak", "wood_glass_white",
                                       "wood_glass_mahogany", "woodglass2", "bedroom"};

NodeSounds sounds_of(Sound s) {
    switch (s) {
        case Sound::Wood: return default_::node_sound_wood_defaults();
        case Sound::Glass: return default_::node_sound_glass_defaults();
        case Sound::Metal: return default_::node_sound_metal_defaults();
    }
    // Reached only with a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new enumerator is not handled.
    return {};
}

// The length test must come first: the subtraction is unsigned and would wrap for an `s` shorter
// than `tail`, and compare() would then throw.
bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// register_doors() builds the old names with this prefix and old_door() cuts it off again, so both
// must use the same one.
constexpr const char* OLD_PREFIX = "dwellkit:door_";

}  // namespace

// Registers every row of door_list() and fills conversion_list_ on the way: 11 rows and 5 older
// words, each with a left and a right name, make 32 entries. It has to run before
// register_conversion(), which hands that list to the load-time action.
void DwellkitDoorsAndGates::register_doors() {
    Registry& reg = server().registry();
    doors::Doors& d = game().get<doors::Doors>();
    // The custom models are used only when this package is present; otherwise the doors keep the
    // meshes they already have.
    const bool remodels = game().has_package("dwellkit_3d_extras");
    for (const DoorRow& row : door_list()) {
        const std::string name = row.name;
        const std::string base = "doors:dwellkit_" + name;
        doors::DoorDef def;
        Tile tile(("dwellkit_door_" + name + ".png").c_str());
        if (row.backface) tile.backface_culling = true;
        def.tiles = {tile};
        def.description = S(row.description);
        def.inventory_image = "dwellkit_door_" + name + "_inv.png";
        def.groups = {{"choppy", 2}, {"oddly_breakable_by_hand", 2}, {"flammable", 2}};
        def.sounds = sounds_of(row.sound);
        // A null pointer leaves the sound that DoorDef starts with.
        if (row.open) def.sound_open = row.open;
        if (row.close) def.sound_close = row.close;
        // Creates the kinds named `base` plus a suffix, so it must come before the overrides
        // below, which change those kinds.
        d.register_("dwellkit_" + name, def);

        // Only the closed kinds are drawn again; "_c" and "_d" keep the door package's look.
        if (row.alpha) {
            // The mesh set here gives way to a custom model, whose override runs later. Moving
            // this block below that one would undo the custom "_a" mesh of the rows that have
            // both.
            reg.override_node(base + "_a", [](NodeDef& k) {
                k.use_texture_alpha = "blend";
                k.mesh = "door_a.obj";
            });
            reg.override_node(base + "_b", [](NodeDef& k) { k.use_texture_alpha = "blend"; });
        }
        // With the package present, exterior_fancy_a gets dwellkit_door_fancy_a.obj and
        // exterior_fancy_b gets dwellkit_door_fancy_b.obj. This does not depend on `alpha`: the
        // closet doors have a model but no blending.
        if (row.custom_model && remodels)
            for (const std::string suffix : {"_a", "_b"})
                reg.override_node(base + suffix, [&](NodeDef& k) {
                    k.mesh = std::string(row.custom_model) + suffix + ".obj";
                });

        conversion_list_.push_back(OLD_PREFIX + name + "_left");
        conversion_list_.push_back(OLD_PREFIX + name + "_right");
        // Lets the shorter name work too: doors:wood_plain_a leads to doors:dwellkit_wood_plain_a.
        // Only the "_a" and "_b" kinds get such a name.
        reg.register_alias("doors:" + name + "_a", base + "_a");
        reg.register_alias("doors:" + name + "_b", base + "_b");
    }
    // These words have no row of their own. Their blocks convert through the aliases made in
    // register_aliases(): dwellkit:door_bedroom_left is looked up as doors:dwellkit_bedroom_b,
    // which leads to doors:dwellkit_basic_panel_b. A word added here needs a pair there, or its
    // blocks stay as they are.
    for (const char* word : kOlderWords) {
        conversion_list_.push_back(OLD_PREFIX + std::string(word) + "_left");
        conversion_list_.push_back(OLD_PREFIX + std::string(word) + "_right");
    }
}

// Maps older names to current kinds. The last table does more than rename: old_door() builds its
// targets from the old word, and for words without a door row the "doors:dwellkit_" aliases made
// there are what it finds.
void DwellkitDoorsAndGates::register_aliases() {
    Registry& reg = server().registry();
    for (const std::string kind : {"barbed_wire", "chainlink", "picket"})
        for (const std::string state : {"_open", "_closed"})
            reg.register_alias("dwellkit:fence_" + kind + "_gate" + state,
                               "dwellkit:gate_" + kind + state);
    // The white gate needs its own loop because its colour follows "gate" in the old name and
    // "picket" in the new one: fence_picket_gate_white_open becomes gate_picket_white_open.
    for (const std::string state : {"_open", "_closed"})
        reg.register_alias("dwellkit:fence_picket_gate_white" + state,
                           "dwellkit:gate_picket_white" + state);
    // The paper door is one node whose mesh and boxes reach through two cells, so the old lower
    // half becomes the door and the old upper half becomes air.
    reg.register_alias("dwellkit:jpn_door_top", "air");
    reg.register_alias("dwellkit:jpn_door_top_open", "air");
    reg.register_alias("dwellkit:jpn_door_bottom", "dwellkit:door_japanese_closed");
    reg.register_alias("dwellkit:jpn_door_bottom_open", "dwellkit:door_japanese_open");
    reg.register_alias("dwellkit:door_glass_right", "doors:door_glass_b");
    reg.register_alias("dwellkit:door_glass_left", "doors:door_glass_a");

    // clang-format off
    static const std::pair<const char*, const char*> kOlderDoors[] = {
        {"wood_glass_oak",      "french_oak"},
        {"wood_glass_white",    "french_white"},
        {"wood_glass_mahogany", "french_mahogany"},
        {"woodglass2",          "carolina"},
        {"bedroom",             "basic_panel"},
    };
    // clang-format on
    for (const auto& [older, current] : kOlderDoors)
        for (const std::string prefix : {"doors:", "doors:dwellkit_"})
            for (const std::string suffix : {"_a", "_b"})
                reg.register_alias(prefix + older + suffix,
                                   "doors:dwellkit_" + std::string(current) + suffix);
}

// A number after an output name is how many the recipe yields, and "" is a grid cell that must
// stay empty.
void DwellkitDoorsAndGates::register_recipes() {
    Crafting& c = server().crafting();
    const std::string w = "group:wood", g = "default:glass", st = "group:stick";
    const std::string steel = "default:steel_ingot", iron = "default:iron_lump";
    const std::string brass = "vuviv_irozudedo:brass_ingot", pole = "dwellkit:pole_wrought_iron";
    c.register_shaped("doors:dwellkit_wood_plain 2", {{w, w, ""}, {w, w, steel}, {w, w, ""}});
    c.register_shaped("doors:dwellkit_exterior_fancy 2", {{w, g}, {w, w}, {w, w}});
    c.register_shaped("doors:dwellkit_french_oak 2", {{g, w}, {w, g}, {g, w}});
    // The mirror image of the pattern above, so glass and wood may alternate from either side.
    c.register_shaped("doors:dwellkit_french_oak 2", {{w, g}, {g, w}, {w, g}});
    const std::string oak = "doors:dwellkit_french_oak";
    // Two oak doors go in and two coloured ones come out, so dyeing neither gains nor loses doors.
    c.register_shapeless("doors:dwellkit_french_mahogany 2", {"dye:brown", oak, oak});
    c.register_shapeless("doors:dwellkit_french_white 2", {"dye:white", oak, oak});
    c.register_shaped("doors:dwellkit_closet_oak 2", {{"", st, st}, {steel, st, st}, {"", st, st}});
    const std::string closet = "doors:dwellkit_closet_oak";
    c.register_shapeless("doors:dwellkit_closet_mahogany 2", {closet, closet, "dye:brown"});
    c.register_shaped("doors:dwellkit_wrought_iron 2", {{pole, iron}, {pole, iron}, {pole, iron}});
    // Consumes one plain door for one panel door, unlike the dyed French and closet doors, which
    // are made in pairs.
    c.register_shaped("doors:dwellkit_basic_panel",
                      {{"dye:white", "dye:white", ""},
                       {"doors:dwellkit_wood_plain", brass, ""},
                       {"", "", ""}});
    c.register_shaped("doors:dwellkit_woodglass", {{w, g, ""}, {w, g, brass}, {w, w, ""}});
    c.register_shaped("doors:dwellkit_carolina", {{g, g, ""}, {w, w, iron}, {w, w, ""}});
    c.register_shaped("dwellkit:door_japanese_closed",
                      {{"dwellkit:japanese_wall_top"}, {"dwellkit:japanese_wall_bottom"}});
    const std::string plain = "doors:dwellkit_wood_plain", panel = "doors:dwellkit_basic_panel";
    // Each full door yields two half doors, so two make four.
    c.register_shapeless("dwellkit:gate_half_door_closed 4", {plain, plain});
    c.register_shapeless("dwellkit:gate_half_door_white_closed 4", {panel, panel});
    // Fence and gate turn into each other one for one. The two yields must stay equal, or crafting
    // back and forth would create items from nothing.
    for (const std::string kind : {"picket_white", "picket", "barbed_wire", "chainlink"}) {
        c.register_shapeless("dwellkit:gate_" + kind + "_closed", {"dwellkit:fence_" + kind});
        c.register_shapeless("dwellkit:fence_" + kind, {"dwellkit:gate_" + kind + "_closed"});
    }
}

// Names must be in conversion_list_ before this runs, since the action is registered with the list
// as it stands here.
void DwellkitDoorsAndGates::register_conversion() {
    LoadAction lbm;
    lbm.name = "dwellkit:convert_doors_3";
    lbm.label = "convert the family's older doors";
    lbm.nodenames = conversion_list_;
    lbm.action = [this](Pos pos, const Node& node, double) { convert_door(pos, node); };
    server().env().register_lbm(std::move(lbm));
}

// Works out what an old block name turns into, or returns null if the name does not have the old
// form or its target is not registered. The pointer leads into old_doors_ and stays good while
// other names are added, but not past a registry change, which empties the map; use it at once and
// do not store it.
const DwellkitDoorsAndGates::OldDoor* DwellkitDoorsAndGates::old_door(const std::string& old) {
    const Registry& reg = server().registry();
    // Kinds and aliases registered since make the answers stale.
    if (reg.revision() != converted_revision_) {
        // Both caches depend on the registry, and both are emptied here alone. convert_door()
        // therefore has to call this method before it asks upper_is_free().
        old_doors_.clear();
        upper_free_.clear();
        converted_revision_ = reg.revision();
    }
    if (auto it = old_doors_.find(old); it != old_doors_.end()) return &it->second;
    const bool right = ends_with(old, "_right");
    // The lengths of "_right" and "_left".
    const size_t tail = right ? 6 : 5;
    const std::string prefix = OLD_PREFIX;
    // The length test keeps prefix and ending from sharing an underscore. "dwellkit:door_left" has
    // 18 characters, starts with the prefix and ends with "_left", but 14 + 5 = 19 are needed;
    // without the test the length passed to substr() below would wrap.
    if (old.rfind(prefix, 0) != 0 || old.size() < prefix.size() + tail ||
        !(right || ends_with(old, "_left")))
        return nullptr;
    // For dwellkit:door_wood_plain_left this takes 29 - 14 - 5 = 10 characters, "wood_plain". A
    // left door becomes the "_b" kind and a right one "_a".
    const std::string word = old.substr(prefix.size(), old.size() - prefix.size() - tail);
    const std::string target = "doors:dwellkit_" + word + (right ? "_a" : "_b");
    const std::optional<ContentId> id = reg.find_id(target);
    // Failures are not cached, so an unknown target is looked up again for each such block.
    if (!id) return nullptr;
    return &old_doors_.emplace(old, OldDoor{*id, "Want to replace " + old + " with " + target})
                .first->second;
}

// Whether the cell above an old door may take the hidden block: air, the hidden block or a
// name no kind carries (the old door's upper part), never a player's block.
bool DwellkitDoorsAndGates::upper_is_free(ContentId id) {
    // Grows the table on demand; the new entries are 0, which means the registry has yet to be
    // asked about that id.
    if (id >= upper_free_.size()) upper_free_.resize(size_t(id) + 1, 0);
    if (upper_free_[id] == 0) {
        const Registry& reg = server().registry();
        const std::string& name = reg.name_of(id);
        // CONTENT_IGNORE is kept out explicitly: it says the cell's content is unknown, so nothing
        // may be written there.
        const bool free = id == CONTENT_AIR || name == "doors:hidden" ||
                          (id != CONTENT_IGNORE && !reg.find_node(name));
        upper_free_[id] = free ? 1 : 2;
    }
    return upper_free_[id] == 1;
}

// Older doors counted their facing the other way round and kept an upper block of their own.
// Each old name's new kind and console line are worked out once: a section of old doors is
// converted in one step.
void DwellkitDoorsAndGates::convert_door(Pos pos, const Node& node) {
    Server& s = server();
    World& w = s.world();
    const OldDoor* door = old_door(node.name);
    if (!door) return;
    // A half turn: 0, 1, 2, 3 become 2, 3, 0, 1. The remainder also drops anything above the four
    // facings, so 5 becomes 3. The sum is an int and cannot overflow the byte.
    const uint8_t facing = static_cast<uint8_t>((node.param2 + 2) % 4);

    s.log().print(door->line);
    // A swap: no callbacks, the cell's light byte and (absent) metadata kept.
    w.set_raw(pos, MapNode{door->kind, node.param1, facing});

    const Pos above = pos.above();
    MapNode up = w.get_raw(above);
    // The cell above may lie in a part of the map that is not loaded yet. `up` is a copy, so it
    // has to be read again after loading. If it is still CONTENT_IGNORE, upper_is_free() refuses
    // it and the warning is logged; the door below has been converted by then and stays so.
    if (up.id == CONTENT_IGNORE) {
        s.emerge_cell(above);
        up = w.get_raw(above);
    }
    // The cell keeps its light byte: lit as the old upper part was, it needs no light pass.
    if (!upper_is_free(up.id) || !w.set_node(above, Node{"doors:hidden", up.param1, 0}))
        s.log().warning("Converted door at " + pos_to_string(pos) + " left the cell above (" +
                        s.registry().name_of(up.id) + ") as it was");
}

}  // namespace tessera::dwellkit_doors_and_gates
