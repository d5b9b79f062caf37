// The generated world with every package loaded, as a player walking into new land finds it:
// the generator's blocks, the light, the orientation bytes, what the packages' generation
// hooks built (rail corridors, houses, dungeon chests and their loot, timers, carts). Changes
// that only make chunks cheaper must leave every one of these where it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/serialize.h"
#include "engine/mapgen/mapgen.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/server/server.h"
#include "engine/world/map.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

struct Digest {
    uint64_t h = 1469598103934665603ull;
    void byte(uint8_t b) { h = (h ^ b) * 1099511628211ull; }
    void text(const std::string& s) {
        for (char c : s) byte(static_cast<uint8_t>(c));
        byte(0);
    }
    void number(int64_t v) {
        for (int i = 0; i < 8; ++i) byte(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i)));
    }
};

struct Survey {
    uint64_t cells = 0;    // kinds, light and orientation bytes of every cell in memory
    uint64_t extras = 0;   // metadata, timers and objects
    size_t sections = 0;
    std::map<std::string, int> kinds;  // cells per kind
    int metas = 0, timers = 0, objects = 0;
};

Survey survey(Server& s) {
    Survey out;
    World& world = s.world();
    std::vector<Pos> sections = world.map().section_positions();
    std::sort(sections.begin(), sections.end());
    out.sections = sections.size();
    Digest cells, extras;
    std::vector<std::string> names;  // per content id, looked up once
    for (const Pos& sp : sections) {
        cells.number(sp.x);
        cells.number(sp.y);
        cells.number(sp.z);
        const MapSection& sec = *world.map().section(sp);
        for (int i = 0; i < SECTION_VOLUME; ++i) {
            const MapNode n = sec.get(i);
            if (n.id >= names.size()) names.resize(static_cast<size_t>(n.id) + 1);
            std::string& name = names[n.id];
            if (name.empty()) name = world.to_node(n).name;
            cells.text(name);
            cells.byte(n.param1);
            cells.byte(n.param2);
            ++out.kinds[name];
        }
        for (const auto& [i, meta] : sec.metas()) {
            if (meta.empty()) continue;
            extras.number(sp.x);
            extras.number(sp.y);
            extras.number(sp.z);
            extras.number(i);
            extras.text(serialize(meta.to_table()));
            ++out.metas;
        }
        for (const auto& [i, t] : sec.timers()) {
            extras.number(sp.x);
            extras.number(sp.y);
            extras.number(sp.z);
            extras.number(i);
            extras.number(std::llround(t.timeout * 1000));
            extras.number(std::llround(t.elapsed * 1000));
            ++out.timers;
        }
    }
    for (const ObjectRef& obj : s.objects().all_objects()) {
        extras.text(obj.get_entity_name());
        if (auto p = obj.get_pos()) {
            extras.number(std::llround(p->x * 64));
            extras.number(std::llround(p->y * 64));
            extras.number(std::llround(p->z * 64));
        }
        ++out.objects;
    }
    out.cells = cells.h;
    out.extras = extras.h;
    return out;
}

// Four chunks at the surface and the four under them (where rail corridors run), made by the
// server's own thread and by workers: the same world either way, and the same as it was.
// Last changed when this was first written.
TEST(GeneratedWorld, ChunksWithEveryPackageStayAsTheyWere) {
    std::vector<Survey> made;
    for (const char* threads : {"0", "3"}) {
        SCOPED_TRACE(std::string("workers ") + threads);
        TestGame g({.all_packages = true,
                    .mg_name = "biomes",
                    .seed = 1234,
                    .settings = {{"num_emerge_threads", threads}}});
        Server& s = g.server();
        const int side = s.mapgen().chunk_cells();
        const Pos origin = s.mapgen().chunk_min({0, 0, 0});
        // Side by side in one emerge, so that light crosses between chunks made together.
        s.emerge_area(origin, origin + Pos{2 * side - 1, side - 1, 2 * side - 1});
        // Below them, one at a time.
        for (int z = 0; z < 2; ++z)
            for (int x = 0; x < 2; ++x) {
                const Pos c = origin + Pos{x * side, -side, z * side};
                s.emerge_area(c, c);
            }
        made.push_back(survey(s));
    }
    const Survey& a = made[0];
    const Survey& b = made[1];
    EXPECT_EQ(a.sections, b.sections);
    EXPECT_EQ(a.cells, b.cells);
    EXPECT_EQ(a.extras, b.extras);
    EXPECT_EQ(a.metas, b.metas);
    EXPECT_EQ(a.timers, b.timers);
    EXPECT_EQ(a.objects, b.objects);
    // Every kind of work has its part in the digest.
    for (const char* kind : {"default:water_source", "default:stone_with_coal", "carts:rail",
                             "default:torch_wall", "default:chest", "default:tree"})
        EXPECT_GT(a.kinds.count(kind) ? a.kinds.at(kind) : 0, 0) << kind;
    EXPECT_GT(a.metas, 0);
    EXPECT_GT(a.timers, 0);
    EXPECT_EQ(a.sections, 1000u);
    EXPECT_EQ(a.cells, 1822675200341465551u);
    EXPECT_EQ(a.extras, 8731860102566235821u);
}

}  // namespace
}  // namespace tessera
