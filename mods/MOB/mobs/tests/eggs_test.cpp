// Spawn eggs, capture, feeding and taming, protection, name tags and old kind names.
#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/core/serialize.h"
#include "engine/objects/player.h"
#include "engine/server/routines.h"
#include "engine/server/players.h"
#include "engine/ui/screens.h"
#include "engine/world/world.h"
#include "mods/MOB/mobs/tests/mob_fixture.h"

namespace tessera::mobs {
namespace {

// Two kinds cover the main split: test:cow, an animal that can be owned and fed, and test:ghost, a
// monster. The tests place, capture, feed or rename them through the real item and screen
// handlers, then read the resulting stacks, creature fields and chat lines.
class EggTest : public MobTest {
protected:
    EggTest() {
        MobDef cow = test_def();
        // The apple is the cow's only food; feeding tests rely on this, and on dirt being refused.
        cow.fields["follow"] = Value::list({"default:apple"});
        // Equal bounds fix a new cow's health at 10, the number the full-health line and the
        // fresh-creature checks expect.
        cow.fields["hp_min"] = 10;
        cow.fields["hp_max"] = 10;
        define("test:cow", cow);
        define("test:ghost", test_def("monster"));
        PackageScope scope(server().registry(), "test");
        // The last argument asks for the picture to be masked onto the egg image; the ghost leaves
        // it out and keeps its plain picture.
        mobs().register_egg("test:cow", "Cow", "test_cow.png", 1);
        mobs().register_egg("test:ghost", "Ghost", "test_ghost.png");
    }

    void wield(const ObjectRef& p, const ItemStack& stack) {
        // Writes slot 0, which is the slot held() reads as the wielded one.
        p.get_inventory()->set_stack("main", 0, stack);
    }
    ItemStack held(const ObjectRef& p) { return p.get_wielded_item(); }
    // Places the wielded stack on the floor cell (1, -1, 1); the stack afterwards.
    ItemStack place(const ObjectRef& p) {
        // The result is returned but not put back in the inventory, so a second place() starts
        // again from the same stack. An empty answer from on_place means the stack is unchanged.
        const ItemStack stack = held(p);
        const ItemDef* def = server().registry().find_item(stack.name());
        std::optional<ItemStack> out =
            def->on_place(stack, p, PointedThing::node({1, -1, 1}, {1, 0, 1}));
        return out.value_or(stack);
    }
    // The pointers stay good only while the creatures exist; fetch them again after a capture or
    // removal.
    std::vector<Mob*> mobs_of(const std::string& kind) {
        std::vector<Mob*> out;
        for (const ObjectRef& o : server().objects().all_objects())
            if (o.get_entity_name() == kind) out.push_back(mob(o));
        return out;
    }
    // The lines the player was sent, without the name the events carry first.
    std::vector<std::string> chat(const std::string& who = "ann") {
        std::vector<std::string> out;
        // Cuts the name and the one separator after it: for "ann" the first four characters go.
        for (const std::string& l : g.chat_lines(who)) out.push_back(l.substr(who.size() + 1));
        return out;
    }
};

TEST_F(EggTest, EggsAreRegisteredAsTheKindAndItsSet) {
    const ItemDef* plain = server().registry().find_item("test:cow");
    const ItemDef* set = server().registry().find_item("test:cow_set");
    ASSERT_TRUE(plain && set);
    // The group value tells the two eggs apart: 1 for a plain egg, 2 for a set that holds a
    // captured creature.
    EXPECT_EQ(plain->group("spawn_egg"), 1);
    EXPECT_EQ(plain->group("not_in_creative_inventory"), 0);
    EXPECT_EQ(plain->inventory_image,
              "mobs_chicken_egg.png^(test_cow.png^[mask:mobs_chicken_egg_overlay.png)");
    EXPECT_EQ(set->description, "Cow (Tamed)");
    EXPECT_EQ(set->group("spawn_egg"), 2);
    EXPECT_EQ(set->group("not_in_creative_inventory"), 1);
    // Each set carries the state of one particular creature, so sets must not stack.
    EXPECT_EQ(set->stack_max, 1u);
    EXPECT_EQ(server().registry().find_item("test:ghost")->inventory_image, "test_ghost.png");
}

TEST_F(EggTest, APlainEggGivesAnOwnedAnimalAWildOneSneakingAndNeverAnOwnedMonster) {
    wield(player, ItemStack("test:cow", 5));
    ItemStack left = place(player);
    EXPECT_EQ(left.count(), 4u);
    ASSERT_EQ(mobs_of("test:cow").size(), 1u);
    Mob* owned = mobs_of("test:cow")[0];
    EXPECT_EQ(owned->text("owner"), "ann");
    EXPECT_TRUE(owned->flag("tamed"));
    EXPECT_NEAR(owned->object().get_pos()->y, 1, 1e-9);  // a cell above the front cell
    player.player()->set_player_control({.sneak = true});
    place(player);
    ASSERT_EQ(mobs_of("test:cow").size(), 2u);
    // Index 1 is the second cow because objects are listed in creation order.
    EXPECT_EQ(mobs_of("test:cow")[1]->text("owner"), "");
    EXPECT_FALSE(mobs_of("test:cow")[1]->flag("tamed"));
    // Sneaking is switched off again, so the ghost's missing owner comes from its being a monster
    // and not from the player's stance.
    player.player()->set_player_control({});
    wield(player, ItemStack("test:ghost", 1));
    place(player);
    ASSERT_EQ(mobs_of("test:ghost").size(), 1u);
    EXPECT_EQ(mobs_of("test:ghost")[0]->text("owner"), "");
}

TEST_F(EggTest, PlacingRefusals) {
    // A protected front cell: nothing.
    server().routines().is_protected = [](Pos p, const std::string&) { return p == Pos{1, 0, 1}; };
    wield(player, ItemStack("test:cow", 2));
    // Only the cell in front, (1, 0, 1), is protected; the pointed floor cell is not. The refusal
    // thus shows which of the two is checked, and the stack must stay whole.
    EXPECT_EQ(place(player).count(), 2u);
    EXPECT_TRUE(mobs_of("test:cow").empty());
    server().routines().is_protected = [](Pos, const std::string&) { return false; };
    // The active limit: a line for plain eggs only.
    Mob* cow = add("test:cow");
    ASSERT_NE(cow, nullptr);
    cow->set("tamed", true);  // a tamed one comes back over the limit
    // Slot 0 still holds the plain eggs, so the captured cow's set goes to slot 1, from where it
    // is wielded further down.
    mobs().force_capture(*cow, player);
    mobs().settings.mob_active_limit = 3;
    // The counter is set by hand to reach the limit without three live creatures.
    mobs().active_mobs = 3;
    EXPECT_EQ(place(player).count(), 2u);
    EXPECT_EQ(chat().back(), "Active Mob Limit Reached!  (3 / 3)");
    const size_t lines = chat().size();
    wield(player, player.get_inventory()->get_stack("main", 1));
    ASSERT_EQ(held(player).name(), "test:cow_set");
    // The set is used up although the limit is reached, and the unchanged line count below shows
    // it happens without a message.
    EXPECT_TRUE(place(player).empty());
    EXPECT_EQ(chat().size(), lines);
    mobs().settings.mob_active_limit = 0;
    // A kind not registered: nothing.
    {
        PackageScope scope(server().registry(), "test");
        // Registers the items alone. The egg exists and can be held, but there is no creature
        // behind it to place.
        mobs().register_egg("test:nobody", "Nobody", "test_nobody.png");
    }
    wield(player, ItemStack("test:nobody", 2));
    EXPECT_EQ(place(player).count(), 2u);
    EXPECT_TRUE(mobs_of("test:nobody").empty());
}

TEST_F(EggTest, ThePointedBlocksRightClickComesFirstEvenSneaking) {
    int clicks = 0;
    NodeDef box;
    box.name = "test:box";
    box.on_rightclick = [&](Pos, const Node&, const ObjectRef&, ItemStack s,
                            const PointedThing&) -> std::optional<ItemStack> {
        // The handler counts its calls and returns a stack of 1, a number that placing an egg from
        // 5 could not give, as that would leave 4.
        ++clicks;
        s.set_count(1);
        return s;
    };
    {
        PackageScope scope(server().registry(), "test");
        server().registry().register_node(box);
    }
    server().world().set_node({1, -1, 1}, Node{"test:box"});
    // Sneaking usually bypasses a block's right click; here the handler must run all the same.
    player.player()->set_player_control({.sneak = true});
    wield(player, ItemStack("test:cow", 5));
    EXPECT_EQ(place(player).count(), 1u);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(mobs_of("test:cow").empty());
}

TEST_F(EggTest, ACapturedEggCarriesTheCreatureAndIsAlwaysUsed) {
    g.server().players().grant("ann", "creative");
    Mob* cow = add("test:cow");
    cow->set("nametag", "Daisy");
    // An owner other than the player, so that the last check can tell a restored owner from the
    // placer's name.
    cow->set("owner", "bob");
    cow->set("tamed", true);
    // Below the cow's full 10, so a 7 after placing can only come from the saved state.
    cow->set_health(7);
    mobs().force_capture(*cow, player);
    // last refers to the creature added most recently; capturing must remove it from the world.
    EXPECT_FALSE(last.is_valid());
    const ItemStack egg = player.get_inventory()->get_stack("main", 0);
    ASSERT_EQ(egg.name(), "test:cow_set");
    wield(player, egg);
    EXPECT_TRUE(place(player).empty());  // used up in creative too
    ASSERT_EQ(mobs_of("test:cow").size(), 1u);
    Mob* back = mobs_of("test:cow")[0];
    EXPECT_EQ(back->text("nametag"), "Daisy");
    EXPECT_EQ(back->health(), 7);
    EXPECT_EQ(back->text("owner"), "ann");  // the placer's, even sneaking
    // A plain egg stays in creative.
    wield(player, ItemStack("test:cow", 2));
    // The contrast to the set above: creative players keep their plain eggs, while a set must go,
    // or one captured creature could be placed again and again.
    EXPECT_EQ(place(player).count(), 2u);
}

TEST_F(EggTest, AnEggWhoseTextDoesNotReadPlacesAFreshCreature) {
    // One text is broken syntax, the other is 70000 characters long. Both must be ignored without
    // an error, and the egg still used.
    for (const std::string& text : {std::string("return {{{"), std::string(70000, 'x')}) {
        ItemStack egg("test:cow_set");
        egg.meta().set_legacy(text);
        wield(player, egg);
        EXPECT_TRUE(place(player).empty());
    }
    ASSERT_EQ(mobs_of("test:cow").size(), 2u);
    for (Mob* m : mobs_of("test:cow")) {
        // Full health shows that nothing was taken from the bad text; the owner comes from
        // placing, not from saved state.
        EXPECT_EQ(m->health(), 10);
        EXPECT_EQ(m->text("owner"), "ann");
    }
}

// One row of the capture table. An empty tool means a bare hand, and an empty optional means the
// kind gives no chance for that method. Wear is compared for the net and lasso only.
struct CaptureCase {
    const char* tool;             // wielded
    std::optional<double> hand, net, lasso;
    const char* answer;           // "false", "true" or "stack"
    uint16_t wear;                // of the tool afterwards
    const char* line;             // the last chat line, or ""
};

// Each tool looks only at its own chance: a bare hand ignores the net and lasso figures, and dirt
// matches none of the three. A lasso with no chance given still wears by 650 though the answer is
// false.
TEST_F(EggTest, CaptureByToolAndChance) {
    // tool          hand  net   lasso  answer   wear  line
    const CaptureCase cases[] = {
        {"",             100,  {},   {},    "stack", 0,    ""},
        {"",             0,    {},   {},    "true",  0,    ""},
        {"",             {},   100,  100,   "false", 0,    ""},
        {"mobs:net",     {},   100,  {},    "stack", 4000, ""},
        {"mobs:lasso",   {},   {},   100,   "stack", 650,  ""},
        {"mobs:lasso",   {},   {},   {},    "false", 650,  ""},
        {"mobs:net",     {},   0.5,  {},    "false", 4000, "Missed!"},
        {"default:dirt", 100,  100,  100,   "false", 0,    ""},
    };
    for (const CaptureCase& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + c.answer);
        // Seeded again for each row, so the 0.5 roll does not depend on how many numbers earlier
        // rows drew.
        g.seed_random(3);
        Mob* cow = add("test:cow");
        wield(player, *c.tool ? ItemStack(c.tool) : ItemStack());
        // Clears the slot where an egg lands when a tool fills slot 0, so an egg found there
        // belongs to this row.
        player.get_inventory()->set_stack("main", 1, ItemStack());
        CaptureAnswer a = mobs().capture_mob(*cow, player, c.hand, c.net, c.lasso);
        const std::string got = std::holds_alternative<ItemStack>(a)
                                    ? "stack"
                                    : (std::get<bool>(a) ? "true" : "false");
        EXPECT_EQ(got, c.answer);
        if (got == "stack") {
            EXPECT_EQ(std::get<ItemStack>(a).name(), "test:cow_set");
            EXPECT_FALSE(last.is_valid());
            // With a tool in slot 0 the egg goes to slot 1; with a bare hand slot 0 is free and
            // takes it.
            EXPECT_EQ(player.get_inventory()->get_stack("main", *c.tool ? 1 : 0).name(),
                      "test:cow_set");
        } else {
            EXPECT_TRUE(last.is_valid());
            // Creatures that were not caught are removed, so that they do not pile up from row to
            // row.
            last.remove();
        }
        if (*c.tool && std::string(c.tool) != "default:dirt") {
            EXPECT_EQ(held(player).wear(), c.wear);
        }
        // An empty entry skips the check; it does not assert that the chat stayed silent.
        if (*c.line) {
            EXPECT_EQ(chat().back(), c.line);
        }
    }
}

TEST_F(EggTest, CaptureRefusals) {
    // A hand chance of 0 serves the ownership checks: once past them the answer is true but
    // nothing is caught, so the same cow can be used again.
    Mob* cow = add("test:cow");
    // Tame and owner only when force_take is exactly false.
    EXPECT_EQ(std::get<bool>(mobs().capture_mob(*cow, player, 0, {}, {}, false)), false);
    EXPECT_EQ(chat().back(), "Not tamed!");
    cow->set("tamed", true);
    cow->set("owner", "bob");
    EXPECT_EQ(std::get<bool>(mobs().capture_mob(*cow, player, 0, {}, {}, false)), false);
    EXPECT_EQ(chat().back(), "bob is owner!");
    EXPECT_EQ(std::get<bool>(mobs().capture_mob(*cow, player, 0, {}, {}, true)), true);
    EXPECT_EQ(std::get<bool>(mobs().capture_mob(*cow, player, 0, {}, {})), true);
    // A child, a clicker that is no player: refused.
    cow->set("child", true);
    // The chance is 100, so a refusal can come only from the cow being a child.
    EXPECT_EQ(std::get<bool>(mobs().capture_mob(*cow, player, 100, {}, {})), false);
    cow->set("child", false);
    Mob* other = add("test:cow", {3, 0, 3});
    EXPECT_EQ(std::get<bool>(mobs().capture_mob(*cow, other->object(), 100, {}, {})), false);
    // A full main list answers true and keeps the creature and the tool unworn.
    Inventory* inv = player.get_inventory();
    // Fills the whole list before the lasso takes slot 0, leaving no room for an egg. Room must be
    // checked before wear is added, which the zero wear below confirms.
    for (size_t i = 0; i < inv->find_list("main")->size(); ++i)
        inv->set_stack("main", i, ItemStack("default:stone", 99));
    inv->set_stack("main", 0, ItemStack("mobs:lasso"));
    EXPECT_EQ(std::get<bool>(mobs().capture_mob(*cow, player, {}, {}, 100)), true);
    EXPECT_EQ(held(player).wear(), 0);
    EXPECT_TRUE(cow->object().is_valid());
    // The item handed out in place of an egg.
    inv->set_stack("main", 1, ItemStack());
    CaptureAnswer a = mobs().capture_mob(*cow, player, {}, {}, 100, {}, "default:apple");
    ASSERT_TRUE(std::holds_alternative<ItemStack>(a));
    // The replacement is what the answer holds, in place of the usual set.
    EXPECT_EQ(std::get<ItemStack>(a).name(), "default:apple");
}

// Each use adds 4000 wear. Sixteen make 64000, which still fits under 65535; the seventeenth would
// make 68000, so the net is gone.
TEST_F(EggTest, ANetBreaksOnItsSeventeenthUse) {
    wield(player, ItemStack("mobs:net"));
    for (int i = 1; i <= 17; ++i) {
        Mob* cow = add("test:cow");
        // No chance is given, so the cow is not caught, yet the use still counts against the net.
        mobs().capture_mob(*cow, player, {}, {}, {});
        EXPECT_EQ(held(player).empty(), i == 17) << i;
        last.remove();
    }
}

TEST_F(EggTest, FeedingHealsTamesOnceAndKeepsAnOwner) {
    Mob* cow = add("test:cow");
    cow->set_health(3);
    wield(player, ItemStack("default:apple", 20));
    // The 8 is the number of meals needed, followed by the breeding and taming switches. The
    // eighth meal reaches it, so one pass through the loop sets both tamed and horny.
    for (int i = 1; i <= 8; ++i) EXPECT_TRUE(mobs().feed_tame(*cow, player, 8, true, true));
    EXPECT_EQ(held(player).count(), 12u);
    EXPECT_EQ(cow->health(), 10);
    // The creature's own health and the object's hit points are stored apart and must agree after
    // healing.
    EXPECT_EQ(cow->object().get_hp(), 10);
    EXPECT_TRUE(cow->flag("tamed"));
    EXPECT_TRUE(cow->flag("horny"));
    EXPECT_EQ(cow->text("owner"), "ann");
    // The meal counter starts over once the count is reached, so a later round needs eight meals
    // again.
    EXPECT_EQ(cow->num("food"), 0);
    std::vector<std::string> lines = chat();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "cow has been tamed!"), 1);
    // Full health: one line, then quiet while the pause lasts.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "cow at full health (10)"), 1);
    // Eight more from another player: tamed again without the line, owner kept.
    ObjectRef bob = g.join("bob");
    bob.set_pos({1, -0.5, 1});
    wield(bob, ItemStack("default:apple", 8));
    // Breeding is off but taming on, so this round reaches the taming step again with a different
    // player.
    for (int i = 0; i < 8; ++i) mobs().feed_tame(*cow, bob, 8, false, true);
    EXPECT_EQ(cow->text("owner"), "ann");
    lines = chat("bob");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "cow has been tamed!"), 0);
}

TEST_F(EggTest, TheFullHealthLineWaitsFiveEnvironmentChecks) {
    Mob* cow = add("test:cow");
    wield(player, ItemStack("default:apple", 20));
    auto full_lines = [&] {
        std::vector<std::string> l = chat();
        return std::count(l.begin(), l.end(), "cow at full health (10)");
    };
    // With 100 meals needed, the six given here stay far short of it, and the full-health line is
    // the only one under test.
    mobs().feed_tame(*cow, player, 100, false, false);
    EXPECT_EQ(full_lines(), 1);
    // Four checks, each followed by a meal, must stay quiet; the fifth, after the loop, ends the
    // pause.
    for (int i = 0; i < 4; ++i) {
        do_env_damage(*cow);
        mobs().feed_tame(*cow, player, 100, false, false);
    }
    EXPECT_EQ(full_lines(), 1);
    do_env_damage(*cow);
    mobs().feed_tame(*cow, player, 100, false, false);
    EXPECT_EQ(full_lines(), 2);
}

TEST_F(EggTest, AChildOnlyGrowsSooner) {
    Mob* cow = add("test:cow");
    cow->set("child", true);
    wield(player, ItemStack("default:apple", 10));
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(mobs().feed_tame(*cow, player, 8, true, true));
    // The gain from all eight meals: 160 works out at 20 a meal for a timer starting at 0.
    EXPECT_EQ(cow->num("hornytimer"), 160);
    EXPECT_FALSE(cow->flag("tamed"));
    EXPECT_FALSE(cow->flag("horny"));
    // The counter starts over for a child too, even though reaching the count neither tames it nor
    // makes it ready to breed.
    EXPECT_EQ(cow->num("food"), 0);
    // Not its food: not fed.
    wield(player, ItemStack("default:dirt"));
    EXPECT_FALSE(mobs().feed_tame(*cow, player, 8, true, true));
}

TEST_F(EggTest, NoProtectorHere) {
    Mob* cow = add("test:cow");
    // Tamed beforehand, so the refusal cannot be put down to a wild creature.
    cow->set("tamed", true);
    wield(player, ItemStack("default:apple"));
    EXPECT_FALSE(mobs().protect(*cow, player));
    EXPECT_FALSE(cow->flag("protected"));
}

class NameTagTest : public EggTest {
protected:
    void open(Mob& cow) {
        wield(player, ItemStack("mobs:nametag", 10));
        // A name tag is not food, so feed_tame answers false; opening the rename screen is a side
        // effect that depends on who owns the creature. Whether it opened is left to the caller to
        // check.
        EXPECT_FALSE(mobs().feed_tame(cow, player, 8, true, true));
    }
    bool submit(const std::string& who, const std::string& name) {
        // Acts as the player's client sending the form. The handler acts on the creature
        // remembered when the tag was used, not on anything in the fields.
        return server().screens().accept_fields(who, "mobs_nametag", {{"name", name}});
    }
};

TEST_F(NameTagTest, TheOwnerRenamesWithOneTagFromTheHandHeldNow) {
    Mob* cow = add("test:cow");
    cow->set("owner", "ann");
    // Holds ; and ], which have meaning in the screen text and would split the field if not
    // escaped; the text below expects a backslash before each.
    cow->set("nametag", "a;b]c");
    open(*cow);
    const ShownScreen* shown = server().screens().shown("ann");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->name, "mobs_nametag");
    EXPECT_EQ(shown->text,
              "size[8,4]field[0.5,1;7.5,0;name;Enter name:;a\\;b\\]c]"
              "button_exit[2.5,3.5;3,1;mob_rename;Rename]");
    // Nine of the ten moved away after opening: one is taken from the one left.
    player.get_inventory()->set_stack("main", 0, ItemStack("mobs:nametag", 1));
    player.get_inventory()->set_stack("main", 1, ItemStack("mobs:nametag", 9));
    EXPECT_TRUE(submit("ann", std::string(100, 'n')));
    // The 100 letters are cut to 64, not refused.
    EXPECT_EQ(cow->text("nametag"), std::string(64, 'n'));
    EXPECT_TRUE(held(player).empty());
    EXPECT_EQ(player.get_inventory()->get_stack("main", 1).count(), 9u);
    // Forgotten: a second submission changes nothing.
    player.get_inventory()->set_stack("main", 0, ItemStack("mobs:nametag", 1));
    // Shows the screen again by hand, with a fresh tag held, so that neither a closed screen nor
    // an empty hand explains why the second name is ignored.
    server().screens().show("ann", "mobs_nametag", "size[8,4]");
    submit("ann", "Again");
    EXPECT_EQ(cow->text("nametag"), std::string(64, 'n'));
}

TEST_F(NameTagTest, StrangersAndChangedHandsChangeNothing) {
    Mob* cow = add("test:cow");
    cow->set("owner", "bob");
    open(*cow);
    // Using the tag on another player's creature must not open the screen at all.
    EXPECT_EQ(server().screens().shown("ann"), nullptr);  // not hers
    cow->set("owner", "ann");
    open(*cow);
    // Another item in hand at the submission.
    wield(player, ItemStack("default:dirt"));
    // The tag was in hand on opening but not now; the item is checked again at submission.
    submit("ann", "Daisy");
    EXPECT_EQ(cow->text("nametag"), "");
    // The owner changed meanwhile.
    wield(player, ItemStack("mobs:nametag", 2));
    // The screen was opened while ann was the owner, so ownership too must be checked when the
    // name arrives.
    cow->set("owner", "bob");
    server().screens().show("ann", "mobs_nametag", "size[8,4]");
    submit("ann", "Daisy");
    EXPECT_EQ(cow->text("nametag"), "");
    // Leaving forgets: back again, the old memory is gone.
    cow->set("owner", "ann");
    open(*cow);
    g.leave("ann");
    // Joining gives a new reference, and the tag is put in that player's hand; the fixture's
    // player is not used past this point.
    ObjectRef ann = g.join("ann");
    wield(ann, ItemStack("mobs:nametag", 2));
    // Screen, tag and owner are all in order again, so only the memory lost on leaving can stop
    // the rename.
    server().screens().show("ann", "mobs_nametag", "size[8,4]");
    submit("ann", "Daisy");
    EXPECT_EQ(cow->text("nametag"), "");
}

TEST_F(EggTest, AnAliasedKindComesBackAsTheNewOne) {
    mobs().alias_mob("test:old_cow", "test:cow");
    EXPECT_EQ(server().registry().resolve("test:old_cow"), "test:cow");
    Value state = Value::table();
    state["nametag"] = "Old";
    // Recreates an object as if loaded from a world saved under the old name, with its state as
    // serialized text.
    server().objects().add_entity({0, 0, 0}, "test:old_cow", serialize(state));
    ASSERT_EQ(mobs_of("test:cow").size(), 1u);
    EXPECT_EQ(mobs_of("test:cow")[0]->text("nametag"), "Old");
    // The object takes on the new kind's name instead of keeping the old one as a label.
    EXPECT_TRUE(mobs_of("test:old_cow").empty());
    // A name already a kind: nothing changes.
    mobs().alias_mob("test:ghost", "test:cow");
    // The ghost must still resolve to itself: an alias may not take over a name that already has
    // its own creature.
    EXPECT_EQ(server().registry().resolve("test:ghost"), "test:ghost");
}

}  // namespace
}  // namespace tessera::mobs
