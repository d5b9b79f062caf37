/*
 * Picks one starting position by walking a spiral over the map generator's biome data, then moves
 * new and respawning players there. load() decides whether this happens at all and, if so, hooks
 * on_spawn() to both player events. The first event that reaches on_spawn() runs search(), which
 * steps with next_pos(); later ones reuse the stored result, be it a hit or a failure.
 */
#include "mods/spawn/spawn.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "engine/core/setting_table.h"
#include "engine/core/settings.h"
#include "engine/host/game.h"
#include "engine/mapgen/mapgen.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/server/callbacks.h"
#include "engine/server/server.h"
#include "mods/beds/beds.h"

namespace tessera::spawn {

namespace {

// Biomes a new player may start in; they must exist at BIOME_TEST_Y.
const char* const kBiomes[] = {"taiga", "coniferous_forest", "deciduous_forest", "grassland",
                               "savanna"};

// +z, -x, -z, +x: the spiral turns counter-clockwise seen from above.
constexpr Pos2 kDirs[] = {{0, 1}, {-1, 0}, {0, -1}, {1, 0}};

}  // namespace

void Spawn::load() {
    Server& s = server();
    // key, type, default, min, max, help
    s.setting_table().declare("spawn", {
        {"engine_spawn", SettingType::Bool, "false", 0, 0,
         "players appear where the engine places them rather than in a searched biome"},
    });
    const MapGenerator& mg = s.mapgen();
    const std::string& mg_name = mg.params().mg_name;
    if (mg_name == "v6" || mg_name == "singlenode") return;
    // Counted as set even when it is no position, in which case the engine ignores it.
    if (s.settings().has("static_spawnpoint")) return;
    if (s.setting_table().get_bool("engine_spawn")) return;

    // Names the registry does not know are skipped, so search() compares against registered biomes
    // only.
    for (const char* name : kBiomes)
        if (auto id = mg.registries().get_biome_id(name)) biome_ids.push_back(*id);
    // Chunks whose outer shell passes the limit are never generated.
    spawn_limit = std::max(0, mg.params().mapgen_limit - (mg.params().chunksize + 1) * 16);
    bed_respawn = s.settings().get_bool_or("enable_bed_respawn", true);
    active = true;

    // Hooked only past the early returns above, so an inactive package never searches. Both
    // lambdas hold `this`, so the package must outlive the registrations. The result is dropped
    // here: after a failed search a new player stays where the engine put them.
    s.callbacks().register_on_newplayer([this](const ObjectRef& p) { on_spawn(p); });
    s.objects().register_on_respawnplayer([this](const ObjectRef& p) {
        const auto* beds = game().find<beds::Beds>();
        if (beds && bed_respawn && beds->spawn.count(p.get_player_name())) return false;
        return on_spawn(p);
    });
}

void Spawn::next_pos() {
    // Every second turn lengthens the edge: dir_changes 0 to 5 gives lengths 1, 1, 2, 2, 3, 3, so
    // the path never visits a point twice.
    if (edge_dist == edge_len) {
        edge_dist = 0;
        dir_index = (dir_index + 1) % 4;
        ++dir_changes;
        edge_len = dir_changes / 2 + 1;
    }
    pos.x += kDirs[dir_index].x * res;
    pos.z += kDirs[dir_index].z * res;
    ++edge_dist;
}

bool Spawn::search() {
    const MapGenerator& mg = server().mapgen();
    // The current point is tested before stepping, so the origin is the first check and is not
    // measured against spawn_limit.
    for (int i = 0; i < checks; ++i) {
        const auto biome = mg.get_biome_data({pos.x, BIOME_TEST_Y, pos.z}).biome;
        if (biome && std::find(biome_ids.begin(), biome_ids.end(), *biome) != biome_ids.end()) {
            if (const auto level = mg.get_spawn_level(pos.x, pos.z)) {
                spawn_pos = Vec3{static_cast<double>(pos.x), static_cast<double>(*level),
                                 static_cast<double>(pos.z)};
                return true;
            }
        }
        next_pos();
        if (std::abs(pos.x) > spawn_limit || std::abs(pos.z) > spawn_limit) return false;
    }
    return false;
}

bool Spawn::on_spawn(const ObjectRef& player) {
    if (!searched) {
        success = search();
        searched = true;
    }
    if (success) player.set_pos(spawn_pos);
    return success;
}

}  // namespace tessera::spawn
