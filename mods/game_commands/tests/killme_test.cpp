// The kill command with damage on (health 0, death handlers) and off (the respawn handlers until
// one placed the player), and a kill that a health-change modifier cancelled.
#include "mods/game_commands/game_commands.h"

#include <gtest/gtest.h>

#include "engine/core/settings.h"
#include "engine/host/game.h"
#include "engine/objects/health.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/server/server.h"
#include "engine/ui/chat.h"
#include "tests/support/test_game.h"

namespace tessera::game_commands {
namespace {

using Answer = std::pair<bool, std::string>;
using Conf = std::vector<std::pair<std::string, std::string>>;

// One running game with a single player, and a log of the handlers that ran, in order. The
// registered handlers capture this, so a fixture must stay where it was built.
struct KillFixture {
    TestGame g;
    ObjectRef p;
    std::vector<std::string> calls;
    explicit KillFixture(Conf settings = {})
        : g({.packages = {"game_commands"}, .mg_name = "singlenode",
             .settings = std::move(settings)}) {
        g.register_fixture_nodes();
        p = g.arena("test:stone").player;
        g.server().objects().register_on_dieplayer(
            [this](const ObjectRef&, const HpChangeReason&) { calls.push_back("die"); });
    }
    // Goes through the chat parser rather than calling killme directly, so the registration in
    // load is exercised too.
    Answer kill(const std::string& name = "p") {
        return g.server().chat().execute(name, "/killme");
    }
    // The handler logs its label and then returns placed; true ends the run of handlers.
    void respawn_handler(const std::string& label, bool placed) {
        g.server().objects().register_on_respawnplayer([this, label, placed](const ObjectRef&) {
            calls.push_back(label);
            return placed;
        });
    }
};

TEST(Killme, WithDamageOnThePlayerDiesSilently) {
    KillFixture f;
    EXPECT_EQ(f.kill(), (Answer{true, ""}));
    EXPECT_EQ(f.p.get_hp(), 0);
    EXPECT_EQ(f.calls, (std::vector<std::string>{"die"}));
    // No player named "ghost" is in the game, so the lookup fails before health is touched.
    EXPECT_EQ(f.kill("ghost"), (Answer{false, "You need to be online to be killed!"}));
}

TEST(Killme, AKillThatAModifierCancelledIsReported) {
    KillFixture f;
    f.g.server().objects().register_hp_modifier(
        [](const ObjectRef&, int change, const HpChangeReason&) {
            // The kill is a change of -20 from full health, halved here to -10, which leaves the
            // 10 checked below.
            return HpModifierResult{change / 2, false};  // stands in for the armour's heal chance
        });
    EXPECT_EQ(f.kill(), (Answer{false, "You were not killed."}));
    EXPECT_EQ(f.p.get_hp(), 10);
    // Health never reached 0, so the death handler must not have logged anything.
    EXPECT_TRUE(f.calls.empty());
}

TEST(Killme, WithDamageOffTheRespawnHandlersRunUntilOnePlacedThePlayer) {
    KillFixture f(Conf{{"enable_damage", "false"}});
    f.respawn_handler("a", false);
    f.respawn_handler("b", true);
    f.respawn_handler("c", true);
    EXPECT_EQ(f.kill(), (Answer{true, ""}));
    // "a" refuses and "b" places the player, so "c" is never asked. Health stays at 20, because
    // this branch does not touch it.
    EXPECT_EQ(f.calls, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(f.p.get_hp(), 20);

    // With the sole handler refusing, the run ends without a placement and the caller gets the
    // failure text.
    KillFixture none(Conf{{"enable_damage", "false"}});
    none.respawn_handler("a", false);
    EXPECT_EQ(none.kill(), (Answer{false, "No static_spawnpoint defined"}));
    EXPECT_EQ(none.calls, (std::vector<std::string>{"a"}));
}

TEST(Killme, DamageIsReadAtEachUse) {
    KillFixture f(Conf{{"enable_damage", "false"}});
    EXPECT_EQ(f.kill().second, "No static_spawnpoint defined");
    // Changed on the running game: the first call took the respawn branch with no handler
    // registered, the second one kills.
    f.g.server().settings().set("enable_damage", "true");
    EXPECT_EQ(f.kill(), (Answer{true, ""}));
    EXPECT_EQ(f.p.get_hp(), 0);
}

}  // namespace
}  // namespace tessera::game_commands
