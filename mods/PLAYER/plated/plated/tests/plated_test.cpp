// The armour framework: state, recomputation, equipment, the armour inventory and persistence.
#include "mods/PLAYER/plated/plated/plated.h"

#include <gtest/gtest.h>

#include "engine/content/inventory.h"
#include "engine/content/item_stack.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/objects/player.h"
#include "engine/server/player_actions.h"
#include "engine/server/players.h"
#include "engine/server/server.h"
#include "engine/ui/screens.h"
#include "engine/world/detached.h"
#include "engine/world/world.h"
#include "tests/support/test_game.h"

namespace tessera::plated {
namespace {

using Conf = std::vector<std::pair<std::string, std::string>>;

// Drives the armour framework through a real game with one player, "p", and compares the results
// in every place they reach: the stored state, the player's armour groups and physics, the
// textures, the armour list and the player's record. Putting a piece on recomputes the state at
// once, whereas setting up a joined player and handing back a removed piece wait for the next game
// step. That is why so many tests call g.step after a join or an unequip, and some look both
// before and after it. Leaving and joining again takes the pieces through their serialised form.
const std::vector<std::string> PACKAGES = {"player_api", "default", "plated"};

// The base of most tests here: a game with "p" joined and the armour initialised. Settings can
// only be given at construction, so a test that needs others derives its own fixture, as
// FourPlaceSets does.
struct Armour : ::testing::Test {
    explicit Armour(Conf settings = {})
        : g({.packages = PACKAGES, .mg_name = "singlenode", .settings = std::move(settings)}) {
        g.server().log().set_capture(true);
        player = g.arena("default:stone", 2, "p").player;
        g.step(0.05);  // the initialisation's delayed call
    }
    Plated& armor() { return g.game().get<Plated>(); }
    // Looks the list up anew on each call, because the player may have left and joined in between.
    // It needs a player who is in the game and initialised, as the result of the search is used
    // unchecked.
    Inventory& list() { return g.server().world().detached().find("p_armor")->inventory(); }
    // Equips each item as the piece's secondary use does.
    void wear(std::initializer_list<const char*> items) {
        for (const char* item : items) {
            // An empty rest means the piece was taken. That also holds when it replaces another
            // one, since the old piece is not returned here but goes to the main list later.
            ItemStack rest = armor().equip(player, ItemStack(item));
            EXPECT_TRUE(rest.empty()) << item;
        }
    }
    int rating(const char* kind) { return player.get_armor_groups()[kind]; }
    // Declared before player, so the game is built first and destroyed last.
    TestGame g;
    ObjectRef player;
};

TEST_F(Armour, ReadingAStateThatWasNeverMadeCreatesNothing) {
    const ArmorState& s = armor().def("nobody");
    EXPECT_EQ(s.init_time, 0);
    // Every number reads 0, also for a damage kind nobody registered.
    for (double v : {s.level, s.heal, s.state, s.count, s.group("fleshy"), s.group("any")})
        EXPECT_EQ(v, 0);
    EXPECT_EQ(armor().textures("nobody").preview, "blank.png");
    EXPECT_EQ(armor().find_def("nobody"), nullptr);
    EXPECT_EQ(armor().find_textures("nobody"), nullptr);
    // The joined player's state exists after the first step, also within the world's first
    // second, whose whole seconds read 0.
    EXPECT_EQ(armor().def("p").init_time, 1);
    EXPECT_EQ(armor().def("p").speed, 1);
    // 100 is the full rating without armour; pieces lower it.
    EXPECT_EQ(rating("fleshy"), 100);
}

TEST_F(Armour, SteelSetEndToEnd) {
    wear({"plated:helmet_steel", "plated:chestplate_steel", "plated:leggings_steel",
          "plated:boots_steel"});
    const ArmorState& s = armor().def("p");
    // The rating is what remains of the base: 100 - 50 = 50.
    EXPECT_EQ(s.level, 50);
    EXPECT_EQ(s.count, 4);
    EXPECT_EQ(rating("fleshy"), 50);
    EXPECT_DOUBLE_EQ(s.speed, 0.91);
    EXPECT_DOUBLE_EQ(s.gravity, 1.09);
    // The computed factors must also arrive at the player, not just in the state. Steel has no
    // effect on the jump, which stays at 1.
    const PhysicsOverride& physics = player.player()->get_physics_override();
    EXPECT_DOUBLE_EQ(physics.speed, 0.91);
    EXPECT_DOUBLE_EQ(physics.gravity, 1.09);
    EXPECT_EQ(physics.jump, 1);
    EXPECT_EQ(armor().textures("p").armor,
              "plated_trans.png^plated_helmet_steel.png^plated_chestplate_steel.png^"
              "plated_leggings_steel.png^plated_boots_steel.png");
    EXPECT_EQ(armor().textures("p").preview,
              "character_preview.png^plated_helmet_steel_preview.png^"
              "plated_chestplate_steel_preview.png^plated_leggings_steel_preview.png^"
              "plated_boots_steel_preview.png");
    // The default set places include a shield nobody wears: no bonus.
    EXPECT_EQ(armor().config.set_elements.size(), 5u);
}

// Leaves the shield out of the set, so four pieces can complete it. The spaces at the ends and the
// double one between names must not produce empty places.
struct FourPlaceSets : Armour {
    FourPlaceSets() : Armour({{"armor_set_elements", "  head torso  legs feet "}}) {}
};

TEST_F(FourPlaceSets, OneMaterialOnEveryPlaceEarnsTheBonus) {
    wear({"plated:helmet_steel", "plated:chestplate_steel", "plated:leggings_steel",
          "plated:boots_bronze"});
    // Four places are covered but the boots are of another material, so the plain sum of 50
    // stands.
    EXPECT_EQ(armor().def("p").level, 50);
    // The steel boots replace the bronze ones and complete the set. The sum is again 50, and the
    // set multiplier of 1.1 raises it to 55, leaving a rating of 100 - 55 = 45.
    armor().equip(player, ItemStack("plated:boots_steel"));
    EXPECT_DOUBLE_EQ(armor().def("p").level, 55);
    EXPECT_EQ(rating("fleshy"), 45);
    // The sum of factors is not exactly 55; the page shows it as 55 all the same.
    const std::string page = armor().get_armor_uidesc("p", false);
    EXPECT_NE(page.find("label[5,1;Level: 55]"), std::string::npos) << page;
    EXPECT_NE(page.find("label[5,1.5;Heal: 0]"), std::string::npos) << page;
}

TEST_F(Armour, AdminPiecesStoreTheirWholeLevelAndTakeEveryRating) {
    wear({"plated:helmet_admin", "plated:chestplate_admin", "plated:leggings_admin",
          "plated:boots_admin"});
    // The state keeps the uncapped sum, 100 for each of the four pieces, while the rating stops at
    // 0 instead of going down to -300.
    EXPECT_EQ(armor().def("p").level, 400);
    EXPECT_EQ(armor().def("p").heal, 400);
    EXPECT_EQ(rating("fleshy"), 0);
}

TEST_F(Armour, ImmortalSurvivesEveryRecomputation) {
    // The 5 comes back as 1: the recomputation keeps the fact that the group is set, not its
    // value.
    player.set_armor_groups({{"fleshy", 100}, {"immortal", 5}});
    wear({"plated:helmet_wood"});
    EXPECT_EQ(rating("immortal"), 1);
    // A second run starts from the base again. Were it to start from the current rating, the
    // helmet's 5 would be taken off twice and fleshy would read 90.
    armor().set_player_armor(player);
    EXPECT_EQ(rating("immortal"), 1);
    EXPECT_EQ(rating("fleshy"), 95);
}

TEST_F(Armour, LockedPhysicsStayWhileRatingsAndTexturesChange) {
    // Must be set before the piece goes on, since equipping is what applies the physics.
    g.server().players().set_record("p", "player_physics_locked", "1");
    wear({"plated:chestplate_gold"});
    EXPECT_EQ(player.player()->get_physics_override().speed, 1);
    // The state still holds the computed speed; the lock only keeps it from the player.
    EXPECT_DOUBLE_EQ(armor().def("p").speed, 0.95);
    EXPECT_EQ(rating("fleshy"), 85);
    EXPECT_NE(armor().textures("p").armor.find("chestplate_gold"), std::string::npos);
}

TEST_F(Armour, ASecondHelmetSendsTheFirstToTheMainListInTheNextStep) {
    wear({"plated:helmet_steel"});
    ItemStack worn = list().get_stack("armor", 0);
    // An odd wear value makes this helmet recognisable when it turns up in the main list.
    worn.set_wear(1234);
    // The changed stack has to be put back for the list to hold the new wear.
    list().set_stack("armor", 0, worn);
    wear({"plated:helmet_bronze"});
    EXPECT_EQ(armor().def("p").count, 1);
    EXPECT_EQ(armor().get_weared_armor_elements(player)["head"], "plated:helmet_bronze");
    Inventory& main = *player.get_inventory();
    // The old helmet is already out of the armour list but has not arrived yet; the hand-over
    // happens in the step below.
    EXPECT_FALSE(main.contains_item("main", ItemStack("plated:helmet_steel")));
    g.step(0.05);
    EXPECT_EQ(main.get_stack("main", 0).to_string(), "plated:helmet_steel 1 1234");
}

TEST_F(Armour, AFullMainListDropsTheTakenPieceAtThePlayer) {
    Inventory& main = *player.get_inventory();
    // Full stacks in every slot leave no room, neither a free slot nor one to merge with.
    for (size_t i = 0; i < main.get_size("main"); ++i)
        main.set_stack("main", i, ItemStack("default:dirt", 99));
    wear({"plated:boots_wood"});
    armor().unequip(player, "feet");
    g.step(0.05);
    bool dropped = false;
    // A dropped stack exists in the world as a "__builtin:item" object, so one of those within 1
    // of the player is the sign looked for.
    for (const ObjectRef& o : g.server().objects().objects_inside_radius(*player.get_pos(), 1))
        dropped |= o.get_entity_name() == "__builtin:item";
    EXPECT_TRUE(dropped);
}

TEST_F(Armour, APieceTakenOffJustBeforeLeavingIsNotLost) {
    wear({"plated:helmet_steel"});
    armor().unequip(player, "head");
    // The player leaves before the step that would have handed the helmet over, so the piece must
    // be settled without it.
    g.leave("p");
    g.step(0.05);
    ObjectRef back = g.join("p");
    EXPECT_TRUE(back.get_inventory()->contains_item("main", ItemStack("plated:helmet_steel")));
    g.step(0.05);
    // The helmet is in the main list, so it must not be worn as well: the stored list may not
    // bring it back a second time.
    EXPECT_EQ(armor().def("p").count, 0);
}

TEST_F(Armour, PiecesComeBackAfterARejoinWithTheirWear) {
    wear({"plated:helmet_steel", "plated:boots_wood"});
    // One punch wears each piece by its own amount, here 1000 for the steel helmet and 4000 for
    // the wooden boots, as the stored stacks show below.
    armor().punch(player);
    g.leave("p");
    EXPECT_EQ(armor().find_def("p"), nullptr);
    // The old reference belongs to the visit that ended, so the fixture's player is replaced
    // before it is used again.
    player = g.join("p");
    g.step(0.05);
    EXPECT_EQ(armor().def("p").count, 2);
    EXPECT_EQ(list().get_stack("armor", 0).to_string(), "plated:helmet_steel 1 1000");
    EXPECT_EQ(list().get_stack("armor", 1).to_string(), "plated:boots_wood 1 4000");
    EXPECT_EQ(list().get_size("armor"), 6u);
}

TEST_F(Armour, AnUnreadableStoredListIsKeptAsideAndNotOverwritten) {
    g.leave("p");
    Players& players = g.server().players();
    // Written while the player is away, so that the leaving above cannot store over it and the
    // next join finds it.
    players.set_record("p", Plated::RECORD_KEY, "return {os.exit()}");
    player = g.join("p");
    g.step(0.05);
    EXPECT_TRUE(g.logged("the stored armour of p does not read"));
    EXPECT_TRUE(list().is_empty("armor"));
    // Putting a piece on stores the list again. The unreadable text has to survive that under its
    // own key, while the usual key gets the new list.
    wear({"plated:helmet_wood"});
    EXPECT_EQ(players.get_record("p", Plated::UNREAD_KEY), "return {os.exit()}");
    EXPECT_EQ(Plated::deserialize_inventory_list(players.get_record("p", Plated::RECORD_KEY))
                  ->at(0)
                  .name(),
              "plated:helmet_wood");
}

// A stored list edited by hand is worn only as the page would let it be: one piece per place,
// one of each; the rest goes to the main list (or drops at the player), nothing multiplied.
TEST_F(Armour, AStoredListIsWornOnlyAsThePageWouldAllow) {
    struct Row {
        const char* stored;
        std::vector<std::string> worn;  // the armour list's first slots
        std::vector<std::string> main;  // what reached the main list
    };
    // The first row wears one helmet out of the 65535 and sends on the two from the other slots,
    // without the surplus of the first. The second sends on a block and an item nobody registered,
    // with their counts, and leaves the gaps in the armour list. The third is in order and must
    // come through unchanged, wear included.
    for (const Row& r : {
             Row{R"(return {"plated:helmet_steel 65535", "plated:helmet_steel",
                            "plated:helmet_steel"})",
                 {"plated:helmet_steel", "", ""},
                 {"plated:helmet_steel", "plated:helmet_steel"}},
             Row{R"(return {"plated:helmet_wood", "default:dirt 5", "no_such:thing 2",
                            "plated:boots_wood"})",
                 {"plated:helmet_wood", "", "", "plated:boots_wood"},
                 {"default:dirt 5", "no_such:thing 2"}},
             Row{R"(return {"", "plated:chestplate_wood 1 4000"})",
                 {"", "plated:chestplate_wood 1 4000"},
                 {}},
         }) {
        SCOPED_TRACE(r.stored);
        g.leave("p");
        Players& players = g.server().players();
        // Stored only after the player has left, or the leaving could replace it.
        players.set_record("p", Plated::RECORD_KEY, r.stored);
        // Otherwise the warning of an earlier row would still be found and the last row, which
        // expects none, would fail.
        g.server().log().clear_captured();
        player = g.join("p");
        // Emptied after the join and before the step that puts the list on, so that the main list
        // ends up with just what this row set aside.
        player.get_inventory()->set_list("main", std::vector<ItemStack>(32));
        g.step(0.05);
        std::vector<std::string> worn;
        for (size_t i = 0; i < r.worn.size(); ++i)
            worn.push_back(list().get_stack("armor", i).to_string());
        EXPECT_EQ(worn, r.worn);
        std::vector<std::string> main;
        for (const ItemStack& s : player.get_inventory()->get_list("main"))
            if (!s.empty()) main.push_back(s.to_string());
        EXPECT_EQ(main, r.main);
        EXPECT_EQ(g.logged("the stored armour of p holds"), !r.main.empty());
        // Stored as worn at once, so that another join sets nothing aside again.
        const auto stored = Plated::deserialize_inventory_list(
            players.get_record("p", Plated::RECORD_KEY));
        ASSERT_TRUE(stored);
        for (size_t i = 0; i < r.worn.size(); ++i) EXPECT_EQ(stored->at(i).to_string(), r.worn[i]);
    }
}

TEST(ArmourLists, SerialisationRoundTrips) {
    ItemStack worn("plated:helmet_steel", 1, 777);
    // The quotes and the line break must be escaped in the text, or the stored form would not read
    // back. The empty stack in the list checks that gaps keep their position.
    worn.meta().set_string("note", "a \"quoted\"\nline");
    const std::vector<ItemStack> list = {worn, ItemStack(), ItemStack("plated:boots_gold")};
    EXPECT_EQ(Plated::deserialize_inventory_list(Plated::serialize_inventory_list(list)), list);
    // In turn: no text, a value that is no table, entries that are no strings, a table without
    // "return", and one left open. Each gives no list at all rather than an empty one.
    for (const char* bad : {"", "return 5", "return {1, 2}", "{\"a\"}", "return {\"a\""})
        EXPECT_FALSE(Plated::deserialize_inventory_list(bad).has_value()) << bad;
}

TEST_F(Armour, ThePageRefusesWhatItsRulesDoNotAllow) {
    g.join("q");
    Inventory& main = *player.get_inventory();
    main.set_stack("main", 0, ItemStack("plated:helmet_steel"));
    main.set_stack("main", 1, ItemStack("plated:helmet_wood"));
    main.set_stack("main", 2, ItemStack("default:dirt"));
    PlayerActions& actions = g.server().actions();
    // A "detached:" location names its owner's list outright, while "current_player" means whoever
    // makes the move. So the same slot can be tried by "p" and by the stranger "q".
    auto to_slot = [](int i) { return InvLocation{"detached:p_armor", "armor", i}; };
    auto from_main = [](int i) { return InvLocation{"current_player", "main", i}; };
    // The result is the number of items moved, 0 being a refusal. A helmet may lie in any slot;
    // what counts is that its place on the body is still free.
    EXPECT_EQ(actions.move_item("p", from_main(0), to_slot(2)), 1);
    EXPECT_EQ(actions.move_item("p", from_main(1), to_slot(3)), 0);  // a second helmet
    EXPECT_EQ(actions.move_item("p", from_main(2), to_slot(4)), 0);  // covers no place
    EXPECT_EQ(armor().def("p").count, 1);
    // The owner may move within the list and take out; a stranger can do neither.
    EXPECT_EQ(actions.move_item("p", to_slot(2), to_slot(0)), 1);
    EXPECT_EQ(actions.move_item("q", to_slot(0), InvLocation{"current_player", "main", 5}), 0);
    EXPECT_EQ(actions.move_item("p", to_slot(0), from_main(0)), 1);
    // Taking a piece out through the page recomputes too, which brings the rating back to 100.
    EXPECT_EQ(armor().def("p").count, 0);
    EXPECT_EQ(rating("fleshy"), 100);
}

TEST_F(Armour, ValidationDropsASecondPieceForAPlaceAndRunsTheCallbacks) {
    std::vector<std::string> seen;
    armor().register_on_equip([&](const ObjectRef&, int i, const ItemStack& s) {
        seen.push_back("equip " + std::to_string(i) + " " + s.name());
    });
    armor().register_on_unequip([&](const ObjectRef&, int i, const ItemStack& s) {
        seen.push_back("unequip " + std::to_string(i) + " " + s.name());
    });
    wear({"plated:helmet_steel"});
    // Stores the list with the helmet in it. The slots are then changed directly, past the
    // framework, so that validation meets a list that differs from what was worn.
    armor().save_armor_inventory(player);
    list().set_stack("armor", 0, ItemStack());
    list().set_stack("armor", 2, ItemStack("plated:boots_bone"));
    list().set_stack("armor", 3, ItemStack("plated:boots_wood"));
    list().set_stack("armor", 4, ItemStack("default:dirt"));
    armor().validate_armor_inventory(player);
    // Callbacks count slots from 1 and the inventory from 0: the bone boots in slot 2 are reported
    // as 3. The new piece comes before the missing one, and neither the second boots nor the dirt
    // is reported. The equip made by wear leaves no entry either.
    EXPECT_EQ(seen, (std::vector<std::string>{"equip 3 plated:boots_bone",
                                              "unequip 1 plated:helmet_steel"}));
    // The bone boots come first in the list and keep the place, so the wooden ones are removed.
    EXPECT_TRUE(list().get_stack("armor", 3).empty());
    EXPECT_TRUE(list().get_stack("armor", 4).empty());
    EXPECT_FALSE(list().get_stack("armor", 2).empty());
}

TEST_F(Armour, CallbacksRunTheItemsOwnFirstAndIgnoreEmptyOnes) {
    std::vector<std::string> order;
    ArmorItemDef def;
    def.item.groups = {{"armor_head", 1}};
    def.on_damage = [&](const ObjectRef&, int, const ItemStack&) { order.push_back("own"); };
    {
        // The registration runs in the name of the package, whose name is also the item's prefix;
        // the scope ends before any callback runs.
        PackageScope scope(g.server().registry(), "plated");
        armor().register_armor("plated:hat_felt", std::move(def));
    }
    // Must be left out when the callbacks run, as there is nothing to call in it.
    armor().register_on_damage(nullptr);
    armor().register_on_damage(
        [&](const ObjectRef&, int, const ItemStack&) { order.push_back("list"); });
    armor().run_callbacks(PieceEvent::Damage, player, 1, ItemStack("plated:hat_felt"));
    EXPECT_EQ(order, (std::vector<std::string>{"own", "list"}));
}

TEST_F(Armour, ANameWithoutMaterialIsWarnedAboutAndRegisteredAllTheSame) {
    PackageScope scope(g.server().registry(), "plated");
    ArmorItemDef def;
    def.item.groups = {{"armor_feet", 1}};
    armor().register_armor("plated:sandals", def);
    // An underscore with nothing after it names no material either, so this one warns like the
    // name without any; "sandals_straw" does not.
    armor().register_armor("plated:sandals_", def);
    armor().register_armor("plated:sandals_straw", def);
    auto lines = g.server().log().captured_messages(LogLevel::None);
    int warned = 0;
    for (const std::string& l : lines)
        warned += l.find("does not have \"_material\"") != std::string::npos;
    EXPECT_EQ(warned, 2);
    EXPECT_TRUE(g.logged("warning:[plated] Registered armor plated:sandals does not have"));
    EXPECT_NE(g.server().registry().find_item("plated:sandals"), nullptr);
}

TEST_F(Armour, InvalidPlayersAreWarnedAboutWithTheirTag) {
    // The tag in brackets names the method that was called, here with a reference to no object.
    armor().equip(ObjectRef(), ItemStack("plated:helmet_wood"));
    EXPECT_TRUE(g.logged("plated: Player reference is nil [equip]"));
    // Without a step after the join, "q" is a valid player whose armour list does not exist yet,
    // which leads to the other message.
    ObjectRef q = g.join("q");  // not yet initialised
    armor().punch(q);
    EXPECT_TRUE(g.logged("plated: Detached armor inventory is nil [punch]"));
}

TEST_F(Armour, ASkinFieldOnAnyScreenRecomputes) {
    wear({"plated:helmet_wood"});
    // Plants a wrong skin so that a recomputation becomes visible: it is overwritten only when the
    // skin is worked out again.
    armor().find_textures("p")->skin = "other.png";
    g.server().screens().dispatch_fields("p", "any:screen", {{"skins_set_3", "x"}});
    // The recomputation waits for the next step, so the planted value is still there right after
    // the fields arrive.
    EXPECT_EQ(armor().textures("p").skin, "other.png");
    g.step(0.05);
    EXPECT_EQ(armor().textures("p").skin, "character.png");
}

TEST_F(Armour, PlacingGivesTheClickToTheBlockUnlessTheWearerSneaks) {
    int clicks = 0;
    NodeDef bell;
    bell.name = "test:bell";
    // Counts the clicks and returns nothing, so the helmet in hand is left as it is.
    bell.on_rightclick = [&](Pos, const Node&, const ObjectRef&, ItemStack,
                             const PointedThing&) -> std::optional<ItemStack> {
        ++clicks;
        return std::nullopt;
    };
    g.define_node(bell);
    const Pos at{1, 0, 0};
    g.server().world().set_node(at, Node{"test:bell"});
    player.get_inventory()->set_stack("main", 0, ItemStack("plated:helmet_wood"));
    // The first attempt is made without sneaking: the bell gets the click and the helmet stays in
    // the hand.
    ASSERT_TRUE(g.server().actions().place("p", at, at.above()));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(armor().def("p").count, 0);
    PlayerControls sneak;
    sneak.sneak = true;
    player.player()->set_player_control(sneak);
    // The same call with sneak held passes the bell by. The count stays at 1, and the helmet moves
    // from the hand to the head.
    ASSERT_TRUE(g.server().actions().place("p", at, at.above()));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(armor().def("p").count, 1);
    EXPECT_TRUE(player.get_wielded_item().empty());
}

TEST_F(Armour, RegisteredDamageKindsGetTheirOwnRatings) {
    // The second number is the rating a player has in this kind without armour, as 100 is for
    // fleshy.
    armor().register_armor_group("radiation", 50);
    ArmorItemDef def;
    def.item.groups = {{"armor_torso", 1}};
    // "nothing" is not registered as a kind, so it must not turn up among the player's groups.
    def.armor_groups = Groups{{"fleshy", 10}, {"radiation", 80}, {"nothing", 5}};
    {
        PackageScope scope(g.server().registry(), "plated");
        armor().register_armor("plated:apron_lead", std::move(def));
    }
    wear({"plated:apron_lead"});
    EXPECT_EQ(rating("radiation"), 0);  // the level is capped at the base
    // The state keeps the whole 80, although only 50 can be taken off the rating.
    EXPECT_EQ(armor().def("p").group("radiation"), 80);
    EXPECT_EQ(rating("fleshy"), 90);
    EXPECT_EQ(player.get_armor_groups().count("nothing"), 0u);
}

TEST_F(Armour, AdminPiecesStayWhenDropped) {
    player.get_inventory()->set_stack("main", 0, ItemStack("plated:helmet_admin"));
    player.get_inventory()->set_stack("main", 1, ItemStack("plated:helmet_wood"));
    // The admin helmet is dropped first and stays in its slot; the wooden one goes through the
    // same call and leaves, which shows that dropping itself works.
    g.server().actions().drop_item("p", "main", 0);
    g.server().actions().drop_item("p", "main", 1);
    EXPECT_EQ(player.get_inventory()->get_stack("main", 0).name(), "plated:helmet_admin");
    EXPECT_TRUE(player.get_inventory()->get_stack("main", 1).empty());
}

}  // namespace
}  // namespace tessera::plated
