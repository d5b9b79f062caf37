/*
 * Checks how the package is put together at load time: its place in the order of packages, what
 * its load parts leave behind for later parts, and the state a finished load ends up with. Most
 * tests ask for the loaded HandleSchematics object through package_of and read its fields. The
 * part-by-part test instead builds a second object and drives load_steps itself, so that it can
 * look at the state between two parts. Other cases set up small games that differ in a few block
 * kinds or in one package name, to see how the game in use is detected, and give players and
 * owners to test who may interact.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "engine/objects/object_ref.h"
#include "engine/ui/privileges.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/handle_schematics/tests/fixture.h"

namespace tessera::handle_schematics {
namespace {

using testing::add_node;
using testing::game_with;
using testing::package_of;
using testing::whole_game;

TEST(HandleSchematicsFrame, LoadsAfterEveryContentPackage) {
    const std::vector<PackageEntry> order = game_packages();
    ASSERT_FALSE(order.empty());
    // Only packages built on it come later.
    bool seen = false;
    // Entries before the package are passed over. Once its name has gone by, each later entry must
    // list it in depends, since nothing else would justify a place behind it.
    for (const PackageEntry& e : order) {
        if (e.name == HandleSchematics::NAME) {
            seen = true;
        } else if (seen) {
            EXPECT_NE(std::find(e.depends.begin(), e.depends.end(), HandleSchematics::NAME),
                      e.depends.end())
                << e.name;
        }
    }
    // Without this check, an order that lacks the package would pass, as the loop would then
    // compare nothing.
    EXPECT_TRUE(seen);
    EXPECT_EQ(package_of(whole_game()).modpath,
              whole_game().game().mods_root() / "handle_schematics");
}

// What each built part leaves behind, keyed by its position in the load order (from 1).
struct Built {
    // The part after which the check holds. With step 3 it must fail before parts 1, 2 and 3 and
    // hold before part 4.
    size_t step;
    const char* what;
    // Called on half-built objects too, even before part 1 has run, so it must cope with a null
    // replacements_group.
    std::function<bool(const HandleSchematics&)> present;
};

TEST(HandleSchematicsFrame, EachPartSeesWhatTheEarlierPartsBuilt) {
    TestGame g{{.all_packages = true}};
    // The returned check keeps the pointer, not a copy of the text. That suits the string literals
    // passed here, which live as long as the program.
    auto has_global = [](const char* key) {
        return [key](const HandleSchematics& hs) {
            return hs.global_replacement_table.count(key) != 0;
        };
    };
    // Takes a pointer to a member of ReplacementsGroup, so one helper serves wood, farming, roof
    // and the rest. The null test comes first because the group table exists only from part 14 on.
    auto group = [](auto member) {
        return [member](const HandleSchematics& hs) {
            return hs.replacements_group && (*hs.replacements_group).*member != nullptr;
        };
    };
    const std::vector<Built> built = {
        {1, "package folder", [](const auto& hs) { return !hs.modpath.empty(); }},
        {2, "village torch", has_global("mg_villages:torch")},
        {3, "bed ids", [](const auto& hs) { return !hs.bed_content_ids.empty(); }},
        {10, "rotation table", [](const auto& hs) { return !hs.rotation_table.empty(); }},
        {10, "mirrored doors", [](const auto& hs) { return !hs.mirrored_node.empty(); }},
        {14, "group table", [](const auto& hs) { return hs.replacements_group != nullptr; }},
        {17, "retired doors", has_global("doors:door_wood_t_1")},
        {18, "after-read names",
         [](const auto& hs) {
             return hs.replacements_group && !hs.replacements_group->after_read_file.empty();
         }},
        {19, "wood", group(&ReplacementsGroup::wood)},
        {19, "saplings", [](const auto& hs) { return !hs.is_sapling.ids.empty(); }},
        {19, "not ground",
         [](const auto& hs) {
             return hs.replacements_group && !hs.replacements_group->node_is_ground.empty();
         }},
        {20, "realtest", group(&ReplacementsGroup::realtest)},
        {21, "other game", group(&ReplacementsGroup::orvo2)},
        {21, "other game's names", has_global("tzo_core:ladder")},
        {22, "farming", group(&ReplacementsGroup::farming)},
        {23, "roof", group(&ReplacementsGroup::roof)},
        {25, "direct supply", [](const auto& hs) { return !hs.direct_instead_of_drop.empty(); }},
        {25, "supply by id", [](const auto& hs) { return !hs.player_can_provide.by_id.empty(); }},
        {27, "also acceptable", [](const auto& hs) { return !hs.also_acceptable.empty(); }},
        {36, "loot table", [](const auto& hs) { return !hs.random_chest_content.empty(); }},
    };
    // A second copy, run part by part against the loaded game.
    HandleSchematics hs(g.game());
    const Registry& loaded_registry = g.server().registry();
    const auto& steps = HandleSchematics::load_steps();
    // Counts from 1 to match Built::step, so the part itself sits at index step - 1.
    for (size_t step = 1; step <= steps.size(); ++step) {
        // Looks at the object before the part runs. Before part 10, for instance, the entries of
        // parts 1 to 3 must hold and those of part 10 and later must not, so a part that moves in
        // the order shows up here.
        for (const Built& b : built)
            EXPECT_EQ(b.present(hs), b.step < step) << b.what << " before part " << step;
        if (step == 19) {
            // The wood group sees the retired doors and the torch, not the other game's names.
            EXPECT_EQ(hs.global_replacement_table.size(), 17u);
            // rfind with start 0 can match only at the front of the name, which makes it a prefix
            // test.
            for (const auto& [old_name, new_name] : hs.global_replacement_table)
                EXPECT_NE(old_name.rfind("tzo_", 0), 0u) << old_name;
        }
        // The placement's part registers block kinds, which the loaded game holds already.
        if (steps[step - 1].part == "place_buildings") {
            EXPECT_TRUE(loaded_registry.find_node(SUPPORT_SETUP));
            continue;
        }
        // A part may have no function to run. It still takes up a number, so the steps in the
        // table above stay aligned.
        if (steps[step - 1].run) (hs.*steps[step - 1].run)();
    }
    // The loop looks only ahead of each part, so what the last part builds can be seen only after
    // the loop.
    for (const Built& b : built) EXPECT_TRUE(b.present(hs)) << b.what;
    // Run part by part, the copy holds what the load built.
    const HandleSchematics& loaded = package_of(g);
    EXPECT_EQ(hs.global_replacement_table, loaded.global_replacement_table);
    EXPECT_EQ(hs.replacements_group->wood->found, loaded.replacements_group->wood->found);
}

TEST(HandleSchematicsFrame, CreativeIsRegisteredAgainWithoutReactions) {
    const PrivilegeDef* def = whole_game().server().privileges().get_def("creative");
    // Stops the test on a null definition, which the lines below would dereference.
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->description, "Can place schematics directly without scaffolding");
    EXPECT_FALSE(def->give_to_singleplayer);
    EXPECT_FALSE(def->on_grant);
    EXPECT_FALSE(def->on_revoke);
}

TEST(HandleSchematicsFrame, NoOtherGameIsDetectedInThisOne) {
    const HandleSchematics& hs = package_of(whole_game());
    EXPECT_FALSE(hs.is_realtest);
    EXPECT_FALSE(hs.is_orvo2);
}

TEST(HandleSchematicsFrame, TheFourNamesDecideTheRealtestGame) {
    struct Case {
        std::vector<std::string> kinds;
        bool realtest;
    };
    // Both oven:oven and grounds:clay must be registered, and neither default:furnace nor
    // default:clay may be. The cases break these conditions one at a time, then leave out all the
    // names.
    const std::vector<Case> cases = {
        {{"oven:oven", "grounds:clay"}, true},
        {{"oven:oven", "grounds:clay", "default:furnace"}, false},
        {{"oven:oven", "grounds:clay", "default:clay"}, false},
        {{"oven:oven"}, false},
        {{"grounds:clay"}, false},
        {{}, false},
    };
    for (const Case& c : cases) {
        auto g = game_with(
            [&c](Registry& reg) {
                // The capture by reference holds because c outlives the game, which is built and
                // dropped within one turn of the loop.
                for (const std::string& k : c.kinds) add_node(reg, k);
            },
            false);
        EXPECT_EQ(package_of(*g).is_realtest, c.realtest) << ::testing::PrintToString(c.kinds);
        EXPECT_FALSE(package_of(*g).is_orvo2);
    }
}

TEST(HandleSchematicsFrame, APackageNamedTzoCoreMarksTheOtherGame) {
    // The test registers no block kinds. Compared with the empty case above, where is_orvo2 stays
    // false, the new thing is the package name in the last argument.
    auto g = game_with(nullptr, false, {}, "tzo_core");
    EXPECT_TRUE(package_of(*g).is_orvo2);
}

TEST(HandleSchematicsFrame, OnlyTheOwnerOrABypassMayInteract) {
    TestGame g{{.packages = {"default", "handle_schematics"}}};
    const HandleSchematics& hs = package_of(g);
    g.join("ann");
    g.join("bob");
    g.server().privileges().grant("bob", "protection_bypass");
    World& world = g.server().world();
    // Brings in the area around the four positions before their metadata is written.
    g.emerge({-16, -16, -16}, {15, 15, 15});
    const Pos unowned{0, 0, 0}, owned_by_ann{1, 0, 0}, owned_by_carl{2, 0, 0}, empty_owner{3, 0, 0};
    world.get_meta(owned_by_ann).set_string("owner", "ann");
    world.get_meta(owned_by_carl).set_string("owner", "carl");
    world.get_meta(empty_owner).set_string("owner", "");
    struct Case {
        const char* who;  // "" : no player
        Pos pos;
        bool may;
    };
    // Without the bypass a player must be the named owner: ann may act at x = 1, but not at 0,
    // where no owner was written, nor at 2, which is carl's. The bypass lets bob act at both 0 and
    // 2.
    const std::vector<Case> cases = {
        {"", unowned, false},        {"", owned_by_ann, false},    {"ann", unowned, false},
        {"ann", empty_owner, false}, {"ann", owned_by_ann, true},  {"ann", owned_by_carl, false},
        {"bob", unowned, true},      {"bob", owned_by_carl, true},
    };
    for (const Case& c : cases) {
        // An empty name gives a default ObjectRef, so the method is also asked about no player at
        // all and must refuse, even where a block has an owner.
        const ObjectRef who = *c.who ? g.player(c.who) : ObjectRef();
        EXPECT_EQ(hs.can_interact_with_node(who, c.pos), c.may)
            << "'" << c.who << "' at " << c.pos.x;
    }
}

}  // namespace
}  // namespace tessera::handle_schematics
