// Collecting an item (sound, particle, the punch that moves its stack) and the items of dug
// blocks bursting out of their cell.
#include <algorithm>
#include <array>

#include "engine/content/inventory.h"
#include "engine/content/item_stack.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/media/particles.h"
#include "engine/media/sound.h"
#include "engine/objects/dropped_item.h"
#include "engine/objects/object_table.h"
#include "engine/objects/player.h"
#include "engine/server/server.h"
#include "mods/PLAYER/item_drop/item_drop.h"

namespace tessera::item_drop {

namespace {

// Ties a key name from the settings to the control flag it reads. "LMB" and "RMB" are second names
// for the flags of "dig" and "place".
struct NamedKey {
    std::string_view name;
    bool PlayerControls::*member;
};
const std::array<NamedKey, 11> CONTROL_KEYS = {{
    {"up", &PlayerControls::up},
    {"down", &PlayerControls::down},
    {"left", &PlayerControls::left},
    {"right", &PlayerControls::right},
    {"jump", &PlayerControls::jump},
    {"sneak", &PlayerControls::sneak},
    {"aux1", &PlayerControls::aux1},
    {"dig", &PlayerControls::dig},
    {"place", &PlayerControls::place},
    {"LMB", &PlayerControls::dig},
    {"RMB", &PlayerControls::place},
}};

// Draw styles whose inventory look is a cube of three of their tiles.
constexpr std::array<std::string_view, 8> CUBE_DRAWTYPES = {
    "normal",    "allfaces",         "allfaces_optional",
    "glasslike", "glasslike_framed", "glasslike_framed_optional",
    "liquid",    "flowingliquid"};

// 1/a with a drawn from -5..5 without 0.
double push(RandomGenerator& rng) {
    // 0..4 become -5..-1 and 5..9 become 1..5, so the division never meets 0. The result lies
    // between 0.2 and 1 in size, with either sign.
    const int v = rng.next(0, 9);
    return 1.0 / (v < 5 ? v - 5 : v - 4);
}

}  // namespace

// Names are compared exactly, case included. An unknown name counts as not held: with
// pickup_keyinvert on, pickup then works all the time, with it off not at all.
bool pickup_key_held(std::string_view keytype, const PlayerControls& c) {
    if (keytype == "Use") return c.aux1;
    if (keytype == "Sneak") return c.sneak;
    if (keytype == "LeftAndRight") return c.left && c.right;
    if (keytype == "SneakAndRMB") return c.sneak && c.place;
    for (const NamedKey& key : CONTROL_KEYS)
        if (key.name == keytype) return c.*key.member;
    return false;
}

// An empty result means that there is nothing to show, and the caller then skips the particle.
std::string pickup_particle_image(const NodeDef& def) {
    if (def.tiles.empty()) return {};
    const bool cube = std::find(CUBE_DRAWTYPES.begin(), CUBE_DRAWTYPES.end(), def.drawtype) !=
                      CUBE_DRAWTYPES.end();
    if (!cube) return def.inventory_image.empty() ? def.tiles[0].name : def.inventory_image;
    const std::string& top = def.tiles[0].name;
    // Missing tiles fall back to the one before: a block with one tile shows it on all three
    // faces, one with three tiles uses 0, 2 and 2, one with six uses 0, 2 and 4. The size checks
    // also keep the indexes in range.
    const std::string& left = def.tiles.size() > 2 ? def.tiles[2].name : top;
    const std::string& right = def.tiles.size() > 4 ? def.tiles[4].name : left;
    return "[inventorycube{" + top + "{" + left + "{" + right;
}

// The steps have a fixed order: the particle needs the itemstring, so it is shown before the punch
// moves the stack, and after_collect runs last, when the item may be marked as picked.
void ItemDrop::collect(const ObjectRef& item, Vec3 pos, const ObjectRef& player) {
    before_collect(item, pos, player);
    SoundParams sound;
    sound.pos = pos;
    sound.gain = options_.pickup_sound_gain;
    server().sounds().play({PICKUP_SOUND, 1.0, 1.0}, sound, true);
    if (options_.pickup_particle)
        if (const auto* dropped = dynamic_cast<const DroppedItem*>(item.entity()))
            show_pickup_particle(dropped->itemstring(), pos);
    ToolCapabilities caps;
    caps.full_punch_interval = 1.0;
    item.punch(player, 1.0, caps);
    after_collect(item, pos, player);
}

void ItemDrop::show_pickup_particle(const std::string& itemstring, Vec3 pos) {
    // The stack's own name: a count, wear or metadata after it is no part of the kind.
    const NodeDef* def = server().registry().find_node(ItemStack::from_string(itemstring).name());
    // Tools and other items that are not blocks have no node definition and show no particle.
    if (!def) return;
    std::string image = pickup_particle_image(*def);
    if (image.empty()) return;
    ParticleDef particle;
    particle.pos = pos + Vec3{0, 1.5, 0};
    // In its 0.2 seconds the particle rises 0.2 - 4 * 0.2 * 0.2 / 2 = 0.12 and is still moving up
    // when it ends.
    particle.velocity = {0, 1, 0};
    particle.acceleration = {0, -4, 0};
    particle.expirationtime = 0.2;
    particle.size = 3;
    particle.vertical = false;
    particle.texture = std::move(image);
    server().particles().add_particle(particle);
}

// Three plain cobblestones become three objects of one each, while a worn pickaxe becomes one
// object. Stacks with an empty or unknown name are passed over.
void ItemDrop::spawn_drops(Pos pos, const std::vector<ItemStack>& drops, const ObjectRef& digger) {
    Server& s = server();
    for (const ItemStack& drop : drops) {
        if (drop.name().empty() || !s.registry().is_known(drop.name())) continue;
        // A worn tool or a stack with metadata stays whole; plain items burst out one by one.
        const bool whole = drop.wear() != 0 || !drop.meta().empty();
        ItemStack one = drop;
        if (!whole) one.set_count(1);
        for (uint32_t i = 0, n = whole ? 1 : drop.count(); i < n; ++i) {
            ObjectRef item = s.objects().spawn_item(Vec3(pos), one);
            if (!item.is_valid()) {
                // The world would not take it: the digger keeps it rather than it vanishing.
                Inventory* inv = digger.is_player() ? digger.get_inventory() : nullptr;
                // add_item returns what did not fit. Without a player as digger the whole item is
                // left over, and the loss is logged.
                const ItemStack left = inv ? inv->add_item("main", one) : one;
                if (!left.empty())
                    s.log().error("[item_drop] " + left.to_string() + " dug at " +
                                  pos_to_string(pos) + " could not be dropped and is lost");
                continue;
            }
            const double vx = push(s.random());
            const double vz = push(s.random());
            // Just the sideways speed is replaced; the upward speed the object was spawned with
            // stays, or 0 if it has none.
            item.set_velocity({vx, item.get_velocity().value_or(Vec3{}).y, vz});
        }
    }
}

}  // namespace tessera::item_drop
