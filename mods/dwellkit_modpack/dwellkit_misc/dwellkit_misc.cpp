// Load order, recipes and older names of the miscellaneous pieces.
#include "mods/dwellkit_modpack/dwellkit_misc/dwellkit_misc.h"

#include <string>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "mods/dwellkit_modpack/dwellkit_misc/potted_plants.h"
#include "mods/palettor/palettor.h"

namespace tessera::dwellkit_misc {

// The pieces are registered first, then the recipes that name them, and last the aliases that
// point at them. A new group of pieces belongs above register_recipes to keep that order.
void DwellkitMisc::load() {
    register_catalogue();
    register_poles_and_fishtank();
    register_storage_and_games();
    register_mats_and_walls();
    register_banisters();
    register_staircase();
    register_recipes();
    register_banister_recipes();
    register_aliases();
}

// In a shaped recipe each inner list is a row of the grid and an empty string is a slot left
// empty. A number after the output name is the amount made; without one the craft gives a single
// item. The strings at the top only shorten ingredients that recur.
void DwellkitMisc::register_recipes() {
    Crafting& c = server().crafting();
    const std::string sheet = "vuviv_irozudedo:plastic_sheet",
                      tile = "dwellkit:roof_tile_terracotta";
    const std::string steel = "default:steel_ingot", paper = "default:paper", dirt = "default:dirt";
    const std::string wood = "group:wood", stick = "group:stick",
                      brass = "vuviv_irozudedo:brass_ingot";
    const std::string pot = "dwellkit:flower_pot_small", clay = "default:clay_brick";
    const std::string hardwood = "building_blocks:hardwood",
                      iron_pole = "dwellkit:pole_wrought_iron";
    const std::string table = "dwellkit:wood_table_small_square", steelblock = "default:steelblock";
    const std::string wire = "vuviv_irozudedo:steel_wire", gold = "default:gold_ingot";
    // Gives the empty bucket back when a water bucket is used. It has to be passed to each recipe
    // that takes water, here the ceiling paint and the fish tank, or the bucket would be lost with
    // the water.
    const CraftReplacements bucket = {{"bucket:bucket_water", "bucket:bucket_empty"}};

    // Walks the same table that registered the potted plants, so each gets a recipe: its own
    // ingredient plus one small pot, in any arrangement.
    for (const PottedPlant& p : POTTED_PLANTS)
        c.register_shapeless(std::string("dwellkit:potted_") + p.flower, {p.recipe, pot});
    // Five roof tiles around one dirt. The green and black pots keep this layout with plastic
    // sheets and add a row of dye above, one dye for green and three for black.
    c.register_shaped("dwellkit:flower_pot_terracotta", {{tile, dirt, tile}, {tile, tile, tile}});
    c.register_shaped("dwellkit:flower_pot_green",
                      {{"", "dye:dark_green", ""}, {sheet, dirt, sheet}, {sheet, sheet, sheet}});
    c.register_shaped(
        "dwellkit:flower_pot_black",
        {{"dye:black", "dye:black", "dye:black"}, {sheet, dirt, sheet}, {sheet, sheet, sheet}});
    c.register_shaped(pot, {{clay, "", clay}, {"", clay, ""}});
    // A second way to small pots, breaking one terracotta pot into three. Made from clay bricks
    // instead, three pots would take nine bricks.
    c.register_shaped(pot + " 3", {{"dwellkit:flower_pot_terracotta"}});
    c.register_shapeless("dwellkit:ceiling_paint 20",
                         {"dye:white", "dye:white", "default:sand", "bucket:bucket_water"}, bucket);
    c.register_shaped("dwellkit:ceiling_tile 10",
                      {{"", "dye:white", ""}, {steel, "default:stone", steel}});
    // The drawer is also a part: the tool cabinet further down takes two of them.
    c.register_shaped("dwellkit:drawer_small", {{wood, steel, wood}});
    c.register_fuel("dwellkit:drawer_small", 30);
    c.register_shaped("dwellkit:pole_brass 4", {{brass}, {brass}, {brass}});
    c.register_shaped("dwellkit:pole_wrought_iron 4",
                      {{"default:iron_lump"}, {"default:iron_lump"}, {"default:iron_lump"}});
    c.register_shapeless("dwellkit:rug_small 8",
                         {"wool:red", "wool:yellow", "wool:blue", "wool:black"});
    c.register_shaped(
        "dwellkit:rug_persian 8",
        {{"", "wool:yellow", ""}, {"wool:red", "wool:blue", "wool:red"}, {"", "wool:yellow", ""}});
    // Trades small rugs for large ones at an even rate. Four wool make eight small rugs, and those
    // make eight large ones.
    c.register_shapeless("dwellkit:rug_large 2", {"dwellkit:rug_small", "dwellkit:rug_small"});
    for (const char* rug : {"dwellkit:rug_small", "dwellkit:rug_persian", "dwellkit:rug_large"})
        c.register_fuel(rug, 30);
    // Makes the unlit tank even though a glowlight goes in. The lit one is reached by
    // right-clicking the placed tank.
    c.register_shaped("dwellkit:fishtank",
                      {{sheet, "dwellkit:glowlight_small_cube", sheet},
                       {"default:glass", "bucket:bucket_water", "default:glass"},
                       {"default:glass", "building_blocks:gravel_spread", "default:glass"}},
                      bucket);
    // Five paper for two small boxes; the big box below adds a middle row and takes seven for two.
    c.register_shaped("dwellkit:cardboard_box 2", {{paper, "", paper}, {paper, paper, paper}});
    c.register_shaped("dwellkit:cardboard_box_big 2",
                      {{paper, "", paper}, {paper, "", paper}, {paper, paper, paper}});
    c.register_shaped(
        "dwellkit:openframe_bookshelf",
        {{wood, "", wood}, {"default:book", "default:book", "default:book"}, {wood, "", wood}});
    // Shaped recipes depend on position, so this checker of three sticks and three paper is
    // registered again with its columns swapped. Either way of laying it out gives the top piece.
    c.register_shaped("dwellkit:japanese_wall_top",
                      {{stick, paper}, {paper, stick}, {stick, paper}});
    c.register_shaped("dwellkit:japanese_wall_top",
                      {{paper, stick}, {stick, paper}, {paper, stick}});
    // The three pieces cycle into one another.
    c.register_shaped("dwellkit:japanese_wall_middle", {{"dwellkit:japanese_wall_top"}});
    // Each step is one for one, so nothing is lost on the way round: a top becomes a middle, then
    // a bottom, and one more craft makes it a top again.
    c.register_shaped("dwellkit:japanese_wall_bottom", {{"dwellkit:japanese_wall_middle"}});
    c.register_shaped("dwellkit:japanese_wall_top", {{"dwellkit:japanese_wall_bottom"}});
    c.register_shaped("dwellkit:tatami_mat", {{"farming:wheat", "farming:wheat", "farming:wheat"}});
    c.register_shaped("dwellkit:pool_table",
                      {{"wool:dark_green", "wool:dark_green", "wool:dark_green"},
                       {hardwood, hardwood, hardwood},
                       {"building_blocks:slab_hardwood", "", "building_blocks:slab_hardwood"}});
    c.register_shaped("dwellkit:dartboard", {{"dye:black", sheet, "dye:white"},
                                             {sheet, sheet, sheet},
                                             {"dye:dark_green", sheet, "dye:red"}});
    c.register_shaped("dwellkit:piano", {{"", wire, hardwood},
                                         {"vuviv_irozudedo:plastic_strip", wire, hardwood},
                                         {brass, steelblock, hardwood}});
    c.register_shaped("dwellkit:wall_shelf 2",
                      {{table, "dwellkit:curtainrod_wood", "dwellkit:curtainrod_wood"}});
    // Four gold ingots and two wood give three trophies.
    c.register_shaped("dwellkit:trophy 3", {{gold, "", gold}, {"", gold, ""}, {wood, gold, wood}});
    c.register_shaped(
        "dwellkit:sportbench",
        {{"stairs:slab_steelblock", "vuviv_irozudedo:steel_bar", "stairs:slab_steelblock"},
         {steel, "wool:black", steel},
         {steel, "wool:black", steel}});
    c.register_shaped(
        "dwellkit:skateboard",
        {{"dye:yellow", "dye:green", "dye:blue"}, {table, table, table}, {steel, "", steel}});
    // No replacements are passed, so the axe and the pick are used up along with the motor.
    c.register_shaped("dwellkit:tool_cabinet",
                      {{"vuviv_irozudedo:motor", "default:axe_steel", "default:pick_steel"},
                       {steel, "dwellkit:drawer_small", steel},
                       {steel, "dwellkit:drawer_small", steel}});
    // The steel blocks change sides from row to row around a column of three iron poles, like
    // steps winding about a post.
    c.register_shaped(
        "dwellkit:spiral_staircase",
        {{steelblock, iron_pole, ""}, {"", iron_pole, steelblock}, {steelblock, iron_pole, ""}});
}

// Two kinds of recipe: one for each entry in banister_materials, and a dyeing rule for the wooden
// banister alone.
void DwellkitMisc::register_banister_recipes() {
    Crafting& c = server().crafting();
    for (const BanisterMaterial& m : banister_materials) {
        // The top item fills the diagonal and the upright item sits just below it, so three tops
        // and two uprights make two banisters. The dyes take the two opposite corners. The key
        // must match the one in the registered banister's name.
        c.register_shaped("dwellkit:banister_" + m.key + "_horizontal 2",
                          {{m.top_item, "", m.first_dye},
                           {m.upright_item, m.top_item, ""},
                           {m.second_dye, m.upright_item, m.top_item}});
    }
    palettor::ColorCraft dyeing;
    // Ends in an underscore because a colour follows it to complete the name of the dyed banister.
    dyeing.output_prefix = "dwellkit:banister_wood_horizontal_";
    dyeing.palette = "split";
    dyeing.type = "shapeless";
    dyeing.neutral_node = "dwellkit:banister_wood_horizontal";
    // These two are tokens for palettor and not item names; the node to be dyed is the one set in
    // neutral_node.
    dyeing.recipe = {"NEUTRAL_NODE", "MAIN_DYE"};
    game().get<palettor::Palettor>().register_color_craft(dyeing);
}

// The first argument is the older name and the second is what it now resolves to, so worlds and
// inventories that hold older names still find a piece.
void DwellkitMisc::register_aliases() {
    Registry& reg = server().registry();
    // The two-cell pieces' second cells held kinds of their own once.
    for (const char* gone :
         {"dwellkit:pool_table_2", "dwellkit:piano_right", "dwellkit:tool_cabinet_top"})
        reg.register_alias(gone, "air");
    // Of each older pair, only this half becomes the whole piece, while the other half turned to
    // air above. Pointing both halves at the piano would leave two overlapping pianos where one
    // stood.
    reg.register_alias("dwellkit:piano_left", "dwellkit:piano");
    reg.register_alias("dwellkit:tool_cabinet_bottom", "dwellkit:tool_cabinet");
    // Each plant had two older spellings. For a flower called rose, flowers:flower_rose_pot and
    // flowers:potted_rose both lead to dwellkit:potted_rose.
    for (const PottedPlant& p : POTTED_PLANTS) {
        const std::string kind = std::string("dwellkit:potted_") + p.flower;
        reg.register_alias(std::string("flowers:flower_") + p.flower + "_pot", kind);
        reg.register_alias(std::string("flowers:potted_") + p.flower, kind);
    }
    // The older empty pot becomes the small pot, which is the craft item and not one of the three
    // coloured pot nodes.
    reg.register_alias("flowers:flower_pot", "dwellkit:flower_pot_small");
}

}  // namespace tessera::dwellkit_misc
