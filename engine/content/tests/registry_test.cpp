/*
 * Checks how the registry accepts, names, numbers and looks up blocks, items and object kinds.
 * Most tests set the current package first, because it decides which names may be registered and
 * who owns them, then register definitions and query them by name, alias or content id. Blocks
 * also receive ids that stay tied to their names after removal, so stored map data keeps its
 * meaning. Refused registrations throw RegistrationError, and several tests inspect its text. Each
 * test builds its own registry, so ids start over every time.
 */
#include "engine/content/registry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/log.h"

namespace tessera {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The name is passed on raw, with any leading colon; the registry checks and strips it at
// registration.
NodeDef node(std::string name, Groups groups = {}) {
    NodeDef def;
    def.name = std::move(name);
    def.groups = std::move(groups);
    return def;
}

// The item type is left at its default, since the register call used decides it: register_tool
// turns the same definition into a tool.
ItemDef item(std::string name, Groups groups = {}) {
    ItemDef def;
    def.name = std::move(name);
    def.groups = std::move(groups);
    return def;
}

// Returns the error text, or "" when nothing was thrown, so a HasSubstr check on a non-empty text
// also proves that the call was refused. Other exception types pass through and fail the test.
std::string registration_error(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const RegistrationError& e) {
        return e.what();
    }
    return "";
}

TEST(Registry, EngineKindsExistFromTheStart) {
    Registry reg;
    EXPECT_EQ(reg.id_of("air"), CONTENT_AIR);
    EXPECT_EQ(reg.id_of("ignore"), CONTENT_IGNORE);
    EXPECT_EQ(reg.id_of("unknown"), CONTENT_UNKNOWN);
    EXPECT_EQ(reg.name_of(CONTENT_AIR), "air");

    const NodeDef& air = reg.node(CONTENT_AIR);
    EXPECT_EQ(air.drawtype, "airlike");
    EXPECT_FALSE(air.walkable);
    EXPECT_FALSE(air.pointable);
    EXPECT_FALSE(air.diggable);
    EXPECT_TRUE(air.buildable_to);
    EXPECT_TRUE(air.sunlight_propagates);
    EXPECT_FALSE(air.floodable);
    EXPECT_TRUE(air.is_ground_content);

    const NodeDef& ignore = reg.node(CONTENT_IGNORE);
    EXPECT_FALSE(ignore.walkable);
    EXPECT_FALSE(ignore.pointable);
    EXPECT_FALSE(ignore.diggable);

    // The hand is the item with the empty name, of no kind.
    ASSERT_TRUE(reg.find_item(""));
    // Looking up the hand never needs a null check here: it exists before a game registers its
    // own.
    EXPECT_EQ(reg.hand().type, ItemType::None);
    // An id never handed out reads as "unknown".
    EXPECT_EQ(reg.node(40000).name, "unknown");
}

// Rail-drawn blocks join by number: one number per connection name, stable across asks, and
// distinct names never share one.
TEST(Registry, RailConnectionNumbersPerName) {
    Registry reg;
    const int gunpowder = reg.connect_to_raillike("gunpowder");
    const int rail = reg.connect_to_raillike("rail");
    EXPECT_GT(gunpowder, 0);
    EXPECT_NE(gunpowder, rail);
    EXPECT_EQ(reg.connect_to_raillike("gunpowder"), gunpowder);
    EXPECT_EQ(reg.connect_to_raillike("rail"), rail);
    // The empty name is accepted as well and doesn't share the number of "gunpowder".
    EXPECT_NE(reg.connect_to_raillike(""), gunpowder);
    Registry other;  // per registry, not global
    // "rail" is the first name asked of this registry, so it gets the number that the first name,
    // "gunpowder", got in the other one.
    EXPECT_EQ(other.connect_to_raillike("rail"), gunpowder);
}

// A name must start with the current package and a colon, so "mypkgx:stone" fails for "mypkg". A
// leading colon lifts that demand and is removed: ":other:stone" is stored as "other:stone". With
// no current package a prefix isn't needed, but the allowed characters are still checked.
TEST(Registry, PackagePrefixRule) {
    struct Case {
        const char* package;
        const char* raw;
        const char* stored;  // nullptr: refused
    };
    const Case cases[] = {
        {"mypkg", "mypkg:stone", "mypkg:stone"},
        {"mypkg", "mypkg:Marble_2", "mypkg:Marble_2"},
        {"mypkg", ":other:stone", "other:stone"},
        {"mypkg", "other:stone", nullptr},
        {"mypkg", "mypkg:", nullptr},
        {"mypkg", "stone", nullptr},
        {"mypkg", "mypkgx:stone", nullptr},
        {"mypkg", "mypkg:bad name", nullptr},
        {"mypkg", "mypkg:quote\"d", nullptr},
        {"mypkg", ":", nullptr},
        {"", "free:form", "free:form"},
        {"", "bare", "bare"},
        {"", "with space", nullptr},
    };
    for (const auto& c : cases) {
        // A new registry per case keeps a name registered by one case from clashing with another.
        Registry reg;
        reg.set_current_package(c.package);
        SCOPED_TRACE(std::string(c.package) + " registers " + c.raw);
        if (c.stored) {
            const ItemDef& def = reg.register_craftitem(item(c.raw));
            EXPECT_EQ(def.name, c.stored);
            // The owner is the package that registered the item, not the prefix in its name, so
            // "mypkg" owns "other:stone".
            EXPECT_EQ(reg.owner_of(c.stored), c.package);
        } else {
            std::string err = registration_error([&] { reg.register_craftitem(item(c.raw)); });
            EXPECT_THAT(err, HasSubstr(c.raw));
            // Skipped for the empty package name, because an empty substring matches any text and
            // would check nothing.
            if (*c.package) {
                EXPECT_THAT(err, HasSubstr(c.package));
            }
        }
    }
}

TEST(Registry, PrefixErrorNamesPackageAndItem) {
    Registry reg;
    reg.set_current_package("foo");
    std::string err = registration_error([&] { reg.register_node(node("bar:stone")); });
    EXPECT_THAT(err, HasSubstr("\"bar:stone\""));
    EXPECT_THAT(err, HasSubstr("\"foo\""));
    EXPECT_THAT(err, HasSubstr("naming conventions"));
    EXPECT_THAT(err, HasSubstr("\"foo:\" or \":\" prefix required"));
}

// Blocks and craft items share one set of names, so an item can't take a block's name. The leading
// colon in ":a:x" gets past the prefix rule, which leaves the duplicate as the reason for the
// error; its text names both packages.
TEST(Registry, NameRegisteredTwiceIsAnError) {
    Registry reg;
    reg.set_current_package("a");
    reg.register_node(node("a:x"));

    reg.set_current_package("b");
    std::string err = registration_error([&] { reg.register_craftitem(item(":a:x")); });
    EXPECT_THAT(err, HasSubstr("\"b\""));
    EXPECT_THAT(err, HasSubstr("\"a:x\""));
    EXPECT_THAT(err, HasSubstr("package \"a\""));

    // The same package registering again is refused as well, and the first stays.
    reg.set_current_package("a");
    EXPECT_THROW(reg.register_node(node("a:x")), RegistrationError);
    // The failed attempts used up or changed nothing: the first block still has the id it was
    // given.
    EXPECT_EQ(reg.id_of("a:x"), 3);
    EXPECT_EQ(reg.owner_of("a:x"), "a");

    // The engine's own kinds are taken too.
    EXPECT_THAT(registration_error([&] { reg.register_node(node(":air")); }),
                HasSubstr("the engine"));
}

// The hand has the empty name, which the package prefix rule doesn't refuse. The engine's own hand
// may be replaced one time; after that the name counts as taken.
TEST(Registry, HandIsReplacedOnceByTheGame) {
    Registry reg;
    reg.set_current_package("default");
    ItemDef hand = item("");
    hand.wield_image = "wieldhand.png";
    hand.type = ItemType::Tool;
    reg.register_item(hand);
    EXPECT_EQ(reg.hand().wield_image, "wieldhand.png");
    // The registered definition said Tool, but the hand's type is put back to None.
    EXPECT_EQ(reg.hand().type, ItemType::None);
    EXPECT_EQ(reg.owner_of(""), "default");

    reg.set_current_package("other");
    EXPECT_THROW(reg.register_item(item("")), RegistrationError);
    EXPECT_THROW(reg.register_node(node("")), RegistrationError);
}

// Only blocks use up content ids. The lump and the pick registered in between take none, so the
// three blocks get 3, 4 and 5 in order.
TEST(Registry, ContentIdsFollowRegistrationOrderOfBlockKinds) {
    Registry reg;
    reg.set_current_package("p");
    reg.register_node(node("p:a"));
    reg.register_craftitem(item("p:lump"));
    reg.register_node(node("p:b"));
    ItemDef pick = item("p:pick");
    pick.stack_max = 50;
    // This reference is read after another registration, so adding definitions must not move the
    // ones already stored.
    const ItemDef& tool = reg.register_tool(pick);
    reg.register_node(node("p:c"));

    EXPECT_EQ(reg.id_of("p:a"), 3);
    EXPECT_EQ(reg.id_of("p:b"), 4);
    EXPECT_EQ(reg.id_of("p:c"), 5);
    // find_id tells "no such block" apart with nullopt, while id_of falls back to the unknown
    // block's id.
    EXPECT_EQ(reg.find_id("p:lump"), std::nullopt);
    EXPECT_EQ(reg.id_of("p:nothing"), CONTENT_UNKNOWN);
    // Lookup by id and by name must lead to the same stored object, not to two copies.
    EXPECT_EQ(&reg.node(4), reg.find_node("p:b"));
    EXPECT_EQ(tool.type, ItemType::Tool);
    // The 50 asked for is overruled: register_tool limits a tool to 1 per stack.
    EXPECT_EQ(tool.stack_max, 1u);

    std::vector<std::string> names;
    for (const ItemDef* d : reg.all_items()) names.push_back(d->name);
    // The list keeps registration order over all item types, starting with the engine's blocks and
    // the hand.
    EXPECT_THAT(names, ElementsAre("air", "ignore", "unknown", "", "p:a", "p:lump", "p:b", "p:pick",
                                   "p:c"));
    std::vector<std::string> nodes;
    for (const NodeDef* d : reg.all_nodes()) nodes.push_back(d->name);
    EXPECT_THAT(nodes, ElementsAre("air", "ignore", "unknown", "p:a", "p:b", "p:c"));
}

TEST(Registry, AliasesRefusedReplacedForcedAndResolved) {
    Logger log(LogLevel::Verbose);
    log.set_capture(true);
    Registry reg;
    // The logger must be attached before the refused alias below, or its warning wouldn't be
    // captured.
    reg.set_logger(&log);
    reg.set_current_package("p");
    reg.register_node(node("p:stone"));
    reg.register_node(node("p:cobble"));
    reg.register_node(node("p:old"));

    // Plain alias over an existing item: refused, with a warning naming it.
    EXPECT_FALSE(reg.register_alias("p:old", "p:stone"));
    EXPECT_EQ(reg.find_node("p:old")->name, "p:old");
    ASSERT_EQ(log.captured_messages(LogLevel::Warning).size(), 1u);
    EXPECT_THAT(log.captured_messages(LogLevel::Warning)[0], HasSubstr("\"p:old\""));

    // A later alias replaces an earlier one.
    EXPECT_TRUE(reg.register_alias("stone", "p:cobble"));
    EXPECT_TRUE(reg.register_alias("stone", "p:stone"));
    EXPECT_EQ(reg.resolve("stone"), "p:stone");
    EXPECT_EQ(reg.find_node("stone")->name, "p:stone");
    // Lookups by name go through aliases, so the alias and its target give the same id and owner.
    EXPECT_EQ(reg.id_of("stone"), reg.id_of("p:stone"));
    EXPECT_EQ(reg.owner_of("stone"), "p");
    EXPECT_EQ(reg.resolve("p:nothing"), "p:nothing");

    // A forced alias removes the item first.
    ContentId old_id = reg.id_of("p:old");
    // Afterwards the name and the old id part ways: "p:old" leads to the cobble, while cells
    // stored with the old id must not silently turn into cobble.
    reg.register_alias_force("p:old", "p:cobble");
    EXPECT_EQ(reg.find_node("p:old")->name, "p:cobble");
    EXPECT_EQ(reg.node(old_id).name, "p:old");  // the id reads as unknown, keeping the name
    EXPECT_EQ(reg.node(old_id).description, "Unknown Node");

    // Registering an item hides an alias of the same name.
    reg.register_alias("p:later", "p:stone");
    reg.register_node(node("p:later"));
    EXPECT_EQ(reg.find_node("p:later")->name, "p:later");
    // The alias is erased, not just shadowed by the new block.
    EXPECT_EQ(reg.aliases().count("p:later"), 0u);
}

TEST(Registry, UnregisterKeepsTheIdReserved) {
    Registry reg;
    reg.set_current_package("p");
    reg.register_node(node("p:a", {{"cracky", 1}}));
    reg.register_node(node("p:b"));
    reg.register_craftitem(item("p:lump"));
    // The id has to be saved first, since looking it up by name after the removal would no longer
    // find it.
    const ContentId a = reg.id_of("p:a");

    reg.unregister_item("p:a");
    reg.unregister_item("p:lump");
    EXPECT_EQ(reg.find_item("p:a"), nullptr);
    EXPECT_EQ(reg.find_item("p:lump"), nullptr);
    EXPECT_EQ(reg.find_id("p:a"), std::nullopt);
    EXPECT_EQ(reg.owner_of("p:a"), "");
    // Cells still holding the id read as unknown but keep the name for saving.
    EXPECT_EQ(reg.node(a).name, "p:a");
    EXPECT_EQ(reg.node(a).description, "Unknown Node");
    EXPECT_EQ(reg.node(a).group("cracky"), 0);
    // The next kind gets a fresh id; the old name gets its old id back.
    reg.register_node(node("p:c"));
    // Ids 3 and 4 are both still reserved, although only "p:b" is registered, so the new block
    // gets 5.
    EXPECT_EQ(reg.id_of("p:c"), 5);
    reg.register_node(node("p:a"));
    EXPECT_EQ(reg.id_of("p:a"), a);

    for (const char* builtin : {"air", "ignore", "unknown", ""})
        EXPECT_THROW(reg.unregister_item(builtin), RegistrationError) << builtin;
    // Removing a name that was never registered does nothing.
    EXPECT_NO_THROW(reg.unregister_item("p:never"));
}

// id_for_stored_name turns a name saved in a map into an id. Registered names and aliases give the
// existing block's id; a name nobody registered gets a reserved id of its own, so different lost
// blocks stay distinct.
TEST(Registry, StoredNamesOfVanishedKindsGetIdsOfTheirOwn) {
    Registry reg;
    reg.set_current_package("p");
    reg.register_node(node("p:stone"));
    reg.register_alias("old:stone", "p:stone");

    EXPECT_EQ(reg.id_for_stored_name("p:stone"), reg.id_of("p:stone"));
    EXPECT_EQ(reg.id_for_stored_name("old:stone"), reg.id_of("p:stone"));

    const ContentId gone = reg.id_for_stored_name("removedpkg:thing");
    EXPECT_GT(gone, reg.id_of("p:stone"));
    EXPECT_EQ(reg.id_for_stored_name("removedpkg:thing"), gone);
    EXPECT_EQ(reg.node(gone).name, "removedpkg:thing");
    EXPECT_EQ(reg.node(gone).description, "Unknown Node");
    // A reserved id doesn't count as registration: node() can describe it, but a lookup by name
    // finds nothing.
    EXPECT_EQ(reg.find_id("removedpkg:thing"), std::nullopt);

    // When the package comes back its kind takes over the reserved id.
    reg.set_current_package("removedpkg");
    reg.register_node(node("removedpkg:thing"));
    EXPECT_EQ(reg.id_of("removedpkg:thing"), gone);
    EXPECT_EQ(&reg.node(gone), reg.find_node("removedpkg:thing"));
}

// The edit function receives the present definition, so whatever it doesn't touch survives:
// "cracky" stays 3 while light goes from 5 to 14. The block can be named by its alias and edited
// from another package, which doesn't become the owner.
TEST(Registry, OverrideMergesThroughTheEditFunction) {
    Registry reg;
    reg.set_current_package("p");
    NodeDef def = node("p:lamp", {{"cracky", 3}});
    def.light_source = 5;
    reg.register_node(def);
    reg.register_alias("lamp", "p:lamp");

    reg.set_current_package("q");
    reg.override_node("lamp", [](NodeDef& d) {
        d.light_source = 14;
        d.groups["flammable"] = 1;
        d.name = "q:hijack";  // names never change through an override
    });
    // Editing the block as a plain item changes the same definition that find_node returns.
    reg.override_item("p:lamp", [](ItemDef& d) { d.description = "Lamp"; });
    const NodeDef* lamp = reg.find_node("p:lamp");
    EXPECT_EQ(lamp->light_source, 14);
    EXPECT_EQ(lamp->group("cracky"), 3);
    EXPECT_EQ(lamp->group("flammable"), 1);
    EXPECT_EQ(lamp->description, "Lamp");
    EXPECT_EQ(lamp->name, "p:lamp");
    EXPECT_EQ(reg.owner_of("p:lamp"), "p");

    EXPECT_THROW(reg.override_item("p:none", [](ItemDef&) {}), RegistrationError);
    // The current package is still "q", so the leading colon is needed to register a "p:" name.
    reg.register_craftitem(item(":p:lump"));
    // override_node refuses an existing item that isn't a block, because there is no NodeDef to
    // edit.
    EXPECT_THROW(reg.override_node("p:lump", [](NodeDef&) {}), RegistrationError);
}

TEST(Registry, GroupsAndIdsMatchingNamesAndGroups) {
    Registry reg;
    reg.set_current_package("p");
    reg.register_node(node("p:dirt", {{"crumbly", 3}, {"soil", 1}}));
    reg.register_node(node("p:sand", {{"crumbly", 3}, {"sand", 1}}));
    reg.register_node(node("p:stone", {{"cracky", 3}}));
    reg.register_craftitem(item("p:lump", {{"coal", 1}}));
    reg.register_alias("rock", "p:stone");

    EXPECT_EQ(reg.item_group("p:dirt", "soil"), 1);
    // A group the item lacks reads as 0, and so does any group of an unknown item.
    EXPECT_EQ(reg.item_group("p:dirt", "sand"), 0);
    EXPECT_EQ(reg.item_group("p:lump", "coal"), 1);
    EXPECT_EQ(reg.item_group("p:none", "coal"), 0);

    const ContentId dirt = reg.id_of("p:dirt"), sand = reg.id_of("p:sand"),
                    stone = reg.id_of("p:stone");
    EXPECT_THAT(reg.ids_matching({"group:crumbly"}), ElementsAre(dirt, sand));
    // Commas inside one entry mean "and": dirt and sand are both crumbly, but only sand is in both
    // groups.
    EXPECT_THAT(reg.ids_matching({"group:crumbly,sand"}), ElementsAre(sand));
    // Separate entries mean "or". Dirt matches twice but is listed once, the missing name is
    // skipped, and the result follows id order, so stone comes last although its alias "rock" is
    // asked for first.
    EXPECT_THAT(reg.ids_matching({"rock", "group:soil", "p:dirt", "p:missing"}),
                ElementsAre(dirt, stone));
    // The only item in the group is a craft item, which has no content id to return.
    EXPECT_TRUE(reg.ids_matching({"group:coal"}).empty());
    // Stray commas are skipped; a list that names no group matches nothing.
    EXPECT_THAT(reg.ids_matching({"group:,sand,"}), ElementsAre(sand));
    EXPECT_TRUE(reg.ids_matching({"group:", "group:,"}).empty());
    EXPECT_TRUE(in_all_groups(*reg.find_item("p:dirt"), "crumbly,soil"));
    EXPECT_FALSE(in_all_groups(*reg.find_item("p:dirt"), "crumbly,sand"));
    // An empty group list gives false, not the "all of nothing" true that a plain loop would
    // return.
    EXPECT_FALSE(in_all_groups(*reg.find_item("p:dirt"), ""));
}

TEST(Registry, ObserversSeeEveryRegistration) {
    Registry reg;
    std::vector<std::string> seen;
    // Observers hear only of registrations made after they were added, so the engine's own kinds
    // don't appear. A refused registration isn't reported either, which is why the repeated "p:a"
    // is seen once.
    reg.on_register_item([&](const ItemDef& d) { seen.push_back(d.name); });
    reg.set_current_package("p");
    reg.register_node(node("p:a"));
    reg.register_tool(item("p:b"));
    EXPECT_THROW(reg.register_node(node("p:a")), RegistrationError);
    EXPECT_THAT(seen, ElementsAre("p:a", "p:b"));
}

TEST(Registry, ObjectKinds) {
    Registry reg;
    reg.set_current_package("mobs");
    EntityDef e;
    e.name = "mobs:cow";
    e.initial_properties.hp_max = 20;
    reg.register_entity(e);
    reg.register_node(node("mobs:cow"));  // object kinds have their own names
    ASSERT_TRUE(reg.find_entity("mobs:cow"));
    EXPECT_EQ(reg.find_entity("mobs:cow")->initial_properties.hp_max, 20);
    EXPECT_EQ(reg.owner_of("mobs:cow"), "mobs");

    reg.set_current_package("other");
    EXPECT_THAT(registration_error([&] { reg.register_entity(e); }), HasSubstr("mobs:cow"));
    // The leading colon works as it does for items: the kind is stored, and later overridden, as
    // "mobs:sheep".
    e.name = ":mobs:sheep";
    reg.register_entity(e);
    reg.override_entity("mobs:sheep", [](EntityDef& d) { d.initial_properties.hp_max = 8; });
    ASSERT_EQ(reg.all_entities().size(), 2u);
    // Object kinds are listed in registration order, so the sheep comes second; the override must
    // show up there too.
    EXPECT_EQ(reg.all_entities()[1]->initial_properties.hp_max, 8);
}

}  // namespace
}  // namespace tessera
