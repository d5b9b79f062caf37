#pragma once
// A whole game on an empty ("singlenode") world, small building records made by hand, and a
// buffer read around them, for the placement tests.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/content/registry.h"
#include "engine/server/server.h"
#include "engine/world/voxel_buffer.h"
#include "engine/world/world.h"
#include "mods/handle_schematics/handle_schematics.h"
#include "tests/support/test_game.h"

namespace tessera::handle_schematics::testing {

// A record of `size` with the given names and every cell empty, placed with offset 0.
inline Binfo record_of(Pos size, std::vector<std::string> names) {
    Binfo b;
    EXPECT_TRUE(b.resize(size));
    b.nodenames = std::move(names);
    b.sizex = size.x;
    b.sizez = size.z;
    b.ysize = b.sizey = size.y;
    b.yoff = 0;
    b.scm = "t";
    return b;
}

class PlacementTest : public ::testing::Test {
protected:
    PlacementTest()
        : g_(std::make_unique<TestGame>(
              TestGameOptions{.all_packages = true, .mg_name = "singlenode"})) {}

    TestGame& g() { return *g_; }
    HandleSchematics& hs() { return g_->game().get<HandleSchematics>(); }
    World& world() { return g_->server().world(); }
    ContentId id(const std::string& name) { return g_->server().registry().id_of(name); }
    std::string name_at(Pos p) { return world().get_node(p).name; }
    uint8_t param2_at(Pos p) { return world().get_node(p).param2; }
    void set(Pos p, const std::string& name, uint8_t param2 = 0) {
        g_->emerge(p, p);
        ASSERT_TRUE(world().set_node(p, Node{name, 0, param2})) << name;
    }

    // Writes `b` at `pos` into a buffer over its box (made present first) and back.
    struct Written {
        ExtraCalls extra;
        std::optional<MissingNodes> missing;
        CidTable cid;
    };
    Written write(const PlacementPos& pos, const Binfo& b, bool scaffolding = false,
                  bool keep_ground = false, ReplacementList list = {},
                  std::optional<std::pair<Pos, Pos>> box = std::nullopt) {
        const int ysize = b.ysize > 0 ? b.ysize : b.size.y;
        const auto [p1, p2] =
            box.value_or(std::pair{pos.pos, pos.pos + Pos{pos.bsizex, ysize + 1, pos.bsizez}});
        g_->emerge(p1, p2);
        VoxelBuffer vm(world(), p1, p2);
        ReplacementsTable table = hs().get_replacement_table(list);
        Written w;
        w.cid = hs().get_cid_table(table);
        w.missing =
            hs().generate_building(pos, vm, &b, table, w.cid, w.extra, keep_ground, scaffolding);
        vm.write();
        return w;
    }

private:
    std::unique_ptr<TestGame> g_;
};

}  // namespace tessera::handle_schematics::testing
