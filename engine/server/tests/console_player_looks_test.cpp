// The console's `looks`: a player's appearance, animation and physics factors as one line, and
// the process clock that the console's steps move.
#include <gtest/gtest.h>

#include "engine/env/env.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/player.h"
#include "engine/server/players.h"
#include "engine/server/server.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

using Lines = std::vector<std::string>;

TEST(ConsolePlayerLooks, LooksShowsAppearanceAnimationAndPhysics) {
    TestGame tg;
    tg.run_console("join alice");
    ObjectRef p = tg.server().players().get("alice");
    EXPECT_EQ(tg.run_console("looks alice"),
              (Lines{"looks alice visual=upright_sprite mesh= textures=player.png,player_back.png "
                     "frames=- speed=- "
                     "size=1,2,1 eye_height=1.625 zoom_fov=0 physics=1,1,1",
                     "ok"}));

    ObjectProperties props = *p.get_properties();
    props.visual = "mesh";
    props.mesh = "character.b3d";
    // A comma and a blank inside a texture must not split the list.
    props.textures = {"skin.png^[combine:2x2:0,0=a b.png", "armour.png"};
    props.visual_size = {1.5, 2, 1.5};
    props.eye_height = 1.47;
    props.zoom_fov = 15;
    p.set_properties(props);
    p.set_animation({168, 187}, 30);
    PhysicsOverride physics;
    physics.speed = 1.25;
    physics.gravity = 0.5;
    p.player()->set_physics_override(physics);
    EXPECT_EQ(tg.run_console("looks alice"),
              (Lines{"looks alice visual=mesh mesh=character.b3d "
                     "textures=skin.png^[combine:2x2:0%2C0%3Da%20b.png,armour.png "
                     "frames=168,187 speed=30 size=1.5,2,1.5 eye_height=1.47 zoom_fov=15 "
                     "physics=1.25,1,0.5",
                     "ok"}));
    EXPECT_EQ(tg.run_console("looks bob"), (Lines{"error player bob is not in"}));
    EXPECT_EQ(tg.run_console("looks"), (Lines{"error usage: looks NAME"}));
}

// Held keys are timed by the process clock: the console's steps move it as they move game
// time, a test's own steps leave it to the test.
TEST(ConsolePlayerLooks, ConsoleStepsMoveTheProcessClockAsGameTime) {
    TestGame tg;
    Clocks& clocks = tg.server().clocks();
    clocks.process_seconds = 3;
    const double game_before = clocks.game_time;
    EXPECT_EQ(tg.run_console("step 0.25 4"), (Lines{"ok"}));
    EXPECT_DOUBLE_EQ(clocks.process_seconds, 4);
    EXPECT_DOUBLE_EQ(clocks.game_time, game_before + 1);
    tg.step(0.5);
    EXPECT_DOUBLE_EQ(clocks.process_seconds, 4);
    tg.server().program_step(0.5);
    EXPECT_DOUBLE_EQ(clocks.process_seconds, 4.5);
}

}  // namespace
}  // namespace tessera
