// The neighbour test of "v6" decorations at chunk borders: a rule that wants a trunk beside it
// sees the trees of the chunks around as well as its own, and the chunk that writes a block
// and the chunk that lists its notice come to the same answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/mapgen/tests/gen_fixture.h"

namespace tessera {
namespace {

using mapgen_test::Gen;

constexpr int SIDE = 32;  // chunksize 2 puts chunk borders at every 32 cells (y 15 | 16 too)

// A mushroom-like rule: on every grass column with a trunk among its neighbours.
std::unique_ptr<Gen> mushroom_world() {
    auto g = std::make_unique<Gen>(31, "v6");
    MapgenParams p = g->gen.params();
    p.chunksize = 2;
    g->gen.configure(p);
    DecorationDef d;
    d.name = "test:mushroom";
    d.place_on = {"test:grass"};
    d.sidelen = 1;
    d.fill_ratio = 1.0f;
    d.decoration = {"test:plant"};
    d.spawn_by = {"test:trunk"};
    d.num_spawn_by = 1;
    EXPECT_TRUE(g->r().register_decoration(d));
    g->r().request_gen_notify(GENNOTIFY_DECORATION, {*g->r().get_decoration_id("test:mushroom")});
    return g;
}

struct Block {
    std::vector<Pos> chunks;  // 3 x 3 across and three high, in the order made
    std::set<Pos> notices;    // the rule's notices of every chunk
};

Block make_block(Gen& g, Pos middle, bool reversed) {
    Block b;
    for (int y = -1; y <= 1; ++y)
        for (int z = -1; z <= 1; ++z)
            for (int x = -1; x <= 1; ++x) b.chunks.push_back(g.chunk(middle + Pos{x, y, z} * SIDE));
    if (reversed) std::reverse(b.chunks.begin(), b.chunks.end());
    const std::string key = gen_notify_decoration_key(*g.r().get_decoration_id("test:mushroom"));
    for (const Pos& c : b.chunks) {
        g.gen.generate_chunk(c);
        for (const Pos& p : g.gen.last_chunk().notices(key)) b.notices.insert(p);
    }
    return b;
}

// Whether a trunk stands among the 8 cells around the surface block or the 8 around the cell
// above it (only those in the chunk at `chunk`, when given).
bool trunk_beside(const Gen& g, Pos surface, std::optional<Pos> chunk = std::nullopt) {
    for (int dy = 0; dy <= 1; ++dy)
        for (int dz = -1; dz <= 1; ++dz)
            for (int dx = -1; dx <= 1; ++dx) {
                const Pos n = surface + Pos{dx, dy, dz};
                if ((dx || dz) && (!chunk || g.chunk(n) == *chunk) && g.at(n) == "test:trunk") return true;
            }
    return false;
}

// Every grass column of the middle stack takes a mushroom exactly where a trunk stands beside
// it, also where that trunk or the mushroom lies in another chunk; each mushroom has its notice
// and each notice its mushroom; and the chunks hold the same cells made in either order.
TEST(MapgenV6Neighbours, MushroomsBesideTrunksAcrossChunkBordersWhateverTheOrder) {
    int across_side = 0, across_height = 0, checked = 0;
    // Places with trunks on both sides of a border across and of one in height.
    for (const Pos middle : {Pos{16, 0, 16}, Pos{2816, 0, 2416}, Pos{3216, 0, 16}, Pos{4416, 0, 2416}}) {
        auto a = mushroom_world(), b = mushroom_world();
        const Block ba = make_block(*a, middle, false), bb = make_block(*b, middle, true);
        for (const Pos& c : ba.chunks) EXPECT_EQ(a->hash(c), b->hash(c)) << pos_to_string(c);
        EXPECT_EQ(ba.notices, bb.notices);

        const Pos lo = a->chunk(middle) - Pos{0, SIDE, 0}, hi = a->chunk(middle) + Pos{SIDE - 1, 2 * SIDE - 1, SIDE - 1};
        for (int z = lo.z; z <= hi.z; ++z)
            for (int x = lo.x; x <= hi.x; ++x) {
                const int y = *a->gen.get_surface_height(x, z);
                if (y < lo.y || y + 1 > hi.y) continue;
                const Pos surface{x, y, z}, above = surface + Pos{0, 1, 0};
                const bool mushroom = a->at(above) == "test:plant";
                EXPECT_EQ(mushroom, ba.notices.count(surface) > 0) << pos_to_string(surface);
                if (a->at(surface) != "test:grass" || (!mushroom && a->at(above) != "air")) continue;
                ++checked;
                EXPECT_EQ(mushroom, trunk_beside(*a, surface)) << pos_to_string(surface);
                if (!mushroom) continue;
                // Mushrooms whose trunk stands only in a chunk beside theirs, and mushrooms in the
                // chunk above that of their surface block.
                const Pos cm = a->chunk(above), cs = a->chunk(surface);
                across_side += cm == cs && !trunk_beside(*a, surface, cs);
                across_height += cm != cs;
            }
    }
    EXPECT_GT(checked, 1000);
    EXPECT_GT(across_side, 0);
    EXPECT_GT(across_height, 0);
}

}  // namespace
}  // namespace tessera
