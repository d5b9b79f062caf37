// Steps 1 to 4 of the load: the 34 block kinds, each followed by its recipes, cooking and fuel,
// then goldwood's withdrawal from fuel; and step 12, the names of earlier versions.
#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/server/server.h"
#include "mods/default/sounds.h"
#include "mods/vyl_plus/vyl_plus.h"

namespace tessera::vyl_plus {

namespace {

// Names the default package's sound set that sounds_of() applies to a block. A new enumerator
// needs its own case there.
enum class Sound { Stone, Metal, Glass, Dirt, Wood, Leaves };
// Chooses the drawtype in block_def(). Cube sets none, so those blocks keep NodeDef's own default.
enum class Look { Cube, Glass, FramedGlass };

// Separate bits, tested one at a time in block_def(): LIGHT | SUN is 3 and sets both properties,
// while LIGHT alone is 1 and leaves sunlight_propagates false. The table never uses SUN by itself.
constexpr unsigned LIGHT = 1, SUN = 2;  // light passes; full daylight passes too

// One line of the block table, turned into a NodeDef by block_def(). The rows are filled in by
// position, so moving a member means reordering each row, and members left off the end of a row
// take their defaults.
struct BlockRow {
    // Also the key that ties recipes to the block: register_blocks() compares it with
    // RecipeRow::after, so renaming a block here means changing its recipe rows too.
    const char* name;  // after "vyl_plus:"
    const char* description;
    // The words become tiles in the order given. Goldglass lists two and gets
    // vyl_plus_goldglass.png followed by vyl_plus_goldglass_detail.png, and the papyrus block
    // lists six, repeating words for sides that look alike.
    std::vector<std::string> textures;  // words of "vyl_plus_<word>.png"
    Groups groups;
    Sound sound;
    // An entry left blank is filled from the chosen set. The hard snow brick leaves its first
    // entry blank and so takes that one from the dirt sounds, while its other two are snow.
    NodeSounds entries;  // passed to the sound function, which fills the rest
    // With 0, block_def() leaves paramtype at its default and sunlight_propagates false.
    unsigned light = 0;
    Look look = Look::Cube;
};

// Keeps the sound name in one place for the two snow bricks that pass entries of their own, which
// differ from the plain dirt sounds in name and gain.
SimpleSound snow(double gain) { return SimpleSound{"default_snow_footstep", gain, 1.0}; }

// clang-format off
// name                           description                                  textures                                                         groups                                                                     sounds  entries passed                          light       look
const std::vector<BlockRow>& block_rows() {
    // Built once, on the first call. Row order is registration order, and each block's recipes are
    // registered before the next block, so moving a row moves its recipes with it.
    static const std::vector<BlockRow> rows = {
    {"dirtbrick",                  "Soft Dirt Brick",                          {"dirt_brick"},                                                    {{"crumbly", 2}, {"soil", 1}},                                             Sound::Dirt},
    {"harddirtbrick",              "Hardened Dirt Brick",                      {"dirt_brick_hard"},                                               {{"crumbly", 1}, {"level", 1}, {"soil", 1}},                               Sound::Dirt},
    {"goldbrick",                  "Gold Brick",                               {"gold_brick"},                                                    {{"cracky", 1}},                                                           Sound::Metal},
    {"bronzebrick",                "Bronze Brick",                             {"bronze_brick"},                                                  {{"cracky", 1}, {"level", 2}},                                             Sound::Metal},
    {"tinbrick",                   "Tin Brick",                                {"tin_brick"},                                                     {{"cracky", 1}, {"level", 2}},                                             Sound::Metal},
    {"copperbrick",                "Copper Brick",                             {"copper_brick"},                                                  {{"cracky", 1}, {"level", 2}},                                             Sound::Metal},
    {"steelbrick",                 "Steel Brick",                              {"steel_brick"},                                                   {{"cracky", 1}, {"level", 2}},                                             Sound::Metal},
    {"stonebrick_gold",            "Stone Brick with Golden Edges",            {"stone_brick_gold"},                                              {{"cracky", 2}, {"stone", 1}},                                             Sound::Stone},
    {"desert_stonebrick_gold",     "Desert Stone Brick with Golden Edges",     {"desert_stone_brick_gold"},                                       {{"cracky", 2}, {"stone", 1}},                                             Sound::Stone},
    {"sandstonebrick_gold",        "Sandstone Brick with Golden Edges",        {"sandstone_brick_gold"},                                          {{"cracky", 2}},                                                           Sound::Stone},
    {"desert_sandstone_brick_gold", "Desert Sandstone Brick with Golden Edges", {"desert_sandstone_brick_gold"},                                  {{"cracky", 2}},                                                           Sound::Stone},
    {"silver_sandstone_brick_gold", "Silver Sandstone Brick with Golden Edges", {"silver_sandstone_brick_gold"},                                  {{"cracky", 2}},                                                           Sound::Stone},
    {"obsidianbrick_gold",         "Obsidian Brick with Golden Edges",         {"obsidian_brick_gold"},                                           {{"cracky", 1}, {"level", 2}},                                             Sound::Stone},
    {"ice_block",                  "Ice Block",                                {"ice_block"},                                                     {{"cracky", 3}, {"cools_lava", 1}, {"slippery", 3}},                       Sound::Glass, {},                                 LIGHT},
    {"ice_tile4",                  "Ice Tile",                                 {"ice_tile4"},                                                     {{"cracky", 3}, {"level", 1}, {"cools_lava", 1}, {"slippery", 3}},         Sound::Glass, {},                                 LIGHT},
    {"ice_tile16",                 "Dense Ice Tile",                           {"ice_tile16"},                                                    {{"cracky", 3}, {"level", 2}, {"cools_lava", 1}, {"slippery", 2}},         Sound::Glass},
    {"snow_brick",                 "Soft Snow Brick",                          {"snow_brick"},                                                    {{"crumbly", 2}, {"cools_lava", 1}, {"snowy", 1}},                         Sound::Dirt,  {snow(0.15), snow(0.2), snow(0.2)}},
    {"hard_snow_brick",            "Hard Snow Brick",                          {"hard_snow_brick"},                                               {{"crumbly", 1}, {"cracky", 2}, {"cools_lava", 1}, {"snowy", 1}},          Sound::Dirt,  {{}, snow(0.2), snow(0.2)}},
    {"ice_snow_brick",             "Icy Snow Brick",                           {"ice_snow_brick"},                                                {{"cracky", 2}, {"cools_lava", 1}, {"slippery", 1}},                       Sound::Stone},
    {"ice_brick",                  "Ice Brick",                                {"ice_brick"},                                                     {{"cracky", 3}, {"cools_lava", 1}, {"slippery", 3}},                       Sound::Glass, {},                                 LIGHT},
    {"papyrus_block",              "Papyrus Block",                            {"papyrus_block_y", "papyrus_block_y", "papyrus_block_side2", "papyrus_block_side2", "papyrus_block_side", "papyrus_block_side"}, {{"snappy", 2}, {"choppy", 2}, {"flammable", 3}}, Sound::Leaves},
    {"flint_block",                "Flint Block",                              {"flint_block"},                                                   {{"cracky", 2}},                                                           Sound::Stone},
    {"gold_diamond_block",         "Small Gold-framed Diamond Block",          {"gold_diamond_block"},                                            {{"cracky", 1}, {"level", 3}},                                             Sound::Stone},
    // step 2
    {"gravel_cobble",              "Cobbled Gravel",                           {"gravel_cobble"},                                                 {{"cracky", 3}, {"stone", 1}},                                             Sound::Stone},
    {"sandstone_cobble",           "Cobbled Sandstone",                        {"sandstone_cobble"},                                              {{"cracky", 3}},                                                           Sound::Stone},
    {"desert_sandstone_cobble",    "Cobbled Desert Sandstone",                 {"desert_sandstone_cobble"},                                       {{"cracky", 3}},                                                           Sound::Stone},
    {"silver_sandstone_cobble",    "Cobbled Silver Sandstone",                 {"silver_sandstone_cobble"},                                       {{"cracky", 3}},                                                           Sound::Stone},
    {"jungle_cobble",              "Jungle Cobblestone",                       {"jungle_cobble"},                                                 {{"cracky", 3}, {"stone", 1}},                                             Sound::Stone},
    // step 3
    {"goldglass",                  "Goldglass",                                {"goldglass", "goldglass_detail"},                                 {{"cracky", 3}, {"oddly_breakable_by_hand", 2}},                           Sound::Glass, {},                                 LIGHT | SUN, Look::FramedGlass},
    {"dirty_glass",                "Dirty Glass",                              {"dirty_glass", "dirty_glass_detail"},                             {{"cracky", 3}, {"oddly_breakable_by_hand", 3}},                           Sound::Glass, {},                                 LIGHT,       Look::FramedGlass},
    {"ice_window",                 "Ice Window",                               {"ice_window"},                                                    {{"cracky", 3}, {"cools_lava", 1}, {"slippery", 3}},                       Sound::Glass, {},                                 LIGHT | SUN, Look::Glass},
    // step 4
    {"graveldirt",                 "Gravel Dirt",                              {"graveldirt"},                                                    {{"crumbly", 2}, {"level", 1}, {"soil", 1}},                               Sound::Dirt},
    {"harddiamondblock",           "Aggregated Diamond Block",                 {"hard_diamond_block"},                                            {{"cracky", 1}, {"level", 4}},                                             Sound::Stone},
    {"goldwood",                   "Goldwood",                                 {"goldwood"},                                                      {{"choppy", 2}, {"wood", 1}},                                              Sound::Wood},
    };
    return rows;
}
// clang-format on

enum class Kind { Shaped, Shapeless, Cooking, Fuel };

// A recipe registered right after block kind `after` ("vyl_plus:" omitted). Shaped: the rows;
// shapeless: the ingredients in one row; cooking and fuel: the input alone. time: cooking
// seconds (0: the default) or burn seconds.
struct RecipeRow {
    // Has to match a BlockRow name exactly. A row whose key matches no block is never registered,
    // and nothing reports it.
    const char* after;
    Kind kind;
    // The full item name, with a stack size after a space where more than one is made. It need not
    // belong to this package: unpacking a papyrus block gives "default:papyrus 9". Fuel rows have
    // no use for it.
    const char* output;
    // Shapeless rows need a first row, and cooking and fuel rows a first cell in it, since
    // register_recipe() reads them with front() and does not check.
    std::vector<std::vector<std::string>> cells;
    // Ignored for shaped and shapeless rows. The default stands in for 0 in cooking alone, so a
    // fuel row must give its seconds.
    double time = 0;
};

using Rows = std::vector<std::vector<std::string>>;

// Fills an n by n grid with one item: square("default:dirt", 2) is two rows of two, so the recipe
// uses 4 dirt, and a size of 3 uses 9. The size must be positive, because a negative int would
// turn into a huge unsigned count.
Rows square(const std::string& item, int n) {
    return Rows(n, std::vector<std::string>(n, item));
}

// The cross of four bricks around a gold ingot.
Rows gold_cross(const std::string& brick) {
    // Uses four bricks and one ingot. Each recipe built from it makes 4 blocks, so every brick
    // comes back with edges at the cost of a quarter of an ingot.
    return {{"", brick, ""}, {brick, "default:gold_ingot", brick}, {"", brick, ""}};
}

// Holds the recipes of all blocks in one table that is built on the first call. Costs add up along
// a chain: an ice_tile4 takes 4 ice blocks, and an ice_tile16 takes 4 of those tiles, so 16 ice
// blocks in all. Rows that share a key are registered in the order they have here.
const std::vector<RecipeRow>& recipe_rows() {
    using enum Kind;
    // Short names for items that several rows repeat. The table copies their text, so it stays
    // valid after these strings are gone.
    const std::string ice = "default:ice", gold = "default:gold_ingot";
    const std::string diamond = "default:diamond", glass = "default:glass";
    // clang-format off
    // after                        kind       output                                     cells                                                              time
    static const std::vector<RecipeRow> rows = {
        {"dirtbrick",                  Shaped,    "vyl_plus:dirtbrick 4",                    square("default:dirt", 2)},
        {"dirtbrick",                  Cooking,   "vyl_plus:harddirtbrick",                  {{"vyl_plus:dirtbrick"}},                                           5},
        {"goldbrick",                  Shaped,    "vyl_plus:goldbrick 4",                    square("default:goldblock", 2)},
        {"bronzebrick",                Shaped,    "vyl_plus:bronzebrick 4",                  square("default:bronzeblock", 2)},
        {"tinbrick",                   Shaped,    "vyl_plus:tinbrick 4",                     square("default:tinblock", 2)},
        {"copperbrick",                Shaped,    "vyl_plus:copperbrick 4",                  square("default:copperblock", 2)},
        {"steelbrick",                 Shaped,    "vyl_plus:steelbrick 4",                   square("default:steelblock", 2)},
        {"stonebrick_gold",            Shaped,    "vyl_plus:stonebrick_gold 4",              gold_cross("default:stonebrick")},
        {"desert_stonebrick_gold",     Shaped,    "vyl_plus:desert_stonebrick_gold 4",       gold_cross("default:desert_stonebrick")},
        {"sandstonebrick_gold",        Shaped,    "vyl_plus:sandstonebrick_gold 4",          gold_cross("default:sandstonebrick")},
        {"desert_sandstone_brick_gold", Shaped,   "vyl_plus:desert_sandstone_brick_gold 4",  gold_cross("default:desert_sandstone_brick")},
        {"silver_sandstone_brick_gold", Shaped,   "vyl_plus:silver_sandstone_brick_gold 4",  gold_cross("default:silver_sandstone_brick")},
        {"obsidianbrick_gold",         Shaped,    "vyl_plus:obsidianbrick_gold 4",           gold_cross("default:obsidianbrick")},
        {"ice_block",                  Shaped,    "vyl_plus:ice_block 9",                    square(ice, 3)},
        {"ice_tile4",                  Shaped,    "vyl_plus:ice_tile4",                      square("vyl_plus:ice_block", 2)},
        {"ice_tile16",                 Shaped,    "vyl_plus:ice_tile16",                     square("vyl_plus:ice_tile4", 2)},
        {"snow_brick",                 Shaped,    "vyl_plus:snow_brick 4",                   square("default:snowblock", 2)},
        {"snow_brick",                 Shaped,    "default:snowblock 4",                     {{"vyl_plus:snow_brick"}}},
        {"hard_snow_brick",            Shaped,    "vyl_plus:hard_snow_brick",                square("vyl_plus:snow_brick", 2)},
        {"ice_snow_brick",             Shapeless, "vyl_plus:ice_snow_brick 2",               {{"vyl_plus:hard_snow_brick", "vyl_plus:ice_brick"}}},
        {"papyrus_block",              Shaped,    "vyl_plus:papyrus_block",                  square("default:papyrus", 3)},
        {"papyrus_block",              Shaped,    "default:papyrus 9",                       {{"vyl_plus:papyrus_block"}}},
        {"papyrus_block",              Fuel,      "",                                        {{"vyl_plus:papyrus_block"}},                                       9},
        {"flint_block",                Shaped,    "vyl_plus:flint_block",                    square("default:flint", 3)},
        {"flint_block",                Shaped,    "default:flint 9",                         {{"vyl_plus:flint_block"}}},
        {"gold_diamond_block",         Shaped,    "vyl_plus:gold_diamond_block",             {{gold, diamond, gold}, {diamond, diamond, diamond}, {gold, diamond, gold}}},
        {"gravel_cobble",              Shaped,    "vyl_plus:gravel_cobble 2",                square("default:gravel", 2)},
        {"gravel_cobble",              Cooking,   "default:gravel",                          {{"vyl_plus:gravel_cobble"}}},
        {"sandstone_cobble",           Shaped,    "vyl_plus:sandstone_cobble 2",             {{"default:sandstone", "default:sandstone"}}},
        {"sandstone_cobble",           Cooking,   "default:sandstone",                       {{"vyl_plus:sandstone_cobble"}}},
        {"desert_sandstone_cobble",    Shaped,    "vyl_plus:desert_sandstone_cobble 2",      {{"default:desert_sandstone", "default:desert_sandstone"}}},
        {"desert_sandstone_cobble",    Cooking,   "default:desert_sandstone",                {{"vyl_plus:desert_sandstone_cobble"}}},
        {"silver_sandstone_cobble",    Shaped,    "vyl_plus:silver_sandstone_cobble 2",      {{"default:silver_sandstone", "default:silver_sandstone"}}},
        {"silver_sandstone_cobble",    Cooking,   "default:silver_sandstone",                {{"vyl_plus:silver_sandstone_cobble"}}},
        {"jungle_cobble",              Shapeless, "vyl_plus:jungle_cobble",                  {{"default:jungleleaves", "default:jungleleaves", "default:cobble"}}},
        {"jungle_cobble",              Shapeless, "vyl_plus:jungle_cobble",                  {{"default:jungleleaves", "default:mossycobble"}}},
        {"jungle_cobble",              Cooking,   "default:stone",                           {{"vyl_plus:jungle_cobble"}}},
        {"goldglass",                  Shaped,    "vyl_plus:goldglass",                      {{gold}, {glass}, {gold}}},
        {"dirty_glass",                Shaped,    "vyl_plus:dirty_glass 3",                  {{"", "default:dirt", ""}, {glass, glass, glass}}},
        {"ice_window",                 Cooking,   "vyl_plus:ice_window",                     {{"vyl_plus:ice_tile4"}},                                           1},
        {"graveldirt",                 Shapeless, "vyl_plus:graveldirt",                     {{"default:gravel", "default:dirt"}}},
        {"harddiamondblock",           Shapeless, "vyl_plus:harddiamondblock",               {{"default:diamondblock", "default:diamondblock"}}},
        {"goldwood",                   Shapeless, "vyl_plus:goldwood",                       {{"group:wood", gold}}},
    };
    // clang-format on
    return rows;
}

// Passes the preset entries through the matching default function, which keeps them and fills in
// the others. The parameter is a copy, so the row in the static table is not changed.
NodeSounds sounds_of(Sound sound, NodeSounds t) {
    switch (sound) {
        case Sound::Stone: return default_::node_sound_stone_defaults(t);
        case Sound::Metal: return default_::node_sound_metal_defaults(t);
        case Sound::Glass: return default_::node_sound_glass_defaults(t);
        case Sound::Dirt: return default_::node_sound_dirt_defaults(t);
        case Sound::Wood: return default_::node_sound_wood_defaults(t);
        case Sound::Leaves: return default_::node_sound_leaves_defaults(t);
    }
    // Reached when the value has no case above. The block then gets its preset entries and nothing
    // more.
    return t;
}

// Turns a table row into a complete node definition without registering it. The common settings
// come first and the exceptions for single blocks last, so that an exception can override what was
// set before it.
NodeDef block_def(const BlockRow& row, const Translator& S) {
    // Copied into a std::string so that the comparisons with "dirtbrick" and "graveldirt" below
    // look at the text. Comparing the row's char pointer with a literal would compare addresses.
    const std::string name = row.name;
    NodeDef def;
    // The table holds bare names, and the prefix is added here. Recipe cells and outputs spell it
    // out themselves, while RecipeRow::after leaves it out.
    def.name = "vyl_plus:" + name;
    def.description = S(row.description);
    // Adds one tile per word and keeps the order, so the position of a word in the row decides
    // which tile it becomes.
    for (const std::string& word : row.textures)
        def.tiles.emplace_back("vyl_plus_" + word + ".png");
    def.groups = row.groups;
    def.sounds = sounds_of(row.sound, row.entries);
    // Holds for every block except graveldirt, which turns it back on further down and therefore
    // has to come after this line.
    def.is_ground_content = false;
    // Blocks without the bit, such as the dense ice tile, keep the default paramtype even though
    // their sounds are those of glass.
    if (row.light & LIGHT) def.paramtype = "light";
    // The parentheses are needed because != binds tighter than &. Without them the test would
    // become row.light & 1, which is the LIGHT bit, and the ice block with its light of 1 would
    // wrongly let full daylight through.
    def.sunlight_propagates = (row.light & SUN) != 0;
    if (row.look == Look::Glass) def.drawtype = "glasslike";
    if (row.look == Look::FramedGlass) def.drawtype = "glasslike_framed_optional";
    // Digging gives back plain dirt, not the brick. Four dirt make four bricks, so the player
    // recovers exactly the dirt that went in, and the brick has to be crafted again.
    if (name == "dirtbrick") def.drop = DropSpec::item("default:dirt");
    // The one block that departs from the table in two ways: it counts as ground content, and it
    // drops something other than itself through a drop table.
    if (name == "graveldirt") {
        def.is_ground_content = true;
        def.drop.kind = DropSpec::Kind::Table;
        // A single entry that lists both items, not two entries with one each, so gravel and dirt
        // belong to the same drop. They are the two ingredients of the block's own recipe, which
        // makes one block from one of each.
        def.drop.items = {DropEntry{{"default:gravel", "default:dirt"}}};
    }
    return def;
}

// Translates one table row into the matching Crafting call. A row of a kind without a case would
// be dropped silently. These recipes hand nothing back to the player, so no replacements are
// passed.
void register_recipe(Crafting& craft, const RecipeRow& r) {
    switch (r.kind) {
        case Kind::Shaped:
            craft.register_shaped(r.output, r.cells);
            break;
        case Kind::Shapeless:
            // Takes the first row as the full ingredient list. The same item may occur more than
            // once, as with the two jungle leaves that go with one cobble.
            craft.register_shapeless(r.output, r.cells.front());
            break;
        case Kind::Cooking:
            // Replaces a time of 0 with the default. The hardened dirt brick states 5 seconds and
            // the ice window 1, while the cobbles state none and cook for DEFAULT_COOKTIME.
            craft.register_cooking(r.output, r.cells.front().front(),
                                   r.time > 0 ? r.time : Crafting::DEFAULT_COOKTIME);
            break;
        case Kind::Fuel:
            // Takes the input and the seconds as they are: the papyrus block burns for 9. The
            // row's output plays no part.
            craft.register_fuel(r.cells.front().front(), r.time);
            break;
    }
}

}  // namespace

// Registers each block and then at once the recipes keyed to it, so a block exists before any
// recipe that is listed under it. Goldwood's fuel is withdrawn after the loop, once the block is
// in the registry with its wood group.
void VylPlus::register_blocks() {
    Server& s = server();
    // Follows the table from top to bottom, which also puts a block ahead of those made from it:
    // the ice block comes before ice_tile4, and that one before ice_tile16 and the ice window.
    for (const BlockRow& row : block_rows()) {
        s.registry().register_node(block_def(row, S));
        // Goes through the whole recipe table for each block, which keeps rows with the same key
        // in table order: dirtbrick gets its shaped recipe first and then the cooking one. The
        // string_view makes the comparison go by text, where two char pointers would be compared
        // by address.
        for (const RecipeRow& r : recipe_rows())
            if (std::string_view(r.after) == row.name) register_recipe(s.crafting(), r);
    }
    // The wood group's fuel recipe would burn it 7 s, and the stairs read its value next.
    s.crafting().withdraw_fuel("vyl_plus:goldwood");
}

// Both names in a pair are complete, so nothing is added to them, and the targets belong to other
// packages: beds, default and xpanes. The aliases are plain, not forced, so an item that is
// already registered under an older name stays as it is.
void VylPlus::register_aliases() {
    // clang-format off
    // older name                          current item
    static const std::pair<const char*, const char*> kAliases[] = {
        {"vyl_plus:gold_bed_bottom",         "beds:fancy_bed_bottom"},
        {"vyl_plus:gold_bed_top",            "beds:fancy_bed_top"},
        {"vyl_plus:bed_simple_white_bottom", "beds:bed_bottom"},
        {"vyl_plus:bed_simple_white_top",    "beds:bed_top"},
        {"vyl_plus:goldapple",               "default:apple"},
        {"xpanes:obsidian_glass_flat",       "xpanes:obsidian_pane_flat"},
        {"xpanes:obsidian_glass",            "xpanes:obsidian_pane"},
        {"doors:door_iron_bar",              "xpanes:door_steel_bar"},
        {"doors:door_iron_bar_a",            "xpanes:door_steel_bar_a"},
        {"doors:door_iron_bar_b",            "xpanes:door_steel_bar_b"},
    };
    // clang-format on
    for (const auto& [older, current] : kAliases)
        server().registry().register_alias(older, current);
}

}  // namespace tessera::vyl_plus
