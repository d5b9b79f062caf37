/*
 * Runs the creature set inside small test games and checks what it registers, how its
 * configuration is filled and how its creatures behave. The tests build their own games with just
 * the packages they need, so no state passes between them. Some only read the registries after
 * loading; others place a player and a creature on an arena, act through clicks, arrows or steps,
 * and read the creature's fields back. The configuration test loads every package, since it looks
 * up names that belong to others.
 */
#include <gtest/gtest.h>

#include "engine/content/craft.h"
#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/env/env.h"
#include "engine/ui/screens.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "engine/objects/object_table.h"
#include "engine/objects/player.h"
#include "mods/MOB/mobs/mob.h"
#include "mods/MOB/mobs/mobs.h"
#include "mods/MOB/mobs_zq/mobs_zq.h"
#include "mods/tzo_fishing/tzo_fishing.h"
#include "tests/support/test_game.h"

namespace tessera::mobs_zq {
namespace {

// Covers both ends of the item table: names that are looked up from elsewhere, and the link from a
// raw meat to its cooked form.
TEST(MobsZq, ItemsOtherPackagesNameExistAndMeatsCook) {
    TestGame g({.packages = {"mobs_zq"}});
    const Registry& reg = g.server().registry();
    for (const char* name : {"mobs_zq:feather", "mobs_zq:bone", "mobs_zq:bowl",
                             "mobs_zq:rotten_flesh", "mobs_zq:totem", "mobs_zq:milk_bucket"})
        EXPECT_TRUE(reg.find_item(name)) << name;
    const MobsZq& zq = g.game().get<MobsZq>();
    EXPECT_EQ(zq.items.at("milk"), "mobs_zq:milk_bucket");
    EXPECT_EQ(zq.items.at("feather"), "mobs_zq:feather");
    // The set's own items of the map are all registered by the set itself.
    for (const auto& [role, item] : zq.items)
        if (item.rfind("mobs_zq:", 0) == 0) {
            // The role is printed on failure, because the item name alone would not tell which
            // entry of the map is wrong.
            EXPECT_TRUE(reg.find_item(item)) << role;
        }
    EXPECT_EQ(g.cook("mobs_zq:chicken_raw").item.name(), "mobs_zq:chicken_cooked");
    // The feather's row names no cooked form, so no recipe may match it.
    EXPECT_FALSE(g.cook("mobs_zq:feather").matched());
}

TEST(MobsZq, TheSetHasAKindForEachRole) {
    // Only the set is named, yet the creature framework is present too, as the next line fetches
    // it.
    TestGame g({.packages = {"mobs_zq"}});
    const mobs::Mobs& m = g.game().get<mobs::Mobs>();
    struct Row {
        const char* name;
        const char* type;
        const char* attack_type;  // "" : none
    };
    const Row rows[] = {{"mobs_zq:chicken", "animal", ""},   {"mobs_zq:sheep", "animal", ""},
                        {"mobs_zq:horse", "animal", ""},     {"mobs_zq:ghoul", "monster", "dogfight"},
                        {"mobs_zq:archer", "monster", "dogshoot"},
                        {"mobs_zq:bomber", "monster", "explode"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const mobs::MobKind* k = m.kind(r.name);
        // Stops the test here for a missing kind, since the lines below read through the pointer.
        ASSERT_TRUE(k);
        EXPECT_EQ(k->fields.get("type").as_string(), r.type);
        // For the animals the field has to read as an empty string.
        EXPECT_EQ(k->fields.get("attack_type").as_string(), r.attack_type);
        // A kind lives in two places: the framework's own table, checked above, and the engine's
        // entity registry, checked here.
        EXPECT_TRUE(g.server().registry().find_entity(r.name));
    }
    // Compared as a number: the ghoul's setting is a level and not a plain on or off.
    EXPECT_EQ(m.kind("mobs_zq:ghoul")->fields.get("pathfinding").as_number(), 2);
    EXPECT_TRUE(m.kind("mobs_zq:sheep")->fields.has("replace_what"));
}

// Fires arrows by hand at a player, at the archer itself and at a sheep, and tells a hit from a
// miss by whether the arrow is still there afterwards.
TEST(MobsZq, TheArchersArrowWoundsPlayersThroughTheirPunchHandlersAndCreaturesThroughTheirs) {
    TestGame g({.packages = {"default", "mobs_zq"}});
    Server& s = g.server();
    const ObjectRef ann = g.arena("default:stone", 4, "ann").player;
    std::vector<std::string> punches;
    // Writes each punch down as one line of text, so that a single comparison checks the hitter,
    // the time since the last punch, the number of damage groups and the damage.
    s.objects().register_on_punchplayer([&](const ObjectRef&, const ObjectRef& hitter, double tflp,
                                            const ToolCapabilities& caps, Vec3, int damage) {
        punches.push_back(hitter.get_entity_name() + " " + std::to_string(tflp) + " " +
                          std::to_string(caps.damage_groups.size()) + " " +
                          std::to_string(damage));
        // With false returned the damage still lands, which the health check below relies on.
        return false;
    });
    const ObjectRef archer = s.objects().add_entity({3, 0, 0}, "mobs_zq:archer");
    // Places an arrow already on its target, marks it as the archer's and runs one step of 0.05 s
    // directly, so the outcome does not depend on flight or on the game's own stepping.
    auto fire = [&](Vec3 at) {
        const ObjectRef a = s.objects().add_entity(at, "mobs_zq:arrow_entity");
        auto* arrow = dynamic_cast<mobs::MobArrow*>(a.entity());
        arrow->switch_ = 1;
        // Ties the arrow to its shooter; the archer is passed over because of this mark.
        arrow->owner_id = mobs::object_identity(archer);
        arrow->arrow_step(0.05);
        return a;
    };
    EXPECT_FALSE(fire({0, 0, 0}).is_valid());
    // The time reads 1.000000 because std::to_string prints six decimals; then come one damage
    // group and 2 points of damage.
    EXPECT_EQ(punches, std::vector<std::string>{"mobs_zq:arrow_entity 1.000000 1 2"});
    EXPECT_EQ(ann.get_hp(), 18);
    // The archer that fired it is passed over; a sheep is hit through its own punch handling.
    ann.set_pos({0, -0.5, -3});
    // The player now stands more than 4 blocks from both of the shots below, so she cannot be what
    // they hit.
    const ObjectRef sheep = s.objects().add_entity({0, 0, 3}, "mobs_zq:sheep");
    // This arrow sits on the archer and survives the step.
    EXPECT_TRUE(fire({3, 0.5, 0}).is_valid());
    EXPECT_FALSE(fire({0, 0.5, 3}).is_valid());
    auto* m = dynamic_cast<mobs::Mob*>(sheep.entity());
    EXPECT_EQ(m->health(), 6);
    // The wound also changes the sheep's behaviour: it flees.
    EXPECT_EQ(m->text("state"), "runaway");
}

// Looks up, for six kinds, the plain egg, the tamed one and the spawn rule.
TEST(MobsZq, EveryKindHasItsEggsAndItsRuleAnimalsByDayMonstersByNight) {
    TestGame g({.packages = {"default", "farming", "mobs_zq"}});
    const Registry& reg = g.server().registry();
    for (const char* kind : {"mobs_zq:chicken", "mobs_zq:sheep", "mobs_zq:horse",
                             "mobs_zq:ghoul", "mobs_zq:archer", "mobs_zq:bomber"}) {
        SCOPED_TRACE(kind);
        ASSERT_TRUE(reg.find_item(kind));
        // The egg item carries the creature's own name, so the item and the entity are told apart
        // by the registry asked.
        EXPECT_EQ(reg.find_item(kind)->group("spawn_egg"), 1);
        // The egg of a tamed creature has the same name with "_set" added, as in
        // "mobs_zq:sheep_set".
        ASSERT_TRUE(reg.find_item(std::string(kind) + "_set"));
        bool found = false;
        // A spawn rule is an ordinary periodic action among those of the other packages, so it is
        // found by its label, such as "mobs_zq:sheep spawning".
        for (const PeriodicAction& a : g.server().env().abms())
            if (a.label == std::string(kind) + " spawning") found = true;
        EXPECT_TRUE(found);
    }
    EXPECT_EQ(reg.find_item("mobs_zq:chicken_set")->description, "Chicken (Tamed)");
}

// Goes through the right clicks on one sheep with a different thing in hand each time: food, a
// name tag, then nothing.
TEST(MobsZq, AnAnimalIsFedTamedNamedAndCaughtByItsOwner) {
    TestGame g({.packages = {"default", "farming", "mobs_zq"}});
    ObjectRef ann = g.arena("default:stone", 4, "ann").player;
    const ObjectRef sheep = g.server().objects().add_entity({1, 0, 1}, "mobs_zq:sheep");
    auto* mob = dynamic_cast<mobs::Mob*>(sheep.entity());
    ASSERT_NE(mob, nullptr);
    ann.get_inventory()->set_stack("main", 0, ItemStack("farming:wheat", 8));
    // Eight clicks for eight wheat: each uses up one, so the hand is empty when the sheep is tame.
    for (int i = 0; i < 8; ++i) sheep.right_click(ann);
    EXPECT_TRUE(mob->flag("tamed"));
    EXPECT_EQ(mob->text("owner"), "ann");
    EXPECT_TRUE(ann.get_wielded_item().empty());
    ann.get_inventory()->set_stack("main", 0, ItemStack("mobs:nametag"));
    sheep.right_click(ann);
    // Makes sure that a screen is open before its name is read.
    ASSERT_NE(g.server().screens().shown("ann"), nullptr);
    EXPECT_EQ(g.server().screens().shown("ann")->name, "mobs_nametag");
    // A bare hand never catches a sheep (a chance of 0): it stays.
    ann.get_inventory()->set_stack("main", 0, ItemStack());
    sheep.right_click(ann);
    EXPECT_TRUE(sheep.is_valid());
}

// Calls the teleport function directly instead of through the creature's step, so the time passed
// to it is exact and each change of the timer can be followed.
TEST(MobsZq, TheOwnerTeleportBringsAFarCreatureBesideItsOwner) {
    TestGame g({.packages = {"default", "mobs_zq"}});
    ObjectRef ann = g.arena("default:stone", 4, "ann").player;
    MobsZq& zq = g.game().get<MobsZq>();
    auto teleport = zq.make_owner_teleport_function();
    // One block under the sheep's starting place, which is 20 blocks out and so beyond the default
    // distance of 12.
    g.fill({20, -1, 0}, {20, -1, 0}, "default:stone");
    const ObjectRef sheep = g.server().objects().add_entity({20, 0, 0}, "mobs_zq:sheep");
    auto* mob = dynamic_cast<mobs::Mob*>(sheep.entity());
    ASSERT_NE(mob, nullptr);
    // Without an owner nothing happens, not even the timer.
    EXPECT_TRUE(teleport(*mob, 10));
    EXPECT_TRUE(mob->get("_teleport_timer").is_nil());
    mob->set("owner", "ann");
    // The first call only sets the timer; then every 4 s.
    teleport(*mob, 10);
    // The 10 s passed in are not subtracted: the first call starts the countdown at the full 4.
    EXPECT_EQ(mob->num("_teleport_timer"), 4);
    // Leaves 0.1 s, so no search is made yet.
    teleport(*mob, 3.9);
    EXPECT_NEAR(sheep.get_pos()->x, 20, 1e-9);
    // Ordered to sit: it stays.
    mob->set("order", "sit");
    // The order is tested before the timer, so this second is not counted and 0.1 s still remains.
    teleport(*mob, 1);
    EXPECT_NEAR(sheep.get_pos()->x, 20, 1e-9);
    mob->set("order", "");
    // A spot of the 5 x 5 square at her height over solid ground; walls fill all but one.
    g.fill({-2, 0, -2}, {2, 0, 2}, "default:stone");
    // Opens the cell at offset 1, -1 only, which makes the random choice certain.
    g.fill({1, 0, -1}, {1, 0, -1}, "air");
    // Takes the timer from 0.1 to -0.9: the search runs.
    teleport(*mob, 1);
    EXPECT_EQ(mob->num("_teleport_timer"), 4);
    const Vec3 at = *sheep.get_pos();
    const Vec3 her = *ann.get_pos();
    // The creature keeps the owner's own fraction of a block and is shifted by whole blocks.
    EXPECT_NEAR(at.x, her.x + 1, 1e-9);
    EXPECT_NEAR(at.z, her.z - 1, 1e-9);
    // No free spot: it stays; an owner not connected: nothing.
    g.fill({1, 0, -1}, {1, 0, -1}, "default:stone");
    sheep.set_pos({20, 0, 0});
    // Exactly 4 s brings the timer to 0, which already counts as run out, so the search is really
    // made and finds every cell walled.
    teleport(*mob, 4);
    EXPECT_NEAR(sheep.get_pos()->x, 20, 1e-9);
    // Opens the cell again, so that only the owner's absence can keep the sheep away.
    g.fill({1, 0, -1}, {1, 0, -1}, "air");
    g.leave("ann");
    teleport(*mob, 4);
    EXPECT_NEAR(sheep.get_pos()->x, 20, 1e-9);
}

// Names the configuration gives that no package of this game registers (of packages not in
// this game, or items this game's packages do not make).
bool known_absent(const std::string& name) {
    // A prefix covers all names of a package that is absent as a whole.
    for (const char* prefix : {"ethereal:", "tzo_core:", "tzo_end:", "tzo_nether:", "tzo_portals:",
                               "mg_villages:", "nether:", "farming_plus:", "tzo_bows:"})
        if (name.rfind(prefix, 0) == 0) return true;
    // These two are listed singly, since other names with the same prefix must still be found.
    return name == "farming:potato" || name == "farming:cookie";
}

// Guards the hand-written configuration tables against gaps and misspelt names: each name must be
// known to the game or be on the list of expected absences.
TEST(MobsZqConfig, TheMapsHoldNamesWithoutHolesAndKnownOnes) {
    TestGame g({.all_packages = true});
    const MobsZq& zq = g.game().get<MobsZq>();
    const Registry& reg = g.server().registry();
    EXPECT_TRUE(zq.create_monster_egg_nodes);
    // 86 roles and the empty disc list: the set's 87 keys.
    EXPECT_EQ(zq.items.size() + 1, 87u);
    EXPECT_TRUE(zq.music_discs.empty());
    EXPECT_FALSE(zq.items.count("wool_light_blue"));
    for (const auto& [role, item] : zq.items) {
        // A colon shows that the entry is a full item name with its package.
        EXPECT_NE(item.find(':'), std::string::npos) << role;
        EXPECT_TRUE(reg.is_known(item) || known_absent(item)) << role << " " << item;
    }
    // Shared by the food and spawn lists. `what` tells in a failure which list was being read.
    auto check_list = [&](const std::string& what, const std::vector<std::string>& list) {
        EXPECT_FALSE(list.empty()) << what;
        for (const std::string& n : list) {
            EXPECT_FALSE(n.empty()) << what;
            // A "group:" entry stands for whichever blocks are in the group and is not a
            // registered name itself.
            if (n.rfind("group:", 0) == 0) continue;
            EXPECT_TRUE(reg.is_known(n) || known_absent(n)) << what << " " << n;
        }
    };
    for (const auto& [animal, food] : zq.follow) check_list("follow " + animal, food);
    EXPECT_EQ(zq.spawn.size(), 15u);
    for (const auto& [place, nodes] : zq.spawn) check_list("spawn " + place, nodes);
    // Rows that matter: the ocelot's order, the rabbit's missing stage, the nether lists.
    const std::vector<std::string>& ocelot = zq.follow.at("ocelot");
    // The size is settled first, because the order checks below index into the list.
    ASSERT_EQ(ocelot.size(), 7u);
    EXPECT_EQ(ocelot.front(), "tzo_fishing:fish_raw");
    EXPECT_EQ(ocelot[3], "tzo_fishing:pufferfish_raw");
    EXPECT_EQ(ocelot.back(), "mobs_zq:chicken_raw");
    const auto& rabbit = zq.replace.at("rabbit");
    EXPECT_EQ(rabbit.size(), 15u);
    for (const auto& r : rabbit) EXPECT_NE(r.what, "farming_plus:carrot_7");
    EXPECT_EQ(rabbit[7].what, "farming:carrot_1");
    EXPECT_EQ(rabbit[7].with, "air");
    const auto& sheep = zq.replace.at("sheep");
    ASSERT_EQ(sheep.size(), 6u);
    // The other sheep rows are not pinned here; this one grazes one block below the creature's
    // position.
    EXPECT_EQ(sheep[0].offset, -1);
    EXPECT_EQ(zq.spawn.at("nether").front(), "tzo_nether:netherrack");
    EXPECT_EQ(zq.misc.shears_wear, 276);
    EXPECT_EQ(zq.spawn_height.at("nether_min"), -3369);
    // The fishing table gets its six fish.
    const auto& fish = g.game().get<tzo_fishing::TzoFishing>().items;
    // Checked before use, as the table is reached through something that can be empty.
    ASSERT_TRUE(fish);
    EXPECT_EQ(fish->size(), 6u);
    EXPECT_EQ(fish->at("salmon_cooked"), "tzo_fishing:salmon_cooked");
}

// Builds a new game for each level, because the configuration is written once while the set loads
// and would not follow a later change.
TEST(MobsZqConfig, TheWaterHeightFollowsTheWaterLevel) {
    for (const char* level : {"1", "-4"}) {
        TestGame g({.packages = {"mobs_zq"}, .settings = {{"water_level", level}}});
        EXPECT_EQ(g.game().get<MobsZq>().spawn_height.at("water"), std::stod(level));
    }
}

// Follows the kitten from its registrations to a live one, checking that the values given to the
// framework arrive.
TEST(MobsZq, TheKittenItsEggAndItsRule) {
    TestGame g({.packages = {"default", "mobs_zq"}});
    const Registry& reg = g.server().registry();
    ASSERT_TRUE(reg.find_entity("mobs_zq:kitten"));
    ASSERT_TRUE(reg.find_item("mobs_zq:kitten"));
    EXPECT_EQ(reg.find_item("mobs_zq:kitten")->description, "Kitten");
    // The river water texture is masked to the egg's outline and laid over the plain egg.
    EXPECT_EQ(reg.find_item("mobs_zq:kitten")->inventory_image,
              "mobs_chicken_egg.png^(default_river_water.png^[mask:mobs_chicken_egg_overlay.png)");
    const PeriodicAction* rule = nullptr;
    for (const PeriodicAction& a : g.server().env().abms())
        if (a.label == "mobs_zq:kitten spawning") rule = &a;
    // The pointer stays null if no label matched, so the test stops before reading through it.
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->chance, 3000);
    // The kitten's registration passes no interval; the 30 comes from the framework.
    EXPECT_EQ(rule->interval, 30);
    EXPECT_EQ(rule->nodenames.size(), 4u);
    EXPECT_EQ(g.game().get<mobs::Mobs>().spawning_mobs["mobs_zq:kitten"].get("aoc").as_number(), 1);
    g.arena("default:stone", 4, "ann");
    const ObjectRef kitten = g.server().objects().add_entity({1, 0, 1}, "mobs_zq:kitten");
    auto* mob = dynamic_cast<mobs::Mob*>(kitten.entity());
    ASSERT_NE(mob, nullptr);
    EXPECT_EQ(kitten.properties()->visual_size.x, 0.5);
    // Health is only bounded here, by the kitten's minimum of 5 and maximum of 10.
    EXPECT_TRUE(mob->health() >= 5 && mob->health() <= 10);
}

// Mounts, rides and dismounts through the same right click; what differs is the saddle in hand and
// whether a rider is already seated.
TEST(MobsZq, TheHorseIsRiddenWithTheSaddle) {
    TestGame g({.packages = {"mobs_zq"}});
    // The floor is larger than in the other tests because the ride needs room: 1.5 s at a speed of
    // up to 7 is as much as 10.5 blocks.
    const ObjectRef ann = g.arena("default:stone", 16, "ann").player;
    const ObjectRef horse = g.server().objects().add_entity({0, 0, 2}, "mobs_zq:horse");
    auto* h = dynamic_cast<mobs::Mob*>(horse.entity());
    ASSERT_TRUE(h);
    // Empty-handed: no seat.
    horse.right_click(ann);
    EXPECT_FALSE(h->driver.is_valid());
    ann.get_inventory()->add_item("main", ItemStack("mobs:saddle"));
    horse.right_click(ann);
    EXPECT_EQ(h->driver, ann);
    // The seat is recorded on both sides: the horse knows its driver, and the player is attached.
    ASSERT_TRUE(ann.get_attach());
    // Ridden, it goes where the rider looks while forward is held, and no further than its
    // forward limit.
    ann.set_look_horizontal(0);
    PlayerControls up;
    up.up = true;
    ann.player()->set_player_control(up);
    const Vec3 start = *horse.get_pos();
    // 30 steps of 0.05 s, 1.5 s in all, with the forward key held throughout.
    g.step(0.05, 30);
    const Vec3 vel = *horse.get_velocity();
    EXPECT_GT(horse.get_pos()->z - start.z, 5);
    // A look angle of 0 points along +z, so the horse must not drift sideways.
    EXPECT_NEAR(horse.get_pos()->x, start.x, 1e-6);
    // The speed must have built up past 5 but stay at or under the limit of 7.
    EXPECT_LE(vel.z, 7.0);
    EXPECT_GT(vel.z, 5.0);
    // The second click sets the rider down.
    horse.right_click(ann);
    EXPECT_FALSE(h->driver.is_valid());
    EXPECT_FALSE(ann.get_attach());
}

}  // namespace
}  // namespace tessera::mobs_zq
