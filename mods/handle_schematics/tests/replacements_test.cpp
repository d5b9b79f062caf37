/*
 * Pins down how handle_schematics renames blocks: the name tables a loaded game holds, and the
 * calls that edit a caller's replacement list with them. The global table is the hub: node lookup,
 * the also-acceptable records and the completed lists all go through it, so a changed entry there
 * can show up in several tests. Many tests take the package of whole_game() by reference and hand
 * in lists of their own. The two tests that clear a table first build a separate game, which keeps
 * their changes out of whole_game().
 */
#include <gtest/gtest.h>

#include "mods/handle_schematics/tests/fixture.h"

namespace tessera::handle_schematics {
namespace {

using testing::id;
using testing::package_of;
using testing::whole_game;

// Gives the target of the last pair with this source, because the loop does not stop at the first
// match. This mirrors get_replacement_table, where a later pair also wins. The pointer leads into
// the list itself, so it must not be used once the list grows or dies; it is null when no pair has
// the source.
const std::string* target_of(const ReplacementList& list, const std::string& source) {
    const std::string* target = nullptr;
    for (const auto& [s, t] : list)
        if (s == source) target = &t;
    return target;
}

// Counts the matching pairs, since a ReplacementList may hold one source several times and
// target_of would hide the duplicates.
size_t pairs_with_source(const ReplacementList& list, const std::string& source) {
    size_t n = 0;
    for (const auto& pair : list) n += pair.first == source;
    return n;
}

TEST(GlobalReplacements, HoldTheTorchTheRetiredDoorsAndTheOtherGamesNames) {
    const auto& table = package_of(whole_game()).global_replacement_table;
    struct Row {
        const char* old_name;
        const char* new_name;
    };
    const std::vector<Row> rows = {
        {"mg_villages:torch", "default:torch"},
        {"doors:door_obsidian_t_2", "doors:hidden"},
        {"doors:door_steel_b_1", "doors:door_steel_a"},
        {"doors:door_glass_b_2", "doors:door_glass_b"},
        // the last of the five pairs that name it wins, the simple pair being the first
        {"tzo_core:dirt_with_grass", "default:permafrost_with_stones"},
        {"tzo_core:ladder", "default:ladder_wood"},
        {"tzo_chests:chest", "default:chest"},
        {"tzo_core:stone", "default:stone"},
        {"tzo_stairs:stair_stone_inner", "stairs:stair_inner_stone"},
    };
    for (const Row& r : rows) {
        auto it = table.find(r.old_name);
        // Ends the test on a missing name, because the next line dereferences the iterator.
        ASSERT_NE(it, table.end()) << r.old_name;
        EXPECT_EQ(it->second, r.new_name) << r.old_name;
    }
    // Water has no mapgen twin here; a stair pair is made only for a stair of this game.
    EXPECT_EQ(table.count("default:water_source"), 0u);
    EXPECT_EQ(table.count("tzo_stairs:stair_dirt"), 0u);
    // 1 torch + 16 door parts + 30 simple names + 39 further names of the fixed pairs, and
    // three pairs for each of the simple names whose stair this game has.
    size_t stairs_here = 0;
    // One slab name stands for the three pairs of a stair material. The rfind call with position 0
    // tests for a prefix. The excluded brick slab must not be multiplied by three in the size
    // check below.
    for (const auto& [old_name, new_name] : table)
        stairs_here +=
            old_name.rfind("tzo_stairs:slab_", 0) == 0 && old_name != "tzo_stairs:slab_brick_block";
    // Without this, a table with no stair pairs at all would still satisfy the size formula, with
    // 86 + 3 * 0.
    EXPECT_GT(stairs_here, 0u);
    // The 86 is 1 + 16 + 30 + 39. With ten stair materials, for example, the table would need 116
    // entries. Adding or dropping a fixed pair means changing this sum too.
    EXPECT_EQ(table.size(), 86 + 3 * stairs_here);
}

// A name in the global table is looked up under its new name, so the returned definition may carry
// another name than the one asked for: the upper wooden door part comes back as doors:hidden. A
// name that exists only as an alias gives null, just like an unknown one.
TEST(NodeDefined, TakesOneStepThroughTheGlobalTableAndNoAlias) {
    HandleSchematics& hs = package_of(whole_game());
    struct Case {
        const char* name;
        const char* defined_as;  // null: nothing
    };
    const std::vector<Case> cases = {
        {"", nullptr},
        {"default:stone", "default:stone"},
        {"doors:door_wood_t_1", "doors:hidden"},
        {"tzo_core:ladder", "default:ladder_wood"},
        {"stairs:stair_pinewood", nullptr},  // an alias of this game
        {"nowhere:thing", nullptr},
        {"default:apple", "default:apple"},
    };
    for (const Case& c : cases) {
        const NodeDef* def = hs.node_defined(c.name);
        if (!c.defined_as) {
            EXPECT_EQ(def, nullptr) << c.name;
        } else {
            // A null result must end the test here, as the next line reads through the pointer.
            ASSERT_NE(def, nullptr) << c.name;
            EXPECT_EQ(def->name, c.defined_as);
        }
    }
}

// The table maps extra-shape names back to the stair names. The shape word moves from the end to
// the middle: stair_stone_outer becomes stair_outer_stone. The expected size is 44 materials times
// 4 shapes, 176, plus the 2 concrete names. A missing key makes at() throw, which fails the test.
TEST(AfterReadFile, RevertsTheExtraShapesAliases) {
    const auto& table = package_of(whole_game()).replacements_group->after_read_file;
    // 43 materials and straw, four shapes each, and the two concrete shapes
    EXPECT_EQ(table.size(), 178u);
    EXPECT_EQ(table.at("moreblocks:stair_stone_outer"), "stairs:stair_outer_stone");
    EXPECT_EQ(table.at("moreblocks:stair_ice_inner"), "stairs:stair_inner_ice");
    EXPECT_EQ(table.at("moreblocks:slab_straw"), "stairs:slab_straw");
    EXPECT_EQ(table.at("technic:slab_concrete"), "prefab:concrete_slab");
    EXPECT_EQ(table.at("technic:stair_concrete"), "prefab:concrete_stair");
}

TEST(ReplacementTable, TheLastPairPerSourceWinsAndTheListIsTheCallersOwn) {
    HandleSchematics& hs = package_of(whole_game());
    ReplacementList list{{"default:wood", "default:junglewood"},
                         {"", "default:stone"},
                         {"default:dirt", ""},
                         {"default:wood", "default:pine_wood"}};
    const ReplacementsTable t = hs.get_replacement_table(list);
    // Four pairs leave one key: the two default:wood pairs share it, and the later target replaces
    // the earlier one. The other two pairs leave no entry.
    EXPECT_EQ(t.table.size(), 1u);
    EXPECT_EQ(t.table.at("default:wood"), "default:pine_wood");
    // The result keeps a pointer to the caller's list rather than a copy, so the list has to
    // outlive the result.
    EXPECT_EQ(t.list, &list);
    // No village torch here, so no torch pair is added.
    EXPECT_EQ(list.size(), 4u);
}

// Here the game has a node named mg_villages:torch, and the pair runs from default:torch to it.
// That is the reverse of the global table's entry in the whole game, which turns the village torch
// into the default one. The pair appears although the caller's list starts out empty.
TEST(ReplacementTable, AVillageTorchKindAddsTheTorchPair) {
    auto g = testing::game_with([](Registry& reg) { testing::add_node(reg, "mg_villages:torch"); },
                                false, {"default"});
    ReplacementList list;
    const ReplacementsTable t = package_of(*g).get_replacement_table(list);
    EXPECT_EQ(t.table.at("default:torch"), "mg_villages:torch");
}

TEST(ApplyGlobalReplacements, AnEmptyListGetsEveryGlobalEntry) {
    HandleSchematics& hs = package_of(whole_game());
    ReplacementList list;
    hs.apply_global_replacements(list);
    // Equal sizes together with the lookups below tie the list to the table; at() throws for a
    // source the table does not know.
    ASSERT_EQ(list.size(), hs.global_replacement_table.size());
    for (const auto& [old_name, new_name] : list)
        EXPECT_EQ(hs.global_replacement_table.at(old_name), new_name);
}

// Global entries are fitted around what the list already says. If the list sends default:torch to
// default:meselamp, the global entry mg_villages:torch to default:torch is added as
// mg_villages:torch to default:meselamp, so one pass over the names gives the final block.
TEST(ApplyGlobalReplacements, TheListsOwnPairsComeFirst) {
    HandleSchematics& hs = package_of(whole_game());
    struct Case {
        ReplacementList list;
        const char* source;
        const char* target;  // of the one pair with that source afterwards
    };
    const std::vector<Case> cases = {
        // a retired part the list renames itself gets no global pair
        {{{"doors:door_wood_b_1", "doors:door_steel_a"}},
         "doors:door_wood_b_1",
         "doors:door_steel_a"},
        // the list's target for the global entry's new name is taken
        {{{"default:torch", "default:meselamp"}}, "mg_villages:torch", "default:meselamp"},
        {{}, "doors:door_wood_t_2", "doors:hidden"},
    };
    // Each case is copied, because the call appends to the list and the table of cases is const.
    for (Case c : cases) {
        hs.apply_global_replacements(c.list);
        // The count has to be checked apart from the target: with two pairs for one source,
        // target_of would report just the last.
        EXPECT_EQ(pairs_with_source(c.list, c.source), 1u) << c.source;
        ASSERT_NE(target_of(c.list, c.source), nullptr) << c.source;
        EXPECT_EQ(*target_of(c.list, c.source), c.target) << c.source;
    }
}

TEST(ReplaceMaterial, BadInputChangesNothingAndGivesTheOldMaterial) {
    HandleSchematics& hs = package_of(whole_game());
    using Opt = std::optional<std::string>;
    struct Case {
        const char* group;
        Opt old_material, new_material, result;
    };
    // The refusals differ in cause: a group name that is not handled, a new material that cannot
    // be used, or one equal to the old. With no old material given, asking for default:wood counts
    // as no change, since that is the default of the wood group.
    const std::vector<Case> cases = {
        {"bricks", Opt("default:wood"), Opt("default:junglewood"), Opt("default:wood")},
        {"realtest", Opt("default:wood"), Opt("default:junglewood"), Opt("default:wood")},
        {"wood", Opt("default:wood"), Opt(""), Opt("default:wood")},
        {"wood", std::nullopt, Opt(""), std::nullopt},
        {"wood", Opt("default:junglewood"), Opt("default:junglewood"), Opt("default:junglewood")},
        {"wood", std::nullopt, Opt("default:wood"), Opt("default:wood")},
        // no roof installed (a game without the roofing package): nothing to draw from
        {"roof", Opt("cottages:roof_connector_straw"), std::nullopt,
         Opt("cottages:roof_connector_straw")},
        {"roof", std::nullopt, Opt("nowhere:roof"), std::nullopt},
    };
    TestGame bare({.packages = {"default", "handle_schematics"}});
    for (const Case& c : cases) {
        // Roof cases run against the small game and the others against the whole one. Both
        // operands are references to the same type, so no package is copied.
        HandleSchematics& in = std::string(c.group) == "roof" ? package_of(bare) : hs;
        // An unrelated pair is put in first, so the comparison below notices a cleared list as
        // well as an added pair.
        ReplacementList list{{"a:b", "c:d"}};
        EXPECT_EQ(in.replace_material(list, c.group, c.old_material, c.new_material), c.result)
            << c.group;
        EXPECT_EQ(list, (ReplacementList{{"a:b", "c:d"}})) << c.group;
    }
}

TEST(ReplaceMaterial, SwapsFromTheGroupsDefaultOrADrawnMaterial) {
    HandleSchematics& hs = package_of(whole_game());
    ReplacementList list;
    EXPECT_EQ(hs.replace_material(list, "wood", std::nullopt, "default:junglewood"),
              "default:junglewood");
    // Swapping planks also swaps what belongs to them: the trunk default:tree follows to
    // default:jungletree. No old material was passed, so this shows that the swap started from the
    // group's default.
    EXPECT_EQ(*target_of(list, "default:tree"), "default:jungletree");
    const auto& found = hs.replacements_group->wood->found;
    // An unknown new material makes the call pick one from the found list. The pick can differ
    // between calls, so it is repeated and checked for membership instead of for one fixed name.
    for (int i = 0; i < 20; ++i) {
        ReplacementList drawn;
        const auto m = hs.replace_material(drawn, "wood", "default:wood", "nowhere:planks");
        ASSERT_TRUE(m);
        EXPECT_NE(std::find(found.begin(), found.end(), *m), found.end()) << *m;
        // Drawing default:wood for default:wood is no change, so the list stays empty exactly in
        // that case.
        EXPECT_EQ(drawn.empty(), *m == "default:wood");
    }
}

TEST(ReplaceRandomized, BeginsWithTheChestsAndEndsCompletedByTheGlobalTable) {
    HandleSchematics& hs = package_of(whole_game());
    const ReplacementList list =
        hs.replace_randomized({}, {.wood = "default:wood", .roof = "", .farming = ""});
    const ReplacementList chests = {{"cottages:chest_private", "default:chest"},
                                    {"cottages:chest_work", "default:chest"},
                                    {"cottages:chest_storage", "default:chest"}};
    // The wood chosen is already the group's default and adds no pairs, leaving the 3 chest pairs
    // and the global entries. This must hold before the next line steps three places past begin().
    ASSERT_EQ(list.size(), 3 + hs.global_replacement_table.size());
    EXPECT_EQ(ReplacementList(list.begin(), list.begin() + 3), chests);
    // Three more chest pairs, whatever the list holds already.
    const ReplacementList again =
        hs.replace_randomized(list, {.wood = "", .roof = "", .farming = ""});
    // The input is const and the result is a new list. It carries the old chest_work pair plus the
    // one put in by the second call, 1 + 1 = 2.
    EXPECT_EQ(pairs_with_source(again, "cottages:chest_work"), 2u);
}

TEST(AlsoAcceptable, RelationsAfterLoading) {
    TestGame& g = whole_game();
    HandleSchematics& hs = package_of(g);
    // Reads the table as wanted block first, standing block second; the order matters, as the
    // relation need not hold both ways. Using find keeps the check from inserting an empty record
    // for a block that has none.
    auto accepts = [&](const std::string& wanted, const std::string& standing) {
        auto it = hs.also_acceptable.find(id(g, wanted));
        return it != hs.also_acceptable.end() && it->second.is_ok.count(id(g, standing)) != 0;
    };
    struct Case {
        const char* wanted;
        const char* standing;
        bool ok;
    };
    const std::vector<Case> cases = {
        {"default:dirt", "default:stone", false},  // supplied as it is
        {"default:dirt", "default:desert_stone", false},
        {"default:dirt", "default:stone_with_coal", true},
        {"default:stone_with_coal", "default:dirt", false},  // one way
        {"default:dirt", "default:permafrost_with_stones", true},
        {"default:dirt_with_grass", "default:ice", true},
        {"default:dirt_with_grass", "default:dirt", true},
        {"default:dirt", "default:dirt_with_grass", true},
        {"doors:door_wood_a", "doors:door_wood_b", true},
        {"doors:door_wood_b", "doors:door_wood_a", true},
        {"doors:gate_wood_open", "doors:gate_wood_closed", true},
        {"doors:gate_wood_closed", "doors:gate_wood_open", true},
        {"doors:trapdoor_open", "doors:trapdoor", true},
        {"default:torch_wall", "default:torch", true},
        {"farming:soil", "default:dirt", true},
        {"default:dry_grass_4", "default:dry_grass_1", true},
        // farming makes grass drop a choice of seed or grass: a list, no single name
        {"default:grass_4", "default:grass_1", false},
        {"default:dirt", "default:dirt", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(accepts(c.wanted, c.standing), c.ok) << c.wanted << " / " << c.standing;
    // The direct-supply blocks never enter the table.
    const ContentId stone = id(g, "default:stone");
    EXPECT_EQ(hs.also_acceptable.count(stone), 0u);
    // Looking for stone as a key is not enough, as it could still be listed as a standing block
    // under some other wanted one.
    for (const auto& [wanted, record] : hs.also_acceptable)
        EXPECT_EQ(record.is_ok.count(stone), 0u);
}

// The relations made at load are cleared first, so whatever is in the table afterwards comes from
// these calls. Names go through the global table before they are compared or stored, which is why
// two different door names can count as equal.
TEST(AlsoAcceptable, AddingSkipsMissingEqualAndDirectSupplyNames) {
    TestGame g{{.packages = {"default", "doors", "handle_schematics"}}};
    HandleSchematics& hs = package_of(g);
    hs.also_acceptable.clear();
    hs.add_also_acceptable("", "default:dirt");
    hs.add_also_acceptable("default:dirt", "");
    hs.add_also_acceptable("default:dirt", "default:dirt");
    hs.add_also_acceptable("default:dirt", "nowhere:thing");
    hs.add_also_acceptable("default:clay", "default:dirt");
    // both turn into the hidden door top through the global table: the same id
    hs.add_also_acceptable("doors:door_wood_t_1", "doors:door_steel_t_2");
    EXPECT_TRUE(hs.also_acceptable.empty());
    hs.add_also_acceptable("doors:door_wood_b_1", "default:dirt");
    ASSERT_EQ(hs.also_acceptable.size(), 1u);
    // The record is filed under the new name: doors:door_wood_b_1 turns into doors:door_wood_a,
    // and it is that node's id that becomes the key.
    EXPECT_EQ(hs.also_acceptable.begin()->first, id(g, "doors:door_wood_a"));
}

TEST(NodeIsGround, SkipsEmptyUnregisteredAndIgnore) {
    TestGame g{{.packages = {"default", "stairs", "handle_schematics"}}};
    HandleSchematics& hs = package_of(g);
    auto& ground = hs.replacements_group->node_is_ground;
    ground.clear();
    hs.set_node_is_ground({"", "nowhere:thing", "ignore", "stairs:stair_pinewood", "default:dirt"},
                          true);
    const std::string pine_stair = g.server().registry().resolve("stairs:stair_pinewood");
    // Makes sure the stair name really is an alias here, otherwise the test would not show that
    // set_node_is_ground follows aliases. In this it differs from node_defined, which gives null
    // for the same name.
    ASSERT_NE(pine_stair, "stairs:stair_pinewood");
    // Comparing the whole map proves the skipping too: five names went in and two ids came out,
    // the stair under its alias target.
    EXPECT_EQ(ground, (std::map<ContentId, bool>{{id(g, pine_stair), true},
                                                 {id(g, "default:dirt"), true}}));
}

// The map tells three states apart: true, false and no entry. These blocks must have an explicit
// false, as at() would throw for a missing one, while default:dirt has no entry.
TEST(NodeIsGround, WoodAndCropsAreNeverGround) {
    TestGame& g = whole_game();
    const auto& ground = package_of(g).replacements_group->node_is_ground;
    for (const char* name : {"default:tree", "default:pine_needles", "default:fence_acacia_wood",
                             "farming:wheat_3", "default:chest"})
        EXPECT_EQ(ground.at(id(g, name)), false) << name;
    EXPECT_EQ(ground.count(id(g, "default:dirt")), 0u);
}

TEST(BedDetection, KeepsTheIdsOfTheBedHeadsThatExist) {
    TestGame& g = whole_game();
    const HandleSchematics& hs = package_of(g);
    // The names are kept whether or not the game has the node, but the id set holds just those
    // that exist: four names, two ids. Code that compares ids therefore never meets the cottages
    // beds in this game.
    EXPECT_EQ(hs.bed_node_names, (std::set<std::string, std::less<>>{
                                     "cottages:bed_head", "beds:bed_top", "beds:fancy_bed_top",
                                     "cottages:sleeping_mat_head"}));
    EXPECT_EQ(hs.bed_content_ids,
              (std::set<ContentId>{id(g, "beds:bed_top"), id(g, "beds:fancy_bed_top")}));
}

}  // namespace
}  // namespace tessera::handle_schematics
