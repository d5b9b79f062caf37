#include "engine/mapgen/mapgen.h"

#include <algorithm>
#include <cmath>

#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/world/world.h"

namespace tessera {

namespace {

constexpr int ENGINE_MAP_LIMIT = 31007;

int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

MapgenParams read_mapgen_params(const Settings& settings, Logger& log) {
    MapgenParams p;
    p.mg_name = settings.get_or("mg_name", p.mg_name);
    if (p.mg_name != "flat" && p.mg_name != "singlenode") {
        // Kinds this generator does not know fall back to the flat land.
        log.warning("mg_name: unknown map generator \"" + p.mg_name + "\", using \"flat\"");
        p.mg_name = "flat";
    }
    if (auto v = settings.get_int("chunksize")) {
        if (*v < 1 || *v > 10) {
            log.warning("chunksize: " + std::to_string(*v) + " is out of range 1..10, using 5");
        } else {
            p.chunksize = static_cast<int>(*v);
        }
    }
    if (auto v = settings.get_int("mapgen_limit")) {
        if (*v < 0 || *v > ENGINE_MAP_LIMIT) {
            log.warning("mapgen_limit: " + std::to_string(*v) + " is out of range 0.." +
                        std::to_string(ENGINE_MAP_LIMIT) + ", using " +
                        std::to_string(ENGINE_MAP_LIMIT));
        } else {
            p.mapgen_limit = static_cast<int>(*v);
        }
    }
    if (auto v = settings.get_int("water_level")) {
        p.water_level = static_cast<int>(std::clamp<int64_t>(*v, -ENGINE_MAP_LIMIT, ENGINE_MAP_LIMIT));
    }
    if (auto v = settings.get_int("mgflat_ground_level")) {
        p.flat_ground_level =
            static_cast<int>(std::clamp<int64_t>(*v, -ENGINE_MAP_LIMIT, ENGINE_MAP_LIMIT));
    }
    return p;
}

MapGenerator::MapGenerator(World& world, Logger& log) : world_(world), log_(log) {}

Pos MapGenerator::chunk_min(Pos cell) const {
    const int size = chunk_cells();
    const int offset = -(params_.chunksize / 2) * 16;
    auto axis = [&](int v) { return floor_div(v - offset, size) * size + offset; };
    return {axis(cell.x), axis(cell.y), axis(cell.z)};
}

bool MapGenerator::within_limit(Pos cell) const {
    const int lim = params_.mapgen_limit;
    return std::abs(cell.x) <= lim && std::abs(cell.y) <= lim && std::abs(cell.z) <= lim;
}

uint32_t MapGenerator::chunk_seed(Pos minp) const {
    uint64_t h = static_cast<uint64_t>(params_.seed) ^ 0x9E3779B97F4A7C15ull;
    for (int32_t v : {minp.x, minp.y, minp.z}) {
        h ^= static_cast<uint32_t>(v);
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    }
    return static_cast<uint32_t>(h ^ (h >> 32));
}

int MapGenerator::spawn_height(int, int) const {
    if (params_.mg_name == "singlenode") return 0;
    return std::max(params_.flat_ground_level, params_.water_level) + 1;
}

void MapGenerator::generate_chunk(Pos minp) {
    const int size = chunk_cells();
    const Pos maxp = minp + Pos{size - 1, size - 1, size - 1};
    const Registry& reg = world_.registry();
    auto id = [&](const char* alias) -> std::optional<ContentId> { return reg.find_id(alias); };

    const bool flat = params_.mg_name == "flat";
    const auto stone = flat ? id("mapgen_stone") : std::nullopt;
    const auto dirt = flat ? id("mapgen_dirt") : std::nullopt;
    const auto grass = flat ? id("mapgen_dirt_with_grass") : std::nullopt;
    const auto water = flat ? id("mapgen_water_source") : std::nullopt;
    const int ground = params_.flat_ground_level;

    auto layer = [&](int y) -> ContentId {
        if (!flat) return CONTENT_AIR;
        if (y > ground) return (y <= params_.water_level && water) ? *water : CONTENT_AIR;
        if (y == ground) return grass ? *grass : (dirt ? *dirt : (stone ? *stone : CONTENT_AIR));
        if (y >= ground - 3) return dirt ? *dirt : (stone ? *stone : CONTENT_AIR);
        return stone ? *stone : CONTENT_AIR;
    };

    Map& map = world_.map();
    for (int sy = minp.y >> 4; sy <= maxp.y >> 4; ++sy)
        for (int sz = minp.z >> 4; sz <= maxp.z >> 4; ++sz)
            for (int sx = minp.x >> 4; sx <= maxp.x >> 4; ++sx) {
                // Sections already present (loaded from storage) keep what they hold.
                if (map.has_section({sx, sy, sz})) continue;
                MapSection& s = map.ensure_section({sx, sy, sz});
                const Pos o = s.origin();
                for (int i = 0; i < SECTION_VOLUME; ++i) {
                    const Pos c = o + MapSection::local_pos(i);
                    MapNode n{within_limit(c) ? layer(c.y) : CONTENT_IGNORE, 0, 0};
                    s.set(i, n);
                }
                s.set_dirty(true);
            }
    const uint32_t seed = chunk_seed(minp);
    for (size_t i = 0; i < hooks_.size(); ++i) hooks_[i](minp, maxp, seed);
}

}  // namespace tessera
