// Zoom for the creative test and for binoculars, refreshed at join and every 4.7 s.
#include "mods/binoculars/binoculars.h"

#include <gtest/gtest.h>

#include "engine/content/definitions.h"
#include "engine/content/inventory.h"
#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/server/players.h"
#include "engine/server/server.h"
#include "tests/support/test_game.h"

namespace tessera::binoculars {
namespace {

// The creative package is left out unless asked for, so that the world's creative_mode setting can
// be tested without it.
TestGameOptions options(bool creative_package, bool creative_mode = false) {
    TestGameOptions o;
    o.packages = {"default", "binoculars"};
    if (creative_package) o.packages = {"default", "pockui", "creative", "binoculars"};
    o.mg_name = "singlenode";
    if (creative_mode) o.settings = {{"creative_mode", "true"}};
    return o;
}

double zoom(const ObjectRef& p) {
    return p.get_properties()->zoom_fov;
}

// Steps stop just short of and just past the 4.7 s period: at 4.6 s nothing has changed, at 4.8 s
// the refresh has run. The 4.8 s after the revoke again cover a whole period, wherever in it they
// begin.
TEST(Zoom, FollowsTheCreativePrivilegeWithinOnePeriod) {
    TestGame g(options(true));
    ObjectRef p = g.join("ann");
    EXPECT_EQ(zoom(p), 0);
    g.server().players().grant("ann", "creative");
    g.step(4.6);
    EXPECT_EQ(zoom(p), 0);
    g.step(0.2);
    EXPECT_EQ(zoom(p), Binoculars::ZOOM_CREATIVE);
    g.server().players().revoke("ann", "creative");
    g.step(4.8);
    EXPECT_EQ(zoom(p), 0);
}

// The last case has everything at once and expects 10: carried binoculars win over creative mode.
TEST(Zoom, ByWorldModeAndBinocularsAtJoin) {
    struct Case {
        bool creative_package, creative_mode, binoculars;
        double fov;
    };
    const Case cases[] = {
        {true, false, false, 0},  {true, true, false, 15},
        {false, true, false, 15},  // the world's mode counts without the creative package
        {false, false, true, 10}, {true, true, true, 10},
    };
    for (const Case& c : cases) {
        TestGame g(options(c.creative_package, c.creative_mode));
        if (c.binoculars) {
            // An item of a package this game lacks; only its name matters.
            ItemDef def;
            // The leading colon is not part of the item's name: the stack below is made without
            // it.
            def.name = std::string(":") + Binoculars::ITEM;
            g.define_item(def);
        }
        ObjectRef p = g.join("ann");
        if (c.binoculars) {
            p.get_inventory()->add_item("main", ItemStack(Binoculars::ITEM));
            // The refresh at join ran before the item was given, so it is called again here
            // instead of waiting for the timer.
            g.game().get<Binoculars>().update_player_property(p);
        }
        // A failure prints the three flags as digits, for example 001 for binoculars alone.
        EXPECT_EQ(zoom(p), c.fov) << c.creative_package << c.creative_mode << c.binoculars;
    }
}

// The join has already set 15, and the later refreshes work out 15 again, so they should return
// before writing.
TEST(Zoom, WrittenOnlyOnADifference) {
    TestGame g(options(true, true));
    ObjectRef p = g.join("ann");
    ASSERT_EQ(zoom(p), 15);
    // A written property would replace these looks; an unwritten one leaves them.
    ObjectProperties props = *p.get_properties();
    props.infotext = "marker";
    p.set_properties(props);
    ObjectProperties stale = props;
    g.game().get<Binoculars>().update_player_property(p);
    // Longer than one period, so the timed refresh runs as well as the direct call above.
    g.step(4.8);
    EXPECT_EQ(p.get_properties(), stale);
}

}  // namespace
}  // namespace tessera::binoculars
