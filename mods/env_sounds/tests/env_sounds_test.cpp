// The water sound: which kinds sound, where the sound comes from and how loud, on joining and
// in the 3.5 s loop, and the river sources only with `river_source_sounds`.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "mods/env_sounds/env_sounds.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

using env_sounds::EnvSounds;
using Lines = std::vector<std::string>;
using Settings_ = std::vector<std::pair<std::string, std::string>>;

struct Shore {
    explicit Shore(Settings_ settings = {})
        : g({.packages = {"default", "env_sounds"}, .settings = std::move(settings)}) {
        p = g.arena("default:stone", 10).player;
    }
    Lines heard() { return g.seen("p", "sound"); }
    Lines update() {
        const size_t before = heard().size();
        g.game().get<EnvSounds>().update_sound(p);
        Lines all = heard();
        return Lines(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    }
    void set(Pos pos, const char* name) {
        World& w = g.server().world();
        ASSERT_TRUE(w.set_raw(pos, *w.to_map_node(Node{name})));
    }

    TestGame g;
    ObjectRef p;
};

std::string water_at(const std::string& pos, const std::string& gain) {
    return "sound play -1 env_sounds_water gain=" + gain + " pos=" + pos + " to=p ephemeral";
}

TEST(EnvSounds, FlowingWaterSoundsFromItsMeanLouderWithItsAmount) {
    struct Case {
        const char* what;
        std::vector<Pos> cells;
        const char* kind;
        Lines heard;
    };
    std::vector<Pos> ninety, hundred;
    for (int x = -4; x <= 5; ++x)
        for (int z = -4; z <= 5; ++z) {
            hundred.push_back({x, 2, z});
            if (z <= 4) ninety.push_back({x, 2, z});
        }
    const Case cases[] = {
        {"a lake of still sources", {{1, 0, 0}, {2, 0, 0}}, "default:water_source", {}},
        {"one flowing cell", {{3, 0, 0}}, "default:water_flowing", {water_at("(3,0,0)", "0.044")}},
        {"river flow",
         {{1, 1, 1}, {3, 1, 1}},
         "default:river_water_flowing",
         {water_at("(2,1,1)", "0.048")}},
        {"the cap at 90 cells", ninety, "default:water_flowing", {water_at("(0.5,2,0)", "0.4")}},
        {"more stays at the cap",
         hundred,
         "default:water_flowing",
         {water_at("(0.5,2,0.5)", "0.4")}},
        // The cube reaches 8 cells each way: water at the edge on one side sounds from there.
        {"the cube's edge",
         {{8, 0, 0}, {-9, 0, 0}},
         "default:water_flowing",
         {water_at("(8,0,0)", "0.044")}},
        {"a river source", {{2, 0, 0}}, "default:river_water_source", {}},
    };
    for (const Case& c : cases) {
        Shore s;
        for (Pos cell : c.cells) s.set(cell, c.kind);
        EXPECT_EQ(s.update(), c.heard) << c.what;
    }
}

TEST(EnvSounds, RiverSourcesSoundOnlyWhenTheSettingSaysSo) {
    for (const char* value : {"true", "false"}) {
        Shore s(Settings_{{"river_source_sounds", value}});
        s.set({2, 0, 0}, "default:river_water_source");
        s.set({4, 0, 0}, "default:river_water_flowing");
        const Lines expected = std::string(value) == "true" ? Lines{water_at("(3,0,0)", "0.048")}
                                                            : Lines{water_at("(4,0,0)", "0.044")};
        EXPECT_EQ(s.update(), expected) << value;
    }
}

TEST(EnvSounds, AJoiningPlayerHearsAtOnceAndEveryoneEvery3_5Seconds) {
    Shore s(Settings_{{"static_spawnpoint", "0,0,0"}});
    // A source keeps the flowing water around it from drying up while the world steps.
    s.set({2, 0, 0}, "default:water_source");
    s.set({3, 0, 0}, "default:water_flowing");
    s.g.step(0.5);  // the loop's first run, at the first step
    ASSERT_EQ(s.heard().size(), 1u);
    s.g.join("q");
    EXPECT_EQ(s.g.seen("q", "sound").size(), 1u);
    // Each player hears its own sound alone.
    EXPECT_EQ(s.heard().size(), 1u);
    for (int i = 0; i < 6; ++i) s.g.step(0.5);
    EXPECT_EQ(s.heard().size(), 1u);
    s.g.step(0.5);
    EXPECT_EQ(s.heard().size(), 2u);
    EXPECT_EQ(s.g.seen("q", "sound").size(), 2u);
    for (int i = 0; i < 7; ++i) s.g.step(0.5);
    EXPECT_EQ(s.heard().size(), 3u);
}

}  // namespace
}  // namespace tessera
