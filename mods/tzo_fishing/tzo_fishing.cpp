/*
 * Sets up the fishing rod, the fish and the two bobber entities, and carries out the click that
 * casts or reels in. After load has registered them, both of the rod's click callbacks lead to
 * fishing_action, which searches the objects near the player. That player's floating bobber goes
 * to reel_in for catch, wear and removal; a line still in flight blocks the click; otherwise
 * throw_ starts a new flying bobber. Whether a line is out is read from the entities' player and
 * thrower names. Leaving or dying clears the lines around the player.
 */
#include "mods/tzo_fishing/tzo_fishing.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/core/random.h"
#include "engine/core/setting_table.h"
#include "engine/env/env.h"
#include "engine/media/sound.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/server/callbacks.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/world.h"

namespace tessera::tzo_fishing {

namespace {

struct FishRow {
    const char* name;
    const char* description;
    // Serves both as the level of the eatable group and as the amount passed to item_eat.
    int hunger;
    double saturation;  // `_tzo_saturation`
    bool brewitem;
};

// clang-format off
// name                          description     hunger  saturation  brewitem
const FishRow kFish[] = {
    {"tzo_fishing:fish_raw",       "Raw Fish",      2,      0.4,        false},
    {"tzo_fishing:fish_cooked",    "Cooked Fish",   5,      6,          false},
    {"tzo_fishing:salmon_raw",     "Raw Salmon",    2,      0.4,        false},
    {"tzo_fishing:salmon_cooked",  "Cooked Salmon", 6,      9.6,        false},
    {"tzo_fishing:clownfish_raw",  "Clownfish",     1,      0.2,        false},
    {"tzo_fishing:pufferfish_raw", "Pufferfish",    1,      0.2,        true},
};
// clang-format on

constexpr double CAST_HEIGHT = 1.5;
constexpr double CAST_SPEED = 15;

}  // namespace

void TzoFishing::load() {
    // Read once here; a later change of the setting does not reach this field.
    gravity = server().setting_table().get_number("movement_gravity");
    register_rod();
    register_fish();
    register_entities();
    register_handlers();
}

void TzoFishing::register_rod() {
    Server& s = server();
    ItemDef rod;
    rod.name = ROD;
    rod.description = S("Fishing Rod");
    rod.groups = {{"tool", 1}};
    rod.inventory_image = "tzo_fishing_fishing_rod.png";
    rod.wield_image = "tzo_fishing_fishing_rod.png^[transformR270";
    rod.wield_scale = {1.5, 1.5, 1};
    rod.stack_max = 1;
    rod.sound.breaks = SimpleSound{"default_tool_breaks"};
    // The pointed thing is ignored, so a click on a node and one into the air do the same. The
    // callback holds this, so the package must live as long as the registered rod.
    auto action = [this](ItemStack stack, const ObjectRef& user, const PointedThing&) {
        return fishing_action(std::move(stack), user);
    };
    rod.on_place = action;
    rod.on_secondary_use = action;
    s.registry().register_tool(std::move(rod));

    Crafting& c = s.crafting();
    c.register_shaped(ROD, {{"", "", "default:stick"},
                            {"", "default:stick", "farming:string"},
                            {"default:stick", "", "farming:string"}});
    c.register_fuel(ROD, 15);
    c.register_cooking("tzo_fishing:fish_cooked", "tzo_fishing:fish_raw", 15);
    c.register_cooking("tzo_fishing:salmon_cooked", "tzo_fishing:salmon_raw", 15);
}

void TzoFishing::register_fish() {
    Server& s = server();
    for (const FishRow& row : kFish) {
        ItemDef def;
        def.name = row.name;
        def.description = S(row.description);
        // Takes the name after the colon: tzo_fishing:fish_raw gives tzo_fishing_fish_raw.png.
        def.inventory_image = "tzo_fishing_" + def.name.substr(def.name.find(':') + 1) + ".png";
        def.stack_max = 64;
        def.groups = {{"food", 2}, {"eatable", row.hunger}};
        if (row.brewitem) def.groups["brewitem"] = 1;
        def.custom["_tzo_saturation"] = Value(row.saturation);
        // The routine behind every food: the hunger package's once it has loaded.
        const Routines::ItemCallback eat = s.routines().item_eat(row.hunger, "");
        def.on_place = eat;
        def.on_secondary_use = eat;
        s.registry().register_craftitem(std::move(def));
    }
}

void TzoFishing::register_entities() {
    Registry& reg = server().registry();
    auto properties = [](const Box& collisionbox, bool static_save) {
        ObjectProperties p;
        p.physical = false;
        p.visual = "sprite";
        p.textures = {"tzo_fishing_bobber.png"};
        p.visual_size = {0.5, 0.5, 0.5};
        p.collisionbox = collisionbox;
        p.selectionbox = collisionbox;
        p.pointable = false;
        p.static_save = static_save;
        return p;
    };
    EntityDef flying;
    flying.name = FLYING_BOBBER;
    // A flying bobber is saved with the world, so its thrower and last position must survive as
    // text; the floating one below is not saved.
    flying.initial_properties = properties({0, 0, 0, 0, 0, 0}, true);
    flying.make = [this] { return std::make_shared<FlyingBobber>(*this); };
    reg.register_entity(std::move(flying));

    EntityDef bobber;
    bobber.name = BOBBER;
    bobber.initial_properties = properties({0.45, 0.45, 0.45, 0.45, 0.45, 0.45}, false);
    bobber.make = [this] { return std::make_shared<Bobber>(*this); };
    reg.register_entity(std::move(bobber));
}

void TzoFishing::register_handlers() {
    Server& s = server();
    // Every line within reach goes with a leaving or dying player, whoever cast it.
    auto clear_around = [this](const ObjectRef& player) {
        // Without a position there is no centre to search around, so nothing is removed.
        const std::optional<Vec3> pos = player.get_pos();
        if (!pos) return;
        for (const ObjectRef& o : server().objects().objects_inside_radius(*pos, CLEAR_REACH))
            if (auto* f = dynamic_cast<FishingObject*>(o.entity()); f && (f->player || f->thrower))
                o.remove();
    };
    s.callbacks().register_on_leaveplayer(
        [clear_around](const ObjectRef& player, bool) { clear_around(player); });
    s.objects().register_on_dieplayer(
        [clear_around](const ObjectRef& player, const HpChangeReason&) { clear_around(player); });
}

void TzoFishing::wear_rod(ItemStack& rod, const ObjectRef& player, uint32_t wear) {
    Server& s = server();
    // The check for an empty stack matters because reel_in may call this twice: if the catch wear
    // breaks the rod, the ground wear finds nothing left to wear.
    if (rod.empty() || s.routines().is_creative_enabled(player.get_player_name())) return;
    // Only a rod that has just broken gets past this line, to the sound.
    if (!rod.add_wear(wear)) return;
    const ItemDef* def = s.registry().find_item(ROD);
    SoundParams params;
    params.pos = player.get_pos();
    params.gain = 0.5;
    if (def && !def->sound.breaks.empty()) s.sounds().play(def->sound.breaks, params, true);
}

// Changes the caller's rod in place and removes the bobber, so the reference must not be used
// after the call.
void TzoFishing::reel_in(Bobber& bobber, ItemStack& rod, const ObjectRef& player) {
    Server& s = server();
    if (bobber.dive) {
        const int64_t seed = s.clocks().wall_seconds * s.random().next(1, 100);
        PcgRandom rng(static_cast<uint64_t>(seed));
        const int r = rng.next(1, 100);
        // Rolls 1 to 80 give fish, 81 to 95 junk and 96 to 100 treasure, that is 80, 15 and 5 in a
        // hundred. The same generator then draws the item, so both follow from the one seed.
        const LootDef& table = r <= 80 ? fish_loot : r <= 95 ? junk_loot : treasure_loot;
        for (const std::string& caught : get_loot(table, rng)) {
            // A catch that does not fit whole is lost.
            const ItemStack stack = ItemStack::from_string(caught, s.registry());
            Inventory* inv = player.get_inventory();
            if (inv && inv->room_for_item("main", stack)) inv->add_item("main", stack);
        }
        wear_rod(rod, player, CATCH_WEAR);
    }
    if (const std::optional<Vec3> pos = bobber.object().get_pos()) {
        // Only y is floored first, to get the cell under a floating bobber: -0.5 becomes -1, while
        // x and z go to the nearest cell.
        const Pos cell = Vec3(pos->x, std::floor(pos->y), pos->z).round();
        const std::optional<Node> node = s.world().get_node_or_nil(cell);
        const NodeDef* def = node ? s.registry().find_node(node->name) : nullptr;
        if (def && def->walkable) wear_rod(rod, player, GROUND_WEAR);
    }
    // Comes last, since the dive state and the position are read from the bobber above.
    bobber.object().remove();
}

// The rod is a copy, so its wear reaches the player only through the returned stack. An empty
// result means that this click leaves the rod as it was.
std::optional<ItemStack> TzoFishing::fishing_action(ItemStack rod, const ObjectRef& player) {
    Server& s = server();
    const std::string name = player.get_player_name();
    const std::optional<Vec3> pos = player.get_pos();
    if (name.empty() || !pos) return std::nullopt;
    const std::vector<ObjectRef> near = s.objects().objects_inside_radius(*pos, REACH);
    // Floating bobbers are looked for before flying ones, and the first match ends the search, so
    // one click reels in one bobber.
    for (const ObjectRef& o : near)
        if (auto* b = dynamic_cast<Bobber*>(o.entity()); b && b->player == name) {
            reel_in(*b, rod, player);
            return rod;
        }
    for (const ObjectRef& o : near)
        if (auto* f = dynamic_cast<FishingObject*>(o.entity()); f && f->thrower == name)
            return std::nullopt;
    // The player's name goes along as the thrower, which is what the loop above finds on the next
    // click.
    throw_("tzo_fishing:flying_bobber", *pos + Vec3{0, CAST_HEIGHT, 0}, player.get_look_dir(),
           CAST_SPEED, name);
    s.sounds().play(SimpleSound{"rod_swing"}, {}, true);
    return std::nullopt;
}

}  // namespace tessera::tzo_fishing
