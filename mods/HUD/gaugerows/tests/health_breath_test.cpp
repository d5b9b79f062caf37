// The library's own health and breath bars: join, health changes, respawn, the refresh job.
#include <gtest/gtest.h>

#include "engine/content/definitions.h"
#include "engine/core/log.h"
#include "engine/host/game.h"
#include "engine/objects/health.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/server/server.h"
#include "engine/ui/hud.h"
#include "mods/HUD/gaugerows/gaugerows.h"
#include "tests/support/test_game.h"

namespace tessera::gaugerows {
namespace {

using Conf = std::vector<std::pair<std::string, std::string>>;

struct Player {
    TestGame g;
    Gaugerows& gq;
    ObjectRef p;

    explicit Player(std::vector<std::pair<std::string, std::string>> settings = {})
        : g({.packages = {"gaugerows"}, .settings = std::move(settings)}),
          gq(g.game().get<Gaugerows>()) {
        g.register_fixture_nodes();
        p = g.arena("test:stone").player;
    }
    BarState state(const char* id) { return gq.get_gaugerow_state(p, id).value(); }
    // The count the player's bar element shows now.
    int64_t drawn(const char* id) {
        return g.server().hud().get("p", *gq.get_hudtable(id)->hudids.at("p").bar)->number;
    }
};

TEST(GaugerowsHealth, JoinSwitchesTheBuiltInDisplaysOffAndMakesBothBars) {
    Player f;
    const HudFlags flags = f.g.server().hud().flags("p");
    EXPECT_FALSE(flags.healthbar);
    EXPECT_FALSE(flags.breathbar);
    EXPECT_TRUE(flags.hotbar);
    EXPECT_EQ(f.state("health"), (BarState{false, 20, 20, "Health: 20/20", 20}));
    // Breath counts one less than the lung holds; full breath starts hidden.
    EXPECT_EQ(f.state("breath"), (BarState{true, 9, 9, "", 20}));
    EXPECT_EQ(f.drawn("breath"), 0);
    EXPECT_EQ(f.gq.players.count("p"), 1u);
    f.g.leave("p");
    EXPECT_EQ(f.gq.players.count("p"), 0u);
    EXPECT_FALSE(f.gq.get_gaugerow_state(f.p, "health"));
}

// The observers run once the change has applied: the bar reads the new health at once, with
// no refresh in between.
TEST(GaugerowsHealth, TheBarShowsTheNewHealthAtTheChange) {
    Player f;
    std::vector<int> seen_by_observer;
    f.g.server().objects().register_hp_observer(
        [&](const ObjectRef& who, int, const HpChangeReason&) {
            seen_by_observer.push_back(who.get_hp());
        });
    f.p.set_hp(13);
    EXPECT_EQ(f.drawn("health"), 13);
    EXPECT_EQ(f.state("health").value, 13);

    // A modifier halves the damage: the bar shows what was applied, not what was asked.
    f.g.server().objects().register_hp_modifier(
        [](const ObjectRef&, int change, const HpChangeReason&) {
            return HpModifierResult{change / 2, false};
        });
    f.p.set_hp(5);
    EXPECT_EQ(f.p.get_hp(), 9);
    EXPECT_EQ(f.drawn("health"), 9);
    EXPECT_EQ(seen_by_observer, (std::vector<int>{13, 9}));
}

TEST(GaugerowsHealth, RespawnRedrawsHealthAndHidesBreath) {
    Player f;
    f.p.set_breath(4);
    f.g.step(0.2);
    EXPECT_FALSE(f.state("breath").hidden);
    f.p.set_hp(0);
    EXPECT_EQ(f.drawn("health"), 0);
    f.g.server().objects().respawn_player(f.p);
    EXPECT_EQ(f.drawn("health"), 20);
    EXPECT_TRUE(f.state("breath").hidden);
    EXPECT_EQ(f.drawn("breath"), 0);
}

TEST(GaugerowsBreath, ShowsWhileBreathIsShortAndHidesWhenFull) {
    Player f;
    f.p.set_breath(5);
    f.g.step(0.2);
    EXPECT_EQ(f.state("breath"), (BarState{false, 5, 9, "", 11}));
    EXPECT_EQ(f.drawn("breath"), 11);
    f.p.set_breath(10);
    f.g.step(0.2);
    EXPECT_TRUE(f.state("breath").hidden);
    EXPECT_EQ(f.drawn("breath"), 0);

    Player shown(Conf{{"gaugerows_autohide_breath", "false"}});
    shown.g.step(0.2);
    EXPECT_FALSE(shown.state("breath").hidden);
    EXPECT_EQ(shown.drawn("breath"), 20);
}

// A health bar left behind (health moved with no observer to see it) is caught by the next
// refresh, which comes after the tick or at the latest after four seconds.
TEST(GaugerowsRefresh, ComesAfterTheTickOrAtLeastEveryFourSeconds) {
    struct Case {
        const char* tick;
        double step;
        int steps_before;  // steps that pass without a refresh
    };
    const Case cases[] = {{"0.1", 0.05, 2}, {"0.5", 0.2, 2}, {"10", 1, 4}};
    for (const Case& c : cases) {
        Player f(Conf{{"gaugerows_tick", c.tick}});
        f.gq.change_gaugerow(f.p, "health", {.new_value = 3});
        for (int i = 0; i < c.steps_before; ++i) {
            f.g.step(c.step);
            EXPECT_EQ(f.drawn("health"), 3) << c.tick << " step " << i;
        }
        f.g.step(c.step);
        EXPECT_EQ(f.drawn("health"), 20) << c.tick;
    }
}

// A refresh hands a bar the values it already shows only when they are bad ones, so that the
// bad values are reported at every refresh as before, while a bar that is right stays quiet.
TEST(GaugerowsRefresh, ABarLeftWithBadValuesIsReportedAtEveryRefresh) {
    Player f;
    Logger& log = f.g.server().log();
    log.clear_captured();
    f.g.step(0.2);
    f.g.step(0.2);
    EXPECT_TRUE(log.captured_messages(LogLevel::Error).empty());
    EXPECT_EQ(f.state("health"), (BarState{false, 20, 20, "Health: 20/20", 20}));

    // A maximum below zero: health drops to 0 and the bar's maximum follows, which is bad.
    ObjectProperties props = *f.p.properties();
    props.hp_max = -1;
    f.p.set_properties(props);
    const std::string prefix =
        "[gaugerows] Bad call to gq.change_gaugerow, identifier: \xE2\x80\x9Chealth\xE2\x80\x9D, "
        "player name: \xE2\x80\x9Cp\xE2\x80\x9D. ";
    const std::vector<std::string> bad{prefix + "new_max_value (-1) is smaller than new_value (0)!",
                                       prefix + "new_max_value (-1) is smaller than 0!"};
    for (int refresh = 0; refresh < 3; ++refresh) {
        log.clear_captured();
        f.g.step(0.2);
        EXPECT_EQ(log.captured_messages(LogLevel::Error), bad) << refresh;
    }
    EXPECT_EQ(f.state("health").max, -1);
    EXPECT_EQ(f.state("health").value, 0);
}

TEST(GaugerowsRefresh, WithDamageOffTheBarsExistButStayHidden) {
    Player f(Conf{{"enable_damage", "false"}});
    EXPECT_TRUE(f.state("health").hidden);
    EXPECT_TRUE(f.state("breath").hidden);
    f.gq.unhide_gaugerow(f.p, "health");
    EXPECT_EQ(f.drawn("health"), 20);
    f.g.step(0.2);
    EXPECT_TRUE(f.state("health").hidden);
    EXPECT_EQ(f.drawn("health"), 0);
}

}  // namespace
}  // namespace tessera::gaugerows
