// Hoes: tilling a tillable block into its dry soil, and the game's six hoes.
#include <string>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/media/sound.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "mods/farming/farming.h"

namespace tessera::farming {

// Turns the pointed block into its dry soil and wears the hoe. Each refusal returns nullopt before
// the world is touched, and a successful use returns the stack with its new wear. The uses
// argument must be at least 2, which default_register_hoe ensures for the hoes it makes.
std::optional<ItemStack> Farming::default_hoe_on_use(ItemStack stack, const ObjectRef& user,
                                                     const PointedThing& pt, int uses) {
    if (pt.type != PointedThing::Type::Node) return std::nullopt;
    Server& s = server();
    World& w = s.world();
    Registry& reg = s.registry();
    // This is the cell straight above the block, not the pointed face. A block hit from the side
    // can thus be tilled as long as its top is free.
    const Pos above_cell = pt.under + Pos{0, 1, 0};
    const std::optional<Node> under = w.get_node_or_nil(pt.under);
    const std::optional<Node> above = w.get_node_or_nil(above_cell);
    // A missing node means the cell is not available in the world, so nothing can be decided about
    // it.
    if (!under || !above) return std::nullopt;
    const NodeDef* under_def = reg.find_node(under->name);
    if (!under_def || !reg.find_node(above->name)) return std::nullopt;
    // Soil level 1 marks ground that can be tilled. Tilled soil has level 2 or 3, so a second
    // stroke on a field does nothing and costs no wear.
    if (above->name != "air" || under_def->group("soil") != 1) return std::nullopt;
    const std::optional<SoilRecord> soil = soil_record(*under_def);
    if (!soil || soil->wet.empty() || soil->dry.empty()) return std::nullopt;

    Routines& routines = s.routines();
    const std::string name = user.get_player_name();
    // Both the block and the cell at the pointed face must be free of protection. The check comes
    // before set_node, and the first protected cell is recorded and ends the use.
    for (Pos cell : {pt.under, pt.above}) {
        if (routines.is_protected(cell, name)) {
            routines.record_protection_violation(cell, name);
            return std::nullopt;
        }
    }

    w.set_node(pt.under, Node{soil->dry});
    SoundParams at_cell;
    at_cell.pos = Vec3(pt.under);
    at_cell.gain = 0.5;
    s.sounds().play({"default_dig_crumbly"}, at_cell, true);

    if (!routines.is_creative_enabled(name)) {
        // The definition is fetched before wear is added, so the break sound does not depend on
        // what the stack holds afterwards.
        const ItemDef* tool = reg.find_item(stack.name());
        // The division drops the remainder. For a wooden hoe with 30 uses, 65535 / 29 gives 2259
        // per stroke: 29 strokes add up to 65511, just below the limit, and the 30th goes past it.
        const bool broke = stack.add_wear(65535u / static_cast<uint32_t>(uses - 1));
        if (broke && tool && !tool->sound.breaks.empty()) {
            SoundParams at_face;
            at_face.pos = Vec3(pt.above);
            at_face.gain = 0.5;
            s.sounds().play(tool->sound.breaks, at_face, true);
        }
    }
    return stack;
}

// Fills in missing fields of the caller's definition, then registers the tool and, if possible,
// its recipe. The limit on uses is checked before anything is registered, so a rejected hoe leaves
// no tool behind.
void Farming::default_register_hoe(const std::string& name, HoeDef& def) {
    // The leading colon lets a package register a name outside its own prefix. It is added once at
    // most, and the recipe output needs the name without it: ":farming:hoe_wood" gives
    // "farming:hoe_wood".
    const std::string full = name.starts_with(':') ? name : ":" + name;
    const std::string output = full.substr(1);
    if (!def.description) def.description = get_translator("Hoe");
    if (!def.inventory_image) def.inventory_image = "unknown_item.png";
    if (!def.max_uses) def.max_uses = 30;
    // The wear per use is 65535 / (uses - 1): fewer than two uses cannot be sized.
    if (*def.max_uses < 2)
        throw RegistrationError(package_label(server().registry().current_package()) +
                                " cannot register \"" + output + "\": max_uses must be above 1");

    ItemDef tool;
    tool.name = full;
    tool.description = *def.description;
    tool.inventory_image = *def.inventory_image;
    tool.groups = def.groups;
    tool.sound.breaks = {"default_tool_breaks"};
    const int uses = *def.max_uses;
    // The number of uses is captured by value, because the definition belongs to the caller and
    // may be gone when the tool is used. Calling the hoe_on_use member means a later replacement
    // also takes effect for hoes already registered.
    tool.on_use = [this, uses](ItemStack stack, const ObjectRef& user, const PointedThing& pt) {
        return hoe_on_use(std::move(stack), user, pt, uses);
    };
    server().registry().register_tool(std::move(tool));

    Crafting& crafting = server().crafting();
    // An explicit recipe wins over a material. With neither, the hoe exists but cannot be crafted.
    if (def.recipe) {
        crafting.register_shaped(output, *def.recipe);
    } else if (def.material) {
        const std::string& m = *def.material;
        // Two pieces of material fill the top row and two sticks run down the right column.
        crafting.register_shaped(output, {{m, m}, {"", "group:stick"}, {"", "group:stick"}});
    }
}

namespace {

// One row of the hoe table. Retired hoes stay registered under their names, but have no recipe and
// are hidden from the creative inventory.
struct HoeRow {
    const char* name;
    const char* description;
    const char* image;
    int max_uses;
    const char* material;  // "": retired, no recipe
    bool flammable;
    bool retired;
};

// name                    description    image                          uses  material               flam   retired
const HoeRow kHoes[] = {
    {"farming:hoe_wood",    "Wooden Hoe",  "farming_tool_woodhoe.png",    30,  "group:wood",          true,  false},
    {"farming:hoe_stone",   "Stone Hoe",   "farming_tool_stonehoe.png",   90,  "group:stone",         false, false},
    {"farming:hoe_steel",   "Steel Hoe",   "farming_tool_steelhoe.png",   500, "default:steel_ingot", false, false},
    {"farming:hoe_bronze",  "Bronze Hoe",  "farming_tool_bronzehoe.png",  220, "",                    false, true},
    {"farming:hoe_mese",    "Mese Hoe",    "farming_tool_mesehoe.png",    350, "",                    false, true},
    {"farming:hoe_diamond", "Diamond Hoe", "farming_tool_diamondhoe.png", 500, "",                    false, true},
};

}  // namespace

void Farming::register_hoes() {
    for (const HoeRow& row : kHoes) {
        HoeDef def;
        def.description = get_translator(row.description);
        def.inventory_image = row.image;
        def.max_uses = row.max_uses;
        // The material stays unset for an empty string, so default_register_hoe skips the recipe
        // and does not build one from a blank ingredient.
        if (*row.material) def.material = row.material;
        def.groups = {{"hoe", 1}};
        if (row.flammable) def.groups["flammable"] = 2;
        if (row.retired) def.groups["not_in_creative_inventory"] = 1;
        // The definition must be a named variable, since register_hoe takes it by reference and
        // writes defaults into it.
        register_hoe(row.name, def);
    }
}

}  // namespace tessera::farming
