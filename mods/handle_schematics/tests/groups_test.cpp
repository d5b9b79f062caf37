/*
 * Checks the groups of materials that can stand in for one another (woods, crops, roofs) and the
 * name tables that translate to and from two other games. A group holds a record of slots for each
 * material in data and lists in found the materials it installed for the running game. Swapping
 * two materials pairs their records slot by slot and writes old-to-new name pairs into a
 * ReplacementList, which target_of reads back. Most swap cases are tables run through check_swaps.
 * The randomized choice is checked by copying the server's random source and predicting its draws,
 * so there the order of found and the order of the draws both matter.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/random.h"
#include "mods/handle_schematics/tests/fixture.h"

namespace tessera::handle_schematics {
namespace {

using testing::add_item;
using testing::add_node;
using testing::game_with;
using testing::id;
using testing::package_of;
using testing::whole_game;
using Names = std::vector<std::string>;

// Walks the whole list instead of stopping at the first match, so a later pair wins: with a to b
// and then a to c, the answer for a is c. An empty optional means that no pair has this source.
std::optional<std::string> target_of(const ReplacementList& list, const std::string& source) {
    std::optional<std::string> target;
    for (const auto& [s, t] : list)
        if (s == source) target = t;
    return target;
}

// The whole game with the roofs of the home-decoration package, a street block and a crop of
// three stages registered before this package loads.
TestGame& game_with_roofs() {
    // Built on the first call and kept for the rest of the run, as release gives up ownership and
    // nothing deletes the game. Tests that call this share one game, including how far its random
    // source has advanced.
    static TestGame* g =
        game_with([](Registry& reg) {
            for (const char* m : {"wood", "terracotta", "asphalt", "glass"}) {
                const std::string s = m;
                for (const char* piece : {"shingle_side_", "shingles_", "shingle_inner_corner_",
                                          "shingle_outer_corner_"})
                    // The game's own roofing package registers some of them already.
                    if (!reg.is_known("dwellkit:" + std::string(piece) + s))
                        add_node(reg, "dwellkit:" + std::string(piece) + s);
            }
            // The glass roof uses this block as its flat piece, where the wood roof has
            // dwellkit:shingles_wood.
            if (!reg.is_known("dwellkit:skylight")) add_node(reg, "dwellkit:skylight");
            // Counterpart of dryplants:reed when the reed roof is swapped for the asphalt one.
            add_node(reg, "streets:asphalt");
            // The crop itself is an item while its stages are blocks. Only two stages are
            // registered, which makes it shorter than wheat and lets the tests see how missing
            // stages are filled.
            add_item(reg, "farming:soy");
            add_node(reg, "farming:soy_1");
            add_node(reg, "farming:soy_2");
        }).release();
    return *g;
}

TEST(WoodGroup, KnowsEveryFamilyAndInstallsThoseOfThisGame) {
    TestGame& g = whole_game();
    const HandleSchematics& hs = package_of(g);
    const WoodGroup& wood = *hs.replacements_group->wood;
    EXPECT_EQ(wood.all.size(), 52u);
    // As many records as listed names, so no wood stands in the list twice. The farming list
    // differs, as it names wheat two times.
    EXPECT_EQ(wood.data.size(), 52u);
    // The order is part of the check: the randomized choice picks by index into found, so another
    // order would give other woods for the same draws.
    EXPECT_EQ(wood.found, (Names{"default:wood", "default:junglewood", "default:pine_wood",
                                 "default:acacia_wood", "default:aspen_wood"}));
    const Names saplings = {"default:sapling", "default:junglesapling", "default:pine_sapling",
                            "default:acacia_sapling", "default:aspen_sapling"};
    // The set needs the same std::less<> comparator as is_sapling.names, because sets with
    // different comparator types cannot be compared.
    EXPECT_EQ(hs.is_sapling.names,
              (std::set<std::string, std::less<>>(saplings.begin(), saplings.end())));
    // Ids belong to the game that registered the names, so they are looked up here and not written
    // down.
    std::set<ContentId> ids;
    for (const std::string& s : saplings) ids.insert(id(g, s));
    EXPECT_EQ(hs.is_sapling.ids, ids);
}

TEST(WoodGroup, FamilySlotsOfTheBaseWoodAndOfTheOtherGames) {
    const auto& data = package_of(whole_game()).replacements_group->wood->data;
    struct Case {
        const char* planks;
        size_t slot;  // from 1
        const char* name;
    };
    // A slot number has the same role in the records shown, whatever the names look like: slot 10
    // is the open gate, as doors:gate_wood_open for the base wood and as
    // tzo_fences:birch_fence_gate_open for birch. Many names do not follow from the planks name by
    // one pattern, such as stairs:stair_pinewood for default:pine_wood, so the odd ones are pinned
    // here.
    const std::vector<Case> cases = {
        {"default:wood", 1, ""},
        {"default:wood", 10, "doors:gate_wood_open"},
        {"default:wood", 20, "stairs:stair_woodupside_down"},
        {"default:wood", 28, "doors:hidden"},
        {"default:junglewood", 10, "doors:gate_junglewood_open"},
        {"default:junglewood", 12, ""},
        {"default:junglewood", 24, "stairs:stair_inner_junglewood"},
        {"default:pine_wood", 7, "stairs:stair_pinewood"},
        {"mg:savannawood", 9, "NONEsavanna"},
        {"trees:ash_planks", 22, "hatches:ash_hatch_opened_top"},
        {"trees:ash_planks", 26, "doors:door_ash_b_1"},
        {"trees:wood_palm", 12, ""},
        {"ethereal:redwood_wood", 11, "ethereal:redwoodgate_closed"},
        {"tzo_core:birchwood", 11, "tzo_fences:birch_fence_gate"},
        {"tzo_core:birchwood", 10, "tzo_fences:birch_fence_gate_open"},
        {"tzo_core:birchwood", 28, "tzo_doors:birch_door_t_1"},
        {"tzo_core:wood", 15, "tzo_doors:wooden_door_b_1"},
        {"tzo_core:wood", 28, "tzo_doors:wooden_door_t_1"},
    };
    for (const Case& c : cases) {
        // Stops with the planks name in the message; at() on a missing key would throw without it.
        ASSERT_TRUE(data.count(c.planks)) << c.planks;
        EXPECT_EQ(data.at(c.planks).at(c.slot - 1), c.name) << c.planks << " slot " << c.slot;
    }
}

// One call of replace_material and the single source name to look up afterwards. The materials are
// the names under which the group keeps its records, and before is what the list holds ahead of
// the call.
struct Swap {
    const char* group;
    const char* old_material;
    const char* new_material;
    ReplacementList before;
    const char* source;
    std::optional<std::string> target;  // of the last pair with that source; none: no pair
};

void check_swaps(HandleSchematics& hs, const std::vector<Swap>& swaps) {
    for (const Swap& s : swaps) {
        // Each case works on its own copy, so pairs made by one swap cannot influence the next.
        ReplacementList list = s.before;
        const ReplacementGroup* group = hs.replacements_group->group(s.group);
        // A failed assertion leaves only this helper: the remaining swaps are skipped, but the
        // calling test carries on.
        ASSERT_NE(group, nullptr) << s.group;
        group->replace_material(list, s.old_material, s.new_material);
        EXPECT_EQ(target_of(list, s.source), s.target)
            << s.old_material << " -> " << s.new_material << ": " << s.source;
        // A source must not appear twice after a swap. target_of reads the last pair, so a stale
        // earlier one would go unnoticed without this count. When the list starts with
        // default:tree to default:stone, the swap to junglewood has to change that pair to
        // default:jungletree, not append another.
        size_t with_source = 0;
        for (const auto& pair : list) with_source += pair.first == s.source;
        EXPECT_LE(with_source, 1u) << s.source;
    }
}

// The old wood need not be installed: ethereal:redwood_wood is not in found, yet its trunk is
// turned into default:tree. The new one decides, since a slot gets a pair only where the new name
// is a block kind. An unknown new wood, or the same wood on both sides, gives no pair for the
// trunk.
TEST(WoodGroup, SwapsAWholeFamily) {
    const std::optional<std::string> none;
    check_swaps(package_of(whole_game()),
                {
                    {"wood",
                     "default:wood",
                     "default:junglewood",
                     {},
                     "default:tree",
                     "default:jungletree"},
                    {"wood",
                     "default:wood",
                     "default:junglewood",
                     {},
                     "doors:gate_wood_open",
                     "doors:gate_junglewood_open"},
                    {"wood",
                     "default:wood",
                     "default:junglewood",
                     {},
                     "stairs:stair_inner_wood",
                     "stairs:stair_inner_junglewood"},
                    {"wood", "default:wood", "default:junglewood", {}, "default:bookshelf", none},
                    {"wood", "default:wood", "default:junglewood", {}, "doors:door_wood_a", none},
                    {"wood",
                     "default:junglewood",
                     "default:acacia_wood",
                     {},
                     "stairs:stair_outer_junglewood",
                     "stairs:stair_outer_acacia_wood"},
                    // the pine record's stair and slab are aliases here, not block kinds
                    {"wood", "default:wood", "default:pine_wood", {}, "stairs:stair_wood", none},
                    {"wood",
                     "default:wood",
                     "default:pine_wood",
                     {},
                     "default:leaves",
                     "default:pine_needles"},
                    {"wood",
                     "default:wood",
                     "default:junglewood",
                     {{"default:tree", "default:stone"}},
                     "default:tree",
                     "default:jungletree"},
                    {"wood",
                     "ethereal:redwood_wood",
                     "default:wood",
                     {},
                     "ethereal:redwood_trunk",
                     "default:tree"},
                    {"wood", "default:wood", "nowhere:planks", {}, "default:tree", none},
                    {"wood", "default:wood", "default:wood", {}, "default:tree", none},
                });
}

TEST(FarmingGroup, InstallsWheatAndCottonWithEightStages) {
    const FarmingGroup& farming = *package_of(whole_game()).replacements_group->farming;
    EXPECT_EQ(farming.found, (Names{"farming:wheat", "farming:cotton"}));
    EXPECT_EQ(farming.all.size(), 11u);
    // Wheat is listed twice but found once, so a repeated name must not be installed a second
    // time.
    EXPECT_EQ(std::count(farming.all.begin(), farming.all.end(), "farming:wheat"), 2);
    for (const std::string crop : {"wheat", "cotton"}) {
        Names record{"farming:" + crop};
        // An installed crop's record is its own name followed by its stages, so stage n sits at
        // index n. With eight stages that makes nine entries, from farming:wheat at index 0 to
        // farming:wheat_8 at index 8.
        for (int n = 1; n <= 8; ++n) record.push_back("farming:" + crop + "_" + std::to_string(n));
        EXPECT_EQ(farming.data.at("farming:" + crop), record) << crop;
    }
    // A crop that is not installed keeps all eight stages and its plant.
    EXPECT_EQ(farming.data.at("farming:soy").size(), 10u);
    // This package writes its stages without an underscore, so stage names cannot all be built by
    // the rule used for wheat.
    EXPECT_EQ(farming.data.at("farmstead:corn").at(1), "farmstead:corn1");
}

TEST(FarmingGroup, SwapsTheStagesAndFillsAShorterPlantWithItsLastStage) {
    const std::optional<std::string> none;
    check_swaps(package_of(whole_game()),
                {
                    {"farming",
                     "farming:cotton",
                     "farming:wheat",
                     {},
                     "farming:cotton_1",
                     "farming:wheat_1"},
                    {"farming",
                     "farming:cotton",
                     "farming:wheat",
                     {},
                     "farming:cotton_8",
                     "farming:wheat_8"},
                    // the new first slot is an item, not a block kind
                    {"farming", "farming:cotton", "farming:wheat", {}, "farming:cotton", none},
                });
    // Soy has two stage blocks in this game. Stage 2 finds its direct partner, while stages 3 to 8
    // lie past the end of the record and take the last stage, farming:soy_2. Without that filling,
    // a field of ripe wheat would get no pair.
    check_swaps(
        package_of(game_with_roofs()),
        {
            {"farming", "farming:wheat", "farming:soy", {}, "farming:wheat_2", "farming:soy_2"},
            {"farming", "farming:wheat", "farming:soy", {}, "farming:wheat_3", "farming:soy_2"},
            {"farming", "farming:wheat", "farming:soy", {}, "farming:wheat_8", "farming:soy_2"},
        });
}

TEST(RoofGroup, FindsTheRoofsRegisteredBeforeIt) {
    EXPECT_EQ(package_of(whole_game()).replacements_group->roof->all.size(), 13u);
    const Names slopes = {"dwellkit:shingle_side_wood", "dwellkit:shingle_side_terracotta",
                          "dwellkit:shingle_side_asphalt", "dwellkit:shingle_side_glass"};
    // The game's roofing package loads before this one.
    EXPECT_EQ(package_of(whole_game()).replacements_group->roof->found, slopes);
    // The kinds this game adds must not change the result or its order, which the randomized
    // choice depends on.
    EXPECT_EQ(package_of(game_with_roofs()).replacements_group->roof->found, slopes);
    // With no roofing package loaded the group still exists and can be asked; its found list is
    // just empty.
    TestGame bare({.packages = {"default", "handle_schematics"}});
    EXPECT_TRUE(package_of(bare).replacements_group->roof->found.empty());
}

TEST(RoofGroup, SwapsSlotBySlot) {
    const std::optional<std::string> none;
    // A roof is known by the first name of its record, and that name is also swapped like the
    // other slots.
    const char* straw = "cottages:roof_connector_straw";
    const char* wood = "dwellkit:shingle_side_wood";
    // Two old slots may end in the same new block: both cottages:roof_flat_straw and
    // cottages:roof_straw become dwellkit:shingles_wood. Swapping back is therefore not an exact
    // reversal.
    check_swaps(package_of(game_with_roofs()),
                {
                    {"roof", straw, wood, {}, straw, wood},
                    {"roof", straw, wood, {}, "cottages:roof_flat_straw", "dwellkit:shingles_wood"},
                    {"roof", straw, wood, {}, "cottages:roof_straw", "dwellkit:shingles_wood"},
                    {"roof",
                     wood,
                     "dwellkit:shingle_side_glass",
                     {},
                     "dwellkit:shingles_wood",
                     "dwellkit:skylight"},
                    {"roof",
                     wood,
                     "dwellkit:shingle_side_glass",
                     {},
                     "dwellkit:shingle_inner_corner_wood",
                     "dwellkit:shingle_inner_corner_glass"},
                    {"roof",
                     "dryplants:reed_roof",
                     "dwellkit:shingle_side_asphalt",
                     {},
                     "dryplants:reed",
                     "streets:asphalt"},
                    {"roof",
                     "dryplants:reed_roof",
                     "dwellkit:shingle_side_asphalt",
                     {},
                     "dryplants:reed_roof",
                     "dwellkit:shingles_asphalt"},
                    // the connector record has four slots: no corners to swap
                    {"roof", wood, straw, {}, "dwellkit:shingle_outer_corner_wood", none},
                });
}

// Which material of each group a list holds, read from the pairs the swaps made.
struct Chosen {
    std::string wood, roof, farming;
    // Lets one EXPECT_EQ compare all three materials at once.
    bool operator==(const Chosen&) const = default;
};

Chosen chosen_in(const ReplacementList& list) {
    Chosen c;
    // Drawing default:wood swaps the wood for itself and leaves no pair, so a missing pair is read
    // as that wood.
    c.wood = target_of(list, "default:wood").value_or("default:wood");
    // Straw is not among the found roofs, so a real choice leaves a pair here. A missing pair
    // gives an empty name, which matches no draw.
    c.roof = target_of(list, "cottages:roof_connector_straw").value_or("");
    // The crop is read from its first stage because the crop's own name is an item and gets no
    // pair. A missing pair means that cotton was drawn and swapped for itself.
    const std::string first_stage =
        target_of(list, "farming:cotton_1").value_or("farming:cotton_1");
    // Cuts the two characters of the stage suffix: farming:wheat_1 becomes farming:wheat.
    c.farming = first_stage.substr(0, first_stage.size() - 2);
    return c;
}

TEST(ReplaceRandomized, DrawsWoodThenRoofThenCropFromTheServersSource) {
    TestGame& g = game_with_roofs();
    HandleSchematics& hs = package_of(g);
    const ReplacementsGroup& groups = *hs.replacements_group;
    // Fixes the range of the crop draws below: three entries, so the index runs from 0 to 2.
    ASSERT_EQ(groups.farming->found, (Names{"farming:wheat", "farming:cotton", "farming:soy"}));
    // The game's source is deterministic from its construction; a copy predicts its draws.
    auto& source = dynamic_cast<PcgRandom&>(g.server().random());
    // Copies the generator with its current state, so drawing from the copy leaves the server's
    // source where it is.
    PcgRandom copy = source;
    // Both bounds of next are inclusive, hence size - 1. The lambda refers to the copy, so each
    // call moves it on by one draw, in step with the server's source.
    auto draw = [&copy](const Names& from) {
        return from[static_cast<size_t>(copy.next(0, static_cast<int>(from.size()) - 1))];
    };
    std::set<std::string> woods;
    // The rounds run on without setting the copy again. One draw too many or too few in
    // replace_randomized would put the two sources out of step and show up in later rounds.
    for (int round = 0; round < 30; ++round) {
        Chosen expected;
        // These three draws must stay in the order in which the package draws: wood, roof, crop.
        // Swapping two of them would hand each the other's random number.
        expected.wood = draw(groups.wood->found);
        expected.roof = draw(groups.roof->found);
        expected.farming = draw(groups.farming->found);
        EXPECT_EQ(chosen_in(hs.replace_randomized()), expected) << "round " << round;
        woods.insert(expected.wood);
    }
    // Guards against a comparison that passes only because the same wood comes up each time.
    EXPECT_GT(woods.size(), 1u);
    // A usable choice takes no draw; a crop's fruit item is no block kind, so it is drawn.
    copy = source;
    const ReplacementList list = hs.replace_randomized({}, {.wood = "default:pine_wood",
                                                            .roof = "dwellkit:shingle_side_glass",
                                                            .farming = "farming:soy"});
    // The copy moves on by a single draw, for the crop. Had the named wood or roof used a draw as
    // well, the server's source would be ahead of the copy at this point.
    EXPECT_EQ(chosen_in(list), (Chosen{"default:pine_wood", "dwellkit:shingle_side_glass",
                                       draw(groups.farming->found)}));
}

TEST(OtherGames, InsideTheOtherGameOurNamesBecomeTheirs) {
    auto g = game_with(nullptr, false, {}, "tzo_core");
    const auto& table = package_of(*g).global_replacement_table;
    EXPECT_EQ(table.at("default:chest"), "tzo_chests:chest_right");
    EXPECT_EQ(table.at("default:gravel"), "tzo_core:grass_path");
    EXPECT_EQ(table.at("flowers:dandelion_yellow"), "tzo_flowers:oxeye_daisy");
    EXPECT_EQ(table.at("flowers:rose"), "tzo_flowers:poppy");
    // The table runs in one direction only. In this repository's own game tzo_core:ladder is a
    // source to be replaced; inside the other game it is a name to keep.
    EXPECT_EQ(table.count("tzo_core:ladder"), 0u);
}

TEST(OtherGames, StonePairsOfOneStoneInEachDirection) {
    ReplacementList to;
    // The last argument sets the direction: true makes the names of this game the sources, false
    // those of the other game. The second argument is the stone's name here and the third its name
    // there.
    Realtest::stairs(to, "cobble", "stone_flat", true);
    EXPECT_EQ(to, (ReplacementList{{"default:cobble", "default:stone_flat"},
                                   {"stairs:stair_cobble", "default:stone_flat_stair"},
                                   {"stairs:slab_cobble", "default:stone_flat_slab"}}));
    ReplacementList from;
    // This direction yields more pairs, since the other game has separate upside-down stairs and a
    // second slab that fall together here. The plain block is called default:stone on both sides,
    // and no pair from it to itself is made.
    Realtest::stairs(from, "stone", "stone", false);
    EXPECT_EQ(from, (ReplacementList{{"default:stone_stair", "stairs:stair_stone"},
                                     {"default:stone_stair_upside_down", "stairs:stair_stone"},
                                     {"default:stone_slab_r", "stairs:slab_stone"},
                                     {"default:stone_slab", "stairs:slab_stone"}}));
}

TEST(OtherGames, RealtestNamesComeHereOnlyWhereTheTargetExists) {
    TestGame& g = whole_game();
    const Realtest& realtest = *package_of(g).replacements_group->realtest;
    // Starts with a pair for a source that replace also handles, to show that an existing target
    // is overwritten.
    ReplacementList list{{"farming:soil", "default:dirt"}};
    // replace edits the list in place and returns its address; a null result would mean that it
    // found no direction to translate in.
    ASSERT_EQ(realtest.replace(list), &list);
    EXPECT_EQ(target_of(list, "farming:soil"), "farming:soil_wet");
    EXPECT_EQ(target_of(list, "oven:oven"), "default:furnace");
    EXPECT_EQ(target_of(list, "grounds:clay"), "default:clay");
    EXPECT_EQ(target_of(list, "default:stone_flat"), "default:cobble");
    EXPECT_EQ(target_of(list, "default:stone_stair"), "stairs:stair_stone");
    for (const auto& [source, target] : list) {
        // The target of farming:soil is already compared by name above, so it is left out of the
        // check for registered targets.
        if (source == "farming:soil") continue;
        EXPECT_TRUE(package_of(g).registered_node(target)) << source << " -> " << target;
    }
    // The pair given at the start must have been changed, not joined by a second one for the same
    // source.
    EXPECT_EQ(std::count_if(list.begin(), list.end(),
                            [](const auto& p) { return p.first == "farming:soil"; }),
              1);
}

TEST(OtherGames, RealtestDirectionFollowsTheFurnaceAndTheOven) {
    // Both registered: no direction, nothing changes.
    auto both = game_with([](Registry& reg) { add_node(reg, "oven:oven"); }, false, {"default"});
    ReplacementList list{{"a:b", "c:d"}};
    // With default:furnace and oven:oven both registered the direction is undecided, so the result
    // is null and the unrelated pair stays as it was.
    EXPECT_EQ(package_of(*both).replacements_group->realtest->replace(list), nullptr);
    EXPECT_EQ(list, (ReplacementList{{"a:b", "c:d"}}));
    // Only the oven: towards that game, and only to its registered names.
    auto there = game_with(
        [](Registry& reg) {
            add_node(reg, "oven:oven");
            add_node(reg, "grounds:clay");
        },
        false);
    ReplacementList towards;
    ASSERT_NE(package_of(*there).replacements_group->realtest->replace(towards), nullptr);
    EXPECT_EQ(target_of(towards, "default:furnace"), "oven:oven");
    EXPECT_EQ(target_of(towards, "default:clay"), "grounds:clay");
    // Air is accepted as a target, so a plant without a counterpart can disappear from the
    // building.
    EXPECT_EQ(target_of(towards, "default:grass_3"), "air");
    EXPECT_EQ(target_of(towards, "farming:soil_wet"), std::nullopt);
    // The counterpart of cobble is default:stone_flat, which this test does not register, so no
    // pair is made to a block that would not exist.
    EXPECT_EQ(target_of(towards, "default:cobble"), std::nullopt);
}

}  // namespace
}  // namespace tessera::handle_schematics
