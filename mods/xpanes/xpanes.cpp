/*
 * Registers each pane material as two blocks, a flat sheet and a connected post with arms, and
 * keeps every pane in the form its neighbours call for. `load` installs the callbacks, registers
 * the table of materials and then the steel-bar door and trapdoor. At run time the callbacks lead
 * to `update_pane`, which collects the joining directions as bits, lets `choose` turn them into a
 * kind and a facing, and swaps the block if either differs. The two forms are tied together by
 * name alone: the flat one is the connected name plus `FLAT`.
 */
#include "mods/xpanes/xpanes.h"

#include <array>
#include <string_view>
#include <utility>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/env/env.h"
#include "engine/server/callbacks.h"
#include "engine/server/server.h"
#include "engine/world/node_shape.h"
#include "engine/world/world.h"
#include "engine/host/game.h"
#include "mods/default/default.h"
#include "mods/doors/doors.h"

namespace tessera::xpanes {

namespace {

// A block is 1 wide and centred on 0, so a sheet reaches from -1/32 to 1/32 and is 1/16 thick.
constexpr double T = 1.0 / 32;  // half a sheet's thickness

// Neighbours numbered as facings: 0 is +z, 1 +x, 2 -z, 3 -x.
constexpr std::array<Pos, 4> kDirs{Pos{0, 0, 1}, Pos{1, 0, 0}, Pos{0, 0, -1}, Pos{-1, 0, 0}};

// Registration appends this suffix and `update_pane` strips it to find the connected kind, so both
// must use the same text.
constexpr std::string_view FLAT = "_flat";

bool ends_with(std::string_view s, std::string_view tail) {
    // The length is compared first because the subtraction is unsigned and would wrap round for a
    // string shorter than the tail.
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// The post is drawn at all times and each arm only towards a side that connects. Front is -z and
// back is +z; every arm starts at the post's surface, T from the centre, so the boxes touch
// without overlapping.
NodeBox post_and_arms() {
    NodeBox b;
    b.type = "connected";
    b.fixed = {{-T, -0.5, -T, T, 0.5, T}};
    b.connected["connect_front"] = {{-T, -0.5, -0.5, T, 0.5, -T}};
    b.connected["connect_left"] = {{-0.5, -0.5, -T, -T, 0.5, T}};
    b.connected["connect_back"] = {{-T, -0.5, T, T, 0.5, 0.5}};
    b.connected["connect_right"] = {{T, -0.5, -T, 0.5, 0.5, T}};
    return b;
}

// Unturned, at facing 0, the sheet spans x and is thin in z. The facings in `choose` rely on this:
// 0 and 2 run along x, 1 and 3 along z.
NodeBox sheet() {
    NodeBox b;
    b.type = "fixed";
    b.fixed = {{-0.5, -0.5, -T, 0.5, 0.5, T}};
    return b;
}

// What both kinds share.
NodeDef common(const PaneDef& def) {
    NodeDef n;
    n.description = def.description;
    n.drawtype = "nodebox";
    n.paramtype = "light";
    n.sunlight_propagates = true;
    n.is_ground_content = false;
    n.sounds = def.sounds;
    n.use_texture_alpha = def.use_texture_alpha ? "blend" : "clip";
    // The groups must be present here; `register_pane` checks that before it calls this.
    n.groups = *def.groups;
    // Set after the caller's groups are copied, so it overrides a "pane" value among them. The
    // shape rule, the load-time action and the connection list all recognise panes by this group.
    n.groups["pane"] = 1;
    return n;
}

// The kind and facing the rule gives a pane whose joining directions are `joins` (bits by
// direction); `current` is its orientation byte now.
std::pair<bool, int> choose(unsigned joins, int current) {
    // Directions are visited in rising order, so `last` ends as the highest one that joins.
    int count = 0, last = -1;
    for (int d = 0; d < 4; ++d)
        if (joins & (1u << d)) {
            ++count;
            last = d;
        }
    if (count == 0) return {true, current};
    // The sheet is turned to run towards its one neighbour: +x (1) gives facing 2, along x, and +z
    // (0) gives 1, along z.
    if (count == 1) return {true, (last + 1) % 4};
    // Two neighbours fit a flat sheet only when they are opposite. Bits 0 and 2 are the z pair,
    // whose last is 2, giving facing 3; bits 1 and 3 are the x pair, giving (3 + 1) % 4 = 0.
    if (count == 2 && (joins == 0b0101 || joins == 0b1010)) return {true, (last + 1) % 4};
    return {false, 0};
}

// The sounds are held as a function, so they are built when `load` runs and not while the static
// table is being initialised.
struct PaneRow {
    const char* name;
    const char* description;
    const char* face;
    const char* edge;
    NodeSounds (*sounds)();
    Groups groups;
    const char* material;
};

// clang-format off
// name             description            face texture                  edge texture                 sounds                                groups                                                          material
const PaneRow kPanes[] = {
    {"pane",          "Glass Pane",          "default_glass.png",          "xpanes_edge.png",           default_::node_sound_glass_defaults, {{"snappy", 2}, {"cracky", 3}, {"oddly_breakable_by_hand", 3}}, "default:glass"},
    {"obsidian_pane", "Obsidian Glass Pane", "default_obsidian_glass.png", "xpanes_edge_obsidian.png",  default_::node_sound_glass_defaults, {{"snappy", 2}, {"cracky", 3}},                                 "default:obsidian_glass"},
    {"bar",           "Steel Bars",          "xpanes_bar.png",             "xpanes_bar_top.png",        default_::node_sound_metal_defaults, {{"cracky", 2}},                                                "default:steel_ingot"},
};
// clang-format on

}  // namespace

void Xpanes::load() {
    register_rule();
    for (const PaneRow& row : kPanes) {
        PaneDef def;
        def.description = S(row.description);
        // `register_pane` insists on three entries but reads only the first and the third, so the
        // middle one is a blank that keeps the edge in its place.
        def.textures = {row.face, "", row.edge};
        def.inventory_image = def.wield_image = row.face;
        def.sounds = row.sounds();
        def.groups = row.groups;
        def.recipe = {{row.material, row.material, row.material},
                      {row.material, row.material, row.material}};
        register_pane(row.name, def);
    }
    register_bar_door();
}

void Xpanes::register_pane(const std::string& name, const PaneDef& def) {
    Server& s = server();
    Registry& reg = s.registry();
    const std::string connected = "xpanes:" + name;
    const std::string flat = connected + std::string(FLAT);
    // Tests run in this order and the first failure decides the message, so a definition lacking
    // several fields reports one at a time.
    const char* missing = def.description.empty()          ? "a description"
                          : def.textures.size() != 3       ? "three textures"
                          : !def.groups                    ? "groups"
                          : !def.recipe                    ? "a recipe"
                                                           : nullptr;
    // Thrown before the first alias or block is registered, so a refused pane leaves nothing half
    // done.
    if (missing)
        throw RegistrationError(package_label(reg.current_package()) + " cannot register pane \"" +
                                connected + "\": it needs " + missing);
    const std::string& face = def.textures[0];
    const std::string& edge = def.textures[2];

    for (int n = 1; n <= 15; ++n) reg.register_alias(connected + "_" + std::to_string(n), flat);

    NodeDef f = common(def);
    // The leading colon lets a package other than xpanes register a name with the "xpanes:"
    // prefix; it does not become part of the name.
    f.name = ":" + flat;
    f.node_box = f.selection_box = sheet();
    f.paramtype2 = "facedir";
    // Fences, walls and other connecting shapes meet the sheet only at its ends.
    f.connect_sides = {"left", "right"};
    // Sides come in the order +y, -y, +x, -x, +z, -z, so the face texture lands on the two broad
    // sides of the sheet.
    f.tiles = {edge, edge, edge, edge, face, face};
    f.inventory_image = def.inventory_image;
    f.wield_image = def.wield_image;
    f.drop = DropSpec::item(flat);
    reg.register_node(std::move(f));

    NodeDef c = common(def);
    c.name = ":" + connected;
    c.node_box = post_and_arms();
    // `update_pane` reads this list as well, so a group added here changes which neighbours
    // reshape a pane, not only where arms are drawn.
    c.connects_to = {"group:pane", "group:stone", "group:glass", "group:wood", "group:tree"};
    c.tiles = {edge, edge, face};
    c.groups["not_in_creative_inventory"] = 1;
    // Dropping the flat kind means both forms give the same item and stack together.
    c.drop = DropSpec::item(flat);
    reg.register_node(std::move(c));

    s.crafting().register_shaped(flat + " 16", *def.recipe);
}

void Xpanes::update_pane(Pos pos) {
    World& w = server().world();
    const Node node = w.get_node(pos);
    if (w.def_at(pos).group("pane") <= 0) return;
    // A view into `node.name`, valid because `node` is a local that is not changed.
    // "xpanes:pane_flat" becomes "xpanes:pane", and a connected pane's name already is the base.
    std::string_view base = node.name;
    if (ends_with(base, FLAT)) base.remove_suffix(FLAT.size());
    // Neighbours are judged by the connected kind's list even while the pane is flat, so the
    // answer does not depend on its present form.
    const NodeDef* joined_kind = server().registry().find_node(base);
    if (!joined_kind) return;

    unsigned joins = 0;
    for (int d = 0; d < 4; ++d) {
        const NodeDef& n = w.def_at(pos + kDirs[d]);
        if (n.group("pane") > 0 || connects_to_kind(*joined_kind, n)) joins |= 1u << d;
    }
    const auto [is_flat, facing] = choose(joins, node.param2);
    const std::string name = std::string(base) + (is_flat ? std::string(FLAT) : std::string());
    // The rule revisits the same panes often, and most visits need no write when the shape is
    // already right.
    if (node.name == name && node.param2 == facing) return;
    // Swapping instead of setting the block keeps the metadata of the cell, and the light byte is
    // passed on unchanged.
    w.swap_node(pos, Node{name, node.param1, static_cast<uint8_t>(facing)});
}

void Xpanes::register_rule() {
    Server& s = server();
    // Covers the four neighbours but not `pos` itself. The callbacks below keep `this`, so the
    // package has to outlive them.
    auto around = [this](Pos pos) {
        for (const Pos& d : kDirs) update_pane(pos + d);
    };
    s.callbacks().register_on_placenode(
        [this, around](Pos pos, const Node&, const ObjectRef&, const Node&, const ItemStack&,
                       const PointedThing&) {
            update_pane(pos);
            around(pos);
            return false;
        });
    s.callbacks().register_on_dignode(
        [around](Pos pos, const Node&, const ObjectRef&) { around(pos); });
    LoadAction gen;
    gen.name = "xpanes:gen2";
    gen.label = "Set pane shapes";
    gen.nodenames = {"group:pane"};
    // Neighbours are included, so adjoining panes get visited repeatedly; that is harmless because
    // `update_pane` stops when nothing changes.
    gen.action = [this, around](Pos pos, const Node&, double) {
        update_pane(pos);
        around(pos);
    };
    s.env().register_lbm(std::move(gen));
}

void Xpanes::register_bar_door() {
    doors::Doors& doors = game().get<doors::Doors>();
    const std::string bar = "xpanes:bar_flat";
    const Groups groups{{"node", 1}, {"cracky", 1}, {"level", 2}};

    doors::DoorDef door;
    door.description = S("Steel Bar Door");
    door.tiles = {Tile("xpanes_door_steel_bar.png")};  // back faces hidden
    door.inventory_image = "xpanes_item_steel_bar.png";
    door.protected_ = true;
    door.groups = groups;
    door.sounds = default_::node_sound_metal_defaults();
    door.sound_open = "xpanes_steel_bar_door_open";
    door.sound_close = "xpanes_steel_bar_door_close";
    // Three rows of two bars, six in all. The door's recipe travels inside its definition, while
    // the trapdoor's is registered separately at the end.
    door.recipe = doors::RecipeRows(3, {bar, bar});
    doors.register_("xpanes:door_steel_bar", std::move(door));

    doors::TrapdoorDef trapdoor;
    trapdoor.description = S("Steel Bar Trapdoor");
    trapdoor.inventory_image = trapdoor.wield_image = trapdoor.tile_front =
        "xpanes_trapdoor_steel_bar.png";
    trapdoor.tile_side = "xpanes_trapdoor_steel_bar_side.png";
    trapdoor.protected_ = true;
    trapdoor.groups = groups;
    // Added to the trapdoor's own copy; the shared `groups` stays as the door received it.
    trapdoor.groups["door"] = 1;
    trapdoor.sounds = default_::node_sound_metal_defaults();
    trapdoor.sound_open = "xpanes_steel_bar_door_open";
    trapdoor.sound_close = "xpanes_steel_bar_door_close";
    doors.register_trapdoor("xpanes:trapdoor_steel_bar", std::move(trapdoor));
    server().crafting().register_shaped("xpanes:trapdoor_steel_bar", {{bar, bar}, {bar, bar}});
}

}  // namespace tessera::xpanes
