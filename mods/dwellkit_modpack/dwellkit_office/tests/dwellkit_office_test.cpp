/*
 * Drives the office furniture through a running test server, acting as players who place,
 * right-click, dig and move items. The fixture starts the clock on the last second of a day and
 * gives ann a stone floor to build on. Results are then read back from the world, where node
 * names, metadata and node inventories show what an action did. One test asks the package directly
 * for its calendar text, so the date format is checked apart from the placed node.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/content/craft.h"
#include "engine/content/inventory.h"
#include "engine/content/item_stack.h"
#include "engine/content/registry.h"
#include "engine/core/settings.h"
#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/player.h"
#include "engine/server/player_actions.h"
#include "engine/server/server.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/dwellkit_modpack/dwellkit_office/dwellkit_office.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

using dwellkit_office::DwellkitOffice;

// 2024-03-07 23:59:59 UTC (the tests run in UTC).
constexpr int64_t MARCH_7_LAST_SECOND = 1709855999;

class Office : public ::testing::Test {
protected:
    // The members are already built when this body runs, so the arena can use g. Ann stands at z =
    // -3 looking along +z, facing the cells around the origin where the tests build.
    Office() {
        ann = g.arena("default:stone", 5, "ann").player;
        ann.set_pos(Vec3{0, -0.5, -3});
        ann.set_look_horizontal(0);
    }
    World& world() { return g.server().world(); }
    PlayerActions& actions() { return g.server().actions(); }
    // Missing metadata and an unset key both come back as an empty string, so comparing with ""
    // alone does not show that a node has metadata.
    std::string meta(Pos p, const char* key) {
        const NodeMeta* m = world().find_meta(p);
        return m ? m->get_string(key) : std::string();
    }
    // Puts a fresh stack of five in ann's hand on each call, replacing what she held. A test that
    // digs afterwards must therefore set the wielded item again, and a count of five after a
    // refused placement shows that nothing was used up.
    bool place(const char* item, Pos under, Pos above) {
        ann.set_wielded_item(ItemStack(item, 5));
        return actions().place("ann", under, above);
    }

    TestGame g{{.packages = {"default", "dye", "wool", "screwdriver", "creative", "palettor",
                             "vuviv_irozudedo", "dwellkit_common", "dwellkit_office"},
                .wall_clock = MARCH_7_LAST_SECOND}};
    // Declared after g so that the handle is destroyed before the game it refers to.
    ObjectRef ann;
};

// The instants come in pairs one second apart, on either side of midnight: 1709855999 still gives
// 2024-03-07 and 1709856000 gives 2024-03-08. The second pair crosses a year's end as well.
TEST_F(Office, CalendarTextTurnsOverAtLocalMidnight) {
    const DwellkitOffice& office = g.game().get<DwellkitOffice>();
    const struct {
        int64_t second;
        const char* text;
    } cases[] = {
        {MARCH_7_LAST_SECOND, "Date (right-click to update):\n2024-03-07"},
        {MARCH_7_LAST_SECOND + 1, "Date (right-click to update):\n2024-03-08"},
        {1704067199, "Date (right-click to update):\n2023-12-31"},
        {1704067200, "Date (right-click to update):\n2024-01-01"},
    };
    for (const auto& c : cases) EXPECT_EQ(office.calendar_text(c.second), c.text) << c.second;
}

TEST_F(Office, CalendarShowsTheStartDateUntilRightClicked) {
    const Pos wall{0, 0, 1}, cal{0, 0, 0};
    world().set_node(wall, Node{"default:stone"});
    ASSERT_TRUE(place("dwellkit:calendar", wall, cal));
    ASSERT_EQ(world().get_node(cal).name, "dwellkit:calendar");
    EXPECT_EQ(meta(cal, "infotext"), "Date (right-click to update):\n2024-03-07");

    // Three days on, the calendar still shows the day the server started, and so does one
    // placed now; a right-click by anybody brings one up to date and keeps the held stack.
    g.server().settings().set("fixed_wall_clock", std::to_string(MARCH_7_LAST_SECOND + 3 * 86400));
    // The second calendar hangs on its own stone one cell to the right, so both can be compared
    // after the clock has moved.
    const Pos second{1, 0, 0};
    world().set_node(Pos{1, 0, 1}, Node{"default:stone"});
    ASSERT_TRUE(place("dwellkit:calendar", Pos{1, 0, 1}, second));
    EXPECT_EQ(meta(second, "infotext"), "Date (right-click to update):\n2024-03-07");

    g.join("bob").set_pos(Vec3{0, -0.5, -2});
    g.player("bob").set_wielded_item(ItemStack("default:dirt", 3));
    ASSERT_TRUE(actions().rightclick_node("bob", cal));
    EXPECT_EQ(meta(cal, "infotext"), "Date (right-click to update):\n2024-03-10");
    EXPECT_EQ(g.player("bob").get_wielded_item().to_string(), "default:dirt 3");
    // Bob clicked the other calendar, so this one keeps its old date: an update touches the
    // clicked node alone.
    EXPECT_EQ(meta(second, "infotext"), "Date (right-click to update):\n2024-03-07");
}

TEST_F(Office, CalendarFallsWithTheWallItHangsOn) {
    const Pos wall{0, 0, 1}, cal{0, 0, 0};
    world().set_node(wall, Node{"default:stone"});
    ASSERT_TRUE(place("dwellkit:calendar", wall, cal));
    const int side = world().get_node(cal).param2;
    EXPECT_GE(side, 2) << "hung on a wall";
    // Ann digs the stone behind the calendar, never the calendar itself, so its cell can turn to
    // air only because its support went.
    ann.set_wielded_item(ItemStack("default:pick_diamond"));
    ASSERT_TRUE(actions().dig("ann", wall));
    EXPECT_EQ(world().get_node(cal).name, "air");
}

TEST_F(Office, DeskTakesTwoCellsAndTheLockedTwinsNameTheirOwner) {
    const Pos at{0, 0, 0};
    // Facing 0 from this look: the desk's right-hand cell is +x.
    world().set_node(Pos{1, 0, 0}, Node{"default:stone"});
    // The result is not asserted here; the refusal is judged by the cell staying air and by the
    // stack keeping its five items.
    place("dwellkit:desk", at.below(), at);
    EXPECT_EQ(world().get_node(at).name, "air") << "no room on the right";
    EXPECT_EQ(ann.get_wielded_item().count(), 5u);

    world().set_node(Pos{1, 0, 0}, Node{"air"});
    ASSERT_TRUE(place("dwellkit:desk", at.below(), at));
    EXPECT_EQ(world().get_node(at).name, "dwellkit:desk");
    EXPECT_EQ(meta(at, "infotext"), "") << "the desk has no info text";
    // The desk does keep metadata although its info text is empty: its 24 storage slots live
    // there.
    EXPECT_EQ(world().find_meta(at)->inventory().get_size("main"), 24u);

    const struct {
        const char* item;
        Pos at;
        const char* infotext;
    } locked[] = {
        {"dwellkit:filing_cabinet_locked", {-3, 0, 0}, "Filing cabinet (owned by ann)"},
        {"dwellkit:desk_locked", {-3, 0, 2}, "Desk (Locked) (owned by ann)"},
    };
    // These pieces stand clear of the first desk, which fills x = 0 and 1 at z = 0. The locked
    // desk at x = -3, z = 2 also needs the cell at x = -2.
    for (const auto& l : locked) {
        SCOPED_TRACE(l.item);
        ASSERT_TRUE(place(l.item, l.at.below(), l.at));
        EXPECT_EQ(meta(l.at, "owner"), "ann");
        EXPECT_EQ(meta(l.at, "infotext"), l.infotext);
    }
    // A stranger can neither fill nor dig ann's locked cabinet.
    ObjectRef bob = g.join("bob");
    bob.set_pos(Vec3{-3, -0.5, -2});
    // Gives bob paper to offer, so that the zero below means a refused move and not an empty
    // source slot.
    bob.get_inventory()->set_stack("main", 1, ItemStack("default:paper", 3));
    EXPECT_EQ(actions().move_item("bob", {"current_player", "main", 1},
                                  {"nodemeta:-3,0,0", "main", 0}),
              0);
    bob.set_wielded_item(ItemStack());
    // Bob's dig must fail on ownership, since the cabinet is still empty and its contents cannot
    // be what holds it in place.
    EXPECT_FALSE(actions().dig("bob", Pos{-3, 0, 0}));
    EXPECT_EQ(world().get_node(Pos{-3, 0, 0}).name, "dwellkit:filing_cabinet_locked");
    EXPECT_EQ(g.server().registry().find_item("dwellkit:desk_locked")->description,
              "Desk (Locked)");
    EXPECT_EQ(g.server().registry().resolve("dwellkit:desk_r"), "air");
}

TEST_F(Office, FilingCabinetHoldingItemsStays) {
    const Pos at{0, 0, 0};
    ASSERT_TRUE(place("dwellkit:filing_cabinet", at.below(), at));
    EXPECT_EQ(meta(at, "infotext"), "Filing cabinet");
    // Fills the slot directly on the node, with no player move involved. Two sheets in one slot
    // are enough to block even ann's dig, and clearing that same slot lets the next dig succeed.
    world().get_meta(at).inventory().set_stack("main", 3, ItemStack("default:paper", 2));
    ann.set_wielded_item(ItemStack());
    EXPECT_FALSE(actions().dig("ann", at));
    EXPECT_EQ(world().get_node(at).name, "dwellkit:filing_cabinet");
    world().get_meta(at).inventory().set_stack("main", 3, ItemStack());
    EXPECT_TRUE(actions().dig("ann", at));
    EXPECT_EQ(world().get_node(at).name, "air");
}

}  // namespace
}  // namespace tessera
