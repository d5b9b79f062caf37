// Buckets: taking sources (and only sources), pouring into the pointed or the facing cell,
// protection with its log line, the stack of several empty buckets, force renewal, and the
// registrations (liquids, fuel, loot, aliases).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/objects/player.h"
#include "engine/server/player_actions.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "mods/bucket/bucket.h"
#include "mods/dungeon_loot/dungeon_loot.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

using bucket::Bucket;

// The fixture runs a whole game with one player named "p" and mostly goes through the server's
// click actions, so the held item changes as it would in play. `p` is declared after `g` and is
// thus destroyed before the game it refers to.
class Buckets : public ::testing::Test {
protected:
    Buckets() { p = g.arena("default:stone", 3).player; }
    World& w() { return g.server().world(); }
    Bucket& b() { return g.game().get<Bucket>(); }
    Inventory& inv() { return *p.get_inventory(); }
    // Left-click with `held` at `cell` (its face towards +y).
    void use_on(Pos cell, const std::string& held) {
        // The wielded stack is replaced on each call, so no case inherits what the last one left
        // in the hand.
        p.set_wielded_item(ItemStack::from_string(held));
        g.server().actions().use("p", PointedThing::node(cell, cell.above()));
    }
    // Right-click with `held` at the given face of `cell`.
    void place_on(Pos cell, Pos in_front, const std::string& held) {
        p.set_wielded_item(ItemStack::from_string(held));
        g.server().actions().place("p", cell, in_front);
    }
    // A count of one is not written out: a single bucket reads "bucket:bucket_empty", four read
    // "bucket:bucket_empty 4".
    std::string held() { return p.get_wielded_item().to_string(); }
    void sneak(bool on) {
        PlayerControls c;
        c.sneak = on;
        p.player()->set_player_control(c);
    }

    TestGame g{{.packages = {"default", "dungeon_loot", "bucket"}}};
    ObjectRef p;
    // The x of 2 matters to the protection test, whose rule covers exactly the cells with that x.
    const Pos cell{2, 0, 0};
};

// Each row covers one outcome: taken, taken yet renewed, or only punched. A flowing kind is in
// `liquids` too, so its row shows that the source name is compared as well.
TEST_F(Buckets, AnEmptyBucketTakesOnlySourcesThatHaveABucket) {
    struct Case {
        const char* block;
        const char* neighbour;  // set beside the block (diagonally), or nullptr
        const char* held_after;
        const char* block_after;
    };
    const Case cases[] = {
        {"default:water_source", nullptr, "bucket:bucket_water", "air"},
        {"default:lava_source", nullptr, "bucket:bucket_lava", "air"},
        {"default:water_flowing", nullptr, "bucket:bucket_empty", "default:water_flowing"},
        {"default:river_water_source", nullptr, "bucket:bucket_river_water", "air"},
        // Force renewal counts diagonal neighbours too.
        {"default:river_water_source", "default:river_water_source", "bucket:bucket_river_water",
         "default:river_water_source"},
        // Renewal is for the river alone: a water source beside water is still taken.
        {"default:water_source", "default:water_source", "bucket:bucket_water", "air"},
        {"default:stone", nullptr, "bucket:bucket_empty", "default:stone"},
    };
    // This is (3,1,1), which touches the cell only at a corner, so finding it proves that the
    // search covers more than the six faces.
    const Pos diagonal = cell + Pos{1, 1, 1};
    for (const Case& c : cases) {
        w().set_node(cell, Node{c.block});
        // Air is written when a row has no neighbour, otherwise a source left by an earlier row
        // could still stand there.
        w().set_node(diagonal, Node{c.neighbour ? c.neighbour : "air"});
        use_on(cell, "bucket:bucket_empty");
        EXPECT_EQ(held(), c.held_after)
            << c.block << " beside " << (c.neighbour ? c.neighbour : "-");
        EXPECT_EQ(w().get_node(cell).name, c.block_after) << c.block;
    }
}

TEST_F(Buckets, OneOfSeveralEmptyBucketsFillsIntoMainOrAtTheFeet) {
    w().set_node(cell, Node{"default:water_source"});
    use_on(cell, "bucket:bucket_empty 5");
    EXPECT_EQ(held(), "bucket:bucket_empty 4");
    EXPECT_TRUE(inv().contains_item("main", ItemStack("bucket:bucket_water")));
    EXPECT_EQ(w().get_node(cell).name, "air");

    // With the main list full the filled bucket drops at the feet, its height rounded.
    for (size_t i = 0; i < inv().get_size("main"); ++i)
        inv().set_stack("main", i, ItemStack("default:dirt", 99));
    // The height 0.4 becomes floor(0.4 + 0.5) = 0, while x stays 0.2 because only y is rounded.
    p.set_pos({0.2, 0.4, -0.3});
    w().set_node(cell, Node{"default:lava_source"});
    use_on(cell, "bucket:bucket_empty 3");
    EXPECT_EQ(held(), "bucket:bucket_empty 2");
    std::vector<std::string> dropped;
    // Dropped items are picked out by entity name, and comparing the collected list with a single
    // entry also fails on a second drop.
    for (const ObjectRef& o : g.server().objects().all_objects())
        if (o.get_entity_name() == "__builtin:item") {
            dropped.push_back(o.get_pos()->y == 0 ? "at the feet" : "elsewhere");
            EXPECT_DOUBLE_EQ(o.get_pos()->x, 0.2);
        }
    EXPECT_EQ(dropped, (std::vector<std::string>{"at the feet"}));
}

TEST_F(Buckets, AFilledBucketPoursIntoTheReplaceableOrTheFacingCell) {
    struct Case {
        const char* pointed;
        bool sneaking;
        Pos water_at;  // where the source lands (the pointed cell or the one in front)
        const char* held_after;
        const char* pointed_after = nullptr;  // when not the pointed block or the water
    };
    // The cell in front is (2,0,-1), at a side of the block, so a pour that used the cell above
    // would be noticed.
    const Pos front = cell + Pos{0, 0, -1};
    const Case cases[] = {
        {"default:lava_source", false, cell, "bucket:bucket_empty"},
        {"default:water_flowing", false, cell, "bucket:bucket_empty"},
        {"default:stone", false, front, "bucket:bucket_empty"},
        // The chest's own click runs and the bucket stays full, unless the player sneaks.
        {"default:chest", false, Pos{99, 99, 99}, "bucket:bucket_water", "default:chest_open"},
        {"default:chest", true, front, "bucket:bucket_empty"},
    };
    for (const Case& c : cases) {
        w().set_node(cell, Node{c.pointed});
        w().set_node(front, Node{"air"});
        // The control state stays on the player, so every row sets it.
        sneak(c.sneaking);
        place_on(cell, front, "bucket:bucket_water");
        EXPECT_EQ(held(), c.held_after) << c.pointed;
        // The chest row's (99,99,99) equals neither cell, so both flags are false and no water is
        // expected in either place.
        const bool in_front = c.water_at == front, at_cell = c.water_at == cell;
        EXPECT_EQ(w().get_node(front).name, in_front ? "default:water_source" : "air") << c.pointed;
        // A click without sneaking swaps the chest for its open form, which is why that row names
        // a different block to expect.
        const char* after = c.pointed_after ? c.pointed_after : c.pointed;
        EXPECT_EQ(w().get_node(cell).name, at_cell ? "default:water_source" : after) << c.pointed;
    }
    // No replaceable cell in front: the bucket keeps its liquid.
    sneak(false);
    // Stone is not replaceable, so neither cell can take the lava and the callback returns the
    // stack unchanged.
    w().set_node(cell, Node{"default:stone"});
    w().set_node(front, Node{"default:stone"});
    place_on(cell, front, "bucket:bucket_lava");
    EXPECT_EQ(held(), "bucket:bucket_lava");
}

TEST_F(Buckets, UnloadedCellsAreLeftAlone) {
    const Pos far{0, 0, 4000};
    Bucket& bk = b();
    ItemStack water("bucket:bucket_water");
    const ItemDef* def = g.server().registry().find_item("bucket:bucket_water");
    // Calling the callback directly shows the missing return value, which the held item alone
    // could not tell from an unchanged stack.
    EXPECT_FALSE(def->on_place(water, p, PointedThing::node(far, far.above())).has_value());
    const ItemDef* empty = g.server().registry().find_item(Bucket::EMPTY);
    EXPECT_FALSE(empty->on_use(ItemStack(Bucket::EMPTY), p, PointedThing::node(far, far.above()))
                     .has_value());
    // Still unloaded afterwards: neither callback brought the section in by asking for its block.
    EXPECT_FALSE(w().get_node_or_nil(far).has_value());
    EXPECT_EQ(bk.liquids.count("ignore"), 0u);
}

TEST_F(Buckets, ProtectedCellsAreRefusedWithALogLineAndAViolation) {
    std::vector<std::string> violations;
    Routines& r = g.server().routines();
    // The rule covers both the source at (2,0,0) and the cell above it at (2,1,0). It binds only
    // code that asks, so the test's own set_node calls still work.
    r.is_protected = [](Pos pos, const std::string&) { return pos.x == 2; };
    r.register_on_protection_violation(
        [&](Pos pos, const std::string& name) { violations.push_back(name + pos_to_string(pos)); });
    w().set_node(cell, Node{"default:water_source"});
    use_on(cell, "bucket:bucket_empty");
    EXPECT_EQ(held(), "bucket:bucket_empty");
    EXPECT_EQ(w().get_node(cell).name, "default:water_source");
    EXPECT_TRUE(g.logged(
        "p tried to take default:water_source at protected position (2,0,0) with a bucket"));

    w().set_node(cell, Node{"default:stone"});
    const Pos front = cell + Pos{0, 1, 0};
    place_on(cell, front, "bucket:bucket_lava");
    EXPECT_EQ(held(), "bucket:bucket_lava");
    EXPECT_EQ(w().get_node(front).name, "air");
    EXPECT_TRUE(g.logged(
        "p tried to place default:lava_source at protected position (2,1,0) with a bucket"));

    // Without a user the log line names "A mod".
    const ItemDef* def = g.server().registry().find_item("bucket:bucket_water");
    // An empty reference has no player name, so the log falls back to "A mod" while the violation
    // receives the empty name and reads "(2,1,0)".
    def->on_place(ItemStack("bucket:bucket_water"), ObjectRef{}, PointedThing::node(cell, front));
    EXPECT_TRUE(
        g.logged("A mod tried to place default:water_source at protected position (2,1,0)"));
    // One entry per refusal, in order: the take, the player's pour and the nameless pour.
    EXPECT_EQ(violations, (std::vector<std::string>{"p(2,0,0)", "p(2,1,0)", "(2,1,0)"}));
}

TEST_F(Buckets, AnEmptyBucketPunchesObjectsWithoutDamageAndPunchesOtherBlocks) {
    ObjectRef q = g.join("q");
    q.set_pos({1, 0, 0});
    const int hp = q.get_hp();
    p.set_wielded_item(ItemStack(Bucket::EMPTY));
    PointedThing at_q;
    at_q.type = PointedThing::Type::Object;
    at_q.object_id = q.id();
    const ItemDef* empty = g.server().registry().find_item(Bucket::EMPTY);
    EXPECT_FALSE(empty->on_use(ItemStack(Bucket::EMPTY), p, at_q).has_value());
    EXPECT_EQ(q.get_hp(), hp);

    std::vector<std::string> punched;
    // Replacing the routine records each block punch the bucket passes on; its own effect does not
    // run here.
    g.server().routines().node_punch = [&](Pos pos, const Node& n, const ObjectRef&,
                                           const PointedThing&) {
        punched.push_back(n.name + pos_to_string(pos));
    };
    w().set_node(cell, Node{"default:water_flowing"});
    use_on(cell, Bucket::EMPTY);
    EXPECT_EQ(punched, (std::vector<std::string>{"default:water_flowing(2,0,0)"}));
}

TEST_F(Buckets, LiquidsShareOneRecordAndUnknownKindsRegisterNothing) {
    const auto& liquids = b().liquids;
    // Three liquids, each under two kinds, make six entries.
    EXPECT_EQ(liquids.size(), 6u);
    for (const auto& [kind, record] : liquids) {
        EXPECT_TRUE(kind == record->source || kind == record->flowing) << kind;
        // Shared pointers compare by address, so this proves one common record and not two equal
        // copies.
        EXPECT_EQ(liquids.at(record->source), liquids.at(record->flowing)) << kind;
        const ItemDef* filled = g.server().registry().find_item(*record->itemname);
        ASSERT_NE(filled, nullptr) << kind;
        EXPECT_EQ(filled->stack_max, 1u);
        EXPECT_TRUE(filled->liquids_pointable);
        EXPECT_EQ(filled->group("tool"), 1);
    }
    EXPECT_TRUE(liquids.at("default:river_water_flowing")->force_renew);
    EXPECT_FALSE(liquids.at("default:water_source")->force_renew);
    EXPECT_EQ(g.server().registry().item_group("bucket:bucket_river_water", "water_bucket"), 1);
    EXPECT_EQ(g.server().registry().item_group("bucket:bucket_lava", "water_bucket"), 0);

    // The source exists and the flow does not, so the checks below fail unless both are looked up
    // before anything is stored.
    b().register_liquid("default:water_source", "test:no_such_flow", std::string("test:bucket"),
                        "x.png", "X");
    EXPECT_TRUE(g.logged("test:no_such_flow"));
    EXPECT_EQ(liquids.count("test:no_such_flow"), 0u);
    EXPECT_FALSE(g.server().registry().is_known("test:bucket"));

    // A liquid without an item name is known but cannot be taken.
    TestGame t{{.packages = {"default", "dungeon_loot", "bucket"}}};
    {
        PackageScope scope(t.server().registry());
        // The definition is copied, so renaming it gives two new kinds and leaves default water as
        // it was.
        NodeDef oil = *t.server().registry().find_node("default:water_source");
        oil.name = "test:oil_source";
        t.define_node(oil);
        oil.name = "test:oil_flowing";
        t.define_node(oil);
    }
    Bucket& tb = t.game().get<Bucket>();
    // A separate game keeps the oil out of the fixture's registry. With no item name the image and
    // text are unused.
    tb.register_liquid("test:oil_source", "test:oil_flowing", std::nullopt, "ignored.png", "Oil");
    ObjectRef tp = t.arena("default:stone").player;
    t.server().world().set_node(cell, Node{"test:oil_source"});
    tp.set_wielded_item(ItemStack(Bucket::EMPTY));
    t.server().actions().use("p", PointedThing::node(cell, cell.above()));
    // Taking must fail on the missing item name even though the block is the record's source kind.
    EXPECT_EQ(tp.get_wielded_item().to_string(), Bucket::EMPTY);
    EXPECT_EQ(t.server().world().get_node(cell).name, "test:oil_source");
}

TEST_F(Buckets, RecipeAliasesLavaFuelAndLoot) {
    Registry& reg = g.server().registry();
    EXPECT_EQ(reg.resolve("bucket"), Bucket::EMPTY);
    EXPECT_EQ(reg.resolve("bucket_water"), "bucket:bucket_water");
    EXPECT_EQ(reg.resolve("bucket_lava"), "bucket:bucket_lava");
    const ItemDef* empty = reg.find_item(Bucket::EMPTY);
    EXPECT_TRUE(empty->liquids_pointable);
    // The branch for several buckets in empty_bucket_use depends on this: the empty bucket has to
    // stack.
    EXPECT_GT(empty->stack_max, 1u);

    const std::string steel = "default:steel_ingot";
    EXPECT_EQ(g.craft({{steel, "", steel}, {"", steel, ""}}).item.to_string(), Bucket::EMPTY);
    const CraftResult burnt = g.fuel("bucket:bucket_lava");
    EXPECT_DOUBLE_EQ(burnt.time, 60);
    std::vector<std::string> left;
    // The spare bucket may be left in the input slot or returned apart, so both places are
    // gathered; exactly one must turn up in total.
    for (const ItemStack& st : burnt.decremented_input)
        if (!st.empty()) left.push_back(st.to_string());
    for (const ItemStack& st : burnt.replacements) left.push_back(st.to_string());
    EXPECT_EQ(left, (std::vector<std::string>{Bucket::EMPTY}));

    std::vector<std::string> loot;
    for (const dungeon_loot::LootDef& d : g.game().get<dungeon_loot::DungeonLoot>().registered_loot)
        if (d.name.rfind("bucket:", 0) == 0) loot.push_back(d.name);
    // Water is listed twice because the wet and the normal dungeons have separate entries.
    EXPECT_EQ(loot, (std::vector<std::string>{"bucket:bucket_empty", "bucket:bucket_water",
                                              "bucket:bucket_water", "bucket:bucket_lava"}));
    auto offered = [&](int y, const char* type) {
        std::vector<std::string> names;
        for (const auto& d : g.game().get<dungeon_loot::DungeonLoot>()._internal_get_loot(y, type))
            if (d.name.rfind("bucket:", 0) == 0) names.push_back(d.name);
        return names;
    };
    // Height 5 lies in the water range 0 to 32768 and outside the lava range.
    EXPECT_EQ(offered(5, "normal"),
              (std::vector<std::string>{Bucket::EMPTY, "bucket:bucket_water"}));
    // Height -5 lies in the lava range -32768 to -1, so water is gone.
    EXPECT_EQ(offered(-5, "normal"),
              (std::vector<std::string>{Bucket::EMPTY, "bucket:bucket_lava"}));
    // The desert type matches the water entry without a height limit, so water is offered even at
    // -5.
    EXPECT_EQ(offered(-5, "desert"),
              (std::vector<std::string>{Bucket::EMPTY, "bucket:bucket_water"}));
}

}  // namespace
}  // namespace tessera
