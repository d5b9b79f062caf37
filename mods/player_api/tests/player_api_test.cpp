/*
 * Runs the package inside a test game and checks what players end up with: object properties, the
 * recorded names and the animation the object plays. Most tests join a player, set keys or call
 * the package's functions, step the server where the automatic animation matters, and compare one
 * string that joins the record and the object. Expected speeds of 15 have two sources: 30 halved
 * by sneak, or an object given no speed at all.
 */
#include "mods/player_api/player_api.h"

#include <gtest/gtest.h>

#include <sstream>

#include "engine/host/game.h"
#include "engine/objects/object_table.h"
#include "engine/objects/player.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "tests/support/test_game.h"

namespace tessera::player_api {
namespace {

using Textures = std::vector<std::string>;

class PlayerApiTest : public ::testing::Test {
protected:
    PlayerApiTest() : g({.packages = {"player_api"}}), api(g.game().get<PlayerApi>()) {}

    ObjectRef join(const std::string& name) { return g.join(name); }
    // Changes the keys alone; the animation follows at the next g.step. The player must be
    // connected, as the pointer isn't checked.
    static void hold(const ObjectRef& p, PlayerControls c) { p.player()->set_player_control(c); }
    // The animation name the package records and what the object plays.
    static std::string playing(PlayerApi& api, const ObjectRef& p) {
        // Gives for example "walk 168-187 @30 blend 0". A missing recorded name shows as "-", and
        // " once" follows the speed when the animation doesn't loop. Having both sources in one
        // string shows up a record that disagrees with the object.
        std::optional<std::string> name = api.get_animation(p).animation;
        std::optional<ObjectAnimation> a = p.get_animation();
        if (!a) return name.value_or("-") + " none";
        std::ostringstream out;
        out << name.value_or("-") << " " << a->frames.x << "-" << a->frames.y << " @" << a->speed
            << (a->loop ? "" : " once") << " blend " << a->blend;
        return out.str();
    }
    std::string playing(const ObjectRef& p) { return playing(api, p); }

    // Declared before api, because members are built in this order and api refers to a package
    // inside the game.
    TestGame g;
    PlayerApi& api;
};

TEST_F(PlayerApiTest, JoiningPlayerGetsTheCharacterStandingAndUnattached) {
    ObjectRef p = join("ann");
    AnimationInfo info = api.get_animation(p);
    EXPECT_EQ(info.model, "character.b3d");
    EXPECT_FALSE(info.textures);  // the model's own, not a list of the player's
    EXPECT_EQ(playing(p), "stand 0-79 @30 blend 0");
    ObjectProperties props = *p.get_properties();
    EXPECT_EQ(props.visual, "mesh");
    EXPECT_EQ(props.mesh, "character.b3d");
    EXPECT_EQ(props.textures, Textures{"character.png"});
    EXPECT_EQ(props.visual_size, Vec3(1, 1, 1));
    EXPECT_EQ(props.collisionbox, (Box{-0.3, 0.0, -0.3, 0.3, 1.7, 0.3}));
    EXPECT_EQ(props.stepheight, 0.6);
    EXPECT_EQ(props.eye_height, 1.47);
    const LocalAnimation& local = p.player()->get_local_animation();
    EXPECT_EQ(local, (LocalAnimation{{0, 79}, {168, 187}, {189, 198}, {200, 219}, 30}));
    ASSERT_TRUE(api.player_attached.count("ann"));
    EXPECT_FALSE(api.player_attached.at("ann"));
}

// Each row starts from a player standing still, holds the keys for one step.
TEST_F(PlayerApiTest, StepHookChoosesTheAnimationFromKeysAndHealth) {
    struct Case {
        const char* what;
        PlayerControls keys;
        int hp;
        const char* expect;
    };
    // Sneak halves 30 to 15 in the walking and digging rows, where the animation name changes and
    // the new speed is taken. The dead row stays at 30 because "lay" is asked for without a speed.
    // Jump and aux1 take no part in the choice.
    const Case cases[] = {
        {"nothing held", {}, 20, "stand 0-79 @30 blend 0"},
        {"forward", {.up = true}, 20, "walk 168-187 @30 blend 0"},
        {"sideways", {.left = true}, 20, "walk 168-187 @30 blend 0"},
        {"back, sneaking", {.down = true, .sneak = true}, 20, "walk 168-187 @15 blend 0"},
        {"walking and digging", {.right = true, .dig = true}, 20, "walk_mine 200-219 @30 blend 0"},
        {"standing and placing", {.place = true}, 20, "mine 189-198 @30 blend 0"},
        {"digging while sneaking", {.sneak = true, .dig = true}, 20, "mine 189-198 @15 blend 0"},
        {"dead, walking", {.up = true, .sneak = true, .dig = true}, 0, "lay 162-166 @30 blend 0"},
        {"jump and aux1 alone", {.jump = true, .aux1 = true}, 20, "stand 0-79 @30 blend 0"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A new player for each row, p0 to p8, so no row starts with the animation or sneak state
        // of the one before.
        ObjectRef p = join("p" + std::to_string(n++));
        if (c.hp == 0) p.set_hp(0);
        hold(p, c.keys);
        g.step(0.1);
        EXPECT_EQ(playing(p), c.expect) << c.what;
    }
}

TEST_F(PlayerApiTest, SneakRestartsTheWalkButNotTheStand) {
    ObjectRef p = join("ann");
    hold(p, {.up = true});
    g.step(0.1);
    EXPECT_EQ(playing(p), "walk 168-187 @30 blend 0");
    hold(p, {.up = true, .sneak = true});
    g.step(0.1);
    EXPECT_EQ(playing(p), "walk 168-187 @15 blend 0");
    // A second step with the same keys: the stored sneak state now matches, so nothing restarts.
    g.step(0.1);
    EXPECT_EQ(playing(p), "walk 168-187 @15 blend 0");
    hold(p, {.up = true});
    g.step(0.1);
    EXPECT_EQ(playing(p), "walk 168-187 @30 blend 0");

    // Standing: the sneak key changes nothing until the animation does.
    hold(p, {});
    g.step(0.1);
    EXPECT_EQ(playing(p), "stand 0-79 @30 blend 0");
    hold(p, {.sneak = true});
    g.step(0.1);
    EXPECT_EQ(playing(p), "stand 0-79 @30 blend 0");
    // The name changes from "stand" to "mine", so the halved speed gets through without a restart.
    hold(p, {.sneak = true, .place = true});
    g.step(0.1);
    EXPECT_EQ(playing(p), "mine 189-198 @15 blend 0");
}

TEST_F(PlayerApiTest, AttachedPlayerKeepsItsAnimationAndTakesNoKnockback) {
    ObjectRef p = join("ann");
    ObjectRef bob = join("bob");
    KnockbackFn& knockback = g.server().routines().calculate_knockback();
    ToolCapabilities fists;
    fists.damage_groups["fleshy"] = 4;
    const Vec3 dir{0, 0, 1};
    const double free = knockback(p, bob, 1.0, fists, dir, 2, 4);
    EXPECT_EQ(free, ObjectTable::default_knockback(p, bob, 1.0, fists, dir, 2, 4));
    EXPECT_GT(free, 0);

    api.player_attached["ann"] = true;
    // An explicit call still works on an attached player; the mark holds back the step hook, not
    // set_animation.
    api.set_animation(p, "sit", 30);
    hold(p, {.up = true, .dig = true});
    g.step(0.1);
    EXPECT_EQ(playing(p), "sit 81-160 @30 blend 0");
    EXPECT_EQ(knockback(p, bob, 1.0, fists, dir, 2, 4), 0);
    // The roles are swapped: an attached hitter still causes full knockback.
    EXPECT_EQ(knockback(bob, p, 1.0, fists, dir, 2, 4), free);
    // Zero is passed on as a real speed and isn't replaced by the model's 30.
    api.set_animation(p, "lay", 0);
    g.step(0.1);
    EXPECT_EQ(playing(p), "lay 162-166 @0 blend 0");

    // The keys are still held, so the first step without the mark goes straight to walking and
    // digging.
    api.player_attached["ann"] = false;
    g.step(0.1);
    EXPECT_EQ(playing(p), "walk_mine 200-219 @30 blend 0");
    EXPECT_EQ(knockback(p, bob, 1.0, fists, dir, 2, 4), free);
}

TEST_F(PlayerApiTest, SetAnimationIgnoresTheSameNameAndNamesTheModelLacks) {
    ObjectRef p = join("ann");
    api.set_animation(p, "walk", 30);
    api.set_animation(p, "walk", 60);
    EXPECT_EQ(playing(p), "walk 168-187 @30 blend 0");
    api.set_animation(p, "dance", 30);
    EXPECT_EQ(playing(p), "walk 168-187 @30 blend 0");

    // Without a speed: the model's, and without that the platform's own.
    api.set_animation(p, "mine", std::nullopt);
    EXPECT_EQ(playing(p), "mine 189-198 @30 blend 0");
    // This model leaves animation_speed absent, so "wave" reaches the object without a speed and
    // plays at 15, while the step hook passes its own fallback of 30.
    ModelDef slow;
    slow.animations = {{"stand", {1, 2}}, {"wave", {3, 9}}};
    api.register_model("slow.b3d", slow);
    api.set_model(p, "slow.b3d");
    api.set_animation(p, "wave", std::nullopt);
    EXPECT_EQ(playing(p), "wave 3-9 @15 blend 0");
    // The step hook falls back on 30.
    g.step(0.1);
    EXPECT_EQ(playing(p), "stand 1-2 @30 blend 0");
}

TEST_F(PlayerApiTest, SetModelLeavesTheCurrentModelAloneAndReappliesTheSprite) {
    ObjectRef p = join("ann");
    // Edits the properties behind the package's back. They survive the next set_model because the
    // recorded name is already "character.b3d".
    ObjectProperties changed = *p.get_properties();
    changed.textures = {"painted.png"};
    changed.eye_height = 1.2;
    p.set_properties(changed);
    api.set_model(p, "character.b3d");
    EXPECT_EQ(*p.get_properties(), changed);

    api.set_model(p, "nosuch.b3d");
    ObjectProperties sprite = *p.get_properties();
    EXPECT_EQ(sprite.visual, "upright_sprite");
    EXPECT_EQ(sprite.textures, (Textures{"player.png", "player_back.png"}));
    EXPECT_EQ(sprite.visual_size, Vec3(1, 2, 1));
    EXPECT_EQ(sprite.collisionbox, (Box{-0.3, 0.0, -0.3, 0.3, 1.75, 0.3}));
    EXPECT_EQ(sprite.stepheight, 0.6);
    EXPECT_EQ(sprite.eye_height, 1.625);
    EXPECT_EQ(api.get_animation(p).model, "nosuch.b3d");
    // Nothing animates a sprite.
    api.set_animation(p, "sit", 30);
    // The recorded model has no definition, so set_animation returns before touching the record,
    // and "stand" from the earlier model remains.
    EXPECT_EQ(api.get_animation(p).animation, "stand");

    // The sprite has no early return for an equal name, so the eye height goes from 1.0 back to
    // 1.625.
    changed = sprite;
    changed.eye_height = 1.0;
    p.set_properties(changed);
    api.set_model(p, "nosuch.b3d");
    EXPECT_EQ(*p.get_properties(), sprite);

    // Back to a registered model: its looks, with the player's own textures once recorded.
    api.set_textures(p, Textures{"skin.png", "armour.png"});
    api.set_model(p, "character.b3d");
    ObjectProperties props = *p.get_properties();
    EXPECT_EQ(props.visual, "mesh");
    EXPECT_EQ(props.textures, (Textures{"skin.png", "armour.png"}));
    EXPECT_EQ(props.eye_height, 1.47);
}

TEST_F(PlayerApiTest, SetTexturesWithoutAListRestoresTheModelsOwn) {
    ObjectRef p = join("ann");
    api.set_textures(p, Textures{"skin.png"});
    EXPECT_EQ(p.get_properties()->textures, Textures{"skin.png"});
    EXPECT_EQ(api.get_animation(p).textures, Textures{"skin.png"});
    api.set_textures(p, std::nullopt);
    EXPECT_EQ(p.get_properties()->textures, Textures{"character.png"});
    // The restored list is recorded as the player's own, whereas after a plain join the record
    // holds none.
    EXPECT_EQ(api.get_animation(p).textures, Textures{"character.png"});

    // A model without textures of its own: an absent list changes nothing.
    ModelDef bare;
    bare.animations = {{"stand", {0, 1}}};
    api.register_model("bare.b3d", bare);
    api.set_model(p, "bare.b3d");
    api.set_textures(p, std::nullopt);
    // set_model carried over the recorded character.png, and the absent list then finds nothing in
    // the model to replace it with.
    EXPECT_EQ(p.get_properties()->textures, Textures{"character.png"});
}

TEST_F(PlayerApiTest, RegisterModelReplacesAnEarlierDefinition) {
    ModelDef big;
    big.visual_size = {2, 2, 2};
    big.animations = {{"stand", {5, 6}}};
    api.register_model("character.b3d", big);
    ObjectRef p = join("ann");
    EXPECT_EQ(p.get_properties()->visual_size, Vec3(2, 2, 2));
    // The new definition replaces the old one whole, including its speed of 30, so "stand" starts
    // without a speed and shows 15.
    EXPECT_EQ(playing(p), "stand 5-6 @15 blend 0");
    EXPECT_EQ(api.registered_models.size(), 1u);
}

TEST_F(PlayerApiTest, LeavingForgetsTheModelButAReturnIsUnattachedAgain) {
    ObjectRef p = join("ann");
    api.player_attached["ann"] = true;
    g.leave("ann");
    AnimationInfo gone = api.get_animation(p);
    EXPECT_FALSE(gone.model);
    EXPECT_FALSE(gone.animation);
    // Leaving drops the model record but not the mark; the join below is what resets it.
    EXPECT_TRUE(api.player_attached.at("ann"));
    ObjectRef back = join("ann");
    EXPECT_FALSE(api.player_attached.at("ann"));
    EXPECT_EQ(playing(back), "stand 0-79 @30 blend 0");
}

}  // namespace
}  // namespace tessera::player_api
