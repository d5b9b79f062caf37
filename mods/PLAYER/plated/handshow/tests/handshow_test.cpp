// The held item on the armour player model.
#include "mods/PLAYER/plated/handshow/handshow.h"

#include <gtest/gtest.h>

#include "engine/content/definitions.h"
#include "engine/content/item_stack.h"
#include "engine/core/settings.h"
#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/server/players.h"
#include "engine/server/server.h"
#include "mods/PLAYER/plated/plated/plated.h"
#include "tests/support/test_game.h"

namespace tessera::handshow {
namespace {

using Conf = std::vector<std::pair<std::string, std::string>>;

// A running game with one player "p" and two test items: "test:turned" has an inventory image and
// a transform group, "test:bare" has just a tile. Settings go in through the constructor because
// load() reads them once at start.
struct Held {
    explicit Held(Conf settings = {})
        : g({.packages = {"player_api", "default", "plated", "handshow"},
             .mg_name = "singlenode",
             .settings = std::move(settings)}) {
        ItemDef turned;
        turned.name = "test:turned";
        turned.inventory_image = "turned.png";
        turned.groups = {{"handshow_transform", 3}};
        g.define_item(turned);
        NodeDef bare;
        bare.name = "test:bare";
        bare.tiles = {"bare.png"};
        g.define_node(bare);
        player = g.arena("default:stone", 2, "p").player;
        // Lets the update that the join put off with after(0) run before a test looks at the
        // model.
        g.step(0.05);
    }
    Handshow& view() { return g.game().get<Handshow>(); }
    std::string layer() { return g.game().get<plated::Plated>().textures("p").wielditem; }
    TestGame g;
    ObjectRef player;
};

TEST(HandshowTexture, ImageTileAndTransform) {
    Held h;
    EXPECT_EQ(h.view().get_item_texture(""), "plated_trans.png");
    EXPECT_EQ(h.view().get_item_texture("nosuch:item"), "plated_trans.png");
    EXPECT_EQ(h.view().get_item_texture("test:turned"), "turned.png^[transform3");
    EXPECT_EQ(h.view().get_item_texture("test:bare"), "plated_trans.png");
    // The bare node has no transform group, so its code is taken from the map.
    h.view().transform["test:bare"] = 1;
    EXPECT_EQ(h.view().get_item_texture("test:bare"), "plated_trans.png^[transform1");
    // The tile cube needs a second game, as node_tiles is set while the package loads.
    Held tiles(Conf{{"handshow_node_tiles", "true"}});
    EXPECT_EQ(tiles.view().get_item_texture("test:bare"),
              "[inventorycube{bare.png{bare.png{bare.png");
}

TEST(HandshowTexture, TheSettingsAreWrittenBack) {
    // Neither text reads as its type, so both fields fall back and the store receives the defaults
    // in their place.
    Held h(Conf{{"handshow_update_time", "often"}, {"handshow_node_tiles", "maybe"}});
    EXPECT_EQ(h.view().update_time, 2);
    EXPECT_EQ(h.g.server().settings().get("handshow_update_time"), "2");
    EXPECT_EQ(h.g.server().settings().get("handshow_node_tiles"), "false");
}

TEST(HandshowRefresh, FollowsTheHandEveryUpdateTimeUnlessHidden) {
    Held h;
    h.player.set_wielded_item(ItemStack("test:turned"));
    // One second does not bring the timer past the interval of 2, so the old layer is still
    // expected although the hand has changed.
    h.g.step(1.0);
    EXPECT_EQ(h.layer(), "plated_trans.png");
    // Together with the step before, this makes 2.1 seconds, which is over the interval.
    h.g.step(1.1);
    EXPECT_EQ(h.layer(), "turned.png^[transform3");
    EXPECT_EQ(h.view().wielded_item["p"], "test:turned");
    // With the record at 2 the hand counts as empty. That differs from the noted "test:turned", so
    // the next refresh puts the transparent image back.
    h.g.server().players().set_record("p", "show_wielded_item", "2");
    // The last refresh set the timer to 0, so this step has to exceed the interval alone.
    h.g.step(2.1);
    EXPECT_EQ(h.layer(), "plated_trans.png");
}

}  // namespace
}  // namespace tessera::handshow
