// New chunks are lit on their own arrays; the light must be what the general search over the
// chunk gives, whatever chunks stand around it already.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/mapgen/mapgen.h"
#include "engine/server/server.h"
#include "engine/world/light.h"
#include "engine/world/world.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

// Light bytes of the box, z, y, x.
std::vector<uint8_t> light_bytes(const World& world, Pos lo, Pos hi) {
    std::vector<uint8_t> out;
    for (int z = lo.z; z <= hi.z; ++z)
        for (int y = lo.y; y <= hi.y; ++y)
            for (int x = lo.x; x <= hi.x; ++x) out.push_back(world.get_raw({x, y, z}).param1);
    return out;
}

size_t cells_differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    size_t n = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) n += a[i] != b[i];
    return n + (a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

TEST(ChunkLight, NewChunksGetTheLightOfTheGeneralSearch) {
    // Chunks by their offset from the one at the origin, in the order made: a cave chunk whose
    // top lies open to the unloaded sky before the ground above it comes, the ground above a
    // chunk made first, and side neighbours (light crossing the faces both ways).
    struct Case {
        const char* what;
        std::vector<Pos> chunks;
    };
    const Case cases[] = {
        {"below first, then the ground over it", {{0, -1, 0}, {0, 0, 0}}},
        {"ground first, then the chunks below and above", {{0, 0, 0}, {0, -1, 0}, {0, 1, 0}}},
        {"side by side", {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, -1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestGame fast({.packages = {"default"}, .mg_name = "biomes", .seed = 42});
        TestGame general({.packages = {"default"}, .mg_name = "biomes", .seed = 42});
        MapGenerator& mg = fast.server().mapgen();
        const int side = mg.chunk_cells();
        const Pos origin = mg.chunk_min({0, 0, 0});
        Pos lo = origin, hi = origin;
        for (const Pos& off : c.chunks) {
            const Pos cmin = origin + off * side;
            fast.emerge(cmin, cmin);  // the server's path: the chunk lit as a new box
            // Written by the generator alone, then lit by the general search.
            general.server().mapgen().generate_chunk(cmin);
            general.server().lighting().recompute_light(cmin, cmin + Pos{1, 1, 1} * (side - 1));
            lo = {std::min(lo.x, cmin.x), std::min(lo.y, cmin.y), std::min(lo.z, cmin.z)};
            hi = {std::max(hi.x, cmin.x), std::max(hi.y, cmin.y), std::max(hi.z, cmin.z)};
        }
        hi = hi + Pos{side - 1, side - 1, side - 1};
        const std::vector<uint8_t> a = light_bytes(fast.server().world(), lo, hi);
        const std::vector<uint8_t> b = light_bytes(general.server().world(), lo, hi);
        EXPECT_EQ(cells_differing(a, b), 0u);
        // And a search over the whole block finds nothing to change.
        recompute_light(general.server().world(), lo, hi);
        EXPECT_EQ(cells_differing(light_bytes(general.server().world(), lo, hi), b), 0u);
    }
}

}  // namespace
}  // namespace tessera
