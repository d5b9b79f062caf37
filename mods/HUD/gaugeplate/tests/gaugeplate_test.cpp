// The armour bar: its percentage and when it shows.
#include "mods/HUD/gaugeplate/gaugeplate.h"

#include <gtest/gtest.h>

#include "engine/content/item_stack.h"
#include "engine/core/log.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "mods/HUD/gaugerows/gaugerows.h"
#include "mods/PLAYER/plated/plated/plated.h"
#include "tests/support/test_game.h"

namespace tessera::gaugeplate {
namespace {

// The worn rows fit items × 25 × (1 − state / (4 × 65535)): a sum of 65535 over two pieces gives
// 50 × 0.75 = 37.5.
TEST(GaugeplatePercentage, FromWearAndPieceCount) {
    struct Case {
        double state, count, percent;
        int shown;
    };
    const Case cases[] = {
        {0, 0, 0, 0},
        {0, 1, 25, 25},
        {0, 2, 50, 50},
        {0, 4, 100, 100},
        {0, 5, 100, 100},  // five pieces count a fifth each
        {0, 6, 100, 100},  // 150, limited
        {32767.5, 1, 21.875, 22},
        {65535, 2, 37.5, 38},  // halves go up
        {4 * 65535, 4, 0, 0},
    };
    for (const Case& c : cases) {
        // The streamed state and count name the failing row, as all rows share this one assertion.
        EXPECT_DOUBLE_EQ(Gaugeplate::percentage(c.state, c.count), c.percent)
            << c.state << "/" << c.count;
        EXPECT_EQ(Gaugeplate::shown(Gaugeplate::percentage(c.state, c.count)), c.shown);
    }
    // The sum here is 65534, one below the 65535 that gives exactly 37.5, so the result must lie
    // just above it.
    EXPECT_GT(Gaugeplate::percentage(2 * 32767, 2), 37.5);
}

using Conf = std::vector<std::pair<std::string, std::string>>;

// A running game with one player whose bar has been refreshed at least once: the step of 0.2 in
// the constructor is longer than the default tick of 0.1.
struct Bar {
    explicit Bar(Conf settings = {})
        : g({.packages = {"player_api", "default", "gaugerows", "plated", "gaugeplate"},
             .mg_name = "singlenode",
             .settings = std::move(settings)}) {
        player = g.arena("default:stone", 2, "p").player;
        g.step(0.2);
    }
    // Empty when the player has no row of the bar, which is how the test with damage off tells an
    // absent bar from a hidden one.
    std::optional<gaugerows::BarState> state() {
        return g.game().get<gaugerows::Gaugerows>().get_gaugerow_state(player, "armor");
    }
    TestGame g;
    ObjectRef player;
};

TEST(GaugeplateBar, HiddenWithoutArmourAndShownFromTheNextRefresh) {
    Bar b(Conf{{"gaugerows_bar_type", "progress_bar"}});  // the look that writes the label
    ASSERT_TRUE(b.state());
    EXPECT_TRUE(b.state()->hidden);
    auto& armor = b.g.game().get<plated::Plated>();
    armor.equip(b.player, ItemStack("plated:helmet_steel"));
    armor.equip(b.player, ItemStack("plated:boots_steel"));
    // Equipping alone is not expected to redraw the bar; this step lets a refresh pick up the two
    // unworn pieces, 25 each.
    b.g.step(0.2);
    EXPECT_FALSE(b.state()->hidden);
    EXPECT_EQ(b.state()->value, 50);
    EXPECT_EQ(b.state()->text, "Armor: 50%");
    // The default sorting gives "armor" slot 2.
    EXPECT_EQ(b.g.game().get<gaugerows::Gaugerows>().get_gaugerow_position_index("armor"), 2);
    armor.remove_all(b.player);
    b.g.step(0.2);
    EXPECT_TRUE(b.state()->hidden);
}

TEST(GaugeplateBar, AlwaysShownWithAutohideOffAndAbsentWithDamageOff) {
    Bar shown(Conf{{"gaugeplate_autohide", "false"}});
    EXPECT_FALSE(shown.state()->hidden);
    EXPECT_EQ(shown.state()->value, 0);
    Bar off(Conf{{"enable_damage", "false"}});
    EXPECT_FALSE(off.state());
    // The bar is still registered with damage off; only the player's row of it is missing.
    EXPECT_TRUE(off.g.game().get<gaugerows::Gaugerows>().get_hudtable("armor"));
}

}  // namespace
}  // namespace tessera::gaugeplate
