/*
 * Registers the rails with their recipes, the cart item and the cart object, and answers whether a
 * cell holds a rail. load() is the entry point and runs the registrations. Each rail passes
 * through register_rail, which notes its connection rating in a vector indexed by content id.
 * is_rail later reads only that vector, so a rail check costs one map read and one index. A rail
 * has to be registered here before carts can follow it.
 */
#include "mods/carts/carts.h"

#include <memory>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "mods/carts/cart.h"
#include "mods/default/sounds.h"
#include "mods/dungeon_loot/dungeon_loot.h"

namespace tessera::carts {

namespace {

struct RailRow {
    std::string_view name;
    const char* description;
    const char* suffix;  // of the four tiles
    bool images;         // inventory and wield image from the straight tile
    std::optional<double> acceleration;
    const char* recipe_centre;
};

// name                  description     tiles   images  acceleration  recipe centre
const RailRow RAILS[] = {
    {Carts::RAIL,      "Rail",         "",     true,   std::nullopt, ""},
    {Carts::POWERRAIL, "Powered Rail", "_pwr", false,  5.0,          "default:mese_crystal"},
    {Carts::BRAKERAIL, "Brake Rail",   "_brk", false,  -3.0,         "default:coal_lump"},
};

}  // namespace

Carts::Carts(Game& game) : Package(game) {}
Carts::~Carts() = default;

void Carts::load() {
    modpath = game().package_folder("carts");
    register_rails();
    server().registry().register_alias("default:rail", RAIL);
    register_cart_item();
    register_cart_entity();
    // The loot entry is made only when the dungeon_loot package is present; the rails do not
    // depend on it.
    if (auto* loot = game().find<dungeon_loot::DungeonLoot>())
        loot->register_({.name = std::string(RAIL), .chance = 0.35,
                         .count = dungeon_loot::Range{1, 6}});
}

Groups Carts::get_rail_groups() {
    return {{"dig_immediate", 2},
            {"attached_node", 1},
            {"rail", 1},
            {"connect_to_raillike", server().registry().connect_to_raillike("rail")}};
}

void Carts::register_rail(const std::string& name, NodeDef def, RailParams params) {
    def.name = name;
    def.drawtype = "raillike";
    if (def.paramtype.empty()) def.paramtype = "light";
    def.sunlight_propagates = true;
    def.is_ground_content = false;
    def.walkable = false;
    if (def.selection_box.is_regular()) {
        def.selection_box.type = "fixed";
        // A plate one sixteenth of a cell thick on the cell's floor, from -0.5 to -0.4375. A box
        // the caller set itself is kept.
        def.selection_box.fixed = {{-0.5, -0.5, -0.5, 0.5, -0.5 + 1.0 / 16, 0.5}};
    }
    // One sound given by the caller is enough to keep the metal defaults out.
    if (!def.sounds.footstep && !def.sounds.dug && !def.sounds.place)
        default_::node_sound_metal_defaults(def.sounds);
    // `def` is moved away here, so the lines below read the name and the groups from the stored
    // definition.
    const NodeDef& stored = server().registry().register_node(std::move(def));
    const ContentId id = server().registry().id_of(stored.name);
    // Ids skipped by the growth get 0, which means no rail.
    if (rail_kinds_.size() <= id) rail_kinds_.resize(id + 1, 0);
    rail_kinds_[id] = stored.group("connect_to_raillike");
    railparams[stored.name] = std::move(params);
}

void Carts::register_rails() {
    Crafting& crafting = server().crafting();
    for (const RailRow& row : RAILS) {
        const std::string suffix = std::string(row.suffix) + ".png";
        NodeDef def;
        def.description = get_translator(row.description);
        def.tiles = {"carts_rail_straight" + suffix, "carts_rail_curved" + suffix,
                     "carts_rail_t_junction" + suffix, "carts_rail_crossing" + suffix};
        if (row.images) def.inventory_image = def.wield_image = "carts_rail_straight.png";
        def.groups = get_rail_groups();
        RailParams params;
        params.acceleration = row.acceleration;
        const std::string name(row.name);
        register_rail(name, std::move(def), std::move(params));
        crafting.register_shaped(name + " 18",
                                 {{"default:steel_ingot", "group:wood", "default:steel_ingot"},
                                  {"default:steel_ingot", row.recipe_centre, "default:steel_ingot"},
                                  {"default:steel_ingot", "group:wood", "default:steel_ingot"}});
    }
}

// An id past the vector's end counts as 0. So does a rail registered without a
// `connect_to_raillike` rating: carts do not see it, though its parameters are recorded.
bool Carts::is_rail(Pos pos, std::optional<int> railtype) const {
    const ContentId id = server().world().get_raw(pos).id;
    const int kind = id < rail_kinds_.size() ? rail_kinds_[id] : 0;
    if (kind == 0) return false;
    return !railtype || *railtype == kind;
}

int Carts::get_sign(double z) {
    return z < 0 ? -1 : z > 0 ? 1 : 0;
}

}  // namespace tessera::carts
