/*
 * Checks the parts of the default package that other packages build on: the node sound tables, the
 * hotbar and survival form, the leaf decay sets chosen while loading, and the older names kept for
 * nodes and player model operations. The sound tests call plain functions and need no game. The
 * others each start a TestGame with the packages they need and read the results from its Default
 * object, its registry or a joined player. Form strings are parsed into elements first, so the
 * checks address single arguments by position.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/content/registry.h"
#include "engine/objects/player.h"
#include "engine/server/server.h"
#include "engine/ui/screen.h"
#include "engine/host/game.h"
#include "mods/default/default.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

using namespace default_;

// Returns an optional to match the fields of NodeSounds, where an entry can also be absent,
// written {} in the rows below.
std::optional<SimpleSound> snd(const char* name, double gain) {
    return SimpleSound{name, gain, 1.0};
}

TEST(SoundTables, EachFunctionFillsItsRowAndTheBase) {
    struct Case {
        const char* what;
        // The pointer type picks the overload without arguments, which returns a new table. The
        // next test uses the one that fills a table passed in.
        NodeSounds (*fn)();
        NodeSounds want;
    };
    const auto base_dug = snd("default_dug_node", 0.25);
    const auto base_place = snd("default_place_node_hard", 1.0);
    const auto place = snd("default_place_node", 1.0);
    // The entries of a row are footstep, dig, dug and place, then two that stay absent throughout.
    // A function sets its own sounds first and the base fills what is left: water names only a
    // footstep, so its dug and place are those of the defaults row.
    const Case cases[] = {
        {"defaults", node_sound_defaults, {snd("", 1.0), {}, base_dug, base_place, {}, {}}},
        {"stone", node_sound_stone_defaults,
         {snd("default_hard_footstep", 0.3), {}, snd("default_hard_footstep", 1.0), base_place, {}, {}}},
        {"dirt", node_sound_dirt_defaults,
         {snd("default_dirt_footstep", 0.4), {}, snd("default_dirt_footstep", 1.0), place, {}, {}}},
        {"sand", node_sound_sand_defaults,
         {snd("default_sand_footstep", 0.12), {}, snd("default_sand_footstep", 0.24), place, {}, {}}},
        {"gravel", node_sound_gravel_defaults,
         {snd("default_gravel_footstep", 0.4), {}, snd("default_gravel_footstep", 1.0), place, {}, {}}},
        {"wood", node_sound_wood_defaults,
         {snd("default_wood_footstep", 0.3), {}, snd("default_wood_footstep", 1.0), base_place, {}, {}}},
        {"leaves", node_sound_leaves_defaults,
         {snd("default_grass_footstep", 0.45), {}, snd("default_grass_footstep", 0.7), place, {}, {}}},
        {"glass", node_sound_glass_defaults,
         {snd("default_glass_footstep", 0.3), snd("default_glass_footstep", 0.5),
          snd("default_break_glass", 1.0), base_place, {}, {}}},
        {"metal", node_sound_metal_defaults,
         {snd("default_metal_footstep", 0.4), snd("default_dig_metal", 0.5), snd("default_dug_metal", 0.5),
          snd("default_place_node_metal", 0.5), {}, {}}},
        {"water", node_sound_water_defaults,
         {snd("default_water_footstep", 0.2), {}, base_dug, base_place, {}, {}}},
        {"snow", node_sound_snow_defaults,
         {snd("default_snow_footstep", 0.2), snd("default_snow_footstep", 0.3),
          snd("default_snow_footstep", 0.3), place, {}, {}}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.fn(), c.want) << c.what;
}

TEST(SoundTables, CallersEntriesWinAndTheSameTableComesBack) {
    NodeSounds t;
    t.dug = SimpleSound{"my_dug", 0.9, 1.0};
    NodeSounds& back = node_sound_stone_defaults(t);
    // Comparing addresses shows that the caller's own table is returned and not a copy of it.
    EXPECT_EQ(&back, &t);
    EXPECT_EQ(t.dug, snd("my_dug", 0.9));
    EXPECT_EQ(t.footstep, snd("default_hard_footstep", 0.3));
    EXPECT_EQ(t.place, snd("default_place_node_hard", 1.0));
    // Neither the stone sounds nor the base has a dig entry, so it stays absent instead of getting
    // a substitute.
    EXPECT_FALSE(t.dig);

    // An entry present with no sound is the caller's too: it is not filled over.
    NodeSounds quiet;
    quiet.footstep = SimpleSound{"", 1.0, 1.0};
    node_sound_wood_defaults(quiet);
    EXPECT_EQ(quiet.footstep, snd("", 1.0));
}

TEST(Frame, HotbarBackgroundsAreEightImagesInARow) {
    TestGame g({.packages = {"default"}});
    auto& d = g.game().get<Default>();
    auto elements = parse_screen(d.get_hotbar_bg(0, 4.25));
    // The loop below indexes eight elements, so a wrong count has to end the test here.
    ASSERT_EQ(elements.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(elements[i].name, "image");
        // x grows by one per image while y stays as given. The text must be 4.25 without trailing
        // zeros, so the number cannot come from std::to_string, which would write 4.250000.
        EXPECT_EQ(elements[i].arg(0), std::to_string(i) + ",4.25");
        EXPECT_EQ(elements[i].arg(1), "1,1");
        EXPECT_EQ(elements[i].arg(2), "gui_hb_bg.png");
    }
}

TEST(Frame, JoiningPlayerGetsTheHotbarImages) {
    TestGame g({.packages = {"default"}});
    Player* p = g.join("sam").player();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->hotbar_image(), "gui_hotbar.png");
    EXPECT_EQ(p->hotbar_selected_image(), "gui_hotbar_selected.png");
}

TEST(Frame, SurvivalFormHoldsTheFramedElementsInOrder) {
    TestGame g({.packages = {"default"}});
    auto& d = g.game().get<Default>();
    auto elements = parse_screen(d.gui_survival_form);
    std::vector<std::string> names;
    for (const auto& e : elements) {
        EXPECT_FALSE(e.malformed()) << e.raw;
        names.push_back(e.name);
    }
    // Stops before the fixed indices below could run past the end of a form that is too short.
    ASSERT_GE(elements.size(), 10u);
    EXPECT_EQ(elements[0].raw, "size[10,8.5]");
    EXPECT_EQ(names[1], "bgcolor");
    EXPECT_EQ(names[2], "listcolors");
    EXPECT_EQ(elements[3].raw, "background[0,0;1,1;gui_formbg.png;true]");
    // Names are matched whole: listcolors and the two listring elements are not counted among the
    // four lists.
    auto lists = find_elements(elements, "list");
    ASSERT_EQ(lists.size(), 4u);
    EXPECT_EQ(lists[0]->arg(3), "5,1");
    EXPECT_EQ(lists[1]->arg(3), "8,3");
    // The first list is 5 by 1 and covers slots 0 to 4, so the 8 by 3 list starts at index 5 to
    // carry on without repeating a slot.
    EXPECT_EQ(lists[1]->arg(4), "5");
    EXPECT_EQ(lists[2]->arg(1), "craft");
    EXPECT_EQ(lists[3]->arg(1), "craftpreview");
    auto rings = find_elements(elements, "listring");
    ASSERT_EQ(rings.size(), 2u);
    EXPECT_EQ(rings[0]->arg(1), "main");
    EXPECT_EQ(rings[1]->arg(1), "craft");
    auto close = find_elements(elements, "image_button_exit");
    ASSERT_EQ(close.size(), 1u);
    EXPECT_EQ(close[0]->arg(2), "btn_x.png");
    EXPECT_EQ(close[0]->arg(3), "quit");
    auto images = find_elements(elements, "image");
    ASSERT_EQ(images.size(), 9u);
    EXPECT_EQ(images[0]->arg(2), "gui_furnace_arrow_bg.png^[transformR270");
    // The compatibility names concatenate to nothing.
    EXPECT_EQ(d.gui_bg + d.gui_bg_img + d.gui_slots, "");
}

}  // namespace
}  // namespace tessera

namespace tessera {
namespace {

// The packages read the world's own generator kind while they load, not the one the config
// or the defaults name: leaf decay radii follow "v6" in a v6 world.
TEST(Frame, PackagesSeeTheWorldsGeneratorKindWhileLoading) {
    namespace fs = std::filesystem;
    // The process id keeps test processes that run at the same time out of each other's directory.
    fs::path dir = fs::temp_directory_path() / ("tessera_v6_world_" + std::to_string(::getpid()));
    // Clears what an earlier run with the same id may have left behind. A missing directory is not
    // an error for remove_all.
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The temporary stream is closed at the end of this statement, so the file is complete on disk
    // before the game opens the world.
    std::ofstream(dir / "world.conf") << "seed = 7\nmg_name = v6\n";
    {
        // The option says flat and the world's file says v6, so the radius shows which of them the
        // package saw. The inner block destroys the game before its directory is removed.
        TestGame g({.packages = {"default"}, .mg_name = "flat", .world_dir = dir});
        auto& d = g.game().get<default_::Default>();
        ASSERT_FALSE(d.leafdecay_sets.empty());
        EXPECT_EQ(d.leafdecay_sets.front().radius, default_::leafdecay_sets_for("v6").front().radius);
        // Without this check the one above would prove nothing if both kinds had the same radius.
        EXPECT_NE(d.leafdecay_sets.front().radius, default_::leafdecay_sets_for("flat").front().radius);
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace tessera

namespace tessera {
namespace {

TEST(Frame, OlderNamesOtherPackagesUseResolve) {
    TestGame g({.packages = {"default"}});
    const Registry& reg = g.server().registry();
    for (auto [old_name, current] : {std::pair{"default:ladder", "default:ladder_wood"},
                                     std::pair{"default:sign_wall", "default:sign_wall_wood"}}) {
        const NodeDef* def = reg.find_node(old_name);
        ASSERT_NE(def, nullptr) << old_name;
        // The definition found carries the current name, so the older one leads to the same node
        // and is not a second node of its own.
        EXPECT_EQ(def->name, current);
    }
}

}  // namespace
}  // namespace tessera

namespace tessera {
namespace {

// The older names are player_api's own operations and map: what one name changes, the other
// shows.
TEST(Frame, PlayerModelNamesAreThePlayerApisOwn) {
    TestGame g({.packages = {"player_api", "default"}});
    auto& d = g.game().get<default_::Default>();
    auto& api = g.game().get<player_api::PlayerApi>();
    // These compare addresses, because equal behaviour would not be enough: a copy would miss a
    // later replacement of the operation.
    EXPECT_EQ(d.player_register_model, &api.register_model);
    EXPECT_EQ(d.player_set_model, &api.set_model);
    EXPECT_EQ(d.player_set_textures, &api.set_textures);
    EXPECT_EQ(d.player_set_animation, &api.set_animation);
    // An assertion that ends the test, since the pointer is dereferenced below.
    ASSERT_EQ(d.player_attached, &api.player_attached);

    ObjectRef p = g.join("ann");
    (*d.player_attached)["ann"] = true;
    EXPECT_TRUE(api.is_attached("ann"));
    (*d.player_set_animation)(p, "sit", 30);
    EXPECT_EQ(api.get_animation(p).animation, "sit");
    api.player_attached["ann"] = false;
    // at() only reads, whereas operator[] would add a missing entry as false and let the check
    // pass wrongly.
    EXPECT_FALSE(d.player_attached->at("ann"));

    // Replacing the operation under one name replaces it under the other.
    std::string seen;
    *d.player_set_model = [&](const ObjectRef&, const std::string& m) { seen = m; };
    // The call goes through player_api's name although the lambda was assigned through the older
    // one, so seen is filled only if both are one object.
    api.set_model(p, "plated_character.b3d");
    EXPECT_EQ(seen, "plated_character.b3d");
}

TEST(Frame, WithoutThePlayerModelTheOlderNamesAreAbsent) {
    TestGame g({.packages = {"default"}});
    auto& d = g.game().get<default_::Default>();
    // Code using these names has to test them for nullptr first, as they are set only when
    // player_api is loaded too.
    EXPECT_EQ(d.player_register_model, nullptr);
    EXPECT_EQ(d.player_set_model, nullptr);
    EXPECT_EQ(d.player_set_textures, nullptr);
    EXPECT_EQ(d.player_set_animation, nullptr);
    EXPECT_EQ(d.player_attached, nullptr);
    // The package must still load in full without player_api, and a registered stone node is the
    // sign of that.
    EXPECT_TRUE(g.server().registry().find_node("default:stone"));
}

}  // namespace
}  // namespace tessera
