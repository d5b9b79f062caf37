// The console's views along lines and routes, and the object commands that make objects and
// show their saved state.
#include <gtest/gtest.h>

#include <sstream>

#include "engine/content/registry.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/objects/scripted_object.h"
#include "engine/server/console.h"
#include "engine/server/server.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

using Lines = std::vector<std::string>;

// Keeps a word of state, saves it with its health, and reports both.
class Lantern : public ScriptedObject {
public:
    std::string colour;
    // The text given at creation becomes the colour. The word "vanish" makes the object remove
    // itself while it is still being activated, which addobject has to notice.
    void on_activate(const std::string& staticdata, double) override {
        if (staticdata == "vanish") object().remove();
        colour = staticdata;
    }
    // Puts the current health into the saved text, so a health change caused by looking at the
    // state would show up there.
    std::string get_staticdata(StaticReason) override {
        return colour + " hp=" + std::to_string(object().get_hp());
    }
    // These pairs are printed after the saved text as name=value, in the order they are added
    // here.
    void report(ReportFields& fields) const override {
        fields.emplace_back("colour", colour);
        fields.emplace_back("lit", "yes");
    }
};

class ConsolePath : public ::testing::Test {
protected:
    ConsolePath() {
        tg.register_fixture_nodes();
        {
            // The scope covers both entity registrations and ends with the block, before any land
            // is generated.
            PackageScope scope(tg.server().registry());
            EntityDef lantern;
            lantern.name = "test:lantern";
            lantern.make = [] { return std::make_shared<Lantern>(); };
            tg.server().registry().register_entity(lantern);
            EntityDef plain;
            plain.name = "test:plain";
            plain.make = [] { return std::make_shared<ScriptedObject>(); };
            tg.server().registry().register_entity(plain);
        }
        tg.emerge({-16, -16, -16}, {15, 15, 15});
        console = std::make_unique<Console>(tg.server(), out);
        // Lays a 9 by 9 stone floor at height 0, so that things stand at height 1. It goes through
        // run1 and so has to come after the console is made.
        for (int x = -4; x <= 4; ++x)
            for (int z = -4; z <= 4; ++z) run1("setnode " + std::to_string(x) + ",0," + std::to_string(z) + " test:stone");
    }
    Lines run1(std::string_view line) {
        out.str("");
        console->execute(line);
        Lines lines;
        std::istringstream in(out.str());
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }

    // The tests rely on an empty world here: the floor and the blocks they set themselves are what
    // sight lines and routes meet.
    TestGame tg{TestGameOptions{.mg_name = "singlenode"}};
    std::ostringstream out;
    std::unique_ptr<Console> console;
};

TEST_F(ConsolePath, SightRayAndPathPrintWhatTheQueriesAnswer) {
    run1("setnode 2,1,0 test:stone");
    run1("setnode 1,1,2 test:water");
    // Blocks are centred on whole coordinates, so the stone at x = 2 fills 1.5 to 2.5. A line at
    // height 1.2 runs into it but passes over the floor, whose top is at 0.5.
    EXPECT_EQ(run1("sight 0,1.2,0 4,1.2,0"), (Lines{"sight blocked 2,1,0 test:stone", "ok"}));
    EXPECT_EQ(run1("sight 0,1.2,0 0,1.2,-3"), (Lines{"sight clear", "ok"}));
    EXPECT_EQ(run1("ray 0,2,2 0,-1,2"),
              (Lines{"hit node 0,0,2 above=0,1,2 at=0,0.5,2 normal=0,1,0", "ok"}));
    EXPECT_EQ(run1("addobject test:plain 1,1,0"), (Lines{"object #1 test:plain 1,1,0", "ok"}));
    // Without the "objects" flag the ray passes the object at x = 1 and reports the stone behind
    // it.
    EXPECT_EQ(run1("ray 0,1,0 4,1,0"),
              (Lines{"hit node 2,1,0 above=1,1,0 at=1.5,1,0 normal=-1,0,0", "ok"}));
    // Flags in either order.
    const Lines both = {"hit object #1 at=0.5,1,0 normal=-1,0,0",
                        "hit node 2,1,0 above=1,1,0 at=1.5,1,0 normal=-1,0,0", "ok"};
    EXPECT_EQ(run1("ray 0,1,0 4,1,0 liquids objects"), both);
    EXPECT_EQ(run1("ray 0,1,0 4,1,0 objects liquids"), both);
    EXPECT_EQ(run1("ray 1,1,4 1,1,0"), (Lines{"ok"}));  // past the water and the object
    // The ray comes from z = 4 and meets the water at its near face, z = 2.5. The cell before that
    // face, 1,1,3, is given as above.
    EXPECT_EQ(run1("ray 1,1,4 1,1,1 liquids"),
              (Lines{"hit node 1,1,2 above=1,1,3 at=1,1,2.5 normal=0,0,1", "ok"}));
    // The goal is on top of the stone, one block up from the floor. The route climbs that step by
    // default, but with 0 as the first number below it can't, and there is none.
    EXPECT_EQ(run1("path 0,1,0 2,2,0"), (Lines{"path 0,1,0 1,1,0 2,2,0", "ok"}));
    EXPECT_EQ(run1("path 0,1,0 2,2,0 0 6"), (Lines{"path none", "ok"}));
    // A goal in the air drops to where it can stand.
    EXPECT_EQ(run1("path 0,1,0 3,3,0"), (Lines{"path 0,1,0 1,1,0 2,2,0 3,1,0", "ok"}));
    // The last number bounds the search. With 1, a goal 3 blocks away along x is out of reach.
    EXPECT_EQ(run1("path 0,1,0 3,1,-2 1 6 1"), (Lines{"path none", "ok"}));
    // With 65 the route is still found, but a logged warning is printed between it and the "ok",
    // which makes three lines.
    const Lines far = run1("path 0,1,0 1,1,0 1 6 65");
    ASSERT_EQ(far.size(), 3u);
    EXPECT_EQ(far[0], "path 0,1,0 1,1,0");
    EXPECT_EQ(far[1].rfind("log warning: ", 0), 0u) << far[1];
}

// Each line must give exactly one "error " line and no "ok". The list mixes missing coordinates,
// unknown and repeated flags, a lone number where two are needed, a bad % escape and an object
// that does not exist.
TEST_F(ConsolePath, ArgumentsThatDoNotReadAreOneError) {
    const char* lines[] = {
        "sight 0,0 1,1,1",
        "sight 0,0,0 1,1,x",
        "ray 0,0,0 1,1,1 walls",
        "ray 0,0,0 1,1,1 objects objects",
        "ray 0,0,0 40000,0,0",
        "path 0,0,0 1,0,0 one 6",
        "path 0.5,0,0 1,0,0",
        "path 0,0,0 1,0,0 1",
        "addobject test:nothing 0,1,0",
        "addobject test:plain 0,1",
        "addobject test:plain 0,1,0 %zz",
        "objectstate #99",
        "objectstate 1",
    };
    for (const char* line : lines) {
        const Lines got = run1(line);
        ASSERT_EQ(got.size(), 1u) << line;
        EXPECT_EQ(got[0].rfind("error ", 0), 0u) << line << ": " << got[0];
    }
    // A wide search that finds nothing proves that the refused addobject lines left no object
    // behind.
    EXPECT_EQ(run1("objects 0,1,0 100"), (Lines{"ok"}));  // nothing was made
}

TEST_F(ConsolePath, ObjectStateShowsTheSavedTextAndChangesNothing) {
    EXPECT_EQ(run1("addobject test:lantern 1,2.5,0 deep%20red"),
              (Lines{"object #1 test:lantern 1,2.5,0", "ok"}));
    // Taken before the state is read, to compare with afterwards. Asking for the saved text runs
    // the object's own code, which must leave its motion and health as they were.
    const Lines object_before = run1("object #1");
    const Lines state = run1("objectstate #1");
    EXPECT_EQ(state, (Lines{"objectstate #1 frames=- speed=- saved=deep%20red%20hp%3D10 "
                            "colour=deep%20red lit=yes",
                            "ok"}));
    EXPECT_EQ(run1("objectstate #1"), state);
    EXPECT_EQ(run1("object #1"), object_before);

    tg.server().objects().get(1).set_animation({2, 9}, 30);
    // 48 is the length of the expected text, so the comparison stops inside the saved colour and
    // covers just the animation fields before it.
    EXPECT_EQ(run1("objectstate #1")[0].substr(0, 48),
              "objectstate #1 frames=2,9 speed=30 saved=deep%20");
    // A kind that reports nothing, and one that removes itself as it starts.
    run1("addobject test:plain 0,3,0");
    EXPECT_EQ(run1("objectstate #2"), (Lines{"objectstate #2 frames=- speed=- saved=", "ok"}));
    // The object is gone by the time activation returns, so the command answers "ok refused" and
    // prints no object line.
    EXPECT_EQ(run1("addobject test:lantern 0,3,0 vanish"), (Lines{"ok refused"}));
    // Only the plain object is within 1 of the point. The first lantern at 1,2.5,0 is about 1.12
    // away and stays out of the list.
    EXPECT_EQ(run1("objects 0,3,0 1"), (Lines{"object #2 test:plain 0,3,0", "ok"}));
}

}  // namespace
}  // namespace tessera
