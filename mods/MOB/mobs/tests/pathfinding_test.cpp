// A melee fighter's route search: its limits, when it searches, and digging or building its way
// when there is no route.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/content/inventory.h"
#include "engine/objects/dropped_item.h"
#include "engine/objects/object_table.h"
#include "engine/server/routines.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/MOB/mobs/behaviour.h"
#include "mods/MOB/mobs/states.h"
#include "mods/MOB/mobs/tests/mob_fixture.h"

namespace tessera::mobs {
namespace {

// Route limits are computed from definitions, and a fighter cut off from its target is made to
// search, dig or build. DiggerTest registers one kind for this, and its tests set stone around the
// creature, place the player, call do_attack to give the creature its target and only then
// stuck_search. That helper calls smart_mobs directly with an unchanging position, without
// stepping the server, until the creature counts as stuck. The outcome is read from the nodes, the
// dropped items and the creature's `path` record.
TEST_F(MobTest, RouteJumpAndDropLimits) {
    struct Row {
        Table fields;
        int jump, drop;
    };
    // The jump limits fit a quarter of jump_height, at most 4: heights 4, 8 and 16 give 1, 2 and
    // 4, and 40 gives 4 again. With jump off, or a height of 3, stepheight decides: 1.1 gives one
    // cell, 0.5 and 0.4 give none. The drop is 6 unless fear_height sets it.
    const Row rows[] = {
        {{{"jump_height", 4}}, 1, 6},
        {{{"jump_height", 8}}, 2, 6},
        {{{"jump_height", 16}}, 4, 6},
        {{{"jump_height", 40}}, 4, 6},
        {{{"jump", false}, {"stepheight", 1.1}}, 1, 6},
        {{{"jump", false}, {"stepheight", 0.5}}, 0, 6},
        {{{"jump_height", 3}, {"stepheight", 0.4}}, 0, 6},
        {{{"fear_height", 3}}, 1, 3},
    };
    int n = 0;
    for (const Row& r : rows) {
        MobDef d = test_def("monster");
        for (auto& [k, v] : r.fields) d.fields.set(k, v);
        // Every row registers its own kind in the same game, so each needs a name of its own.
        const std::string name = "test:m" + std::to_string(n++);
        define(name, d);
        Mob* m = add(name);
        // n has already moved on, so a failure reports the row counted from 1.
        EXPECT_EQ(path_jump(*m), r.jump) << n;
        EXPECT_EQ(path_drop(*m), r.drop) << n;
        last.remove();
    }
}

class DiggerTest : public MobTest {
protected:
    // Runs before each test, once the fixture's constructor has built the game that define needs.
    void SetUp() override {
        MobDef d = test_def("monster");
        d.fields["attack_type"] = "dogfight";
        d.fields["pathfinding"] = 2;
        // Covers the farthest target used below, (0, 5.5, 6), which is about 8.1 cells away. The
        // reach of 1 leaves every target too far to hit, so the creature has to find a way.
        d.fields["view_range"] = 16;
        d.fields["reach"] = 1;
        define("test:digger", d);
    }
    // A search once the creature has made no progress for over 3 s.
    void stuck_search(Mob* m, Vec3 at, Vec3 target) {
        // 40 calls of 0.1 s make 4 s, enough to pass the 3 s. Since `at` never changes, no call
        // counts as progress.
        for (int i = 0; i < 40; ++i) smart_mobs(*m, at, target, 0.1);
    }
};

TEST_F(DiggerTest, NoRouteAtItsLevelDigsATwoHighDoorwayAhead) {
    // A closed box of stone around the creature.
    for (int x = -1; x <= 1; ++x)
        for (int z = -1; z <= 1; ++z)
            for (int y = 0; y <= 1; ++y)
                if (x != 0 || z != 0) server().world().set_node({x, y, z}, Node{"default:stone"});
    // The roof. Without it the creature could leave over the walls, and there would be a route.
    server().world().set_node({0, 2, 0}, Node{"default:stone"});
    Mob* m = add("test:digger", {0, 0, 0});
    last.set_yaw(0);  // facing +z
    // About level with the creature, so it digs ahead; a target well above makes it build upwards,
    // as the next test shows.
    player.set_pos({0, -0.5, 6});
    do_attack(*m, player);
    stuck_search(m, {0, 0, 0}, {0, -0.5, 6});
    EXPECT_EQ(server().world().get_node({0, 0, 1}).name, "air");
    EXPECT_EQ(server().world().get_node({0, 1, 1}).name, "air");
    // The block beside the doorway: digging takes one column and does not widen it.
    EXPECT_EQ(server().world().get_node({1, 0, 1}).name, "default:stone");
    int dropped = 0;
    for (const ObjectRef& o : server().objects().all_objects())
        if (o.get_entity_name() == "__builtin:item") ++dropped;
    // One item for each of the two blocks dug.
    EXPECT_EQ(dropped, 2);
    EXPECT_EQ(m->text("state"), "attack");
}

TEST_F(DiggerTest, NoRouteUpBuildsItselfUpOutOfWaterAndGriefingOffChangesNothing) {
    for (int x = -1; x <= 1; ++x)
        for (int z = -1; z <= 1; ++z)
            for (int y = 0; y <= 4; ++y)
                if (x != 0 || z != 0) server().world().set_node({x, y, z}, Node{"default:stone"});
    server().world().set_node({0, 0, 0}, Node{"default:water_source"});
    // Lies over the creature's head inside the shaft, so it has to be dug before the creature can
    // be lifted.
    server().world().set_node({0, 3, 0}, Node{"default:stone"});
    player.set_pos({0, 5.5, 6});
    // Changed on the live settings and switched back below. The test changes nothing else between
    // the two searches, so the digging and filling come from this flag.
    mobs().settings.mobs_griefing = false;
    Mob* m = add("test:digger", {0, 0, 0});
    // Set by hand, because no server step runs between adding the creature and the search.
    m->set("standing_in", "default:water_source");
    do_attack(*m, player);
    stuck_search(m, {0, 0, 0}, {0, 5.5, 6});
    EXPECT_EQ(server().world().get_node({0, 1, 0}).name, "air");
    EXPECT_EQ(server().world().get_node({0, 3, 0}).name, "default:stone");
    mobs().settings.mobs_griefing = true;
    stuck_search(m, {0, 0, 0}, {0, 5.5, 6});
    // The floor found below it is the water it stands in (the sight line stops there): the
    // cell above the water is filled, the cell over its head (ceil(0.5) + 1 up) dug, and it is
    // lifted 2 cells over the filled one.
    EXPECT_EQ(server().world().get_node({0, 1, 0}).name, "default:dirt");
    EXPECT_EQ(server().world().get_node({0, 3, 0}).name, "air");
    EXPECT_NEAR(last.get_pos()->y, 3, 1e-9);
}

TEST_F(DiggerTest, AProtectedOrHardBlockIsNotDug) {
    server().world().set_node({0, 0, 1}, Node{"default:stone"});
    server().world().set_node({0, 1, 1}, Node{"default:stone"});
    // The step of 2 visits x = -1 and x = 1 only, the two sides. The cells in front and behind are
    // set by the single lines around the loop.
    for (int x = -1; x <= 1; x += 2)
        for (int y = 0; y <= 1; ++y) {
            server().world().set_node({x, y, 0}, Node{"default:stone"});
            server().world().set_node({x, y, 1}, Node{"default:stone"});
            server().world().set_node({x, y, -1}, Node{"default:stone"});
        }
    server().world().set_node({0, 0, -1}, Node{"default:stone"});
    server().world().set_node({0, 1, -1}, Node{"default:stone"});
    server().world().set_node({0, 2, 0}, Node{"default:stone"});
    // Protects the whole layer y = 1 for every name. The doorway's upper block is therefore
    // refused while the lower one is dug: each block is judged for itself.
    server().routines().is_protected = [](Pos p, const std::string&) { return p.y == 1; };
    Mob* m = add("test:digger", {0, 0, 0});
    last.set_yaw(0);
    player.set_pos({0, -0.5, 6});
    do_attack(*m, player);
    stuck_search(m, {0, 0, 0}, {0, -0.5, 6});
    EXPECT_EQ(server().world().get_node({0, 0, 1}).name, "air");
    EXPECT_EQ(server().world().get_node({0, 1, 1}).name, "default:stone");  // protected
}

TEST_F(DiggerTest, ABlockHoldingItemsOrOwnedIsNotDug) {
    // The doorway ahead of a boxed-in digger: a chest below, another block above. Only what
    // holds nothing and belongs to nobody is dug (dropping as an item).
    struct Row {
        const char* lower;
        bool lower_holds_items;
        // Written to the metadata of the upper block; an empty text stands for no owner.
        const char* upper_owner;
        bool lower_dug, upper_dug;
    };
    // The two blocks do not affect each other: a full chest stays while the stone above it goes,
    // and an owned stone stays while the empty chest below it goes.
    const Row rows[] = {
        {"default:chest", true, "", false, true},
        {"default:chest", false, "", true, true},
        {"default:chest", false, "bob", true, false},
    };
    for (const Row& r : rows) {
        // The box is rebuilt for every row, since the row before has dug holes into it.
        for (int x = -1; x <= 1; ++x)
            for (int z = -1; z <= 1; ++z)
                for (int y = 0; y <= 1; ++y)
                    if (x != 0 || z != 0)
                        server().world().set_node({x, y, z}, Node{"default:stone"});
        server().world().set_node({0, 2, 0}, Node{"default:stone"});
        server().world().set_node({0, 0, 1}, Node{r.lower});
        NodeMeta& chest = server().world().get_meta({0, 0, 1});
        // The list needs slots before it can take items.
        chest.inventory().set_size("main", 32);
        if (r.lower_holds_items) chest.inventory().add_item("main", ItemStack("default:dirt 5"));
        server().world().get_meta({0, 1, 1}).set_string("owner", r.upper_owner);
        // Items dropped in the row before would otherwise be counted as this row's.
        for (const ObjectRef& o : server().objects().all_objects())
            if (o.get_entity_name() == "__builtin:item") o.remove();
        Mob* m = add("test:digger", {0, 0, 0});
        last.set_yaw(0);  // facing +z
        player.set_pos({0, -0.5, 6});
        do_attack(*m, player);
        stuck_search(m, {0, 0, 0}, {0, -0.5, 6});
        std::vector<std::string> dropped;
        for (const ObjectRef& o : server().objects().all_objects())
            if (auto* item = dynamic_cast<DroppedItem*>(o.entity()))
                dropped.push_back(item->stack().name());
        // The order in which objects are listed is not part of the check, so both lists are
        // sorted.
        std::sort(dropped.begin(), dropped.end());
        std::vector<std::string> expected;
        if (r.lower_dug) expected.push_back(r.lower);
        if (r.upper_dug) expected.push_back("default:stone");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(dropped, expected) << r.lower_holds_items << r.upper_owner;
        EXPECT_EQ(server().world().get_node({0, 0, 1}).name, r.lower_dug ? "air" : r.lower);
        EXPECT_EQ(server().world().get_node({0, 1, 1}).name,
                  r.upper_dug ? "air" : "default:stone");
        // A chest that stays must also keep what was in it.
        if (!r.lower_dug) {
            EXPECT_TRUE(server().world().get_meta({0, 0, 1}).inventory().contains_item(
                "main", ItemStack("default:dirt 5")));
        }
        last.remove();
        // Cleared by hand so that neither items nor an owner reach the next row.
        server().world().get_meta({0, 0, 1}).clear();
        server().world().get_meta({0, 1, 1}).clear();
    }
}

TEST_F(DiggerTest, ARouteFoundIsFollowedCellByCell) {
    // A wall with a gap: the route goes round.
    for (int x = -3; x <= 3; ++x)
        if (x != 3)
            for (int y = 0; y <= 1; ++y)
                server().world().set_node({x, y, 2}, Node{"default:stone"});
    player.set_pos({0, -0.5, 5});
    Mob* m = add("test:digger", {0, 0, 0});
    do_attack(*m, player);
    stuck_search(m, {0, 0, 0}, {0, -0.5, 5});
    const Value& path = m->get("path");
    EXPECT_TRUE(path.get("following").truthy());
    // Straight on from z = 0 to z = 5 would be 6 cells, so a longer route must have gone round the
    // wall.
    ASSERT_GT(path.get("way").list_size(), 6u);
    EXPECT_EQ(server().world().get_node({0, 0, 2}).name, "default:stone");  // nothing dug
}

// The record's `way` holds the last route found and nothing else: a longer route before it, a
// stray entry or a cell record of another shape leave nothing behind.
TEST_F(DiggerTest, EachSearchLeavesExactlyItsRouteInTheRecord) {
    for (int x = -3; x <= 2; ++x)
        for (int y = 0; y <= 1; ++y) server().world().set_node({x, y, 2}, Node{"default:stone"});
    player.set_pos({0, -0.5, 5});
    Mob* m = add("test:digger", {0, 0, 0});
    do_attack(*m, player);
    stuck_search(m, {0, 0, 0}, {0, -0.5, 5});
    const size_t round_the_wall = m->get("path").get("way").list_size();
    ASSERT_GT(round_the_wall, 6u);

    // With the wall gone the next route is shorter than the one recorded, so cells left from the
    // old one would show.
    for (int x = -3; x <= 2; ++x)
        for (int y = 0; y <= 1; ++y) server().world().set_node({x, y, 2}, Node{"air"});
    Value& path = m->own_field("path");
    // Three kinds of leftover are planted: an entry under a text key, a cell with a fourth field,
    // and a text where a cell belongs.
    path["way"].set(Value("stray"), 1);
    path["way"].set(Value(2), Value(Table{{"x", 9}, {"y", 9}, {"z", 9}, {"w", 9}}));
    path["way"].set(Value(3), Value("not a cell"));
    // The record no longer counts as being followed, so the calls below lead to a new search.
    path.set(Value("following"), false);
    stuck_search(m, {0, 0, 0}, {0, -0.5, 5});
    const Value& way = m->get("path").get("way");
    ASSERT_TRUE(way.is_table());
    // This is the size of the whole table, so the stray text key would make it 7 even if the cells
    // were right.
    ASSERT_EQ(way.table_ptr()->size(), 6u);  // straight on: (0, 0, 0) .. (0, 0, 5)
    for (int i = 1; i <= 6; ++i) {
        SCOPED_TRACE(i);
        const Value& cell = way.get(Value(i));
        ASSERT_TRUE(cell.is_table());
        // A cell that was reused without being cleaned would still hold its `w` and have 4 fields.
        EXPECT_EQ(cell.table_ptr()->size(), 3u);
        EXPECT_EQ(cell.get("x").as_number(-1), 0);
        EXPECT_EQ(cell.get("y").as_number(-1), 0);
        // Entries count from 1, so entry 1 is z = 0 and entry 6 is z = 5. The fallback of -1
        // matches no expected value, so a missing number fails.
        EXPECT_EQ(cell.get("z").as_number(-1), i - 1);
    }
}

}  // namespace
}  // namespace tessera::mobs
