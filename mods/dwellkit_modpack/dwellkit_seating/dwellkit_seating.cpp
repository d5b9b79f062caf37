/*
 * Registers the seat family as placeable nodes, then its recipes, dyeing, aliases and the load
 * actions that turn older one-kind-per-colour seats into coloured ones. The colourable pieces keep
 * two values in param2: the wall side in the low three bits and the palette index above them, so
 * code that turns a seat has to preserve the upper part. A placed sofa passes through its
 * after-place callback, which turns it, tests protection and looks for room on the right, putting
 * air back when there is none. The other seats that reach into a second cell leave that test to
 * the `expand` setting of their registration.
 */
#include "mods/dwellkit_modpack/dwellkit_seating/dwellkit_seating.h"

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/env/env.h"
#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/ui/chat.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/default/sounds.h"
#include "mods/dwellkit_modpack/dwellkit_common/dwellkit.h"
#include "mods/palettor/palettor.h"
#include "mods/screwdriver/screwdriver.h"

namespace tessera::dwellkit_seating {

namespace {

// Goes with paramtype2 "colorwallmounted"; each node here that uses that type sets this image as
// well, so the index held in param2 has a colour to point at.
constexpr const char* WALL_PALETTE = "palettor_palette_colorwallmounted.png";

NodeBox fixed(std::vector<Box> boxes) {
    NodeBox b;
    b.type = "fixed";
    b.fixed = std::move(boxes);
    return b;
}

// Gives a tile its own plain white colour, so that the palette colour of the node does not tint
// it. Tiles left without a colour, such as the white wool, are the ones that show the dye.
Tile untinted(std::string image) {
    Tile t(std::move(image));
    t.color = "0xffffffff";
    return t;
}

// The seat effect of the upholstered pieces: the player stands in the seat's cell at full
// health, on every click.
std::optional<ItemStack> seat_player(Pos pos, const Node&, const ObjectRef& clicker,
                                     ItemStack stack, const PointedThing&) {
    // A clicker that is not a player is neither moved nor healed and gets its stack back
    // unchanged.
    if (!clicker.is_player()) return stack;
    // Node positions are cell centres, so half a cell is taken off to put the feet on the cell's
    // bottom face: a seat at (3, 10, -2) puts the player at (3, 9.5, -2).
    clicker.set_pos(Vec3{static_cast<double>(pos.x), pos.y - 0.5, static_cast<double>(pos.z)});
    clicker.set_hp(20);
    return stack;
}

}  // namespace

DwellkitSeating::DwellkitSeating(Game& game) : Package(game) {}

// Logs one line per finished part, for example "[sofakit/longsofas] Loaded!", and only when the
// setting is present.
void DwellkitSeating::loaded(const char* part) {
    // Any value of the key counts, "false" as well.
    if (server().settings().has("log_mods"))
        server().log().action(std::string("[sofakit/") + part + "] Loaded!");
}

// The Sofakit has to exist before anything else runs: sofa_def() dereferences it for the placement
// callback, and register_conversions() reads the old node names its constructor builds. The
// recipes and aliases come after the nodes they refer to.
void DwellkitSeating::load() {
    sofakit_ = std::make_unique<Sofakit>(server());
    register_longsofas();
    loaded("longsofas");
    register_sofas();
    loaded("sofas");
    register_armchairs();
    loaded("armchairs");
    register_seats();
    register_chairs();
    register_recipes();
    register_conversions();
}

// Builds both sofas from one description; `long_` picks the name, mesh, texture and reach. The
// same flag is captured by the placement callback, so the number of cells tested always matches
// the box drawn here.
NodeDef DwellkitSeating::sofa_def(bool long_) {
    palettor::Palettor& pal = game().get<palettor::Palettor>();
    NodeDef d;
    // The recipes and conversions below name the same pieces without the leading colon.
    d.name = long_ ? ":sofakit:longsofa" : ":sofakit:sofa";
    d.description = long_ ? S("Long Sofa") : S("Sofa");
    d.drawtype = "mesh";
    d.mesh = long_ ? "sofakit_longsofa.obj" : "sofakit_sofa.obj";
    d.tiles = {Tile(long_ ? "sofakit_longsofa.png" : "sofakit_sofa.png")};
    d.paramtype = "light";
    d.paramtype2 = "colorwallmounted";
    d.palette = WALL_PALETTE;
    d.wield_scale = {0.6, 0.6, 0.6};
    d.groups = {{"snappy", 3}, {"plt_param2_colorable", 1}};
    d.sounds = default_::node_sound_wood_defaults();
    NodeBox box;
    box.type = "wallmounted";
    // The box starts in the sofa's own cell and runs on along z: up to 1.5 it spans two cells, up
    // to 2.5 three. Only the first cell holds a node, the rest stay air, which is why
    // check_right() tests one or two neighbours.
    box.wall_side = {{-0.5, -0.5, -0.5, 0.5, 0.5, long_ ? 2.5 : 1.5}};
    d.selection_box = box;
    d.node_box = box;
    d.on_rightclick = &seat_player;
    // Turning a placed sofa would swing its far end over cells that were never tested for room or
    // protection, so rotation is refused.
    d.on_rotate = &screwdriver::Screwdriver::disallow;
    d.on_dig = [&pal](Pos pos, const Node& node, const ObjectRef& digger) {
        return pal.on_dig(pos, node, digger);
    };
    Server& s = server();
    // The callback keeps this reference for as long as the node is registered, so sofakit_ must
    // not be replaced or reset after load().
    Sofakit& kit = *sofakit_;
    // The callback's stack is a copy: answering false lets the place routine take the one
    // item (none under the creative query), answering true keeps it.
    d.after_place_node = [&s, &kit, long_](Pos pos, const ObjectRef& placer, ItemStack& stack,
                                           const PointedThing& pt) {
        if (!placer.is_player()) {
            // No look angle to turn the sofa by: nothing is placed.
            s.world().set_node(pos, Node{"air"});
            return true;
        }
        // Runs first because the node has been placed with its colour but not yet turned towards
        // the placer. The call rewrites only the side bits.
        kit.fix_sofa_rotation_nsew(pos, placer, stack, pt);
        const std::string name = placer.get_player_name();
        if (s.routines().is_protected(pos, name)) return true;
        // The room test wants a facing from 0 to 3, not the wall side just stored in param2, so it
        // is worked out separately from the look direction.
        const int fdir = dir_to_facedir(placer.get_look_dir());
        if (kit.check_right(pos, fdir, long_, placer)) return false;
        // check_right() has already told the placer if a cell belongs to someone else, so in that
        // case this is a second message; when something merely stands in the way it is the only
        // one.
        s.chat().send_player(name, Translator{"dwellkit_seating"}("No room to place the sofa!"));
        // The sofa is already in the world when this callback runs, so a refusal has to take it
        // out again. Returning true then leaves the item with the placer.
        s.world().set_node(pos, Node{"air"});
        return true;
    };
    return d;
}

void DwellkitSeating::register_longsofas() {
    server().registry().register_node(sofa_def(true));
}

void DwellkitSeating::register_sofas() {
    server().registry().register_node(sofa_def(false));
}

void DwellkitSeating::register_armchairs() {
    palettor::Palettor& pal = game().get<palettor::Palettor>();
    // A half-height seat block with a back 0.1 thick rising to the top of the cell at positive z.
    const std::vector<Box> shape = {{-0.5, -0.5, -0.5, 0.5, 0, 0.5},
                                    {-0.5, -0.5, 0.4, 0.5, 0.5, 0.5}};
    // Fills in what the two armchairs share: shape, palette, sounds and the colour-aware
    // callbacks. It takes a NodeDef by reference, so it serves the FurnitureDef as well. `shape`
    // is only read while this runs, whereas the callbacks stored in the definition hold on to the
    // Palettor, which must outlive them.
    auto colour_piece = [&pal, &shape](NodeDef& d) {
        d.drawtype = "mesh";
        d.paramtype = "light";
        d.paramtype2 = "colorwallmounted";
        d.palette = WALL_PALETTE;
        d.groups = {{"snappy", 3}, {"plt_param2_colorable", 1}};
        d.sounds = default_::node_sound_wood_defaults();
        d.node_box = fixed(shape);
        // The palette fix reports nothing, so the item is taken as usual.
        d.after_place_node = [&pal](Pos pos, const ObjectRef& placer, ItemStack& stack,
                                    const PointedThing& pt) {
            pal.fix_rotation(pos, placer, stack, pt);
            return false;
        };
        d.on_dig = [&pal](Pos pos, const Node& node, const ObjectRef& digger) {
            return pal.on_dig(pos, node, digger);
        };
        d.on_rotate = [&pal](Pos pos, const Node& node, const ObjectRef& user, int mode, int p2) {
            return pal.rotate_horizontal(pos, node, user, mode, p2);
        };
    };
    NodeDef d;
    d.name = ":sofakit:armchair";
    d.description = S("Armchair");
    d.mesh = "sofakit_armchair.obj";
    d.tiles = {Tile("sofakit_armchair.png")};
    colour_piece(d);
    // Set only on this armchair, after the shared part; the dwellkit one below gets no right-click
    // action here.
    d.on_rightclick = &seat_player;
    server().registry().register_node(std::move(d));

    dwellkit_common::FurnitureDef f;
    f.description = S("Armchair");
    f.mesh = "dwellkit_armchair.obj";
    // Only the first tile is left open to the palette, so dyeing changes the upholstery while the
    // dark grey and wooden parts keep their look.
    f.tiles = {Tile("wool_white.png"), untinted("wool_dark_grey.png"),
               untinted("default_wood.png")};
    colour_piece(f);
    game().get<dwellkit_common::Dwellkit>().register_("armchair", f);
}

void DwellkitSeating::register_seats() {
    using dwellkit_common::Expand;
    using dwellkit_common::FurnitureDef;
    dwellkit_common::Dwellkit& dk = game().get<dwellkit_common::Dwellkit>();
    const NodeSounds wood = default_::node_sound_wood_defaults();
    for (const auto& [name, description] :
         {std::pair{"deckchair", "Deck Chair"},
          std::pair{"deckchair_striped_blue", "Deck Chair (blue striped)"}}) {
        FurnitureDef d;
        d.description = description;
        d.mesh = "dwellkit_deckchair.obj";
        d.tiles = {Tile(std::string("dwellkit_") + name + ".png")};
        // Reaches to z = 1, half a cell into the cell in front, which the `expand` setting below
        // claims.
        d.selection_box = fixed({{-0.5, -0.5, -0.5, 0.5, 0, 1}});
        d.collision_box = d.selection_box;
        d.groups = {{"snappy", 3}};
        d.sounds = wood;
        // Names the direction of the second cell. Placement is refused and the item kept when that
        // cell is occupied or protected; after a successful placement it still reads as air.
        d.expand = Expand{.forward = "placeholder"};
        d.on_rotate = &screwdriver::Screwdriver::disallow;
        dk.register_(name, d);
    }
    {
        FurnitureDef d;
        d.description = "Simple Bench";
        d.tiles = {Tile("dwellkit_simple_bench_top.png"), Tile("dwellkit_simple_bench_sides.png")};
        // A seat board on two legs, all within one cell, so unlike its neighbours this bench needs
        // no `expand` and no rotation limit.
        d.node_box = fixed({{-0.5, -0.15, 0, 0.5, -0.05, 0.4},
                            {-0.4, -0.5, 0.1, -0.3, -0.15, 0.3},
                            {0.3, -0.5, 0.1, 0.4, -0.15, 0.3}});
        d.groups = {{"snappy", 3}};
        d.sounds = wood;
        dk.register_("simple_bench", d);
    }
    for (const int style : {1, 2}) {
        FurnitureDef d;
        d.description = "Garden Bench (style " + std::to_string(style) + ")";
        d.mesh = "dwellkit_bench_large_" + std::to_string(style) + ".obj";
        d.tiles = {Tile("dwellkit_generic_wood_old.png")};
        // Only style 1 has a second material, the wrought iron; style 2 is given the wood tile
        // alone.
        if (style == 1) d.tiles.push_back(Tile("dwellkit_generic_metal_wrought_iron.png"));
        d.selection_box = fixed({{-0.5, -0.5, -0.25, 1.5, 0.5, 0.5}});
        // The selection box covers both cells whole, from x = -0.5 to 1.5, but the collision shape
        // is a half-height seat plus a thin back, so a player can get onto the seat.
        d.collision_box =
            fixed({{-0.5, -0.5, -0.25, 1.5, 0, 0.5}, {-0.5, -0.5, 0.45, 1.5, 0.5, 0.5}});
        d.groups = {{"snappy", 3}};
        d.sounds = wood;
        d.expand = Expand{.right = "placeholder"};
        d.on_rotate = &screwdriver::Screwdriver::disallow;
        dk.register_("bench_large_" + std::to_string(style), d);
    }
    for (const auto& [name, description] :
         {std::pair{"basic", "Basic office chair"}, std::pair{"upscale", "Upscale office chair"}}) {
        FurnitureDef d;
        d.description = description;
        d.mesh = std::string("dwellkit_office_chair_") + name + ".obj";
        d.tiles = {Tile(std::string("dwellkit_office_chair_") + name + ".png")};
        d.selection_box = fixed({{-0.5, -0.5, -0.5, 0.5, 29.0 / 32, 0.5}});
        // From first to last: the cushion, the backrest, the thin post and the foot. The backrest
        // ends at 29/32, above the cell's top at 1/2, hence the claim on the cell above.
        d.collision_box = fixed({{-5.0 / 16, 1.0 / 16, -7.0 / 16, 5.0 / 16, 4.0 / 16, 7.0 / 16},
                                 {-5.0 / 16, 4.0 / 16, 4.0 / 16, 5.0 / 16, 29.0 / 32, 15.0 / 32},
                                 {-1.0 / 16, -11.0 / 32, -1.0 / 16, 1.0 / 16, 1.0 / 16, 1.0 / 16},
                                 {-0.5, -0.5, -0.5, 0.5, -11.0 / 32, 0.5}});
        d.groups = {{"snappy", 3}};
        d.sounds = wood;
        d.expand = Expand{.top = "placeholder"};
        // The second cell lies straight above, so turning the chair about its upright axis does
        // not move it. Rotation can therefore be allowed here, unlike for the deck chairs and
        // large benches.
        d.on_rotate = &screwdriver::Screwdriver::rotate_simple;
        dk.register_(std::string("office_chair_") + name, d);
    }
}

void DwellkitSeating::register_chairs() {
    using dwellkit_common::FurnitureDef;
    dwellkit_common::Dwellkit& dk = game().get<dwellkit_common::Dwellkit>();
    palettor::Palettor& pal = game().get<palettor::Palettor>();
    // Both chairs share shape and turning; the padded one adds the palette, the colourable group
    // and a dig callback, which must go together for its colour to be kept.
    for (const bool padded : {false, true}) {
        FurnitureDef d;
        d.description = "Kitchen chair";
        d.mesh = padded ? "dwellkit_kitchen_chair_padded.obj" : "dwellkit_kitchen_chair.obj";
        if (padded) {
            // Works on a copy, so that the white colour does not end up on the shared plain_wood
            // tile, which the wooden chair and other users of `dk` read.
            Tile frame = dk.plain_wood;
            frame.color = "0xffffffff";
            d.tiles = {frame, Tile("wool_white.png")};
            d.paramtype2 = "colorwallmounted";
            d.palette = WALL_PALETTE;
        } else {
            d.tiles = {dk.plain_wood, dk.plain_wood};
            d.paramtype2 = "wallmounted";
        }
        d.selection_box = fixed({{-0.3125, -0.3125, -0.5, 0.3125, 0.3125, 0.5}});
        d.collision_box = d.selection_box;
        d.groups = {{"snappy", 2}, {"choppy", 2}, {"oddly_breakable_by_hand", 2}};
        if (padded) d.groups["plt_param2_colorable"] = 1;
        d.sounds = default_::node_sound_wood_defaults();
        // Turns the chair by the placer's look and keeps the colour from the item. Looking along
        // +z gives side 3, so a wooden chair ends with param2 3 and a padded one with its palette
        // index plus 3.
        d.after_place_node = [&pal](Pos pos, const ObjectRef& placer, ItemStack& stack,
                                    const PointedThing& pt) {
            return pal.fix_rotation(pos, placer, stack, pt);
        };
        d.on_rotate = [&pal](Pos pos, const Node& node, const ObjectRef& user, int mode, int p2) {
            return pal.rotate_horizontal(pos, node, user, mode, p2);
        };
        if (padded)
            d.on_dig = [&pal](Pos pos, const Node& node, const ObjectRef& digger) {
                return pal.on_dig(pos, node, digger);
            };
        d.on_rightclick = [&dk](Pos pos, const Node& node, const ObjectRef& clicker,
                                ItemStack stack, const PointedThing&) -> std::optional<ItemStack> {
            dk.sit(pos, node, clicker);
            return stack;
        };
        dk.register_(padded ? "kitchen_chair_padded" : "kitchen_chair_wood", d);
    }
}

void DwellkitSeating::register_recipes() {
    Crafting& c = server().crafting();
    Registry& reg = server().registry();
    const std::string w = "wool:white", sl = "stairs:slab_wood", st = "group:stick",
                      gw = "group:wood", bar = "vuviv_irozudedo:steel_bar";
    // The three upholstered recipes are one column of wool, slab and stick repeated once, twice or
    // three times, matching the one, two and three cells the pieces take up.
    c.register_shaped("sofakit:armchair", {{w, "", ""}, {sl, "", ""}, {st, "", ""}});
    c.register_shaped("sofakit:sofa", {{w, w, ""}, {sl, sl, ""}, {st, st, ""}});
    c.register_shaped("sofakit:longsofa", {{w, w, w}, {sl, sl, sl}, {st, st, st}});
    c.register_shaped("dwellkit:armchair 2", {{w, ""}, {gw, gw}, {w, w}});
    c.register_shaped("dwellkit:bench_large_1", {{gw, gw, gw}, {gw, gw, gw}, {bar, "", bar}});
    const std::string sh = "dwellkit:shutter_oak";
    // The output is an older name; the alias registered at the end of this function leads it to
    // dwellkit:bench_large_2.
    c.register_shaped("dwellkit:bench_large_2_left", {{sh, sh, sh}, {gw, gw, gw}, {sl, "", sl}});
    c.register_shaped("dwellkit:simple_bench", {{sl, sl, sl}, {sl, "", sl}});
    const std::string towel = "building_blocks:terrycloth_towel";
    c.register_shaped("dwellkit:deckchair", {{st, towel, st}, {st, towel, st}, {st, towel, st}});
    c.register_shapeless("dwellkit:deckchair_striped_blue", {"dwellkit:deckchair", "dye:blue"});
    c.register_shaped("dwellkit:kitchen_chair_wood 2", {{st, ""}, {gw, gw}, {st, st}});
    c.register_shapeless("dwellkit:kitchen_chair_padded", {"dwellkit:kitchen_chair_wood", w});
    c.register_shaped(
        "dwellkit:office_chair_basic",
        {{"", "", "wool:black"}, {"", "wool:black", "default:steel_ingot"}, {st, bar, st}});
    const std::string sticks = "building_blocks:sticks";
    c.register_shaped("dwellkit:office_chair_upscale",
                      {{"dye:black", sticks, "group:wool"},
                       {"vuviv_irozudedo:plastic_sheet", "group:wool", "default:steel_ingot"},
                       {sticks, bar, sticks}});
    palettor::Palettor& pal = game().get<palettor::Palettor>();
    // These five are exactly the nodes given the plt_param2_colorable group above. A new
    // colourable seat needs an entry here to be dyeable.
    for (const char* piece : {"sofakit:armchair", "sofakit:sofa", "sofakit:longsofa",
                              "dwellkit:armchair", "dwellkit:kitchen_chair_padded"}) {
        palettor::ColorCraft dyeing;
        dyeing.output = piece;
        dyeing.palette = "wallmounted";
        dyeing.type = "shapeless";
        // Output and neutral node are the same item, so dyeing yields the same kind of seat with a
        // colour rather than another node name.
        dyeing.neutral_node = piece;
        dyeing.recipe = {"NEUTRAL_NODE", "MAIN_DYE"};
        pal.register_color_craft(dyeing);
    }
    c.register_fuel("dwellkit:armchair", 30);
    c.register_fuel("dwellkit:kitchen_chair_wood", 15);
    c.register_fuel("dwellkit:kitchen_chair_padded", 15);

    reg.register_alias("armchair", "dwellkit:armchair");
    reg.register_alias("dwellkit:deckchair_foot", "dwellkit:deckchair");
    // Older worlds stored the second half of a two-cell seat as its own node. That cell is now
    // plain air, so the head and the right-hand bench parts resolve to air and the other halves to
    // the whole seat.
    reg.register_alias("dwellkit:deckchair_head", "air");
    for (const char* bench : {"dwellkit:bench_large_1", "dwellkit:bench_large_2"}) {
        reg.register_alias(std::string(bench) + "_left", bench);
        reg.register_alias(std::string(bench) + "_right", "air");
    }
}

// Replaces one old seat by `kind`, moving the colour from the node name into param2 and
// translating the old facing to a wall side.
void DwellkitSeating::convert_seat(Pos pos, const Node& node, const std::string& kind) {
    // Cuts at the first underscore, so two-word colours stay whole: "sofakit:sofa_dark_green"
    // gives "dark_green", which the table below turns into "medium_green".
    std::string colour = node.name.substr(node.name.find('_') + 1);
    static const std::map<std::string, std::string> RENAMED = {{"red", "medium_red"},
                                                               {"dark_green", "medium_green"},
                                                               {"magenta", "medium_magenta"},
                                                               {"cyan", "medium_cyan"}};
    if (const auto it = RENAMED.find(colour); it != RENAMED.end()) colour = it->second;
    const std::string dye = "palettor:" + colour;
    const std::optional<palettor::PaletteIndex> at =
        game().get<palettor::Palettor>().getpaletteidx(dye, "wallmounted");
    // A colour the palette does not know leaves the old node untouched.
    if (!at) return;
    static constexpr int WALL_SIDE[4] = {3, 4, 2, 5};
    // The low five bits hold the old facing. Only 0 to 3 are upright turns with an entry in the
    // table; anything higher falls back to side 3. For example, param2 33 gives facing 1 and so
    // side 4.
    const int facing = node.param2 % 32;
    const int side = facing < 4 ? WALL_SIDE[facing] : 3;
    World& w = server().world();
    // The side is added to the palette index, the same layout that fix_sofa_rotation_nsew() takes
    // apart again.
    w.set_node(pos, Node{kind, node.param1, static_cast<uint8_t>(at->index + side)});
    w.get_meta(pos).set_string("dye", dye);
}

void DwellkitSeating::register_conversions() {
    const std::pair<const char*, const std::vector<std::string>*> lists[] = {
        {"sofakit:armchair", &sofakit_->old_static_armchairs},
        {"sofakit:longsofa", &sofakit_->old_static_longsofas},
        {"sofakit:sofa", &sofakit_->old_static_sofas}};
    for (const auto& [kind, names] : lists) {
        const std::string k = kind;
        LoadAction a;
        // Drops the prefix and adds an "s": "sofakit:longsofa" becomes
        // "sofakit:convert_longsofas".
        a.name = "sofakit:convert_" + k.substr(k.find(':') + 1) + "s";
        a.nodenames = *names;
        // `k` is captured by value because the action runs long after this loop has ended; `this`
        // must stay alive for as long as the action is registered.
        a.action = [this, k](Pos pos, const Node& node, double) { convert_seat(pos, node, k); };
        server().env().register_lbm(std::move(a));
    }
}

}  // namespace tessera::dwellkit_seating
