// The fires' kinds, their particle layers and smoke, the ice's ignition, recipes and aliases.
#include "mods/dwellkit_modpack/fake_fire/fake_fire.h"

#include <string>

#include "engine/content/craft.h"
#include "engine/content/definitions.h"
#include "engine/content/registry.h"
#include "engine/env/env.h"
#include "engine/host/game.h"
#include "engine/media/particles.h"
#include "engine/media/sound.h"
#include "engine/server/server.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/default/sounds.h"

namespace tessera::fake_fire {

namespace {

// Metadata keys for the three flame spawners, in the order of LAYERS: entry i of one belongs to
// entry i of the other.
const char* const LAYER_KEYS[3] = {"layer_1", "layer_2", "layer_3"};

// Reads a stored id without requiring the cell to have metadata; a cell with none gives 0, the
// same value that marks an effect as not running.
int stored(const World& w, Pos pos, const char* key) {
    const NodeMeta* meta = w.find_meta(pos);
    return meta ? static_cast<int>(meta->get_int(key)) : 0;
}

// One flame layer as the table gives it, relative to the cell.
struct Layer {
    int amount;
    Vec3 min, max;
    double vy, ay;
    double life_min, life_max, size_min, size_max;
    const char* texture;
    double cycle;
    bool collides;
};

// clang-format off
const Layer LAYERS[3] = {
    {9, {-0.2, -0.4, -0.2}, {0.2, -0.1, 0.2}, 0.1, 0.7, 0.5, 0.7, 2, 5,
     "fake_fire_particle_anim_fire.png", 0.8, false},
    {1, {-0.1, 0, -0.1}, {0.1, 0.4, 0.1}, 0.1, 1, 0.4, 0.6, 0.5, 0.7,
     "fake_fire_particle_anim_fire.png", 0.7, false},
    {1, {-0.1, -0.2, -0.1}, {0.2, 0.4, 0.2}, 0.1, 1, 0.6, 0.8, 2, 4,
     "fake_fire_particle_anim_smoke.png", 0.9, true},
};
// clang-format on

ParticleSpawnerDef layer_def(Pos pos, const Layer& l) {
    // The table's offsets are added to the cell's position. For a fire at (10, 5, 0) the first
    // layer spawns between y = 5 - 0.4 = 4.6 and 5 - 0.1 = 4.9. Speed and acceleration have only a
    // y part, so flames rise straight up.
    const Vec3 p(pos);
    ParticleSpawnerDef d;
    d.amount = l.amount;
    d.time = 0;
    d.minpos = p + l.min;
    d.maxpos = p + l.max;
    d.minvel = Vec3{0, 0, 0};
    d.maxvel = Vec3{0, l.vy, 0};
    d.minacc = Vec3{0, 0, 0};
    d.maxacc = Vec3{0, l.ay, 0};
    d.minexptime = l.life_min;
    d.maxexptime = l.life_max;
    d.minsize = l.size_min;
    d.maxsize = l.size_max;
    d.collisiondetection = l.collides;
    d.vertical = true;
    d.texture = l.texture;
    d.animation = FrameAnimation{16, 16, l.cycle};
    return d;
}

ParticleSpawnerDef smoke_def(Pos pos) {
    const Vec3 p(pos);
    ParticleSpawnerDef d;
    d.amount = 4;
    d.time = 0;
    // Smoke starts in a column from 0.4 to 5 above the cell's position and, unlike the flames, may
    // drift sideways.
    d.minpos = p + Vec3{-0.25, 0.4, -0.25};
    d.maxpos = p + Vec3{0.25, 5, 0.25};
    d.minvel = Vec3{-0.2, 0.3, -0.2};
    d.maxvel = Vec3{0.2, 1, 0.2};
    d.minacc = Vec3{0, 0, 0};
    d.maxacc = Vec3{0, 0.5, 0};
    d.minexptime = 1;
    d.maxexptime = 3;
    d.minsize = 4;
    d.maxsize = 8;
    d.collisiondetection = true;
    d.texture = "smoke_particle.png";
    return d;
}

// A tile whose image is cut into frames of 16 by 16 pixels; cycle is the length of the whole
// animation, not of one frame.
Tile animated(const char* image, double cycle) {
    Tile t(image);
    t.animation_frame_width = 16;
    t.animation_frame_height = 16;
    t.animation_length = cycle;
    return t;
}

}  // namespace

// Registers the blocks and recipes, then adds two hooks: igniting ice puts an ice fire on top of
// it, and loading a section starts the fancy fires' flames again.
void FakeFire::load() {
    register_fancy_fire();
    register_ice_fire();
    register_embers_and_chimneys();
    register_recipes_and_aliases();

    server().registry().override_node("default:ice", [this](NodeDef& d) {
        d.on_ignite = [this](Pos pos, const ObjectRef&) {
            World& w = server().world();
            const Pos above = pos + Pos{0, 1, 0};
            // Only air is replaced, so ice with a block, or an ice fire, already on top is left
            // alone.
            if (w.get_node(above).name == "air") w.set_node(above, Node{"fake_fire:ice_fire"});
        };
    });

    LoadAction lbm;
    lbm.name = "fake_fire:reload_particles";
    lbm.label = "start the fancy fires' flames again";
    lbm.nodenames = {"fake_fire:fancy_fire"};
    // Needed at every load, because spawners belong to the running server while the fire's cell is
    // kept in the world. It goes through the restart and not a plain start, so a section that
    // loads twice in one run does not get double flames.
    lbm.run_at_every_load = true;
    lbm.action = [this](Pos pos, const Node&, double) { restart_fire_particles(pos); };
    server().env().register_lbm(std::move(lbm));
}

// Starts the three layers and notes each id twice, in handles_ for this run and in the cell's
// metadata. It does not look for layers already running, so callers use it only where none are;
// restart_fire_particles covers the other case.
void FakeFire::fire_particles_on(Pos pos) {
    Server& s = server();
    Handles& h = handles_[pos];
    NodeMeta& meta = s.world().get_meta(pos);
    for (int i = 0; i < 3; ++i) {
        h.layers[i] = s.particles().add_particlespawner(layer_def(pos, LAYERS[i]));
        meta.set_int(LAYER_KEYS[i], h.layers[i]);
    }
}

void FakeFire::restart_fire_particles(Pos pos) {
    Server& s = server();
    Handles& h = handles_[pos];
    // Ids from this run are deleted before new ones overwrite them; otherwise the old spawners
    // would run on with no id left to stop them by.
    for (int& id : h.layers) {
        if (id != 0) s.particles().delete_particlespawner(id);
        id = 0;
    }
    NodeMeta& meta = s.world().get_meta(pos);
    for (int i = 0; i < 3; ++i) {
        h.layers[i] = s.particles().add_particlespawner(layer_def(pos, LAYERS[i]));
        meta.set_int(LAYER_KEYS[i], h.layers[i]);
    }
}

// Stops the flames and may be called when none are running, as happens when an ice fire that was
// never lit is removed.
void FakeFire::fire_particles_off(Pos pos) {
    Server& s = server();
    World& w = s.world();
    // Only what this run started here is deleted; the stored ids are cleared either way.
    if (auto it = handles_.find(pos); it != handles_.end()) {
        for (int& id : it->second.layers) {
            if (id != 0) s.particles().delete_particlespawner(id);
            id = 0;
        }
    }
    // Looks first through stored(), so a cell with no ids in its metadata is not written to.
    bool stored_any = false;
    for (const char* key : LAYER_KEYS) stored_any = stored_any || stored(w, pos, key) != 0;
    if (stored_any) {
        NodeMeta& meta = w.get_meta(pos);
        for (const char* key : LAYER_KEYS) meta.set_int(key, 0);
    }
    drop_if_empty(pos);
}

// A switch: the stored smoky id decides whether this call stops the effects or starts them. A
// chimney has only smoke, while a fire also gets a looping sound and the three flame layers.
// Stopping is decided before the air check, so a fire that has since been covered can still be
// turned off.
void FakeFire::start_fire_effects(Pos pos, bool chimney) {
    Server& s = server();
    World& w = s.world();
    const int smoky = stored(w, pos, "smoky");
    if (smoky != 0) {
        stop_smoke(pos);
        if (!chimney) fire_particles_off(pos);
        return;
    }
    // Smoke needs a free cell above; without it nothing starts, neither flames nor sound.
    if (w.get_node(pos + Pos{0, 1, 0}).name != "air") return;
    Handles& h = handles_[pos];
    h.smoky = s.particles().add_particlespawner(smoke_def(pos));
    // Stays 0 for a chimney, which tells stop_smoke that there is no sound to end.
    h.sound = 0;
    if (!chimney) {
        SoundParams sp;
        sp.pos = Vec3(pos);
        sp.loop = true;
        sp.max_hear_distance = 5;
        h.sound = s.sounds().play(SimpleSound{.name = "fire_small"}, sp);
        fire_particles_on(pos);
    }
    NodeMeta& meta = w.get_meta(pos);
    meta.set_int("smoky", h.smoky);
    meta.set_int("sound", h.sound);
}

// Ends the smoke and the looping sound but leaves the flame layers, so callers with a fire also
// call fire_particles_off. It does nothing harmful when no effect is running.
void FakeFire::stop_smoke(Pos pos) {
    Server& s = server();
    World& w = s.world();
    if (auto it = handles_.find(pos); it != handles_.end()) {
        Handles& h = it->second;
        if (h.smoky != 0) s.particles().delete_particlespawner(h.smoky);
        // The sound is stopped from a callback queued with no delay, not at once. Its id is copied
        // into the callback, because h.sound is zeroed just below and the entry itself may be
        // erased before the callback runs.
        if (const int sound = h.sound; sound != 0)
            s.env().after(0, [&s, sound] { s.sounds().stop(sound); });
        h.smoky = h.sound = 0;
    }
    if (stored(w, pos, "smoky") != 0 || stored(w, pos, "sound") != 0) {
        NodeMeta& meta = w.get_meta(pos);
        meta.set_int("smoky", 0);
        meta.set_int("sound", 0);
    }
    drop_if_empty(pos);
}

// Erases the entry once smoke, sound and all three layers are 0. When a lit ice fire is removed,
// stop_smoke still finds flame ids and keeps the entry, and fire_particles_off then clears them
// and the entry goes.
void FakeFire::drop_if_empty(Pos pos) {
    auto it = handles_.find(pos);
    if (it == handles_.end()) return;
    const Handles& h = it->second;
    if (h.smoky == 0 && h.sound == 0 && h.layers == std::array<int, 3>{}) handles_.erase(it);
}

void FakeFire::extinguish_sound(Pos pos) {
    SoundParams sp;
    sp.pos = Vec3(pos);
    sp.max_hear_distance = 5;
    server().sounds().play(SimpleSound{.name = "fire_extinguish"}, sp, true);
}

void FakeFire::register_fancy_fire() {
    NodeDef d;
    d.name = "fake_fire:fancy_fire";
    d.description = S("Fancy Fire");
    d.drawtype = "mesh";
    d.mesh = "fancy_fire.obj";
    d.tiles = {Tile("vuviv_irozudedo_concrete_block.png"), Tile("default_junglewood.png"),
               Tile("fake_fire_empty_tile.png")};
    d.inventory_image = "fancy_fire_inv.png";
    d.paramtype = "light";
    d.paramtype2 = "facedir";
    d.sunlight_propagates = true;
    d.walkable = false;
    d.buildable_to = false;
    d.light_source = 13;
    d.damage_per_second = 3;
    d.groups = {{"oddly_breakable_by_hand", 3}, {"flammable", 0}};
    d.selection_box.type = "fixed";
    // A flat slab 1/8 high on the floor of the cell, so the flames themselves cannot be pointed
    // at.
    d.selection_box.fixed = {{-0.5, -0.5, -0.5, 0.5, -0.375, 0.5}};
    d.drop.kind = DropSpec::Kind::Table;
    // One entry that lists both items, so the torches and the sticks drop together in place of the
    // fire itself.
    d.drop.items = {DropEntry{.items = {"default:torch 2", "building_blocks:sticks"}}};
    d.on_construct = [this](Pos pos) { fire_particles_on(pos); };
    // A click never puts this fire out; it replaces the flame layers with new ones.
    d.on_rightclick = [this](Pos pos, const Node&, const ObjectRef&, ItemStack,
                             const PointedThing&) -> std::optional<ItemStack> {
        restart_fire_particles(pos);
        return std::nullopt;
    };
    d.on_destruct = [this](Pos pos) {
        fire_particles_off(pos);
        extinguish_sound(pos);
    };
    server().registry().register_node(std::move(d));
}

void FakeFire::register_ice_fire() {
    NodeDef d;
    d.name = "fake_fire:ice_fire";
    d.description = S("Ice fire");
    d.drawtype = "plantlike";
    d.tiles = {animated("ice_fire_animated.png", 1.5)};
    d.inventory_image = "ice_fire_inv.png";
    d.paramtype = "light";
    d.paramtype2 = "facedir";
    d.sunlight_propagates = true;
    // Another block can be placed straight into the ice fire's cell, unlike the fancy fire's.
    d.buildable_to = true;
    d.walkable = false;
    d.light_source = 14;
    d.waving = 1;
    d.groups = {{"dig_immediate", 3}, {"not_in_creative_inventory", 1}};
    d.drop = DropSpec::nothing();
    d.on_rightclick = [this](Pos pos, const Node&, const ObjectRef&, ItemStack,
                             const PointedThing&) -> std::optional<ItemStack> {
        start_fire_effects(pos, false);
        return std::nullopt;
    };
    // Both calls are needed, as each clears only its own ids. The extinguishing sound plays even
    // if the fire's effects were never switched on.
    d.on_destruct = [this](Pos pos) {
        stop_smoke(pos);
        fire_particles_off(pos);
        extinguish_sound(pos);
    };
    server().registry().register_node(std::move(d));
}

void FakeFire::register_embers_and_chimneys() {
    Registry& reg = server().registry();
    NodeDef embers;
    embers.name = "fake_fire:embers";
    embers.description = S("Glowing Embers");
    embers.tiles = {animated("embers_animated.png", 2)};
    embers.paramtype = "light";
    embers.light_source = 9;
    embers.groups = {{"crumbly", 3}};
    embers.sounds = default_::node_sound_dirt_defaults();
    reg.register_node(std::move(embers));

    for (const auto& [word, description] :
         {std::pair{"stone", "Stone chimney top"}, std::pair{"sandstone", "Sandstone chimney top"}}) {
        const std::string side = std::string("default_") + word + ".png";
        NodeDef d;
        d.name = std::string("fake_fire:chimney_top_") + word;
        d.description = S(description);
        d.drawtype = "nodebox";
        d.tiles = {Tile(side + "^chimney_top.png"), Tile(side)};
        d.paramtype = "light";
        d.node_box.type = "fixed";
        // The lower half of the cell, the shape of the slab it is crafted from.
        d.node_box.fixed = {{-0.5, -0.5, -0.5, 0.5, 0, 0.5}};
        d.groups = {{"snappy", 3}};
        d.sounds = default_::node_sound_stone_defaults();
        d.on_rightclick = [this](Pos pos, const Node&, const ObjectRef&, ItemStack,
                                 const PointedThing&) -> std::optional<ItemStack> {
            start_fire_effects(pos, true);
            return std::nullopt;
        };
        // Smoke is all that a chimney starts, so no flame layers have to be cleared here.
        d.on_destruct = [this](Pos pos) { stop_smoke(pos); };
        reg.register_node(std::move(d));
    }
}

void FakeFire::register_recipes_and_aliases() {
    Crafting& c = server().crafting();
    const std::string torch = "default:torch";
    c.register_shapeless("fake_fire:chimney_top_stone", {torch, "stairs:slab_stone"});
    c.register_shapeless("fake_fire:chimney_top_sandstone", {torch, "stairs:slab_sandstone"});
    // Embers and the fancy fire both take two torches; the third item alone, wood or sticks,
    // decides which one comes out.
    c.register_shapeless("fake_fire:embers", {torch, "group:wood", torch});
    c.register_shapeless("fake_fire:fancy_fire", {torch, "building_blocks:sticks", torch});

    // Two rows point to names that are aliases themselves: smokeless_fire leads to fake_fire and
    // on to fire:permanent_flame, and flint leads to flint_and_steel and on to the fire package's
    // tool. Both targets are registered earlier in the table.
    Registry& reg = server().registry();
    // clang-format off
    const std::pair<const char*, const char*> aliases[] = {
        {"fake_fire:fake_fire",                        "fire:permanent_flame"},
        {"fake_fire:flint_and_steel",                  "fire:flint_and_steel"},
        {"fake_fire:smokeless_fire",                   "fake_fire:fake_fire"},
        {"fake_fire:smokeless_ice_fire",               "fake_fire:ice_fire"},
        {"fake_fire:smokeless_chimney_top_stone",      "fake_fire:chimney_top_stone"},
        {"fake_fire:smokeless_chimney_top_sandstone",  "fake_fire:chimney_top_sandstone"},
        {"fake_fire:flint",                            "fake_fire:flint_and_steel"},
    };
    // clang-format on
    for (const auto& [old, now] : aliases) reg.register_alias(old, now);
}

}  // namespace tessera::fake_fire
