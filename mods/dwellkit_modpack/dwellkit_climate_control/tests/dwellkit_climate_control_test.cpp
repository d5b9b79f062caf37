/*
 * Checks the desk fan's behaviour in a running game, and the registered definitions and recipes of
 * the family. The DeskFan tests act through a player's place, click and dig, so the block's
 * callbacks run, and then compare the "active" metadata with the model objects in the object
 * table. Some of them remove blades or set blocks directly to reach states that those actions
 * alone do not give. The ClimateCatalogue tests need no arena: they read the registry and try
 * crafting grids.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/objects/object_table.h"
#include "engine/server/player_actions.h"
#include "engine/server/server.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/dwellkit_modpack/dwellkit_climate_control/dwellkit_climate_control.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

using dwellkit_climate_control::DwellkitClimateControl;

constexpr Pos FAN{0, 0, 0};
constexpr const char* MODEL = DwellkitClimateControl::FAN_MODEL;

// Each test gets its own game, so no blades or metadata carry over from one test to another.
class DeskFan : public ::testing::Test {
protected:
    void SetUp() override { g.arena("default:stone", 3, "ann"); }

    World& world() { return g.server().world(); }
    std::string active() { return world().get_meta(FAN).get_string("active"); }
    // Keeps the order of the object table, which the test with two models relies on: index 0 is
    // the older one.
    std::vector<ObjectRef> models() {
        std::vector<ObjectRef> out;
        for (const ObjectRef& o : g.server().objects().all_objects())
            if (o.get_entity_name() == MODEL) out.push_back(o);
        return out;
    }
    bool click() { return g.server().actions().rightclick_node("ann", FAN); }
    // A failed ASSERT in a helper ends only the helper, and the calling test runs on. That is why
    // the callers check the size or use at(0), which throws on an empty vector.
    void place_fan() {
        g.player("ann").set_wielded_item(ItemStack("dwellkit:desk_fan"));
        ASSERT_TRUE(g.server().actions().place("ann", FAN.below(), FAN));
    }

    TestGame g{{.packages = {"default", "vuviv_irozudedo", "dwellkit_common",
                             "dwellkit_climate_control"}}};
};

TEST_F(DeskFan, PlacingAddsStillBladesTurnedByTheFacing) {
    place_fan();
    EXPECT_EQ(active(), "no");
    ASSERT_EQ(models().size(), 1u);
    const ObjectRef blades = models()[0];
    EXPECT_EQ(blades.get_pos(), Vec3(FAN));
    // Placing never calls set_animation, so there is no value at all, unlike the frames {0, 0}
    // that a stopping click leaves.
    EXPECT_FALSE(blades.get_animation().has_value());

    // Set into the cell with each facing (the construct reads the block set there); facing 2
    // and anything above 3 leave the model unturned.
    struct Case {
        int facing;
        double yaw;
    };
    for (const Case& c :
         {Case{0, 3.142}, Case{1, 1.571}, Case{2, 0}, Case{3, -1.571}, Case{4, 0}, Case{23, 0}}) {
        // Two cells away on both axes from the fan placed above, far outside the 0.1 search
        // radius, so the lookup cannot return that fan's blades.
        const Pos at{2, 0, 2};
        // Setting the node runs on_construct, which spawns the blades. The cast is needed because
        // an int that is not a constant may not narrow inside braces.
        world().set_node(at, Node{"dwellkit:desk_fan", 0, uint8_t(c.facing)});
        const ObjectRef m = g.game().get<DwellkitClimateControl>().find_mesh_desk_fan(at);
        ASSERT_TRUE(m.is_valid()) << c.facing;
        EXPECT_NEAR(*m.get_yaw(), c.yaw, 1e-9) << c.facing;
        // remove_node does not run after_dig_node, so the blades must go by hand. Otherwise the
        // next round would find the model of facing 0 first and compare its yaw of 3.142 with
        // 1.571.
        m.remove();
        world().remove_node(at);
    }
}

TEST_F(DeskFan, ClicksSpinAndStopTheBladesWhateverActiveHeld) {
    place_fan();
    const ObjectRef blades = models().at(0);
    ASSERT_TRUE(click());
    EXPECT_EQ(active(), "yes");
    // The last member is the loop flag; the handler does not pass it, so true is the default of
    // set_animation.
    EXPECT_EQ(blades.get_animation(), (ObjectAnimation{{0, 96}, 24, 0, true}));
    ASSERT_TRUE(click());
    EXPECT_EQ(active(), "no");
    EXPECT_EQ(blades.get_animation(), (ObjectAnimation{{0, 0}, 1, 0, true}));

    // Only "no" starts the blades: an empty, unknown or spinning value stops them.
    for (const char* held : {"", "maybe", "YES", "yes"}) {
        // Written straight into the metadata, past the handler. The comparison is exact, so "YES"
        // takes the stopping branch just as an empty string does.
        world().get_meta(FAN).set_string("active", held);
        ASSERT_TRUE(click());
        EXPECT_EQ(active(), "no") << held;
        EXPECT_EQ(blades.get_animation()->frames, (FrameRange{0, 0})) << held;
    }
    // Six clicks in all, and each found the blades from the placing instead of spawning more.
    EXPECT_EQ(models().size(), 1u);
}

TEST_F(DeskFan, AClickWithoutBladesAddsThemAndDiggingTakesThemAway) {
    place_fan();
    models().at(0).remove();
    // Removing the model leaves "active" at "no", so this one click both spawns new blades and
    // starts them.
    ASSERT_TRUE(click());
    ASSERT_EQ(models().size(), 1u);
    EXPECT_EQ(models()[0].get_animation()->frames, (FrameRange{0, 96}));

    // Digging, unlike remove_node, runs after_dig_node, and that is what takes the blades away.
    ASSERT_TRUE(g.server().actions().dig("ann", FAN));
    EXPECT_EQ(world().get_node(FAN).name, "air");
    EXPECT_TRUE(models().empty());
}

// Only the blades belong to the fan: a dropped item lying on the cell is neither animated by a
// click nor taken away by digging, also when the blades are gone.
TEST_F(DeskFan, AnotherObjectOnTheCellIsNotTheBlades) {
    place_fan();
    models().at(0).remove();
    const ObjectRef item = g.server().objects().spawn_item(Vec3(FAN), ItemStack("default:stick"));
    // The lookup goes by entity name and passes over the stick, so the click adds a new model and
    // animates that one.
    ASSERT_TRUE(click());
    EXPECT_FALSE(item.get_animation().has_value());
    EXPECT_EQ(models().size(), 1u);

    // Leaves the stick as the only object on the cell, so the dig's lookup gives the null handle
    // and must not fall back on the item.
    models().at(0).remove();
    ASSERT_TRUE(g.server().actions().dig("ann", FAN));
    EXPECT_TRUE(item.is_valid());
    EXPECT_TRUE(models().empty());
}

// A fan removed other than by digging leaves its blades; a new fan there adds a second model,
// and a click then spins the older one, found first.
TEST_F(DeskFan, BladesLeftBehindAreTakenByTheNextFan) {
    place_fan();
    const ObjectRef old_blades = models().at(0);
    world().remove_node(FAN);
    // The construct spawns without looking for blades first, hence two models, and sets "active"
    // to "no" again, so the click below starts rather than stops.
    place_fan();
    ASSERT_EQ(models().size(), 2u);
    ASSERT_TRUE(click());
    EXPECT_EQ(old_blades.get_animation()->frames, (FrameRange{0, 96}));
    EXPECT_FALSE(models()[1].get_animation().has_value());
}

TEST_F(DeskFan, TheBladesSaveNothingAndDoNotMove) {
    place_fan();
    const ObjectRef blades = models().at(0);
    ASSERT_TRUE(click());
    // Lets the game run while the blades are spinning: the animation plays frames of the mesh and
    // must not shift the object.
    g.step(0.1, 20);
    EXPECT_EQ(blades.get_pos(), Vec3(FAN));
    // Nothing about the animation goes into the saved data; whether the fan is on is held by the
    // block's metadata alone.
    EXPECT_EQ(blades.entity()->get_staticdata(StaticReason::Save), "");
    EXPECT_FALSE(blades.properties()->physical);
}

class ClimateCatalogue : public ::testing::Test {
protected:
    // ASSERT cannot be used in a function that returns a value, so a missing block is reported by
    // EXPECT and an empty definition is handed back. It is static because the returned reference
    // must outlive the call.
    const NodeDef& kind(const std::string& name) {
        const NodeDef* d = g.server().registry().find_node(name);
        EXPECT_TRUE(d) << name;
        static const NodeDef none;
        return d ? *d : none;
    }
    TestGame g{{.packages = {"default", "vuviv_irozudedo", "dwellkit_common",
                             "dwellkit_climate_control"}}};
};

TEST_F(ClimateCatalogue, RowsThatDifferFromTheFamilyDefaults) {
    // LIGHT_MAX - 1 from the table; the air conditioner stands for the rows with no light.
    EXPECT_EQ(kind("dwellkit:ceiling_fan").light_source, 13);
    EXPECT_EQ(kind("dwellkit:air_conditioner").light_source, 0);
    EXPECT_EQ(kind("dwellkit:ceiling_fan").tiles.at(0).animation_length, 0.5);
    EXPECT_EQ(kind("dwellkit:desk_fan").groups, (Groups{{"oddly_breakable_by_hand", 2}}));
    EXPECT_EQ(kind("dwellkit:radiator").groups, (Groups{{"snappy", 3}}));
    // The radiator is a slab a quarter thick against the back face, to point at and to meet.
    const Box slab{-0.5, -0.5, 0.25, 0.5, 0.5, 0.5};
    EXPECT_EQ(kind("dwellkit:radiator").selection_box.fixed, std::vector<Box>{slab});
    // Both boxes are compared because the collision box is set only through the row's flag; the
    // selection alone would not show that the flag worked.
    EXPECT_EQ(kind("dwellkit:radiator").collision_box.fixed, std::vector<Box>{slab});
    EXPECT_FALSE(kind("dwellkit:space_heater").walkable);
    EXPECT_TRUE(kind("dwellkit:radiator").walkable);
    // The desk fan's definition sets no sounds, whereas the air conditioner's row asks for the
    // leaves set, whose footstep is the grass one.
    EXPECT_FALSE(kind("dwellkit:desk_fan").sounds.footstep.has_value());
    EXPECT_EQ(kind("dwellkit:air_conditioner").sounds.footstep->name, "default_grass_footstep");
    // Calls the callback directly with empty arguments, as the refusal does not depend on the
    // block or the player.
    EXPECT_EQ(kind("dwellkit:desk_fan").on_rotate({}, {}, {}, 1, 0), RotateAnswer::Refuse);
    EXPECT_EQ(kind("dwellkit:desk_fan").description, "Desk Fan");
}

TEST_F(ClimateCatalogue, BladesAndFansAreCrafted) {
    const std::string plastic = "vuviv_irozudedo:plastic_sheet", steel = "default:steel_ingot";
    // The count is part of the comparison: one grid yields two sets of blades.
    EXPECT_EQ(g.craft({{"", plastic, ""}, {"", steel, ""}, {plastic, "", plastic}}).item,
              ItemStack("dwellkit:fan_blades", 2));
    // A single column of three, so the grid passed here is only one cell wide.
    EXPECT_EQ(g.craft({{"vuviv_irozudedo:motor"},
                       {"dwellkit:fan_blades"},
                       {"dwellkit:glowlight_small_cube"}})
                  .item,
              ItemStack("dwellkit:ceiling_fan"));
    // The desk fan's two rows fit the grid's lower rows too.
    EXPECT_EQ(g.craft({{"", "", ""},
                       {steel, "dwellkit:fan_blades", "vuviv_irozudedo:motor"},
                       {"", steel, ""}})
                  .item,
              ItemStack("dwellkit:desk_fan"));
}

}  // namespace
}  // namespace tessera
