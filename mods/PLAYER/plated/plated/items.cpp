// The armour pieces of this game: four admin pieces and helmet, chestplate, leggings and boots
// of each material left after the configuration, with their recipes and fuels.
#include <cctype>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/server/server.h"
#include "mods/PLAYER/plated/plated/plated.h"

namespace tessera::plated {
namespace {

// The word goes into the item name and the image name. The group is what Plated::get_element later
// looks for, so it must be "armor_" plus one of the four body places, such as "armor_head" for
// "head".
struct PieceKind {
    const char* word;
    const char* group;
    const char* description;
};
// The order is shared with every Four below: index 2 is the leggings here and in fleshy, speed,
// gravity and fuel. Reordering one without the others gives pieces the wrong ratings.
const PieceKind PIECES[4] = {
    {"helmet", "armor_head", "Helmet"},
    {"chestplate", "armor_torso", "Chestplate"},
    {"leggings", "armor_legs", "Leggings"},
    {"boots", "armor_feet", "Boots"},
};

// Per piece: helmet, chestplate, leggings, boots.
using Four = std::array<double, 4>;

struct Material {
    const char* name;
    Four fleshy;
    int heal;
    int use;
    Four speed;    // physics_speed in hundredths
    Four gravity;  // physics_gravity in hundredths
    Groups extra;
    // Leaving this empty keeps the optional of ArmorItemDef absent, which is different from
    // passing an empty set of groups.
    Groups damage_groups;  // empty: the framework's defaults
    Four fuel;             // burn seconds; 0: no fuel
};

// name, fleshy h/c/l/b, heal, use, speed, gravity (hundredths), further groups,
// damage_groups (cracky, snappy, choppy, crumbly, level), fuel seconds h/c/l/b
// clang-format off
const Material MATERIALS[] = {
    {"admin", {100, 100, 100, 100}, 100, 0, {}, {}, {{"not_in_creative_inventory", 1}}, {}, {}},
    {"wood", {5, 10, 10, 5}, 0, 8000, {}, {}, {{"flammable", 1}},
     {{"cracky", 3}, {"snappy", 2}, {"choppy", 3}, {"crumbly", 2}, {"level", 1}}, {6, 8, 7, 5}},
    {"leather", {5, 10, 10, 5}, 0, 6000, {}, {}, {{"flammable", 1}},
     {{"cracky", 3}, {"snappy", 2}, {"choppy", 3}, {"crumbly", 2}, {"level", 1}}, {6, 8, 7, 5}},
    {"bone", {10, 10, 10, 5}, 1, 4000, {}, {}, {},
     {{"cracky", 3}, {"snappy", 3}, {"choppy", 2}, {"crumbly", 2}, {"level", 1}},
     {14, 16, 15, 13}},
    {"steel", {10, 15, 15, 10}, 0, 2000, {-1, -4, -3, -1}, {1, 4, 3, 1}, {},
     {{"cracky", 2}, {"snappy", 3}, {"choppy", 2}, {"crumbly", 1}, {"level", 2}}, {}},
    {"bronze", {10, 15, 15, 10}, 0, 3000, {-1, -4, -3, -1}, {1, 4, 3, 1}, {},
     {{"cracky", 3}, {"snappy", 2}, {"choppy", 2}, {"crumbly", 1}, {"level", 2}}, {}},
    {"diamond", {15, 15, 15, 15}, 10, 1000, {}, {}, {},
     {{"cracky", 2}, {"snappy", 1}, {"choppy", 1}, {"level", 3}}, {}},
    {"gold", {10, 15, 15, 10}, 2, 2400, {-2, -5, -4, -2}, {2, 5, 4, 2}, {},
     {{"cracky", 1}, {"snappy", 2}, {"choppy", 2}, {"crumbly", 3}, {"level", 2}}, {}},
};
// clang-format on

std::string capitalised(std::string word) {
    // The cast to unsigned char is needed because toupper is undefined for negative char values.
    // The result is used for descriptions only; item names keep the lower-case material.
    word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
    return word;
}

}  // namespace

void Plated::register_pieces() {
    Crafting& crafting = server().crafting();
    for (const Material& m : MATERIALS) {
        const std::string material = m.name;
        const bool admin = material == "admin";
        // A material is registered only while it has a key in materials, so read_configuration has
        // to run first. The admin pieces need no such key.
        if (!admin && !materials.count(material)) continue;
        for (int i = 0; i < 4; ++i) {
            const PieceKind& kind = PIECES[i];
            const std::string name = std::string("plated:") + kind.word + "_" + material;
            ArmorItemDef def;
            ItemDef& item = def.item;
            item.description = get_translator(capitalised(material) + " " + kind.description);
            item.inventory_image = std::string("plated_inv_") + kind.word + "_" + material + ".png";
            // This assignment replaces the whole set of groups, so it has to come before the
            // single groups are added below.
            item.groups = m.extra;
            item.groups[kind.group] = 1;
            item.groups["armor_heal"] = m.heal;
            item.groups["armor_use"] = m.use;
            // A zero adds no group at all. The steel chestplate has -4, which set_player_armor
            // divides by 100, giving a speed change of -0.04.
            if (m.speed[i] != 0) item.groups["physics_speed"] = static_cast<int>(m.speed[i]);
            if (m.gravity[i] != 0) item.groups["physics_gravity"] = static_cast<int>(m.gravity[i]);
            // One piece is enough, because on_step only asks whether the summed water attribute is
            // above 0.
            if (admin && i == 0) item.groups["armor_water"] = 1;
            // The handler spawns nothing and hands back no stack, so an admin piece does not end
            // up on the ground as a dropped item.
            if (admin)
                item.on_drop = [](ItemStack, const ObjectRef&, Vec3) -> std::optional<ItemStack> {
                    return std::nullopt;
                };
            // Points taken off the wearer's fleshy rating. A steel set adds up to 10 + 15 + 15 +
            // 10 = 50 before the multipliers of the configuration.
            def.armor_groups = Groups{{"fleshy", static_cast<int>(m.fleshy[i])}};
            if (!m.damage_groups.empty()) def.damage_groups = m.damage_groups;
            // def is moved from here and item refers into it, so every change to either must be
            // made above this line.
            register_armor(name, std::move(def));
            if (m.fuel[i] > 0) crafting.register_fuel(name, m.fuel[i]);
        }
    }
    Registry& reg = server().registry();
    for (const PieceKind& kind : PIECES)
        reg.register_alias(std::string("admin") + kind.word,
                           std::string("plated:") + kind.word + "_admin");
    // Each key of materials maps to its ingredient. A full set takes 5 for the helmet, 8 for the
    // chestplate, 7 for the leggings and 4 for the boots, 24 in all. The admin set gets no recipe
    // from its row in the table, since this loop does not read that table.
    for (const auto& [material, in] : materials) {
        const std::string p = "plated:";
        const std::string _ = "";
        crafting.register_shaped(p + "helmet_" + material, {{in, in, in}, {in, _, in}, {_, _, _}});
        crafting.register_shaped(p + "chestplate_" + material,
                                 {{in, _, in}, {in, in, in}, {in, in, in}});
        crafting.register_shaped(p + "leggings_" + material,
                                 {{in, in, in}, {in, _, in}, {in, _, in}});
        crafting.register_shaped(p + "boots_" + material, {{in, _, in}, {in, _, in}});
    }
}

}  // namespace tessera::plated
