// The 24 craft items and 5 block kinds.
#include <string>

#include "engine/content/registry.h"
#include "engine/server/server.h"
#include "mods/default/sounds.h"
#include "mods/vuviv_irozudedo/vuviv_irozudedo.h"

namespace tessera::vuviv_irozudedo {

namespace {

// One craft item. The picture has its own column because it need not follow the name:
// "energy_crystal_simple" uses the stem "energy_crystal". A new item needs only a new row, plus a
// picture file that matches its stem.
struct ItemRow {
    const char* name;  // after "vuviv_irozudedo:"
    const char* description;
    const char* image;  // "vuviv_irozudedo_<stem>.png"
    // May be empty; the item then simply belongs to no group. Rows that share a group, such as the
    // four wires, can be matched by it in place of their names.
    Groups groups;
};

// clang-format off
// name                    description                   image stem        groups
const ItemRow kItems[] = {
    {"steel_wire",            "Spool of steel wire",        "steel_wire",      {{"wire", 1}}},
    {"copper_wire",           "Spool of copper wire",       "copper_wire",     {{"wire", 1}}},
    {"silver_wire",           "Spool of silver wire",       "silver_wire",     {{"wire", 1}}},
    {"gold_wire",             "Spool of gold wire",         "gold_wire",       {{"wire", 1}}},
    {"steel_strip",           "Steel Strip",                "steel_strip",     {{"strip", 1}}},
    {"copper_strip",          "Copper Strip",               "copper_strip",    {{"strip", 1}}},
    {"steel_bar",             "Steel Bar",                  "steel_bar",       {}},
    {"chainlink_brass",       "Chainlinks (brass)",         "chainlink_brass", {{"chainlinks", 1}}},
    {"chainlink_steel",       "Chainlinks (steel)",         "chainlink_steel", {{"chainlinks", 1}}},
    {"brass_ingot",           "Brass Ingot",                "brass_ingot",     {}},
    {"gear_steel",            "Steel gear",                 "gear_steel",      {}},
    {"padlock",               "Padlock",                    "padlock",         {}},
    {"plastic_sheet",         "Plastic sheet",              "plastic_sheet",   {}},
    {"plastic_strip",         "Plastic strips",             "plastic_strip",   {{"strip", 1}}},
    {"empty_spool",           "Empty wire spool",           "empty_spool",     {}},
    {"silicon",               "Silicon lump",               "silicon",         {}},
    {"ic",                    "Simple Integrated Circuit",  "ic",              {}},
    {"motor",                 "Simple Motor",               "motor",           {}},
    {"heating_element",       "Heating element",            "heating_element", {}},
    {"energy_crystal_simple", "Simple energy crystal",      "energy_crystal",  {}},
    {"oil_extract",           "Oil extract",                "oil_extract",     {}},
    {"paraffin",              "Unprocessed paraffin",       "paraffin",        {}},
    {"terracotta_base",       "Uncooked Terracotta Base",   "terracotta_base", {}},
    {"wet_cement",            "Wet Cement",                 "wet_cement",      {}},
};
// clang-format on

enum class Sound { Metal, Stone };

// One full block. Unlike an item's image, the texture here is the complete file name, prefix and
// extension included, and it is used unchanged.
struct BlockRow {
    const char* name;  // after "vuviv_irozudedo:"
    const char* description;
    const char* texture;
    Groups groups;
    bool ground_content;
    Sound sound;
};

// clang-format off
// name             description        texture                                groups                                       ground content  sounds
const BlockRow kBlocks[] = {
    {"brass_block",    "Brass Block",     "vuviv_irozudedo_brass_block.png",     {{"cracky", 1}, {"level", 2}},                false,          Sound::Metal},
    {"cement_block",   "Cement",          "vuviv_irozudedo_cement_block.png",    {{"cracky", 2}},                              true,           Sound::Stone},
    {"concrete_block", "Concrete Block",  "vuviv_irozudedo_concrete_block.png",  {{"cracky", 1}, {"level", 2}, {"concrete", 1}}, true,          Sound::Stone},
};
// clang-format on

// A hanging chain: climbed and walked through, the same whichever way it was placed.
NodeDef chain(const std::string& metal, std::string description) {
    // Builds the definition only; the caller registers it. The description arrives already
    // translated, because the translator belongs to the package and this is a free function.
    NodeDef def;
    // The metal becomes part of the node's name and of both picture names: "steel" gives
    // chain_steel, chain_steel.png and chain_steel_inv.png, each behind the package's prefix. A
    // further metal therefore needs both pictures, while the mesh is shared.
    def.name = "vuviv_irozudedo:chain_" + metal;
    def.description = std::move(description);
    def.drawtype = "mesh";
    def.mesh = "vuviv_irozudedo_chains.obj";
    def.tiles = {"vuviv_irozudedo_chain_" + metal + ".png"};
    def.inventory_image = "vuviv_irozudedo_chain_" + metal + "_inv.png";
    def.walkable = false;
    def.climbable = true;
    def.sunlight_propagates = true;
    def.paramtype = "light";
    def.selection_box.type = "fixed";
    // A thin column 0.2 wide over the cell's full height, -0.5 to 0.5, so the boxes of chains hung
    // one below the other meet without a gap.
    def.selection_box.fixed = {{-0.1, -0.5, -0.1, 0.1, 0.5, 0.1}};
    def.groups = {{"cracky", 3}};
    return def;
}

}  // namespace

// Turns the two tables and the two chains into registrations. The chains are built by a function
// and not from the block table, since they need a mesh, a selection box and climbing, for which
// that table has no columns.
void VuvivIrozudedo::register_items() {
    Registry& reg = server().registry();
    for (const ItemRow& row : kItems) {
        ItemDef def;
        // The prefix is made a string first, because two plain character pointers cannot be joined
        // with a plus sign. The tables leave the prefix out, so writing it in a row would double
        // it.
        def.name = std::string("vuviv_irozudedo:") + row.name;
        // Translated here and not in the table, which is a constant outside the class and has no
        // translator at hand.
        def.description = S(row.description);
        def.inventory_image = std::string("vuviv_irozudedo_") + row.image + ".png";
        // The table is constant, so the groups are copied; only the local definition is moved into
        // the registry.
        def.groups = row.groups;
        reg.register_craftitem(std::move(def));
    }
    // These two and the three rows of the block table make up the five block kinds.
    reg.register_node(chain("steel", S("Chain (steel, hanging)")));
    reg.register_node(chain("brass", S("Chain (brass, hanging)")));
    for (const BlockRow& row : kBlocks) {
        NodeDef def;
        def.name = std::string("vuviv_irozudedo:") + row.name;
        def.description = S(row.description);
        def.tiles = {row.texture};
        def.groups = row.groups;
        def.is_ground_content = row.ground_content;
        // Each sound kind has its own test and there is no fallback. A value added to the enum
        // without a matching test here would leave the block with the definition's initial sounds,
        // and nothing would report it.
        if (row.sound == Sound::Metal) def.sounds = default_::node_sound_metal_defaults();
        if (row.sound == Sound::Stone) def.sounds = default_::node_sound_stone_defaults();
        reg.register_node(std::move(def));
    }
}

}  // namespace tessera::vuviv_irozudedo
