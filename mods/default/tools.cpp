/*
 * Registers the bare hand, the table-driven tools with their recipes and fuel values, and the key,
 * all through the server owned by the Default object. load_tools is the entry point and runs the
 * steps in turn. Each row of kTools is joined with its kKinds entry to form an item definition,
 * which is then moved into the registry. Recipes and fuels refer to the same items only by name
 * strings, so the names built in register_tool_row and register_tool_recipes must stay in step.
 * The key carries no dig data; its work happens in key_on_place when a player uses it on a block.
 */
#include "mods/default/tools.h"

#include <array>
#include <string>
#include <utility>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/player.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "mods/default/default.h"
#include "mods/default/loaders.h"

namespace tessera::default_ {

namespace {

// Stored in a row's times and filtered out in register_tool_row, so it never reaches the
// registered capabilities as a dig time.
constexpr double NO_TIME = -1;  // that rating cannot be dug

// One tool as plain data. The words in material and kind become parts of item and image names, and
// kind must also match an entry of kKinds, so a new word needs its counterparts in the other
// tables.
struct ToolRow {
    const char* material;  // default_tool_<material><kind>.png
    const char* kind;      // pick, shovel, axe, sword
    const char* description;
    double full_punch_interval;
    int max_drop_level;
    // Seconds to dig, indexed by rating minus one: times[0] belongs to rating 1.
    std::array<double, 3> times;  // ratings 1, 2, 3
    int uses;
    int maxlevel;
    int fleshy;
};

// clang-format off
// material  kind      description          punch drop  rating 1  rating 2  rating 3  uses lvl dmg
constexpr ToolRow kTools[] = {
    {"wood",    "pick",   "Wooden Pickaxe",   1.2, 0, {NO_TIME, NO_TIME, 1.60},  10, 1, 2},
    {"stone",   "pick",   "Stone Pickaxe",    1.3, 0, {NO_TIME, 2.0,     1.00},  20, 1, 3},
    {"bronze",  "pick",   "Bronze Pickaxe",   1.0, 1, {4.50,    1.80,    0.90},  20, 2, 4},
    {"steel",   "pick",   "Steel Pickaxe",    1.0, 1, {4.00,    1.60,    0.80},  20, 2, 4},
    {"mese",    "pick",   "Mese Pickaxe",     0.9, 3, {2.4,     1.2,     0.60},  20, 3, 5},
    {"diamond", "pick",   "Diamond Pickaxe",  0.9, 3, {2.0,     1.0,     0.50},  30, 3, 5},
    {"wood",    "shovel", "Wooden Shovel",    1.2, 0, {3.00,    1.60,    0.60},  10, 1, 2},
    {"stone",   "shovel", "Stone Shovel",     1.4, 0, {1.80,    1.20,    0.50},  20, 1, 2},
    {"bronze",  "shovel", "Bronze Shovel",    1.1, 1, {1.65,    1.05,    0.45},  25, 2, 3},
    {"steel",   "shovel", "Steel Shovel",     1.1, 1, {1.50,    0.90,    0.40},  30, 2, 3},
    {"mese",    "shovel", "Mese Shovel",      1.0, 3, {1.20,    0.60,    0.30},  20, 3, 4},
    {"diamond", "shovel", "Diamond Shovel",   1.0, 1, {1.10,    0.50,    0.30},  30, 3, 4},
    {"wood",    "axe",    "Wooden Axe",       1.0, 0, {NO_TIME, 3.00,    1.60},  10, 1, 3},
    {"stone",   "axe",    "Stone Axe",        1.2, 0, {3.00,    2.00,    1.30},  20, 1, 4},
    {"bronze",  "axe",    "Bronze Axe",       1.0, 1, {2.75,    1.70,    1.15},  20, 2, 5},
    {"steel",   "axe",    "Steel Axe",        1.0, 1, {2.50,    1.40,    1.00},  20, 2, 5},
    {"mese",    "axe",    "Mese Axe",         0.9, 1, {2.20,    1.00,    0.60},  20, 3, 6},
    {"diamond", "axe",    "Diamond Axe",      0.9, 1, {2.10,    0.90,    0.50},  30, 3, 7},
    {"wood",    "sword",  "Wooden Sword",     0.4, 0, {NO_TIME, 1.6,     0.40},  25, 1, 4},
    {"stone",   "sword",  "Stone Sword",      0.6, 0, {NO_TIME, 1.4,     0.40},  25, 1, 5},
    {"bronze",  "sword",  "Bronze Sword",     0.8, 1, {2.75,    1.30,    0.375}, 25, 2, 6},
    {"steel",   "sword",  "Steel Sword",      0.8, 1, {2.5,     1.20,    0.35},  30, 2, 6},
    {"mese",    "sword",  "Mese Sword",       0.7, 1, {2.0,     1.00,    0.35},  30, 3, 7},
    {"diamond", "sword",  "Diamond Sword",    0.7, 1, {1.90,    0.90,    0.30},  40, 3, 8},
};
// clang-format on

struct ToolKind {
    const char* kind;   // "default:<kind>_<material>", default_tool_<material><kind>.png
    // Kept apart from kind because the words can differ: "pick" tools are in group "pickaxe".
    const char* group;  // the tool-kind group, rated 1
    // The one node group that tools of this kind get dig times for.
    const char* dig_group;
};

constexpr ToolKind kKinds[] = {
    {"pick", "pickaxe", "cracky"},
    {"shovel", "shovel", "crumbly"},
    {"axe", "axe", "choppy"},
    {"sword", "sword", "snappy"},
};

// Linear search by text. The string_view makes == compare characters; two bare const char pointers
// would compare addresses.
const ToolKind& kind_of(std::string_view kind) {
    for (const ToolKind& k : kKinds)
        if (kind == k.kind) return k;
    // An unmatched word gets the first entry, the pickaxe, so the order of kKinds matters here.
    // Each kind used in kTools has an entry, so the present rows do not reach this.
    return kKinds[0];
}

// Recipe ingredient of each material word.
const std::pair<const char*, const char*> craft_ingreds[] = {
    {"wood", "group:wood"},           {"stone", "group:stone"},
    {"steel", "default:steel_ingot"}, {"bronze", "default:bronze_ingot"},
    {"mese", "default:mese_crystal"}, {"diamond", "default:diamond"},
};

// Seconds of burning of the wooden tools.
const std::pair<const char*, double> kWoodenToolFuel[] = {
    {"default:pick_wood", 6},
    {"default:shovel_wood", 4},
    {"default:axe_wood", 6},
    {"default:sword_wood", 5},
};

// Builds a cap from literal rating and time pairs for the hand. Ratings left out of the list
// simply have no entry in times. Tool rows do not use it, because they have to skip NO_TIME first.
GroupCap group_cap(std::initializer_list<std::pair<const int, double>> times, int uses,
                   int maxlevel) {
    GroupCap cap;
    cap.times = times;
    cap.uses = uses;
    cap.maxlevel = maxlevel;
    return cap;
}

// The hand has no row in kTools: it covers several dig groups at once, while a row covers one, and
// it goes through register_item instead of register_tool.
void register_hand(Default& d) {
    ItemDef hand;
    hand.name = "";
    hand.type = ItemType::None;
    hand.wield_image = "wieldhand.png";
    hand.wield_scale = Vec3{1, 1, 2.5};
    ToolCapabilities caps;
    caps.full_punch_interval = 0.2;
    caps.max_drop_level = 0;
    // There is no entry for rating 1, and "snappy" below has only rating 3, so the hand has no dig
    // time for the missing ratings. "cracky" and "choppy" get no cap here at all.
    caps.groupcaps["crumbly"] = group_cap({{2, 3.00}, {3, 0.70}}, 0, 1);
    caps.groupcaps["snappy"] = group_cap({{3, 0.40}}, 0, 1);
    // No max level of its own: the platform's default stands.
    caps.groupcaps["oddly_breakable_by_hand"] =
        group_cap({{1, 3.50}, {2, 2.00}, {3, 0.70}}, 0, GroupCap{}.maxlevel);
    caps.damage_groups["fleshy"] = 1;
    hand.tool_capabilities = std::move(caps);
    d.server().registry().register_item(std::move(hand));
}

void register_tool_row(Default& d, const ToolRow& row) {
    const ToolKind& kind = kind_of(row.kind);
    ItemDef def;
    // Name and image use opposite word orders: kind "pick" and material "wood" give
    // "default:pick_wood" but "default_tool_woodpick.png".
    def.name = std::string("default:") + row.kind + "_" + row.material;
    def.description = d.get_translator(row.description);
    def.inventory_image = std::string("default_tool_") + row.material + row.kind + ".png";
    // Shovels alone get a separate held image, the inventory image turned by 90 degrees. It is
    // built from inventory_image, so that has to be set first.
    if (std::string_view(row.kind) == "shovel")
        def.wield_image = def.inventory_image + "^[transformR90";
    def.sound.breaks = SimpleSound{"default_tool_breaks"};
    def.groups[kind.group] = 1;
    if (std::string_view(row.material) == "wood") def.groups["flammable"] = 2;

    ToolCapabilities caps;
    caps.full_punch_interval = row.full_punch_interval;
    caps.max_drop_level = row.max_drop_level;
    GroupCap cap;
    // Copies just the usable ratings. The wooden pickaxe's {NO_TIME, NO_TIME, 1.60} becomes the
    // single entry 3 -> 1.60. Exact comparison of doubles works because the marker is copied from
    // the same constant, not computed.
    for (int rating = 1; rating <= 3; ++rating)
        if (row.times[rating - 1] != NO_TIME) cap.times[rating] = row.times[rating - 1];
    cap.uses = row.uses;
    cap.maxlevel = row.maxlevel;
    caps.groupcaps[kind.dig_group] = std::move(cap);
    caps.damage_groups["fleshy"] = row.fleshy;
    def.tool_capabilities = std::move(caps);
    d.server().registry().register_tool(std::move(def));
}

// Crosses every material with the four tool shapes, so a material added to craft_ingreds gets all
// four recipes and needs a kTools row for each of them.
void register_tool_recipes(Default& d) {
    Crafting& crafting = d.server().crafting();
    const std::string stick = "group:stick";
    for (const auto& [word, ingredient] : craft_ingreds) {
        // Copied into std::string so that "default:pick_" + n concatenates; with two char pointers
        // it would not compile.
        const std::string n = word, m = ingredient;
        crafting.register_shaped("default:pick_" + n,
                                 {{m, m, m}, {"", stick, ""}, {"", stick, ""}});
        crafting.register_shaped("default:shovel_" + n, {{m}, {stick}, {stick}});
        crafting.register_shaped("default:axe_" + n, {{m, m}, {m, stick}, {"", stick}});
        crafting.register_shaped("default:sword_" + n, {{m}, {m}, {stick}});
    }
    // These entries hold full item names, unlike the bare material words in craft_ingreds.
    for (const auto& [item, seconds] : kWoodenToolFuel) crafting.register_fuel(item, seconds);
}

// The key's place action: a block with its own right-click gets the click (the access check
// there sees the key in the hand) unless the player sneaks; otherwise the block's key
// protocol decides.
std::optional<ItemStack> key_on_place(Server& server, ItemStack key, const ObjectRef& user,
                                      const PointedThing& pointed) {
    if (pointed.type != PointedThing::Type::Node) return key;
    const Pos pos = pointed.under;
    World& world = server.world();
    const Registry& reg = server.registry();

    // The outer optional tells whether the click was taken by the block, the inner one whether its
    // handler gave back a stack. With no stack given back, the player keeps the key as it was.
    if (auto handled = server.routines().pass_rightclick(key, user, pointed))
        return handled->value_or(key);

    // The node is looked up only after the right-click step declined. A position without a node,
    // an "ignore" node or a name with no definition leaves the key unchanged.
    const std::optional<Node> again = world.get_node_or_nil(pos);
    if (!again || again->name == "ignore") return key;
    const NodeDef* kind = reg.find_node(again->name);
    if (!kind) return key;
    if (kind->on_key_use) kind->on_key_use(pos, user);
    // Returns no stack here, unlike the exits above: `key` is a copy taken before on_key_use ran,
    // so handing it back could undo what that callback did to the held item.
    return std::nullopt;
}

void register_key(Default& d) {
    ItemDef key;
    key.name = "default:key";
    key.description = d.get_translator("Key");
    key.inventory_image = "default_key.png";
    key.groups = {{"key", 1}, {"not_in_creative_inventory", 1}};
    key.stack_max = 1;
    Server& server = d.server();
    // Captures the Server by reference, not the Default object, so the server has to outlive the
    // registered definition.
    key.on_place = [&server](ItemStack stack, const ObjectRef& user, const PointedThing& pt) {
        return key_on_place(server, std::move(stack), user, pt);
    };
    server.registry().register_tool(std::move(key));
}

}  // namespace

void load_tools(Default& d) {
    register_hand(d);
    for (const ToolRow& row : kTools) register_tool_row(d, row);
    register_tool_recipes(d);
    register_key(d);
}

}  // namespace tessera::default_
