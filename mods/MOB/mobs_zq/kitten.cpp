// The kitten: a small animal of the game's own among the set, with its egg and spawn rule.
#include "engine/host/game.h"
#include "mods/MOB/mobs/mobs.h"
#include "mods/MOB/mobs_zq/mobs_zq.h"

namespace tessera::mobs_zq {

// Fills one definition table, hands it to the creature framework, then adds the egg and the spawn
// rule under the same name. The three calls must agree on that name.
void MobsZq::register_kitten() {
    mobs::Mobs& m = game().get<mobs::Mobs>();
    mobs::MobDef d;
    // A reference into `d`: what is set through `f` is part of the definition, and nothing may be
    // set through it after `d` is moved.
    Value& f = d.fields;
    f["type"] = "animal";
    f["visual"] = "mesh";
    f["mesh"] = "mobs_kitten.b3d";
    f["drawtype"] = "front";
    // The low corner, then the high one: 0.6 wide and 0.4 high, with the feet 0.3 below the
    // object's position.
    f["collisionbox"] = Value::list({-0.3, -0.3, -0.3, 0.3, 0.1, 0.3});
    f["visual_size"] = Value(Table{{"x", 0.5}, {"y", 0.5}});
    // Both movements share one strip of frames: walking takes 0 to 96, standing 97 to 192.
    f["animation"] = Value(Table{{"speed_normal", 42}, {"stand_start", 97}, {"stand_end", 192},
                                 {"walk_start", 0}, {"walk_end", 96}});
    // Each inner list is one complete look, so these are three coats and not three layers.
    f["textures"] = Value::list({Value::list({"mobs_kitten_splotchy.png"}),
                                 Value::list({"mobs_kitten_ginger.png"}),
                                 Value::list({"mobs_kitten_sandy.png"})});
    f["runaway"] = true;
    f["passive"] = true;
    f["jump"] = true;
    f["fly"] = false;
    f["jump_height"] = 4;
    f["fear_height"] = 2;
    f["stepheight"] = 1.1;
    f["walk_chance"] = 75;
    f["walk_velocity"] = 0.6;
    f["run_velocity"] = 2;
    f["view_range"] = 8;
    f["reach"] = 1;
    f["damage"] = 0;
    f["attack_type"] = "dogfight";
    f["attacks_monsters"] = false;
    f["pathfinding"] = false;
    f["group_attack"] = false;
    // A new kitten's health lies between these bounds, both included.
    f["hp_min"] = 5;
    f["hp_max"] = 10;
    f["armor"] = 100;
    f["knock_back"] = true;  // 1 in the set's table: on
    f["lava_damage"] = 1;
    f["fall_damage"] = 1;
    f["water_damage"] = 1;
    f["makes_footstep_sound"] = false;
    f["sounds"] = Value::table();
    f["drops"] = Value::table();
    m.register_mob("mobs_zq:kitten", std::move(d));
    // The egg's picture is this texture cut to the shape of an egg by the framework.
    m.register_egg("mobs_zq:kitten", S("Kitten"), "default_river_water.png", 1);
    // 3000 is the rule's chance and the 1 after it the count stored as "aoc"; the rule covers the
    // four ground blocks listed.
    m.register_spawn("mobs_zq:kitten",
                     {"default:dirt_with_snow", "default:dirt_with_grass", "default:desert_sand",
                      "default:dry_dirt_with_dry_grass"},
                     20, 10, 3000, 1, 31000, true);
}

}  // namespace tessera::mobs_zq
