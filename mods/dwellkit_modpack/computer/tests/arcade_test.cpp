/*
 * Drives the arcade cabinet through a small game world, from placing the item to the end of a
 * game. A test acts through the place action, through form fields or timer ticks passed to step,
 * or by advancing the whole game with g.step. It then reads the result back from the node: the
 * form text in "uidesc", the serialized game in "tumblix" and the state of the node timer. Those
 * three have to agree, so the tests check them together after a change.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/core/serialize.h"
#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/server/callbacks.h"
#include "engine/server/player_actions.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/node_meta.h"
#include "engine/world/node_timer.h"
#include "engine/world/world.h"
#include "mods/dwellkit_modpack/computer/computer.h"
#include "tests/support/test_game.h"

namespace tessera::computer {
namespace {

constexpr const char* ARCADE = "computer:tumblix_arcade";
constexpr Pos AT{1, 0, 1};
// The form of a cabinet without a game. Tests compare against it both for a new cabinet and for
// one whose stored record was rejected.
const std::string FIRST = "size[5.9,5.7]button[2,2.5;2,2;new;New Game]";

class ArcadeTest : public ::testing::Test {
protected:
    ArcadeTest()
        : g({.packages = {"player_api", "pockui", "default", "dye", "screwdriver", "palettor",
                          "computer"}}) {
        g.arena("default:stone", 3, "ann").player.set_pos(Vec3{0, 0.5, -2});
        // The hook looks the cell up in protected_cells at call time, so a test can change the set
        // between two placements without installing the hook again.
        s().routines().is_protected = [this](Pos p, const std::string&) {
            return protected_cells.count(p) > 0;
        };
        s().callbacks().register_on_protection_violation(
            [this](Pos, const std::string&) { ++violations; });
    }
    Server& s() { return g.server(); }
    World& world() { return s().world(); }
    Computer& pc() { return g.game().get<Computer>(); }
    // Puts a new stack in ann's hand, replacing what she held, and returns what is left after the
    // place action. With the default of 3, a count of 2 means one cabinet was taken and 3 means
    // the placement was refused.
    ItemStack place(Pos under, Pos above, int count = 3) {
        g.player("ann").set_wielded_item(ItemStack(ARCADE, count));
        s().actions().place("ann", under, above);
        return g.player("ann").get_wielded_item();
    }
    std::string screen() { return world().get_meta(AT).get_string("uidesc"); }
    // An empty string, text that does not parse and a record that from_record refuses all give
    // nullopt, so a false result alone does not tell which of them happened.
    std::optional<TumblixGame> game() {
        const std::string text = world().get_meta(AT).get_string("tumblix");
        if (text.empty()) return std::nullopt;
        const auto v = deserialize(text);
        return v ? from_record(*v) : std::nullopt;
    }
    // Passes the fields by pointer because step also takes a null pointer, which the tests use for
    // a timer tick without any form input.
    bool submit(Fields fields) { return pc().step(AT, &fields); }

    TestGame g;
    std::set<Pos> protected_cells;
    int violations = 0;
};

TEST_F(ArcadeTest, ANewCabinetShowsOnlyTheNewGameButton) {
    ASSERT_TRUE(world().set_node(AT, Node{ARCADE}));
    EXPECT_EQ(screen(), FIRST);
    EXPECT_FALSE(world().get_meta(AT).contains("tumblix"));
    EXPECT_FALSE(world().get_node_timer(AT).is_started());
    // Keys before the first game change nothing at all.
    EXPECT_TRUE(submit({{"left", ""}, {"drop", ""}}));
    EXPECT_TRUE(pc().step(AT, nullptr));
    EXPECT_EQ(screen(), FIRST);
    EXPECT_FALSE(game());
}

TEST_F(ArcadeTest, PlacementTakesTheCellInFrontOfTheFaceWithRoomAbove) {
    // Pointing at the top of the floor: the cabinet stands on it, facing from the look.
    EXPECT_EQ(place(AT.below(), AT).count(), 2u);
    EXPECT_EQ(world().get_node(AT).name, ARCADE);
    EXPECT_EQ(world().get_node(AT).param2, 0);
    // The cabinet needs the upper cell to be free but does not fill it.
    EXPECT_EQ(world().get_node(AT.above()).name, "air");

    // A block above the target: the chat line, nothing placed, nothing taken.
    const Pos under_roof{-1, 0, 1};
    world().set_node(under_roof.above(), Node{"default:stone"});
    EXPECT_EQ(place(under_roof.below(), under_roof).count(), 3u);
    EXPECT_EQ(world().get_node(under_roof).name, "air");
    const std::vector<std::string> chat = g.chat_lines("ann");
    EXPECT_EQ(std::count(chat.begin(), chat.end(), "ann No room for place the Arcade!"), 1);

    // Protected target or upper cell: silently refused, no violation.
    const Pos guarded{2, 0, -1};
    // Only one of the two cells is protected in each round, which shows that either one is enough
    // to refuse the placement.
    for (Pos p : {guarded, guarded.above()}) {
        protected_cells = {p};
        EXPECT_EQ(place(guarded.below(), guarded).count(), 3u);
        EXPECT_EQ(world().get_node(guarded).name, "air");
    }
    EXPECT_EQ(violations, 0);
    protected_cells.clear();

    // A client naming a face whose front cell holds a chest: the chest stays.
    const Pos chest{-2, 0, -1};
    world().set_node(chest, Node{"default:chest"});
    world().get_meta(chest).inventory().set_stack("main", 0, ItemStack("default:dirt 5"));
    EXPECT_EQ(place(chest.below(), chest).count(), 3u);
    EXPECT_EQ(world().get_node(chest).name, "default:chest");
    EXPECT_EQ(world().get_meta(chest).inventory().get_stack("main", 0).to_string(),
              "default:dirt 5");

    // In creative mode the item is taken too.
    s().routines().is_creative_enabled = [](const std::string&) { return true; };
    // A fresh cell is needed here, since AT still holds the cabinet placed at the start of the
    // test.
    const Pos another{0, 0, 0};
    EXPECT_EQ(place(another.below(), another).count(), 2u);
    EXPECT_EQ(world().get_node(another).name, ARCADE);
}

TEST_F(ArcadeTest, NewGameStartsTheTimerAndTheScreenFollowsTheRecord) {
    ASSERT_TRUE(world().set_node(AT, Node{ARCADE}));
    EXPECT_TRUE(submit({{"new", ""}, {"left", ""}}));
    const std::optional<TumblixGame> first = game();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->x, 4);  // the other fields of a "new" are ignored
    EXPECT_EQ(world().get_node_timer(AT).get_timeout(), 0.3);
    const std::string shown = screen();
    // rfind with start position 0 can match only at the beginning, so this is a prefix test.
    EXPECT_EQ(shown.rfind("size[5.9,5.7]image[0,0;3.55,6.66;computer_black.png]", 0), 0u);
    EXPECT_NE(shown.find(first->previewstring + draw_shape(first->cur, 4, 0, 1, 0, 0) +
                         "label[3.8,0.1;Next...]label[3.8,2.7;Score: 0]button[3,4.5;0.6,0.6;left;<]"
                         "button[3.6,4.5;0.6,0.6;rotateleft;L]button[4.2,4.5;0.6,0.6;down;v]"
                         "button[4.2,5.3;0.6,0.6;drop;V]button[4.8,4.5;0.6,0.6;rotateright;R]"
                         "button[5.4,4.5;0.6,0.6;right;>]button[3.5,3;2,2;new;New Game]"),
              std::string::npos);

    // The timer ticks the game: one row per 0.3 s.
    g.step(0.3);
    EXPECT_EQ(game()->y, 1);
    submit({{"down", ""}});
    // The tick took y from 0 to 1 and "down" takes it to 2. The score of 1 below comes from the
    // key press alone, as a tick gives no points for falling.
    EXPECT_EQ(game()->y, 2);
    EXPECT_NE(screen().find("Score: 1"), std::string::npos);
}

TEST_F(ArcadeTest, TheGameEndsAtTheTopAndTheTimerStops) {
    ASSERT_TRUE(world().set_node(AT, Node{ARCADE}));
    submit({{"new", ""}});
    // The limit of 400 ticks turns a timer that never stops into a failure on the next line
    // instead of an endless loop.
    for (int i = 0; i < 400 && world().get_node_timer(AT).is_started(); ++i) g.step(0.3);
    EXPECT_FALSE(world().get_node_timer(AT).is_started());
    const std::optional<TumblixGame> over = game();
    ASSERT_TRUE(over);
    EXPECT_EQ(over->y, 0);
    EXPECT_TRUE(stuck(*over));
    // A step after the end returns false again and must leave the stored record as it was, which
    // the comparison below checks.
    EXPECT_FALSE(pc().step(AT, nullptr));
    EXPECT_EQ(game(), over);
}

TEST_F(ArcadeTest, ARecordNoGameWroteIsNoGameWithOneWarning) {
    ASSERT_TRUE(world().set_node(AT, Node{ARCADE}));
    submit({{"new", ""}});
    TumblixGame bad = *game();
    // The row number is far beyond the board but serializes without trouble, so it is from_record
    // that has to reject it. The game started above also means the timer was running, and the
    // check further down shows that the rejected step stopped it.
    bad.board[1000000000] = {{0, 1}};
    world().get_meta(AT).set_string("tumblix", serialize(to_record(bad)));
    EXPECT_FALSE(submit({{"left", ""}}));
    EXPECT_EQ(screen(), FIRST);
    EXPECT_FALSE(game());
    EXPECT_FALSE(world().get_node_timer(AT).is_started());
    EXPECT_TRUE(g.logged("holds no valid game"));
    // This text breaks off inside a table, so it already fails in deserialize, before from_record
    // has anything to look at. The outcome has to be the same first screen.
    world().get_meta(AT).set_string("tumblix", "return {cur = ");
    EXPECT_FALSE(pc().step(AT, nullptr));
    EXPECT_EQ(screen(), FIRST);
}

}  // namespace
}  // namespace tessera::computer
