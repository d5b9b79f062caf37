// The tiles, the plain pieces, recipes, older names and the tile conversion.
#include "mods/dwellkit_modpack/dwellkit_bathroom/dwellkit_bathroom.h"

#include <string>
#include <utility>

#include "engine/content/craft.h"
#include "engine/content/definitions.h"
#include "engine/content/registry.h"
#include "engine/env/env.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/default/sounds.h"
#include "mods/dwellkit_modpack/dwellkit_common/dwellkit.h"
#include "mods/palettor/palettor.h"

namespace tessera::dwellkit_bathroom {

namespace {

using dwellkit_common::FurnitureDef;

// The one list of older tile names, used both to pick the blocks to convert and to recognise them
// in tile_conversion. The first underscore in each name must come right before the word that gives
// the colour.
const char* const OLD_TILES[] = {
    "dwellkit:tiles_1",   "dwellkit:tiles_2",      "dwellkit:tiles_3",
    "dwellkit:tiles_4",   "dwellkit:tiles_red",    "dwellkit:tiles_tan",
    "dwellkit:tiles_yellow", "dwellkit:tiles_green", "dwellkit:tiles_blue"};

NodeBox fixed(std::vector<Box> boxes) {
    NodeBox nb;
    nb.type = "fixed";
    nb.fixed = std::move(boxes);
    return nb;
}

}  // namespace

// Blocks are registered ahead of the recipes, aliases and conversion that name them.
void DwellkitBathroom::load() {
    register_tiles();
    register_pieces();
    register_cabinet_and_toilet();
    register_water_fixtures();
    register_recipes();
    register_aliases();
    register_conversion();
}

// The three shades are one definition with different tints. Dyed colours are not separate blocks:
// the colour is a palette index in param2, so each shade needs only one registered name.
void DwellkitBathroom::register_tiles() {
    palettor::Palettor& pal = game().get<palettor::Palettor>();
    Registry& reg = server().registry();
    const struct {
        const char* shade;
        const char* description;
        const char* tint;
    } tiles[] = {{"dark", "Bathroom/kitchen tiles (dark)", "#606060"},
                 {"medium", "Bathroom/kitchen tiles (medium)", "#c0c0c0"},
                 {"light", "Bathroom/kitchen tiles (light)", "#ffffff"}};
    for (const auto& t : tiles) {
        const std::string name = std::string("dwellkit:bathroom_tiles_") + t.shade;
        NodeDef d;
        // The leading colon belongs to the registration only; the craft below, the recipes and the
        // conversion use the name without it.
        d.name = ":" + name;
        d.description = S(t.description);
        d.tiles = {Tile("dwellkit_bathroom_tiles_bg.png")};
        Tile overlay("dwellkit_bathroom_tiles_fg.png");
        // The shade's tint goes on the overlay alone; the background tile gets no colour of its
        // own.
        overlay.color = t.tint;
        d.overlay_tiles = {overlay};
        d.paramtype = "light";
        d.paramtype2 = "color";
        // This palette, the one named in the colour craft and the one convert_tile looks up must
        // stay the same, or a stored index would show a different colour.
        d.palette = "palettor_palette_extended.png";
        d.groups = {{"cracky", 3}, {"plt_param2_colorable", 1}};
        d.sounds = default_::node_sound_stone_defaults();
        // The callbacks keep a reference to the palettor package itself, not to a local copy, so
        // that package must live as long as these definitions are in use.
        d.on_construct = [&pal](Pos p) { pal.on_construct(p); };
        d.on_dig = [&pal](Pos p, const Node& n, const ObjectRef& digger) {
            return pal.on_dig(p, n, digger);
        };
        reg.register_node(std::move(d));
        // Output and neutral node are the same block: dyeing a tile changes its colour but never
        // its shade.
        pal.register_color_craft({.output = name,
                                  .palette = "extended",
                                  .neutral_node = name,
                                  .recipe = {"NEUTRAL_NODE", "MAIN_DYE"}});
    }
}

void DwellkitBathroom::register_pieces() {
    dwellkit_common::Dwellkit& dk = game().get<dwellkit_common::Dwellkit>();
    // Fills in what the pieces have in common; the caller adds boxes and callbacks before
    // registering. The last argument is the opposite of walkable, so true means that players pass
    // through.
    const auto mesh = [](const std::string& description, const char* model,
                         std::vector<Tile> tiles, Groups groups, NodeSounds sounds,
                         bool walk_through) {
        FurnitureDef d;
        d.description = description;
        d.mesh = model;
        d.tiles = std::move(tiles);
        d.groups = std::move(groups);
        d.sounds = std::move(sounds);
        d.walkable = !walk_through;
        return d;
    };
    // One grey metal tile serves as the second texture of the rod, the paper holder and the sink.
    Tile metal("dwellkit_generic_metal.png");
    metal.color = dk.color_med_grey;

    FurnitureDef rod = mesh(S("Towel rod with towel"), "dwellkit_towel_rod.obj",
                            {Tile("dwellkit_towel_rod_towel.png"), metal},
                            {{"snappy", 2}, {"choppy", 2}, {"oddly_breakable_by_hand", 3},
                             {"flammable", 3}},
                            default_::node_sound_defaults(), true);
    // The box covers only the upper part of the cell against its +z side, a quarter of a cell
    // deep, so the pointer selects the rod and not the empty space before it.
    rod.selection_box = fixed({{-0.375, 0.1875, 0.25, 0.375, 0.5, 0.5}});
    dk.register_("towel_rod", rod);

    FurnitureDef paper = mesh(S("Toilet paper"), "dwellkit_toilet_paper.obj",
                              {Tile("dwellkit_toilet_paper.png"), metal},
                              {{"snappy", 3}, {"oddly_breakable_by_hand", 3}},
                              default_::node_sound_defaults(), true);
    paper.selection_box = fixed({{-0.25, 0.125, 0.25, 0.25, 0.5, 0.5}});
    dk.register_("toilet_paper", paper);

    FurnitureDef sink = mesh(S("Bathroom Sink"), "dwellkit_bathroom_sink.obj",
                             {Tile("dwellkit_marble.png"), metal}, {{"cracky", 3}},
                             default_::node_sound_stone_defaults(), false);
    sink.selection_box = fixed({{-0.5, -0.5, 0, 0.5, 0.5, 0.5}});
    // The sink is solid only where it can be selected, in the +z half of the cell; the front half
    // stays free to stand in.
    sink.collision_box = sink.selection_box;
    // The particle spawner belongs to the cell above the sink, so that is the position to stop
    // when the sink goes; otherwise the effect could outlast it.
    sink.on_destruct = [&dk](Pos pos) { dk.stop_particle_spawner(pos.above()); };
    dk.register_("sink", sink);

    for (const auto& [word, description] :
         {std::pair{"brass", "Bathtub, clawfoot, with brass taps"},
          std::pair{"chrome", "Bathtub, clawfoot, with chrome taps"}}) {
        Tile taps("dwellkit_generic_metal.png");
        // The word is made a std::string because comparing two character pointers would compare
        // addresses, not text.
        taps.color = std::string(word) == "brass" ? "#c8a000" : dk.color_med_grey;
        FurnitureDef tub = mesh(S(description), "dwellkit_bathtub_clawfoot.obj",
                                {Tile("dwellkit_bathtub_clawfoot.png"), taps, Tile("default_water.png")},
                                {{"cracky", 3}}, default_::node_sound_stone_defaults(), false);
        // Two cells long along +x; the second cell is neither tested nor kept.
        tub.selection_box = fixed({{-0.5, -0.5, -0.5, 1.5, 0.3125, 0.5}});
        // With x running from -0.5 to 1.5, the solid part reaches a full cell past the block's
        // own, matching what the pointer selects.
        tub.collision_box = tub.selection_box;
        // The word becomes part of the block name, giving bathtub_clawfoot_brass_taps and
        // bathtub_clawfoot_chrome_taps, which the recipes refer to.
        dk.register_(std::string("bathtub_clawfoot_") + word + "_taps", tub);
    }

    FurnitureDef set = mesh(S("Bathroom sundries set"), "dwellkit_bathroom_set.obj",
                            {Tile("dwellkit_bathroom_set.png")}, {{"snappy", 3}},
                            default_::node_sound_glass_defaults(), true);
    set.selection_box = fixed({{-0.3125, -0.5, -0.3125, 0.3125, 0, 0.3125}});
    dk.register_("bathroom_set", set);
}

// The short names above cover ingredients used in several recipes. Names beginning with "group:"
// accept any item of that group, so any kind of wood or marble will do.
void DwellkitBathroom::register_recipes() {
    Crafting& c = server().crafting();
    const std::string w = "group:wood", st = "group:stick", m = "group:marble";
    const std::string paper = "default:paper", glass = "default:glass";
    const std::string full = "bucket:bucket_water", empty = "bucket:bucket_empty";
    const std::string steel = "default:steel_ingot", brass = "vuviv_irozudedo:brass_ingot";
    const std::string sheet = "vuviv_irozudedo:plastic_sheet";
    const std::string table = "dwellkit:glass_table_small_round";
    c.register_shaped("dwellkit:towel_rod", {{w, st, w}, {"", "building_blocks:terrycloth_towel", ""}});
    c.register_shaped("dwellkit:toilet_paper",
                      {{"", paper, paper}, {w, st, paper}, {"", paper, paper}});
    c.register_shaped("dwellkit:medicine_cabinet", {{st, glass, st}, {st, glass, st}, {st, glass, st}});
    // Each tile recipe turns four marble into four tiles. The darker shades use the same square of
    // marble with a dye beside its lower row, so the dye alone decides the shade.
    c.register_shaped("dwellkit:bathroom_tiles_light 4", {{m, m}, {m, m}});
    c.register_shaped("dwellkit:bathroom_tiles_medium 4", {{m, m, ""}, {m, m, "dye:grey"}});
    c.register_shaped("dwellkit:bathroom_tiles_dark 4", {{m, m, ""}, {m, m, "dye:dark_grey"}});
    c.register_shaped("dwellkit:bathroom_set", {{"", table, ""}, {sheet, table, sheet}, {st, sheet, st}});
    c.register_shaped("dwellkit:toilet", {{"", "", full}, {m, m, m}, {"", empty, ""}});
    c.register_shaped("dwellkit:sink", {{m, empty, m}, {"", m, ""}});
    c.register_shaped("dwellkit:taps", {{steel, full, steel}});
    c.register_shaped("dwellkit:taps_brass", {{brass, full, brass}});
    c.register_shaped("dwellkit:shower_tray", {{m, empty, m}});
    c.register_shaped("dwellkit:shower_head", {{steel, full}});
    // The two bathtubs differ only in the taps at the upper left, so a player has to craft the
    // matching taps first.
    c.register_shaped("dwellkit:bathtub_clawfoot_brass_taps",
                      {{"dwellkit:taps_brass", "", ""}, {m, "", m}, {steel, m, steel}});
    c.register_shaped("dwellkit:bathtub_clawfoot_chrome_taps",
                      {{"dwellkit:taps", "", ""}, {m, "", m}, {steel, m, steel}});
}

// Several old names may lead to one block, and bare words such as "sink" are covered as well as
// prefixed names.
void DwellkitBathroom::register_aliases() {
    Registry& reg = server().registry();
    // clang-format off
    const std::pair<const char*, const char*> aliases[] = {
        {"3vodoruvuze:toilet",      "dwellkit:toilet"},
        {"toilet",                  "dwellkit:toilet"},
        {"3vodoruvuze:toilet_open", "dwellkit:toilet_open"},
        {"3vodoruvuze:sink",        "dwellkit:sink"},
        {"sink",                    "dwellkit:sink"},
        {"3vodoruvuze:taps",        "dwellkit:taps"},
        {"taps",                    "dwellkit:taps"},
        {"3vodoruvuze:shower_tray", "dwellkit:shower_tray"},
        {"shower_tray",             "dwellkit:shower_tray"},
        {"3vodoruvuze:shower_head", "dwellkit:shower_head"},
        {"shower_head",             "dwellkit:shower_head"},
        // The lighting package, loaded later, names its own lamp for the first of these.
        {"3vodoruvuze:table_lamp",  "dwellkit:table_lamp_off"},
        {"table_lamp",              "dwellkit:table_lamp_off"},
    };
    // clang-format on
    for (const auto& [old, now] : aliases) reg.register_alias(old, now);
}

// Works out the new block and dye from the name alone, without touching the world. For example,
// "dwellkit:tiles_red" gives the light tile with dye "red_s50", while "dwellkit:tiles_4" gives the
// medium tile with "black".
std::optional<TileConversion> DwellkitBathroom::tile_conversion(const std::string& old_name) {
    bool known = false;
    for (const char* old : OLD_TILES) known = known || old_name == old;
    // The list is checked before the name is cut up because the last branch below accepts any
    // word: without this return, an unrelated block name would be given a made-up dye.
    if (!known) return std::nullopt;
    const std::string word = old_name.substr(old_name.find('_') + 1);
    TileConversion out;
    // Tiles 3 and 4 both turn black, so the shade is all that still tells them apart.
    out.kind = word == "4" ? "dwellkit:bathroom_tiles_medium" : "dwellkit:bathroom_tiles_light";
    // Tan borrows the "yellow_s50" dye, and yellow takes the plain one so that the two stay
    // different. Red, green and blue fall through to the last branch; a new name in OLD_TILES
    // would too, and would need a matching "_s50" dye.
    if (word == "1") out.dye = "light_grey";
    else if (word == "2") out.dye = "grey";
    else if (word == "3" || word == "4") out.dye = "black";
    else if (word == "tan") out.dye = "yellow_s50";
    else if (word == "yellow") out.dye = "yellow";
    else out.dye = word + "_s50";
    return out;
}

// Replaces one tile in the world. Names that tile_conversion does not know leave the position
// untouched.
void DwellkitBathroom::convert_tile(Pos pos, const std::string& old_name) {
    const std::optional<TileConversion> c = tile_conversion(old_name);
    if (!c) return;
    palettor::Palettor& pal = game().get<palettor::Palettor>();
    const std::string dye = "palettor:" + c->dye;
    const std::optional<palettor::PaletteIndex> index = pal.getpaletteidx(dye, "extended");
    World& w = server().world();
    // The last field is param2, the palette index. When the palette has no entry for the dye, the
    // tile takes index 0 but still records the dye's name below.
    w.set_node(pos, Node{c->kind, 0, uint8_t(index ? index->index : 0)});
    // Metadata is fetched after the block is set, so the dye and palette are written for the new
    // tile and not the one it replaces.
    NodeMeta& meta = w.get_meta(pos);
    meta.set_string("dye", dye);
    meta.set_string("palette", "ext");
}

// Converted tiles carry names that are not in OLD_TILES, so running the action again finds nothing
// left to change at those positions.
void DwellkitBathroom::register_conversion() {
    LoadAction lbm;
    lbm.name = "dwellkit:convert_bathroom_tiles";
    lbm.label = "give the older bathroom tiles their palette colour";
    for (const char* old : OLD_TILES) lbm.nodenames.emplace_back(old);
    // The action keeps a pointer to this package, which must therefore outlive the environment's
    // use of it.
    lbm.action = [this](Pos pos, const Node& node, double) { convert_tile(pos, node.name); };
    server().env().register_lbm(std::move(lbm));
}

}  // namespace tessera::dwellkit_bathroom
