/*
 * Registers explosive blocks, gunpowder and their recipes, and carries a flame, a torch punch or a
 * blast through to a call of `boom`. `load` settles `enabled_` first, because the registrations
 * after it read that flag, and `on_mods_loaded` later fills the table of blocks by id. Lighting
 * replaces a block with its `_burning` twin. The twin's timer then calls `boom` for an explosive,
 * or `burn` on the neighbouring cells for gunpowder. The block callbacks hold references into
 * `records_`, so a record has to stay in place once it is registered.
 */
#include "mods/tnt/tnt.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/content/craft.h"
#include "engine/content/definitions.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/setting_table.h"
#include "engine/core/settings.h"
#include "engine/env/env.h"
#include "engine/host/game.h"
#include "engine/media/sound.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/server/server.h"
#include "engine/world/node_meta.h"
#include "engine/world/node_timer.h"
#include "engine/world/world.h"
#include "mods/default/default.h"
#include "mods/tnt/blast_internal.h"

namespace tessera::tnt {

namespace {

// The warning in `read_radius` and the declared default of `tnt_radius` both spell this value as a
// literal 3, so the three must change together.
constexpr double DEFAULT_RADIUS = 3;
constexpr double FUSE_SECONDS = 4;

void play_at(Server& s, const std::string& name, Pos pos, double gain = 1) {
    SoundParams params;
    params.pos = Vec3(pos);
    params.gain = gain;
    s.sounds().play(SimpleSound{name}, params, true);
}

Tile animated(std::string name) {
    Tile t(std::move(name));
    t.animation_frame_width = 16;
    t.animation_frame_height = 16;
    t.animation_length = 1;
    return t;
}

bool wields_torch(const ObjectRef& puncher) {
    return puncher.get_wielded_item().name() == "default:torch";
}

// `tnt_radius` as a number, or the default with a warning.
double read_radius(Server& s) {
    const std::string text = s.settings().get_or("tnt_radius", "");
    if (text.empty()) return DEFAULT_RADIUS;
    char* end = nullptr;
    // The whole text has to be one finite number that is not negative: "3x" leaves a tail, "inf"
    // and "nan" are not finite, and "-1" is below zero, so all of these fall back to the default.
    // "0" passes.
    const double r = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || !std::isfinite(r) || r < 0) {
        s.log().warning("tnt_radius: \"" + text + "\" is not a radius; using 3");
        return DEFAULT_RADIUS;
    }
    // A number that is too large is cut to the limit instead of replaced by the default: 100
    // becomes 79, not 3.
    if (r > MAX_BLAST_RADIUS) {
        s.log().warning("tnt_radius: " + text + " passes the largest blast radius; using " +
                        std::to_string(MAX_BLAST_RADIUS));
        return MAX_BLAST_RADIUS;
    }
    return r;
}

// The run of letters, digits and underscores after the first colon.
std::string short_name(const std::string& name) {
    // `register_tnt` calls this only for names with a colon. "tnt:tnt" gives "tnt", and "a:b-c"
    // gives "b", since the run ends at the first other character.
    const size_t colon = name.find(':');
    std::string out;
    for (size_t i = colon + 1; i < name.size(); ++i) {
        const char ch = name[i];
        // The cast matters: `isalnum` is undefined for negative values, which a plain `char` can
        // hold.
        if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_')) break;
        out += ch;
    }
    return out;
}

}  // namespace

Tnt::Tnt(Game& game) : Package(game) {
    // The clock is read when the function is called, not here, so the seed follows the time of the
    // draw.
    blast_seed = [this] { return static_cast<uint64_t>(server().clocks().wall_seconds); };
}
// Defined here because `blocks_` holds `BlockInfo`, which the header only declares; destroying the
// vector needs the full type.
Tnt::~Tnt() = default;

void Tnt::load() {
    Server& s = server();
    s.setting_table().declare(
        "tnt", {
                   {"enable_tnt", SettingType::Text, "", 0, 0,
                    "true or false: whether explosive blocks exist (unset: only in a "
                    "single-player game)"},
                   {"tnt_radius", SettingType::Text, "3", 0, 0,
                    "blast radius of tnt:tnt in cells (0..79)"},
               });
    // Must come before `register_items_and_recipes` and `register_tnt`, which both branch on it.
    // With the setting unset, the answer is whether this is a single-player game.
    enabled_ = s.settings().get_switch("enable_tnt", "", s.objects().is_singleplayer());
    register_marker();
    register_gunpowder();
    register_items_and_recipes();
    ExplosionDef def;
    def.name = "tnt:tnt";
    def.description = S("TNT");
    def.radius = read_radius(s);
    // Called even while explosives are disabled, because the burning twin is registered in either
    // case.
    register_tnt(std::move(def));
    if (enabled_) {
        // Flame or lava next to an explosive or gunpowder lights it through `burn`. Without this
        // action gunpowder still exists and can be lit by a torch, by fire callbacks or by a
        // blast.
        PeriodicAction a;
        a.label = "TNT ignition";
        a.nodenames = {"group:tnt", "tnt:gunpowder"};
        a.neighbors = {"fire:basic_flame", "default:lava_source", "default:lava_flowing"};
        a.interval = 4;
        a.chance = 1;
        a.action = [this](Pos pos, const Node& node, int, int) { burn(pos, node.name); };
        s.env().register_abm(std::move(a));
    }
}

void Tnt::on_mods_loaded() {
    Registry& reg = server().registry();
    // One entry per block id, so an id can index the vector directly. An id handed out after this
    // point would have no entry.
    blocks_.assign(reg.id_count(), BlockInfo{});
    for (ContentId id = 0; id < reg.id_count(); ++id) {
        const NodeDef& def = reg.node(id);
        // An id whose definition cannot be found again by its name keeps the default entry.
        if (!reg.find_node(def.name)) continue;
        BlockInfo& b = blocks_[id];
        b.known = true;
        b.name = def.name;
        if (auto g = def.groups.find("flammable"); g != def.groups.end()) b.flammable = g->second;
        b.on_blast = def.on_blast;
    }
}

void Tnt::register_marker() {
    NodeDef d;
    d.name = "tnt:boom";
    d.drawtype = "airlike";
    d.paramtype = "light";
    d.light_source = default_::Default::LIGHT_MAX;
    d.walkable = false;
    d.sunlight_propagates = true;
    d.drop = DropSpec::nothing();
    d.groups = {{"dig_immediate", 3}, {"not_in_creative_inventory", 1}};
    // Hands no items to the explosion that reaches the marker.
    d.on_blast = [](Pos, double) { return std::vector<ItemStack>{}; };
    server().registry().register_node(std::move(d));
}

// Turns a block into its twin, "tnt:tnt" into "tnt:tnt_burning", keeping both params. If the swap
// fails nothing else happens, so no fuse starts on an unchanged block. The twin's `on_construct`
// is called by hand after the swap, because that callback starts the fuse.
void Tnt::light_explosive(Pos pos) {
    World& w = server().world();
    const Node node = w.get_node(pos);
    const std::string burning = node.name + "_burning";
    if (!w.swap_node(pos, Node{burning, node.param1, node.param2})) return;
    if (const NodeDef* def = server().registry().find_node(burning); def && def->on_construct)
        def->on_construct(pos);
}

void Tnt::register_tnt(ExplosionDef record) {
    Server& s = server();
    if (!record.radius)
        throw std::runtime_error("register_tnt: the record of \"" + record.name +
                                 "\" has no radius");
    std::string full = record.name;
    // A bare "mine" registers as "tnt:mine" and keeps "mine" as its record name. "other:mine"
    // keeps its full name for the block, and the record is shortened to "mine" for the texture
    // names below.
    if (full.find(':') == std::string::npos) {
        full = "tnt:" + full;
    } else {
        record.name = short_name(full);
    }
    const std::string& sn = record.name;
    ExplosionDef::Tiles& t = record.tiles;
    // Only tiles left unset are filled in, so a record may override some of them. For "tnt:tnt"
    // the top becomes "tnt_top.png".
    if (!t.top) t.top = sn + "_top.png";
    if (!t.bottom) t.bottom = sn + "_bottom.png";
    if (!t.side) t.side = sn + "_side.png";
    if (!t.burning) t.burning = sn + "_top_burning_animated.png";
    // With the default radius of 3, objects are affected out to 6.
    if (!record.damage_radius) record.damage_radius = 2 * *record.radius;
    records_.push_back(std::move(record));
    // From here on only `def` may be used: `record` has been moved from, and `sn` and `t` still
    // point into it. The callbacks below capture `def` by reference, which holds because a deque
    // does not move its elements on `push_back`.
    ExplosionDef& def = records_.back();
    const ExplosionDef::Tiles& tiles = def.tiles;

    if (enabled_) {
        NodeDef d;
        d.name = ":" + full;
        d.description = def.description;
        d.tiles = {*tiles.top, *tiles.bottom, *tiles.side};
        d.is_ground_content = false;
        d.groups = {{"dig_immediate", 2}, {"tnt", 1}, {"flammable", 5}};
        d.sounds = default_::node_sound_wood_defaults();
        d.after_place_node = [&s](Pos pos, const ObjectRef& placer, ItemStack&,
                                  const PointedThing&) {
            // Blocks placed by anything but a player get no owner.
            if (placer.is_player()) s.world().get_meta(pos).set_string("owner", placer.get_player_name());
            return false;
        };
        d.on_punch = [this, &s](Pos pos, const Node& node, const ObjectRef& puncher,
                                const PointedThing&) {
            if (!wields_torch(puncher)) return;
            light_explosive(pos);
            s.log().action(puncher.get_player_name() + " ignites " + node.name + " at " +
                           pos_to_string(pos));
        };
        d.on_blast = [this, &s, &def](Pos pos, double) {
            // The explosion is put off by 0.1 seconds instead of run inside the blast that
            // triggered it. A row of explosives therefore goes off one after another, without
            // nesting one `boom` in the next.
            s.env().after(0.1, [this, pos, &def] { boom(Vec3(pos), def); });
            return std::vector<ItemStack>{};
        };
        d.on_burn = [this](Pos pos) { light_explosive(pos); };
        d.on_ignite = [this](Pos pos, const ObjectRef&) { light_explosive(pos); };
        s.registry().register_node(std::move(d));
    }

    // Registered outside the `enabled_` branch, so the burning block exists even when the unlit
    // one does not.
    NodeDef b;
    b.name = ":" + full + "_burning";
    b.tiles = {animated(*tiles.burning), *tiles.bottom, *tiles.side};
    b.paramtype = "light";
    b.light_source = 5;
    b.is_ground_content = false;
    b.drop = DropSpec::nothing();
    b.groups = {{"falling_node", 1}, {"not_in_creative_inventory", 1}};
    b.sounds = default_::node_sound_wood_defaults();
    // The fuse starts here, so whatever puts this block in the world has to make sure this
    // callback runs, as `light_explosive` does after its swap.
    b.on_construct = [&s](Pos pos) {
        play_at(s, "tnt_ignite", pos);
        s.world().get_node_timer(pos).start(FUSE_SECONDS);
        s.objects().check_for_falling(pos);
    };
    b.on_timer = [this, &def](Pos pos, double) {
        boom(Vec3(pos), def);
        return false;
    };
    // Unlike the unlit block, this one schedules no `boom` when a blast reaches it; its own timer
    // makes that call.
    b.on_blast = [](Pos, double) { return std::vector<ItemStack>{}; };
    s.registry().register_node(std::move(b));
}

void Tnt::burn(Pos pos, std::optional<std::string> name) {
    Server& s = server();
    const std::string n = name ? *name : s.world().get_node(pos).name;
    const NodeDef* def = s.registry().find_node(n);
    if (!def) return;
    // Blocks made by `register_tnt` and gunpowder take this path, with an empty reference because
    // no object did the lighting. An unknown name has already returned above.
    if (def->on_ignite) {
        def->on_ignite(pos, ObjectRef());
        return;
    }
    // Fallback for blocks of group "tnt" that have no `on_ignite`. Their twin must be named with
    // "_burning", and they get a fuse of 1 second instead of `FUSE_SECONDS`, started here
    // directly.
    if (s.registry().item_group(n, "tnt") <= 0) return;
    const Node node = s.world().get_node(pos);
    s.world().swap_node(pos, Node{n + "_burning", node.param1, node.param2});
    play_at(s, "tnt_ignite", pos);
    s.world().get_node_timer(pos).start(1);
}

void Tnt::register_gunpowder() {
    Server& s = server();
    const int rail = s.registry().connect_to_raillike("gunpowder");
    NodeBox flat;
    flat.type = "fixed";
    // A slab one sixteenth of a cell high on the floor, from -0.5 to -0.4375.
    flat.fixed = {{-0.5, -0.5, -0.5, 0.5, -0.5 + 1.0 / 16, 0.5}};
    auto base = [&](const char* name) {
        NodeDef d;
        d.name = name;
        d.drawtype = "raillike";
        d.paramtype = "light";
        d.sunlight_propagates = true;
        d.walkable = false;
        d.is_ground_content = false;
        d.selection_box = flat;
        d.groups = {{"dig_immediate", 2}, {"attached_node", 1}, {"connect_to_raillike", rail}};
        d.sounds = default_::node_sound_leaves_defaults();
        return d;
    };
    // Uses `set_node`, not a swap, so that the burning block's `on_construct` runs and starts its
    // timer. The callbacks copy this lambda because they outlive the function.
    auto light = [&s](Pos pos) { s.world().set_node(pos, Node{"tnt:gunpowder_burning"}); };

    NodeDef g = base("tnt:gunpowder");
    g.description = S("Gun Powder");
    g.tiles = {"tnt_gunpowder_straight.png", "tnt_gunpowder_curved.png",
               "tnt_gunpowder_t_junction.png", "tnt_gunpowder_crossing.png"};
    g.inventory_image = g.wield_image = "tnt_gunpowder_inventory.png";
    g.groups["flammable"] = 5;
    g.on_punch = [&s, light](Pos pos, const Node&, const ObjectRef& puncher, const PointedThing&) {
        if (!wields_torch(puncher)) return;
        light(pos);
        s.log().action(puncher.get_player_name() + " ignites tnt:gunpowder at " +
                       pos_to_string(pos));
    };
    g.on_blast = [light](Pos pos, double) {
        light(pos);
        return std::vector<ItemStack>{};
    };
    g.on_burn = light;
    g.on_ignite = [light](Pos pos, const ObjectRef&) { light(pos); };
    s.registry().register_node(std::move(g));

    NodeDef b = base("tnt:gunpowder_burning");
    b.tiles = {animated("tnt_gunpowder_burning_straight_animated.png"),
               animated("tnt_gunpowder_burning_curved_animated.png"),
               animated("tnt_gunpowder_burning_t_junction_animated.png"),
               animated("tnt_gunpowder_burning_crossing_animated.png")};
    b.light_source = 5;
    b.drop = DropSpec::nothing();
    b.groups["not_in_creative_inventory"] = 1;
    b.on_construct = [&s](Pos pos) {
        play_at(s, "tnt_gunpowder_burning", pos, 2);
        s.world().get_node_timer(pos).start(1);
    };
    b.on_timer = [this, &s](Pos pos, double) {
        // Tries the four sides at three heights, twelve cells in all, so a trail can climb or drop
        // one cell per step but does not jump diagonally on the flat. Burning gunpowder has no
        // `on_ignite` and is not in group "tnt", so `burn` passes over it and the fire does not
        // run back. A trail advances about one cell a second.
        for (Pos d : {Pos{-1, 0, 0}, Pos{0, 0, -1}, Pos{0, 0, 1}, Pos{1, 0, 0}})
            for (int dy = -1; dy <= 1; ++dy) burn(pos + d + Pos{0, dy, 0});
        s.world().remove_node(pos);
        return false;
    };
    b.on_blast = [](Pos, double) { return std::vector<ItemStack>{}; };
    s.registry().register_node(std::move(b));
}

void Tnt::register_items_and_recipes() {
    Server& s = server();
    Crafting& c = s.crafting();
    c.register_shapeless("tnt:gunpowder 5", {"default:coal_lump", "default:gravel"});
    // Gunpowder can still be crafted when explosives are disabled; the stick and the block cannot.
    if (!enabled_) return;
    ItemDef stick;
    stick.name = "tnt:tnt_stick";
    stick.description = S("TNT Stick");
    stick.inventory_image = "tnt_tnt_stick.png";
    stick.groups = {{"flammable", 5}};
    s.registry().register_craftitem(std::move(stick));
    c.register_shaped("tnt:tnt_stick 2", {{"tnt:gunpowder", "", "tnt:gunpowder"},
                                         {"tnt:gunpowder", "default:paper", "tnt:gunpowder"},
                                         {"tnt:gunpowder", "", "tnt:gunpowder"}});
    // One block takes nine sticks, which means five stick crafts (ten sticks, one left over), 30
    // gunpowder and so six gunpowder crafts.
    c.register_shaped("tnt:tnt", {{"tnt:tnt_stick", "tnt:tnt_stick", "tnt:tnt_stick"},
                                  {"tnt:tnt_stick", "tnt:tnt_stick", "tnt:tnt_stick"},
                                  {"tnt:tnt_stick", "tnt:tnt_stick", "tnt:tnt_stick"}});
}

}  // namespace tessera::tnt
