/*
 * Registers the empty bucket and a filled bucket for each built-in liquid, then adds aliases, a
 * fuel recipe and dungeon loot. register_liquid stores one shared record per liquid in `liquids`;
 * an empty bucket finds that record by the pointed block's name, while a filled bucket carries its
 * own in its callback. Both item callbacks pass check_protection before they write to the world.
 * They return the stack that replaces the held one, or no value to leave the hand as it was. The
 * callbacks hold a plain pointer to the package, so it must outlive the registered items.
 */
#include "mods/bucket/bucket.h"

#include <cmath>
#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "mods/dungeon_loot/dungeon_loot.h"

namespace tessera::bucket {

namespace {

struct LiquidRow {
    const char* source;
    const char* flowing;
    const char* itemname;
    const char* image;
    const char* text;
    bool water_bucket;  // rated `water_bucket` 1 beside `tool` 1
    bool force_renew;
};

// source                          flowing                          filled bucket                 image                     text                  water  renew
const LiquidRow kLiquids[] = {
    {"default:water_source",       "default:water_flowing",       "bucket:bucket_water",       "bucket_water.png",       "Water Bucket",       true,  false},
    {"default:river_water_source", "default:river_water_flowing", "bucket:bucket_river_water", "bucket_river_water.png", "River Water Bucket", true,  true},
    {"default:lava_source",        "default:lava_flowing",        "bucket:bucket_lava",        "bucket_lava.png",        "Lava Bucket",        false, false},
};

// Height splits the normal dungeons with no overlap: at y 5 they can offer water, at y -5 lava,
// and 0 belongs to water. The `wet` types get water at any height, and the empty bucket has
// neither limit.
std::vector<dungeon_loot::LootDef> loot_entries() {
    using dungeon_loot::Range;
    const std::vector<std::string> wet{"sandstone", "desert", "ice"};
    const std::vector<std::string> normal{"normal"};
    // name                  chance  count         heights             dungeon types
    return {
        {"bucket:bucket_empty", 0.55, std::nullopt, std::nullopt,       std::nullopt},
        {"bucket:bucket_water", 0.45, std::nullopt, std::nullopt,       wet},
        {"bucket:bucket_water", 0.45, std::nullopt, Range{0, 32768},    normal},
        {"bucket:bucket_lava",  0.45, std::nullopt, Range{-32768, -1},  normal},
    };
}

}  // namespace

// The liquid kinds must be registered before this runs, because register_liquid skips a row whose
// source or flowing kind the registry does not know.
void Bucket::load() {
    Server& s = server();
    register_empty_bucket();
    for (const LiquidRow& row : kLiquids) {
        Groups groups{{"tool", 1}};
        if (row.water_bucket) groups["water_bucket"] = 1;
        register_liquid(row.source, row.flowing, std::string(row.itemname), row.image,
                        S(row.text), groups, row.force_renew);
    }
    Registry& reg = s.registry();
    reg.register_alias("bucket", EMPTY);
    reg.register_alias("bucket_water", "bucket:bucket_water");
    reg.register_alias("bucket_lava", "bucket:bucket_lava");
    // After the recipe guide has loaded, so that its fuel record carries the empty bucket.
    s.crafting().register_fuel("bucket:bucket_lava", 60, {{"bucket:bucket_lava", EMPTY}});
    if (auto* loot = game().find<dungeon_loot::DungeonLoot>()) loot->register_(loot_entries());
}

void Bucket::register_empty_bucket() {
    Server& s = server();
    ItemDef def;
    def.name = EMPTY;
    def.description = S("Empty Bucket");
    def.inventory_image = "bucket.png";
    def.groups = {{"tool", 1}};
    def.liquids_pointable = true;
    def.on_use = [this](ItemStack stack, const ObjectRef& user, const PointedThing& pointed) {
        return empty_bucket_use(std::move(stack), user, pointed);
    };
    s.registry().register_craftitem(std::move(def));
    const std::string steel = "default:steel_ingot";
    s.crafting().register_shaped(std::string(EMPTY) + " 1", {{steel, "", steel}, {"", steel, ""}});
}

void Bucket::register_liquid(const std::string& source, const std::string& flowing,
                             const std::optional<std::string>& itemname,
                             const std::string& inventory_image, const std::string& name,
                             const Groups& groups, bool force_renew) {
    Server& s = server();
    // Both kinds are looked up before either is stored, so a known source with an unknown flow
    // cannot leave half a pair in `liquids`.
    for (const std::string* kind : {&source, &flowing})
        if (!s.registry().find_node(*kind)) {
            s.log().warning("bucket: register_liquid names " + *kind +
                            ", which is no registered block kind; nothing registered");
            return;
        }
    auto liquid = std::make_shared<const BucketLiquid>(
        BucketLiquid{source, flowing, itemname, force_renew});
    // Registering a kind again replaces its map entry, yet a callback made earlier goes on pouring
    // from the record it captured.
    liquids[source] = liquid;
    liquids[flowing] = liquid;
    if (!itemname) return;

    ItemDef def;
    def.name = *itemname;
    def.description = name;
    def.inventory_image = inventory_image;
    def.groups = groups;
    // filled_bucket_place hands back a single empty bucket for the whole stack, so a larger limit
    // would lose the other filled ones.
    def.stack_max = 1;
    def.liquids_pointable = true;
    def.on_place = [this, liquid](ItemStack stack, const ObjectRef& user,
                                  const PointedThing& pointed) {
        return filled_bucket_place(*liquid, std::move(stack), user, pointed);
    };
    s.registry().register_craftitem(std::move(def));
}

bool Bucket::check_protection(Pos pos, const std::string& name, const std::string& action) {
    Routines& r = server().routines();
    if (!r.is_protected(pos, name)) return true;
    server().log().action((name.empty() ? std::string("A mod") : name) + " tried to " + action +
                          " at protected position " + pos_to_string(pos) + " with a bucket");
    // The name goes on unchanged, so a violation by a nameless user is recorded with an empty name
    // although the log says "A mod".
    r.record_protection_violation(pos, name);
    return false;
}

std::optional<ItemStack> Bucket::filled_bucket_place(const BucketLiquid& liquid, ItemStack stack,
                                                     const ObjectRef& user,
                                                     const PointedThing& pointed) {
    if (pointed.type != PointedThing::Type::Node) return std::nullopt;
    World& world = server().world();
    const Registry& reg = server().registry();
    // Unloaded sections are not loaded for a bucket.
    const std::optional<Node> under = world.get_node_or_nil(pointed.under);
    if (!under) return std::nullopt;
    const NodeDef* under_def = reg.find_node(under->name);
    // The block's own click comes first. A user that is not a player never counts as sneaking, and
    // is_sneaking is asked of players only.
    if (under_def && under_def->on_rightclick &&
        !(user.is_player() && Routines::is_sneaking(user)))
        return under_def->on_rightclick(pointed.under, *under, user, std::move(stack), pointed);

    Pos target = pointed.under;
    // A replaceable block such as flowing water is overwritten in place, while stone or an
    // unregistered kind sends the liquid to the cell in front. If that cell is unloaded or not
    // replaceable, the full stack comes back.
    if (!under_def || !under_def->buildable_to) {
        const std::optional<Node> above = world.get_node_or_nil(pointed.above);
        const NodeDef* above_def = above ? reg.find_node(above->name) : nullptr;
        if (!above_def || !above_def->buildable_to) return stack;
        target = pointed.above;
    }
    // Protection is asked for the cell that will change, which may be the one in front rather than
    // the pointed one.
    if (!check_protection(target, user.get_player_name(), "place " + liquid.source))
        return std::nullopt;
    world.set_node(target, Node{liquid.source});
    return ItemStack(EMPTY);
}

std::optional<ItemStack> Bucket::empty_bucket_use(ItemStack stack, const ObjectRef& user,
                                                  const PointedThing& pointed) {
    Server& s = server();
    if (pointed.type == PointedThing::Type::Object) {
        ToolCapabilities no_damage;
        no_damage.full_punch_interval = 1.0;
        s.objects().get(pointed.object_id).punch(user, 1.0, no_damage);
        return std::nullopt;
    }
    if (pointed.type != PointedThing::Type::Node) return std::nullopt;
    World& world = s.world();
    const std::optional<Node> node = world.get_node_or_nil(pointed.under);
    if (!node) return std::nullopt;
    const auto it = liquids.find(node->name);
    const BucketLiquid* liquid = it == liquids.end() ? nullptr : it->second.get();
    // The name comparison is needed because the map also finds the record under its flowing kind.
    if (!liquid || !liquid->itemname || node->name != liquid->source) {
        // A flowing liquid, a liquid without a bucket or any other block is only punched.
        if (s.registry().find_node(node->name))
            s.routines().node_punch(pointed.under, *node, user, pointed);
        return std::nullopt;
    }
    if (!check_protection(pointed.under, user.get_player_name(), "take " + node->name))
        return std::nullopt;

    const ItemStack filled(*liquid->itemname);
    ItemStack result = filled;
    // A lone bucket simply turns into the filled one. From a stack of 5, one is used: 4 stay in
    // the hand and the filled bucket needs a place of its own.
    if (stack.count() > 1) {
        Inventory* inv = user.get_inventory();
        if (inv && inv->room_for_item("main", filled)) {
            inv->add_item("main", filled);
        } else {
            // A full main list: the filled bucket lands at the feet rather than being lost.
            const Vec3 at = user.get_pos().value_or(Vec3(pointed.under));
            // Adding a half before the floor rounds the height to the nearest whole number: 0.4
            // gives 0 and 0.6 gives 1.
            s.objects().spawn_item({at.x, std::floor(at.y + 0.5), at.z}, filled);
        }
        result = stack;
        result.set_count(stack.count() - 1);
    }
    // Only a neighbour counts, not the source itself, so a lone river source turns to air while
    // one beside another stays. Liquids without force_renew skip the search.
    const bool renews =
        liquid->force_renew && world.find_node_near(pointed.under, 1, {liquid->source});
    if (!renews) world.set_node(pointed.under, Node{"air"});
    return result;
}

}  // namespace tessera::bucket
