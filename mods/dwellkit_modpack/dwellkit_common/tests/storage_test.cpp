/*
 * Checks pieces that store items: which screen each slot count gets, and how owners, keys and the
 * bypass privilege decide who may move items or dig. Two small parsers take screen descriptions
 * apart, so layouts can be compared element by element and slots counted. The lock tests place a
 * piece as a player, which is what gives it an owner, and then move items through the player
 * actions so that the piece's checks and logging run. Setting a node directly skips the owner, and
 * some tests rely on that difference.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <set>
#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/inventory.h"
#include "engine/ui/privileges.h"
#include "engine/ui/screens.h"
#include "mods/default/default.h"
#include "mods/dwellkit_modpack/dwellkit_common/tests/dwellkit_fixture.h"

namespace tessera::dwellkit_common {
namespace {

// The elements of a screen description, in order.
std::vector<std::string> elements(const std::string& screen) {
    std::vector<std::string> out;
    size_t start = 0;
    // Cuts after each ']' and keeps it, so "size[8,6]listring[]" gives "size[8,6]" and
    // "listring[]". Text after the last ']' is dropped.
    for (size_t end = screen.find(']'); end != std::string::npos; end = screen.find(']', start)) {
        out.push_back(screen.substr(start, end + 1 - start));
        start = end + 1;
    }
    return out;
}

// The block-list slots a screen shows: each "list[context;main;x,y;w,h;start]".
std::multiset<int> shown_slots(const std::string& screen) {
    // A multiset keeps duplicates, so a slot shown by two lists appears twice and fails a
    // comparison with one of each.
    std::multiset<int> slots;
    for (const std::string& e : elements(screen)) {
        // Lists that name another location, such as "nodemeta:1,0,1", are skipped along with the
        // player's. The key test depends on this.
        if (e.rfind("list[context;main;", 0) != 0) continue;
        std::vector<std::string> args;
        // Five is the length of "list[", so the first argument is "context".
        size_t start = 5;
        for (size_t semi = e.find(';', start); semi != std::string::npos;
             semi = e.find(';', start)) {
            args.push_back(e.substr(start, semi - start));
            start = semi + 1;
        }
        // The last argument ends at ']' and not at ';', so the loop misses it; the -1 drops the
        // bracket. "list[context;main;1,0.3;8,2;]" splits into "context", "main", "1,0.3", "8,2"
        // and an empty start.
        args.push_back(e.substr(start, e.size() - 1 - start));
        const std::string& size = args.at(3);
        const int w = std::stoi(size.substr(0, size.find(',')));
        const int h = std::stoi(size.substr(size.find(',') + 1));
        // A missing or empty start index counts as 0.
        const int first = args.size() > 4 && !args[4].empty() ? std::stoi(args[4]) : 0;
        // Width times height slots follow from the start: "8,2" with no start gives slots 0 to 15.
        for (int i = 0; i < w * h; ++i) slots.insert(first + i);
    }
    return slots;
}

class StorageTest : public ::testing::Test, public DwellkitFixture {
protected:
    // Registers the two pieces the tests share. The cabinet is open to anyone but lockable, so a
    // "cabinet_locked" kind comes with it; the safe is itself locked and has an info text that
    // differs from its description.
    StorageTest() {
        FurnitureDef cabinet;
        cabinet.description = "Cabinet";
        cabinet.inventory = InventoryDef{.size = 8, .lockable = true};
        cabinet.groups = {{"choppy", 2}, {"oddly_breakable_by_hand", 2}};
        register_piece("cabinet", cabinet);
        FurnitureDef safe;
        safe.description = "Safe";
        safe.infotext = "Wall safe";
        safe.inventory = InventoryDef{.size = 4, .locked = true};
        safe.groups = {{"choppy", 2}, {"oddly_breakable_by_hand", 2}};
        register_piece("safe", safe);
    }
    const default_::Default& base() { return g.game().get<default_::Default>(); }
    // "ann" places the piece on the floor at `at`.
    void place(const std::string& kind, Pos at, const std::string& who = "ann") {
        wield(who, ItemStack(kind));
        // A failing ASSERT returns from this helper only; the calling test carries on.
        ASSERT_TRUE(place_on_floor(who, at));
        ASSERT_EQ(node(at).name, kind);
    }
    // Slot indexes count from 0, so the last slot of the eight-slot cabinet is 7.
    InvLocation block(Pos at, int index = 0) {
        return InvLocation{PlayerActions::nodemeta_screen_name(at), "main", index};
    }
    // The name is not used. "current_player" stands for whoever performs the move, so the player
    // passed to move_item decides whose inventory is meant.
    InvLocation hand(const std::string&, int index = 0) {
        return InvLocation{"current_player", "main", index};
    }
    // Puts `stack` into the player's first slot and moves it into the block's slot.
    int put(const std::string& who, Pos at, const ItemStack& stack, int index = 0) {
        // Overwrites the slot, so a stack left over from a refused move does not affect the next
        // one.
        player(who).get_inventory()->set_stack("main", 0, stack);
        // The result is the number of items moved, 0 when the piece refuses.
        return actions().move_item(who, hand(who), block(at, index));
    }
    // The log lines and the screen location the tests expect spell out 1,0,1, so changing this
    // cell means changing those strings too.
    Pos at{1, 0, 1};
};

TEST_F(StorageTest, EveryBuiltInSizeHasItsScreen) {
    const std::string close = "image_button_exit[9.1,0;1.2,1.2;btn_x.png;quit;]";
    const std::string bg = "bgcolor[#080808BB;true]";
    const std::string colours = "listcolors[#00000069;#38362c50;#141318;#30434C;#FFF]";
    const std::string shelf = "background[5,5;1,1;gui_formbg_shelf.png;true]";
    const std::string creative = "background[5,5;1,1;gui_formbg_creative.png;true]";
    // The player's list is shown in two parts: five slots from 0, then 8 by 3 from index 5, which
    // covers slots 5 to 28.
    const std::vector<std::string> low = {"list[current_player;main;2.5,5.97;5,1;]",
                                          "list[current_player;main;1,2.85;8,3;5]"};
    const std::vector<std::string> tall = {
        "list[current_player;main;2.5,8.33;5,1;]", "list[current_player;main;1,5.22;8,3;5]",
        "listring[context;main]", "listring[current_player;main]"};
    // `player` points at one of the two vectors above, which live as long as the table does.
    struct Case {
        int slots;
        std::string size, background, storage;
        const std::vector<std::string>* player;
    };
    const Case cases[] = {
        {6, "size[10,7]", shelf, "list[context;main;2,0.8;6,1;]", &low},
        {8, "size[10,7]", shelf, "list[context;main;1,0.8;8,1;]", &low},
        {12, "size[10,7]", shelf, "list[context;main;2,0.3;6,2;]", &low},
        {16, "size[10,7]", shelf, "list[context;main;1,0.3;8,2;]", &low},
        {24, "size[10,9.1]", creative, "list[context;main;1,0.5;8,3;]", &tall},
        {32, "size[10,9.1]", creative, "list[context;main;1,0;8,4;]", &tall},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slots);
        // The comparison is on the full sequence, so order counts as well: size, colours,
        // background, storage, player lists, and the close button last.
        std::vector<std::string> want = {c.size, bg, colours, c.background, c.storage};
        want.insert(want.end(), c.player->begin(), c.player->end());
        want.push_back(close);
        const auto screen = Dwellkit::builtin_screen(c.slots, base());
        ASSERT_TRUE(screen);
        EXPECT_EQ(elements(*screen), want);
    }
    // The small screen has a plain form of its own.
    EXPECT_EQ(Dwellkit::builtin_screen(4, base()),
              "size[8,6]" + base().gui_bg + base().gui_bg_img + base().gui_slots +
                  "list[context;main;2,0;4,1;]list[current_player;main;0,2;8,4;]listring[]");
    // Sizes next to supported ones must give no screen rather than the nearest match. Registration
    // refuses a piece of such a size unless it brings its own screen.
    for (int none : {0, 1, 5, 9, 10, 48, 64})
        EXPECT_FALSE(Dwellkit::builtin_screen(none, base())) << none;
}

TEST_F(StorageTest, TheFiftySlotScreenShowsEachSlotOnceInTheTallFrame) {
    const std::string screen = *Dwellkit::builtin_screen(50, base());
    std::multiset<int> want;
    for (int i = 0; i < 50; ++i) want.insert(i);
    // Equality of the multisets means no slot is left out, none is shown twice and none lies past
    // 49.
    EXPECT_EQ(shown_slots(screen), want);
    const std::vector<std::string> e = elements(screen);
    EXPECT_EQ(e.front(), "size[10,9.1]");
    EXPECT_EQ(e.back(), "image_button_exit[9.1,0;1.2,1.2;btn_x.png;quit;]");
    for (const char* player_list :
         {"list[current_player;main;2.5,8.33;5,1;]", "list[current_player;main;1,5.22;8,3;5]"})
        EXPECT_NE(std::find(e.begin(), e.end(), player_list), e.end()) << player_list;
    // A piece of that size has all of them to fill.
    FurnitureDef chest;
    chest.inventory = InventoryDef{.size = 50};
    register_piece("big_chest", chest);
    world().set_node(at, Node{"dwellkit:big_chest"});
    // Index 49 is the last of the fifty slots, so the move succeeds only if the list really has
    // its full size.
    EXPECT_EQ(put("ann", at, ItemStack("default:dirt"), 49), 1);
    EXPECT_EQ(meta(at).inventory().get_stack("main", 49).name(), "default:dirt");
    // Every built-in screen reaches its whole list and no slot beyond it.
    for (int slots : {4, 6, 8, 12, 16, 24, 32}) {
        std::multiset<int> all;
        for (int i = 0; i < slots; ++i) all.insert(i);
        EXPECT_EQ(shown_slots(*Dwellkit::builtin_screen(slots, base())), all) << slots;
    }
}

// Follows one stack in, across and out of the cabinet. Each kind of move has its own log wording,
// and digging is refused for as long as the stack is inside.
TEST_F(StorageTest, StorageChangesAreLoggedAndAFullPieceCannotBeDug) {
    place("dwellkit:cabinet", at);
    EXPECT_EQ(meta(at).inventory().get_size("main"), 8u);
    EXPECT_EQ(put("ann", at, ItemStack("default:dirt", 3)), 3);
    EXPECT_TRUE(g.logged("ann moves default:dirt to cabinet at (1,0,1)"));
    // Moving the stack to slot 5 first means the dig test below cannot pass by looking at slot 0
    // alone.
    EXPECT_EQ(actions().move_item("ann", block(at, 0), block(at, 5)), 3);
    EXPECT_TRUE(g.logged("ann moves stuff in cabinet at (1,0,1)"));
    EXPECT_FALSE(actions().dig("ann", at));
    EXPECT_EQ(node(at).name, "dwellkit:cabinet");
    EXPECT_EQ(actions().move_item("ann", block(at, 5), hand("ann", 3)), 3);
    EXPECT_TRUE(g.logged("ann takes default:dirt from cabinet at (1,0,1)"));
    // The same dig that failed above succeeds once the last stack is out.
    EXPECT_TRUE(actions().dig("ann", at));
    EXPECT_EQ(node(at).name, "air");
}

// Without a size the framework creates neither a "main" list nor a screen, so the piece's own
// can_dig decides. Logging still applies, here to a list the piece made itself.
TEST_F(StorageTest, APieceWithoutSlotsKeepsItsOwnDigTestAndStillLogs) {
    int asked = 0;
    FurnitureDef oven;
    oven.description = "Oven";
    oven.inventory = InventoryDef{.lockable = true};
    // The comma expression counts the call and then returns false, so the piece refuses each dig
    // and the test can tell that it was asked.
    oven.can_dig = [&asked](Pos, const ObjectRef&) { return ++asked, false; };
    oven.on_construct = [this](Pos p) { meta(p).inventory().set_size("src", 1); };
    register_piece("oven", oven);
    place("dwellkit:oven", at);
    EXPECT_FALSE(meta(at).inventory().find_list("main"));
    EXPECT_FALSE(meta(at).contains("uidesc"));
    EXPECT_FALSE(actions().dig("ann", at));
    EXPECT_EQ(asked, 1);
    player("ann").get_inventory()->set_stack("main", 0, ItemStack("default:coal_lump"));
    // Uses the cell's location with the list "src", showing that moves into lists other than
    // "main" are logged too.
    EXPECT_EQ(actions().move_item("ann", hand("ann"), InvLocation{block(at).location, "src", 0}),
              1);
    EXPECT_TRUE(g.logged("ann moves default:coal_lump to oven at (1,0,1)"));
    // Its locked twin exists as well.
    ASSERT_TRUE(reg().find_node("dwellkit:oven_locked"));
    EXPECT_EQ(reg().find_node("dwellkit:oven_locked")->description, "Oven (Locked)");
}

TEST_F(StorageTest, TheLockedTwinIsOwnedAndItsRecipeShapeless) {
    const NodeDef* twin = reg().find_node("dwellkit:cabinet_locked");
    ASSERT_TRUE(twin);
    EXPECT_EQ(twin->description, "Cabinet (Locked)");
    // Registered before the piece itself, and never twinned again.
    const std::vector<const NodeDef*> all = reg().all_nodes();
    // Finds a kind's place in the registry's listing; the comparison below reads that place as the
    // order of registration.
    const auto pos_of = [&](const std::string& n) {
        return std::find_if(all.begin(), all.end(), [&](const NodeDef* d) { return d->name == n; });
    };
    EXPECT_LT(pos_of("dwellkit:cabinet_locked"), pos_of("dwellkit:cabinet"));
    for (const NodeDef* def : all)
        EXPECT_EQ(def->name.find("_locked_locked"), std::string::npos) << def->name;

    // The grids put the two ingredients side by side, on a diagonal and far apart in a 3 by 3
    // grid, in both orders. A shaped recipe could not match them all.
    for (const auto& rows : std::vector<std::vector<std::vector<std::string>>>{
             {{"dwellkit:cabinet", "vuviv_irozudedo:padlock"}},
             {{"vuviv_irozudedo:padlock", ""}, {"", "dwellkit:cabinet"}},
             {{"", "", ""}, {"", "", "dwellkit:cabinet"}, {"vuviv_irozudedo:padlock", "", ""}}})
        EXPECT_EQ(g.craft(rows).item.to_string(), "dwellkit:cabinet_locked");

    place("dwellkit:cabinet_locked", at);
    EXPECT_EQ(meta(at).get_string("owner"), "ann");
    // The cabinet has no info text of its own, so the owner note follows the twin's description.
    EXPECT_EQ(meta(at).get_string("infotext"), "Cabinet (Locked) (owned by ann)");
}

TEST_F(StorageTest, TheOwnerTextBuildsOnTheInfoTextAndAPieceSetDirectlyHasNoOwner) {
    place("dwellkit:safe", at);
    // Built on the info text "Wall safe" and not on the description "Safe".
    EXPECT_EQ(meta(at).get_string("infotext"), "Wall safe (owned by ann)");
    world().set_node({2, 0, 2}, Node{"dwellkit:safe"});
    EXPECT_EQ(meta({2, 0, 2}).get_string("owner"), "");
    // With no owner recorded the lock holds nobody back, so bob can store an item even though the
    // kind is a locked one.
    EXPECT_EQ(put("bob", {2, 0, 2}, ItemStack("default:dirt")), 1);
}

// Tries putting in, taking out and moving within the safe. Each attempt moves nothing and logs one
// line, hence three refusals.
TEST_F(StorageTest, AStrangerIsRefusedByEveryRouteAndLoggedWithTheOwner) {
    place("dwellkit:safe", at);
    EXPECT_EQ(put("ann", at, ItemStack("default:dirt", 2)), 2);

    EXPECT_EQ(put("bob", at, ItemStack("default:cobble"), 1), 0);
    EXPECT_EQ(actions().move_item("bob", block(at, 0), hand("bob", 4)), 0);
    EXPECT_EQ(actions().move_item("bob", block(at, 0), block(at, 2)), 0);
    EXPECT_EQ(meta(at).inventory().get_stack("main", 0).to_string(), "default:dirt 2");
    std::vector<std::string> refusals;
    // Counts matching lines, since finding the text once would not show that each of the three
    // attempts was logged.
    for (const std::string& line : g.log_lines())
        if (line.find("bob tried to access a safe belonging to ann at (1,0,1)") !=
            std::string::npos)
            refusals.push_back(line);
    EXPECT_EQ(refusals.size(), 3u);

    // Empty, it still cannot be dug by a stranger; its owner may.
    EXPECT_EQ(actions().move_item("ann", block(at, 0), hand("ann", 5)), 2);
    EXPECT_FALSE(actions().dig("bob", at));
    EXPECT_TRUE(actions().dig("ann", at));
}

TEST_F(StorageTest, TheBypassRightAndAFittingKeyPassTheCheck) {
    place("dwellkit:safe", at);
    // Writes the secret straight into the metadata, so the test does not depend on the skeleton
    // key that normally stores it.
    meta(at).set_string("key_lock_secret", "s3cret");
    struct Case {
        const char* what;
        ItemStack held;
        bool bypass;
        int moved;
    };
    // The bypass row has to stay last: the privilege is granted and not taken back, so a row after
    // it would pass whatever bob held.
    const Case cases[] = {
        {"nothing", ItemStack(), false, 0},
        {"wrong key", key_with("other"), false, 0},
        {"fitting key", key_with("s3cret"), false, 1},
        {"bypass", ItemStack(), true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.bypass) s().privileges().grant("bob", "protection_bypass");
        Inventory& inv = *player("bob").get_inventory();
        // Slot 0 takes the item the check looks at, and the dirt to be moved goes into slot 1 so
        // that the two do not collide.
        inv.set_stack("main", 0, c.held);
        player("bob").get_inventory()->set_stack("main", 1, ItemStack("default:dirt"));
        // The safe is not emptied between rows, so the test compares the change. The fitting key
        // brings the stack from 0 to 1, the bypass from 1 to 2, and both count as one moved.
        const int before = int(meta(at).inventory().get_stack("main", 0).count());
        actions().move_item("bob", hand("bob", 1), block(at, 0));
        EXPECT_EQ(int(meta(at).inventory().get_stack("main", 0).count()) - before, c.moved);
    }
}

// Both checks must agree. The owner's dirt is turned down by the piece's own callback, and the
// stranger's apples, which that callback would accept, are turned down by the lock.
TEST_F(StorageTest, TheOwnAllowAnswerCountsOnceTheCheckPasses) {
    FurnitureDef fridge;
    fridge.description = "Fridge";
    fridge.inventory = InventoryDef{.size = 6, .locked = true};
    fridge.allow_metadata_inventory_put = [](Pos, const std::string&, int, const ItemStack& st,
                                             const ObjectRef&) {
        return st.name() == "default:apple" ? int(st.count()) : 0;
    };
    register_piece("fridge", fridge);
    place("dwellkit:fridge", at);
    EXPECT_EQ(put("ann", at, ItemStack("default:dirt")), 0);
    EXPECT_EQ(put("ann", at, ItemStack("default:apple", 4)), 4);
    EXPECT_EQ(put("bob", at, ItemStack("default:apple", 4), 1), 0);
}

TEST_F(StorageTest, AFittingKeyOpensTheStoredScreenOnTheCellsLists) {
    place("dwellkit:safe", at);
    // The base key's place action goes through the kind's key callback.
    const auto use_key = [&](const std::string& secret) {
        ItemStack key("default:key");
        key.meta().set_string("secret", secret);
        wield("bob", key);
        actions().place("bob", at, at.above());
    };
    // No secret stored yet: nothing opens.
    use_key("s3cret");
    EXPECT_EQ(s().screens().shown("bob"), nullptr);
    meta(at).set_string("key_lock_secret", "s3cret");
    use_key("wrong");
    EXPECT_EQ(s().screens().shown("bob"), nullptr);

    use_key("s3cret");
    const ShownScreen* shown = s().screens().shown("bob");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->name, "dwellkit:safe_locked");
    // No list is left to the screen's own context, which names no block here.
    EXPECT_EQ(shown_slots(shown->text), std::multiset<int>{});
    EXPECT_NE(shown->text.find("list[nodemeta:1,0,1;main;2,0;4,1;]"), std::string::npos)
        << shown->text;
    // Those lists are the safe's: the key holder may take from them.
    EXPECT_EQ(put("ann", at, ItemStack("default:dirt")), 1);
    // Bob still holds the fitting key from the last use_key, and that is what lets him take from
    // ann's safe.
    EXPECT_EQ(actions().move_item("bob", block(at, 0), hand("bob", 2)), 1);
}

TEST_F(StorageTest, KeyCallbacksIgnoreACellNoLongerHoldingThePiece) {
    place("dwellkit:safe", at);
    // A copy, so the callbacks can be called after the cell has changed to another kind.
    const NodeDef def = *reg().find_node("dwellkit:safe");
    meta(at).set_string("key_lock_secret", "s3cret");
    // swap_node leaves the metadata in place, so the fitting secret is still stored there. Only a
    // check of the cell's kind can stop the callbacks.
    world().swap_node(at, Node{"default:stone"});
    wield("ann", key_with("s3cret"));
    def.on_key_use(at, player("ann"));
    EXPECT_EQ(s().screens().shown("ann"), nullptr);
    EXPECT_EQ(def.on_skeleton_key_use(at, player("ann"), "new"), std::nullopt);
    EXPECT_EQ(meta(at).get_string("key_lock_secret"), "s3cret");
}

// The callback answers with the secret, the description and the owner, or with nothing for a
// stranger. The stranger's attempt is recorded as a violation with cell and name, sends him no
// chat line and stores no secret.
TEST_F(StorageTest, TheSkeletonKeyAnswersTheOwnerAndRecordsAStranger) {
    place("dwellkit:safe", at);
    const NodeDef& def = *reg().find_node("dwellkit:safe");
    EXPECT_EQ(def.on_skeleton_key_use(at, player("bob"), "bobs"), std::nullopt);
    EXPECT_EQ(violations, (std::vector<std::pair<Pos, std::string>>{{at, "bob"}}));
    EXPECT_TRUE(g.chat_lines("bob").empty());
    EXPECT_EQ(meta(at).get_string("key_lock_secret"), "");

    // This text comes back as the second field of the answer.
    meta(at).set_string("description", "my safe");
    // No secret is stored yet, so the one offered, "first", is kept and returned.
    EXPECT_EQ(def.on_skeleton_key_use(at, player("ann"), "first"),
              (KeyLockInfo{"first", "my safe", "ann"}));
    // The secret is stored once.
    EXPECT_EQ(def.on_skeleton_key_use(at, player("ann"), "second"),
              (KeyLockInfo{"first", "my safe", "ann"}));
}

}  // namespace
}  // namespace tessera::dwellkit_common
