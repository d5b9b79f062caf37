/*
 * These tests put one build chest into a small stone world and drive its screens the way a player
 * does, by submitting form fields and reading back the page that is shown next. The first press
 * goes through the screen stored in the chest's metadata; later ones go through the page the
 * server last showed that player, so a press depends on the presses before it. What a press did is
 * read from the page text, the metadata, the chat lines and the placed nodes. The last test checks
 * instead how a package's buildings reach the menu while the game loads.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/core/serialize.h"
#include "engine/server/routines.h"
#include "engine/ui/privileges.h"
#include "engine/ui/screen.h"
#include "engine/ui/screens.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "game/packages.h"
#include "mods/handle_schematics/tests/files_fixture.h"
#include "mods/handle_schematics/tests/screen_reading.h"

namespace tessera::handle_schematics {
namespace {

using testing::WorldGame;
using testing::Labels;
using testing::args_of;
using testing::buttons;
using testing::has_label;

// One node above the stone layer that the fixture lays at y 9, so the chest stands on ground and
// the space around it is air.
const Pos CHEST{0, 10, 0};
// The same text is the chest's node name and the name of its screen; the tests use it for both.
const std::string SCREEN(HandleSchematics::BUILD_CHEST);
// A building is known by its file path without the ending. The menu ends in this full name, while
// the button shows only the short label "hut_1_90".
const std::string HUT = "mods/handle_schematics/schematics/hut_1_90";
const std::string SHED = "mods/handle_schematics/schematics/shed_0_0";


// The other members are taken from w, so w has to stay the first member: members are initialised
// in the order they are declared.
struct Chest {
    WorldGame w;
    Server& s = w.game().server();
    World& world = s.world();
    HandleSchematics& hs = w.hs();

    // The area is emerged before it is filled, and the node is set last, when ground and players
    // are already there. The default facing of 1 puts the building on the +x side of the chest.
    explicit Chest(uint8_t facing = 1) {
        w.game().emerge({-24, 0, -24}, {24, 24, 24});
        w.game().fill({-24, 9, -24}, {24, 9, 24}, "default:stone");
        for (const char* p : {"ann", "bob"}) {
            w.game().join(p);
            // Without "creative" the Proceed button leads to a backup and scaffolding rather than
            // to finished nodes. A test that wants direct placing grants the privilege again.
            s.privileges().revoke(p, "creative");
        }
        world.set_node(CHEST, Node{SCREEN, 0, facing});
    }
    NodeMeta& meta() { return world.get_meta(CHEST); }
    // Gives an empty text when the player has no screen, so comparing with "" tests that nothing
    // was shown at all.
    std::string shown(const std::string& player) {
        const ShownScreen* sc = s.screens().shown(player);
        return sc ? sc->text : "";
    }
    // A press on the stored screen, as a right-click shows it.
    void stored(const std::string& player, Fields fields) {
        // Overwrites whatever position the caller gave, since this route stands for a click on
        // this one chest. It also skips accept_fields, so it works before the player has been
        // shown a page.
        fields["pos2str"] = pos_to_string(CHEST);
        hs.receive_stored_screen_fields(CHEST, fields, player);
    }
    // A press on the chest's screen the player was shown last.
    bool press(const std::string& player, Fields fields) {
        // Fills in the position only when it is absent, which lets a test submit a forged one. The
        // submit then has to match the page this player was shown last.
        if (!fields.count("pos2str")) fields["pos2str"] = pos_to_string(CHEST);
        return s.screens().accept_fields(player, SCREEN, fields);
    }
    // From the root menu down to the package's hut, selecting it.
    void walk_to_hut(const std::string& player) {
        // The first step needs the stored route because the player has no page yet; its answer is
        // the page that the next three presses are checked against.
        stored(player, {{"selection", "main"}});
        for (const char* l : {"handle_schematics", "schematics", "hut_1_90"})
            press(player, {{"selection", l}});
    }
};

TEST(BuildChestScreen, AFreshChestShowsTheRootMenuAndUnknownVillage) {
    Chest c;
    // Read from the metadata before any press, so this is the screen that placing the node alone
    // has made.
    const std::string first = c.meta().get_string(chest_key::STORED_SCREEN);
    EXPECT_EQ(buttons(first, "selection"), (Labels{"main", "save a building"}));
    EXPECT_TRUE(has_label(first, "Building box"));
    EXPECT_TRUE(has_label(first, "(0,10,0), which is ? m away"));
    EXPECT_TRUE(has_label(first, "located at ?"));
    EXPECT_TRUE(buttons(first, "back").empty());
    // Picks the "field" elements whose argument 2, the name, is "pos2str" and gives their argument
    // 4, the default value. This field carries the chest's position back with each submit of the
    // page.
    EXPECT_EQ(args_of(first, "field", 2, "pos2str", 4), (Labels{"(0,10,0)"}));
    // The chest's list of needed materials is there to be shown.
    EXPECT_EQ(c.meta().inventory().get_size(chest_key::NEEDED), 48u);
    // Nobody owns it yet: anybody may take it.
    const NodeDef& def = *c.s.registry().find_node(SCREEN);
    // bob is asked, not ann, to show that a chest without an owner can be dug by a player who has
    // done nothing with it.
    EXPECT_TRUE(def.can_dig(CHEST, c.w.game().player("bob")));
    EXPECT_EQ(def.paramtype2, "facedir");
    // A village centre gives the distance, rounded down.
    c.meta().set_string(chest_key::VILLAGE, "Oakham");
    // From (0,10,0) to (3,14,0) the steps are 3, 4 and 0, so the distance is the root of 9 + 16,
    // which is 5.
    c.meta().set_string(chest_key::VILLAGE_POS, pos_table_text({3, 14, 0}));
    // The stored screen was made before the village was set. A press without fields changes no
    // choice but builds the page anew from the current metadata.
    c.stored("ann", {});
    const std::string page = c.shown("ann");
    EXPECT_TRUE(has_label(page, "(0,10,0), which is 5 m away"));
    EXPECT_TRUE(has_label(page, "located at (3,14,0)"));
    EXPECT_TRUE(has_label(page, "Oakham"));
    EXPECT_TRUE(has_label(page, "ann"));
}

TEST(BuildChestScreen, FirstSubmitterOwnsAndTheWalkSelectsTheBuilding) {
    Chest c;
    c.walk_to_hut("ann");
    EXPECT_EQ(c.meta().get_string(chest_key::OWNER), "ann");
    EXPECT_EQ(c.meta().get_string(chest_key::BUILDING_NAME), HUT);
    // Selecting a building already computes its area and writes the corners; the later tests read
    // them right after the walk.
    EXPECT_TRUE(stored_corner(c.meta(), chest_key::START_POS));
    const std::string page = c.shown("ann");
    // The page shown to the player is also written back into the chest, so the next player to
    // right-click starts from the same state.
    EXPECT_EQ(c.meta().get_string(chest_key::STORED_SCREEN), page);
    EXPECT_TRUE(has_label(page, "Selected building:"));
    EXPECT_TRUE(has_label(page, "hut_1_90"));
    EXPECT_NE(page.find("table["), std::string::npos);
    EXPECT_EQ(buttons(page, "back"), (Labels{"Back"}));
    // bob uses the unprotected chest; ann stays its owner.
    c.stored("bob", {{"back", "Back"}});
    EXPECT_EQ(c.meta().get_string(chest_key::OWNER), "ann");
    EXPECT_EQ(c.meta().get_string(chest_key::BUILDING_NAME), "");
    // Back takes one label off the path: "hut_1_90" goes, and the three labels above it stay. The
    // chest has a single path in its metadata, so bob's press moves it for ann as well.
    EXPECT_EQ(current_path_of(c.meta()), (Labels{"main", "handle_schematics", "schematics"}));
    EXPECT_EQ(buttons(c.shown("bob"), "selection"), (Labels{"garden_0_0", "hut_1_90", "shed_0_0", "well_0_0"}));
}

TEST(BuildChestScreen, ProtectedChestRefusesOthersWithTheLine) {
    Chest c;
    // ann has to submit first, because the first submitter becomes the owner and the refusal line
    // names her.
    c.stored("ann", {{"selection", "main"}});
    auto old = c.s.routines().is_protected;
    // The lambda keeps a copy of the former routine and asks it for everyone but bob. Only bob is
    // newly refused, and the other answers stay as they were.
    c.s.routines().is_protected = [old](Pos p, const std::string& n) {
        return n == "bob" || old(p, n);
    };
    // The whole metadata is compared as one text, so a change to a key that this test does not
    // name would show up too.
    const std::string before = serialize(c.meta().to_table());
    c.stored("bob", {{"back", "Back"}});
    EXPECT_EQ(serialize(c.meta().to_table()), before);
    // The refusal goes to chat alone; bob gets no page he could press further buttons on.
    EXPECT_EQ(c.shown("bob"), "");
    const Labels chat = c.w.game().chat_lines("bob");
    ASSERT_FALSE(chat.empty());
    EXPECT_EQ(chat.back(),
              "bob Sorry. This construction sign belongs to ann and only accepts input from its owner "
              "or other players who can build here.");
    // The owner is never refused.
    c.stored("ann", {{"back", "Back"}});
    // ann's path held only "main", so one Back empties it. That the path changes proves her press
    // was accepted under the same protection.
    EXPECT_TRUE(current_path_of(c.meta()).empty());
}

TEST(BuildChestScreen, MenuPagesOfTwentyFour) {
    Chest c;
    char name[8];
    for (int i = 1; i <= 30; ++i) {
        // The two-digit number makes text order equal to number order, so e02 comes before e10.
        // Three characters and the closing zero fit into the eight bytes.
        std::snprintf(name, sizeof name, "e%02d", i);
        c.hs.build_chest->add_entry({"many", name});
    }
    // The stored screen was made before the new level: a first press shows the root again.
    c.stored("ann", {});
    c.stored("ann", {{"selection", "many"}});
    std::string page = c.shown("ann");
    Labels shown = buttons(page, "selection");
    // Thirty entries at 24 to a page give two pages, numbered 0 and 1 in the metadata while the
    // label counts entries from 1.
    ASSERT_EQ(shown.size(), 24u);
    EXPECT_EQ(shown.front(), "e01");
    EXPECT_EQ(shown.back(), "e24");
    EXPECT_TRUE(has_label(page, "Showing 1-24/30"));
    EXPECT_TRUE(buttons(page, "prev").empty());
    EXPECT_EQ(buttons(page, "next"), (Labels{"next"}));
    // Three columns of eight, filled top to bottom.
    std::set<std::string> xs;
    const std::vector<ScreenElement> elements = parse_screen(page);
    const auto els = find_elements(elements, "button");
    std::vector<const ScreenElement*> sel;
    for (const ScreenElement* e : els)
        if (e->arg(2) == "selection") sel.push_back(e);
    for (const ScreenElement* e : sel) xs.insert(e->item(0, 0));
    EXPECT_EQ(xs.size(), 3u);
    // item(0, 0) is the x and item(0, 1) the y of a button. Buttons 0 to 7 share the first column;
    // button 8 opens the second column at the height of button 0.
    EXPECT_EQ(sel[0]->item(0, 0), sel[7]->item(0, 0));
    EXPECT_NE(sel[7]->item(0, 0), sel[8]->item(0, 0));
    EXPECT_EQ(sel[8]->item(0, 1), sel[0]->item(0, 1));

    c.press("ann", {{"next", "next"}});
    page = c.shown("ann");
    shown = buttons(page, "selection");
    EXPECT_EQ(shown, (Labels{"e25", "e26", "e27", "e28", "e29", "e30"}));
    EXPECT_TRUE(has_label(page, "Showing 25-30/30"));
    EXPECT_TRUE(buttons(page, "next").empty());
    // A last page's "next" is not on the screen, so a forged one does nothing.
    c.press("ann", {{"next", "next"}});
    EXPECT_EQ(c.meta().get_int(chest_key::PAGE_NR), 1);
    c.press("ann", {{"prev", "prev"}});
    EXPECT_EQ(c.meta().get_int(chest_key::PAGE_NR), 0);
    // The first page has no "prev" button, so this press is refused and the number cannot fall
    // below 0.
    c.press("ann", {{"prev", "prev"}});
    EXPECT_EQ(c.meta().get_int(chest_key::PAGE_NR), 0);
    // A selection keeps the page number; Back resets it; a stored page beyond the last is
    // shown as the last.
    c.meta().set_int(chest_key::PAGE_NR, 7);
    // The 7 was put into the metadata without a redraw, so ann still has the first page on her
    // screen and e03 is a button there.
    c.press("ann", {{"selection", "e03"}});
    EXPECT_EQ(c.meta().get_int(chest_key::PAGE_NR), 7);
    c.press("ann", {{"back", "Back"}});
    EXPECT_EQ(c.meta().get_int(chest_key::PAGE_NR), 0);
    c.meta().set_int(chest_key::PAGE_NR, 9);
    c.stored("ann", {});
    EXPECT_TRUE(has_label(c.shown("ann"), "Showing 25-30/30"));
    // The clamped number is written back and not just used for drawing: 9 becomes 1, the index of
    // the last of two pages.
    EXPECT_EQ(c.meta().get_int(chest_key::PAGE_NR), 1);
}

TEST(BuildChestScreen, ForgedAndForeignSubmitsChangeNothing) {
    Chest c;
    c.stored("ann", {{"selection", "main"}});
    // Another chest's position, no position, a field over its cap, a control of another page
    // and a selection that is not an entry of the menu shown.
    const std::string before = serialize(c.meta().to_table());
    // With a backup set, the forged "yes_abort_project" below has something to destroy, as a real
    // confirmation clears this key.
    c.meta().set_string(chest_key::BACKUP, "backup_ann_1:2:3_0_0");
    const std::string with_backup = serialize(c.meta().to_table());
    // Several entries differ from a valid submit in one point. "handle_schematics" is a real entry
    // of the page shown, so there the added "quit" alone must stop it; "main" is an entry of the
    // root page and no longer of this one; "Forward" is a wrong value for a button that does
    // exist.
    const Fields forged[] = {
        {{"pos2str", "(5,10,0)"}, {"back", "Back"}},
        {{"pos2str", "(0.5,10,0)"}, {"back", "Back"}},
        {{"pos2str", "(0,99999,0)"}, {"back", "Back"}},
        {{"back", "Back"}, {"replace_row_with", "air"}},
        {{"yes_abort_project", "Yes"}},
        {{"store_replacement", "Store"}, {"replace_row_with", "air"},
         {"replace_row_material", "default:stone"}},
        {{"selection", "nowhere"}},
        {{"selection", "main"}},
        {{"selection", "handle_schematics"}, {"quit", "true"}},
        {{"back", "Forward"}},
    };
    for (const Fields& f : forged) {
        // Names the failing case by its first field and at most 20 characters of that field's
        // value.
        SCOPED_TRACE(f.begin()->first + "=" + f.begin()->second.substr(0, 20));
        c.press("ann", f);
        EXPECT_EQ(serialize(c.meta().to_table()), with_backup);
    }
    c.meta().set_string(chest_key::BACKUP, "");
    // Setting the empty text has to take the key out again, otherwise the table would not equal
    // the one saved before the backup was set.
    EXPECT_EQ(serialize(c.meta().to_table()), before);
    // Without a context for this chest nothing is taken either.
    c.s.screens().show("bob", SCREEN, "size[1,1]");
    c.press("bob", {{"back", "Back"}});
    EXPECT_EQ(serialize(c.meta().to_table()), before);
}

TEST(BuildChestScreen, OnlyTheFirstActionOfASubmitRuns) {
    Chest c;
    c.stored("ann", {{"selection", "main"}});
    // Both fields are valid on this page. Back wins and leaves the path empty; had the selection
    // run, a label would remain.
    c.press("ann", {{"back", "Back"}, {"selection", "handle_schematics"}});
    EXPECT_TRUE(current_path_of(c.meta()).empty());
}

TEST(BuildChestScreen, RowEditAndTheFieldCaps) {
    Chest c;
    c.walk_to_hut("ann");
    // The table event names row 2 and column 3; only the row is kept.
    c.press("ann", {{"build_chest_replacements", "CHG:2:3"}});
    EXPECT_EQ(c.meta().get_int(chest_key::REPLACE_ROW), 2);
    const std::string page = c.shown("ann");
    ASSERT_EQ(buttons(page, "store_replacement"), (Labels{"Store"}));
    // A name over 256 bytes refuses the whole submit; a row number that is no whole number
    // selects nothing.
    c.press("ann", {{"store_replacement", "Store"}, {"replace_row_with", "air"},
                    {"replace_row_material", std::string(257, 'x')}});
    EXPECT_EQ(c.meta().get_int(chest_key::REPLACE_ROW), 2);
    c.press("ann", {{"build_chest_replacements", "CHG:1x:3"}});
    EXPECT_EQ(c.meta().get_int(chest_key::REPLACE_ROW), 2);
    c.press("ann", {{"store_replacement", "Store"}, {"replace_row_with", "air"},
                    {"replace_row_material", "default:wood"}});
    // The value 0 means that no row is being edited. This is the earlier submit with a short name,
    // which shows that the length alone was refused.
    EXPECT_EQ(c.meta().get_int(chest_key::REPLACE_ROW), 0);
}

TEST(BuildChestScreen, ProceedWithoutOwnerBackupPlacesNothing) {
    Chest c;
    c.walk_to_hut("ann");
    // The stars need both corners to exist, which holds because the walk has just selected the
    // hut.
    const Pos start = *stored_corner(c.meta(), chest_key::START_POS);
    const Pos end = *stored_corner(c.meta(), chest_key::END_POS);
    // bob reaches the replacement page and presses "Proceed": the backup refuses him, and
    // without it nothing is placed.
    c.stored("bob", {});
    ASSERT_EQ(buttons(c.shown("bob"), "proceed_with_scaffolding"), (Labels{"Proceed"}));
    const std::string record = serialize(c.meta().to_table());
    c.press("bob", {{"proceed_with_scaffolding", "Proceed"}});
    EXPECT_EQ(serialize(c.meta().to_table()), record);
    EXPECT_EQ(c.w.game().chat_lines("bob").back(),
              "bob Only the owner, namely ann, is allowed to create a backup of this landscape here.");
    EXPECT_EQ(c.meta().get_string(chest_key::BACKUP), "");
    for (int x = start.x; x <= end.x; ++x)
        for (int y = start.y; y <= end.y; ++y)
            for (int z = start.z; z <= end.z; ++z)
                EXPECT_EQ(c.world.get_node({x, y, z}).name, y < 10 ? "default:stone" : "air");
    EXPECT_FALSE(buttons(c.shown("bob"), "proceed_with_scaffolding").empty());
    // A placement whose state does not hold says so and changes nothing.
    c.meta().set_string(chest_key::START_POS, "return {x = 1e12, y = 0, z = 0}");
    // Handed straight to the handler, without the check against a shown page. ann is the owner, so
    // the refusal cannot come from ownership; it comes from the corner with x = 1e12.
    c.hs.on_receive_fields(CHEST, SCREEN, {{"proceed_with_scaffolding", "Proceed"}}, "ann");
    EXPECT_TRUE(has_label(c.shown("ann"), "Error: Select a building first."));
    EXPECT_EQ(c.meta().get_string(chest_key::BACKUP), "");
}

TEST(BuildChestScreen, ProjectRestoreAndAbortPages) {
    Chest c;
    c.walk_to_hut("ann");
    // Without "creative" this one press makes the backup, places the scaffolding and fills the
    // list of needed materials.
    c.press("ann", {{"proceed_with_scaffolding", "Proceed"}});
    const std::string backup = c.meta().get_string(chest_key::BACKUP);
    ASSERT_FALSE(backup.empty());
    EXPECT_TRUE(c.w.present(backup + ".qdf"));
    std::string page = c.shown("ann");
    EXPECT_TRUE(has_label(page, "Materails needed to complete project:"));
    // With a backup in place the building is fixed: neither Back nor the menu is offered, and
    // leaving the project goes through the restore page.
    EXPECT_TRUE(buttons(page, "back").empty());
    EXPECT_TRUE(buttons(page, "selection").empty());
    EXPECT_EQ(buttons(page, "proceed_with_scaffolding"), (Labels{"Check project status/update"}));
    EXPECT_EQ(buttons(page, "restore_backup"), (Labels{"Restore original landscape"}));
    EXPECT_TRUE(buttons(page, "abort_project").empty());
    EXPECT_EQ(args_of(page, "list", 1, "needed", 0), (Labels{"nodemeta:0,10,0"}));
    const Pos start = *stored_corner(c.meta(), chest_key::START_POS);
    const Pos end = *stored_corner(c.meta(), chest_key::END_POS);
    // Counts the two kinds of marker nodes in the project area, both corners included. It reads
    // the world anew at each call, so the same lambda serves before and after the abort.
    auto scaffolding = [&] {
        int n = 0;
        for (int x = start.x; x <= end.x; ++x)
            for (int y = start.y; y <= end.y; ++y)
                for (int z = start.z; z <= end.z; ++z) {
                    const std::string& name = c.world.get_node({x, y, z}).name;
                    n += name == SUPPORT_SETUP || name == DIG_HERE;
                }
        return n;
    };
    EXPECT_GT(scaffolding(), 0);
    EXPECT_FALSE(c.meta().inventory().is_empty(chest_key::NEEDED));
    // Nobody takes from or puts into the list, and the chest stays while the project does.
    const NodeDef& def = *c.s.registry().find_node(SCREEN);
    const ObjectRef ann = c.w.game().player("ann");
    // A result of 0 means that no item may be moved. The owner herself is asked, so the list is
    // closed to her as well.
    EXPECT_EQ(def.allow_metadata_inventory_take(CHEST, "needed", 0, ItemStack("default:cobble"), ann), 0);
    EXPECT_EQ(def.allow_metadata_inventory_put(CHEST, "needed", 0, ItemStack("default:cobble"), ann), 0);
    EXPECT_FALSE(def.can_dig(CHEST, ann));

    // Materials, then back to the project page.
    c.press("ann", {{"show_materials", "Show materials used"}});
    EXPECT_EQ(buttons(c.shown("ann"), "back_from_show_materials"), (Labels{"Back"}));
    c.press("ann", {{"back_from_show_materials", "Back"}});
    EXPECT_TRUE(has_label(c.shown("ann"), "Materails needed to complete project:"));

    // Restoring by hand turns the page into the restore page, which offers the abort.
    c.press("ann", {{"restore_backup", "Restore original landscape"}});
    // The flag selects the page: while it is 1, the same two buttons carry other labels and the
    // abort button appears.
    EXPECT_EQ(c.meta().get_int(chest_key::IS_RESTORE), 1);
    page = c.shown("ann");
    EXPECT_EQ(buttons(page, "restore_backup"), (Labels{"Check landscape restauration state/update"}));
    EXPECT_EQ(buttons(page, "proceed_with_scaffolding"), (Labels{"Switch back to planned project"}));
    c.press("ann", {{"abort_project", "Abort this project and select new"}});
    page = c.shown("ann");
    EXPECT_TRUE(has_label(page, "Abort this project and select a new one?"));
    // "No" leaves the question page and keeps the backup, so the abort has to be pressed again
    // before "Yes" is on the screen.
    c.press("ann", {{"no_abort", "No"}});
    EXPECT_FALSE(c.meta().get_string(chest_key::BACKUP).empty());
    c.press("ann", {{"abort_project", "Abort this project and select new"}});
    c.press("ann", {{"yes_abort_project", "Yes"}});
    EXPECT_EQ(c.meta().get_string(chest_key::BACKUP), "");
    EXPECT_EQ(scaffolding(), 0);
    EXPECT_EQ(buttons(c.shown("ann"), "proceed_with_scaffolding"), (Labels{"Proceed"}));
    // With the backup gone the chest can be dug again, but by its owner only. bob could have dug
    // it while it had no owner.
    EXPECT_TRUE(def.can_dig(CHEST, ann));
    EXPECT_FALSE(def.can_dig(CHEST, c.w.game().player("bob")));
}

TEST(BuildChestScreen, CreativePlacesAndRestoresDirectly) {
    Chest c;
    // Granted before the walk, since the fixture has taken the privilege away from both players.
    c.s.privileges().grant("ann", "creative");
    c.walk_to_hut("ann");
    c.press("ann", {{"proceed_with_scaffolding", "Proceed"}});
    const Pos start = *stored_corner(c.meta(), chest_key::START_POS);
    // The start corner lies in the stone layer, so cobble here proves that finished nodes were
    // placed and no markers. After the restore the same spot must be stone again.
    EXPECT_EQ(c.world.get_node(start).name, "default:cobble");
    c.press("ann", {{"restore_backup", "Restore original landscape"}});
    EXPECT_EQ(c.w.game().chat_lines("ann").back(), "ann Successfully restored backup of landscape.");
    EXPECT_EQ(c.world.get_node(start).name, "default:stone");
    EXPECT_EQ(c.meta().get_string(chest_key::BACKUP), "");
    // Back on the replacement page.
    EXPECT_EQ(buttons(c.shown("ann"), "proceed_with_scaffolding"), (Labels{"Proceed"}));
}

TEST(BuildChestScreen, GroupChoiceBackAndPreviewBack) {
    Chest c;
    c.walk_to_hut("ann");
    std::string page = c.shown("ann");
    // The button's name is the group and its label the node currently used for it.
    ASSERT_EQ(buttons(page, "set_wood"), (Labels{"default:wood"}));
    c.press("ann", {{"set_wood", "default:wood"}});
    page = c.shown("ann");
    EXPECT_TRUE(has_label(page, "Select replacement for default:wood."));
    // The choice page carries the group's node in a field, so that its submits tell which group is
    // being chosen. This is why the next press sends "set_wood" together with "back".
    EXPECT_EQ(args_of(page, "field", 2, "set_wood", 4), (Labels{"default:wood"}));
    // Back leaves the choice page for the replacement page, the building still chosen.
    c.press("ann", {{"back", "Back"}, {"set_wood", "default:wood"}});
    page = c.shown("ann");
    EXPECT_EQ(c.meta().get_string(chest_key::BUILDING_NAME), HUT);
    EXPECT_EQ(buttons(page, "proceed_with_scaffolding"), (Labels{"Proceed"}));
    // The preview page remembers its view; Back returns from it alone.
    c.press("ann", {{"preview", "Preview"}});
    // The key holds the name of the view while the preview is open. Back clears that key first and
    // the building only at the next press.
    EXPECT_EQ(c.meta().get_string(chest_key::PREVIEW), "Preview");
    c.press("ann", {{"back", "Back"}});
    EXPECT_EQ(c.meta().get_string(chest_key::PREVIEW), "");
    EXPECT_EQ(c.meta().get_string(chest_key::BUILDING_NAME), HUT);
    // Back from the replacement page leaves the building.
    c.press("ann", {{"back", "Back"}});
    EXPECT_EQ(c.meta().get_string(chest_key::BUILDING_NAME), "");
}

TEST(BuildChestScreen, UnreadableBuildingShowsItsMessage) {
    Chest c;
    c.hs.build_chest->add_entry({"main", "broken", "gone"});
    // The label "broken" has one child that is a known building name, the same shape as hut_1_90
    // above its path, so pressing it selects the building. The empty entry has no size and no
    // file, so reading must fail.
    c.hs.build_chest->add_building("gone", BuildingEntry{});
    c.stored("ann", {{"selection", "main"}});
    c.press("ann", {{"selection", "broken"}});
    const std::string page = c.shown("ann");
    EXPECT_TRUE(has_label(page, "Error reading building data:"));
    EXPECT_TRUE(has_label(page, "Unable to read data file of this building."));
}

TEST(BuildChestScreen, InsertedTextsAreEscaped) {
    Chest c;
    // The names contain the characters that separate or close screen elements. Unescaped, they
    // would split a button into pieces or end it early.
    c.hs.build_chest->add_entry({"main", "a;b]c", "x,y[z"});
    c.meta().set_string(chest_key::OWNER, "ann");
    c.meta().set_string(chest_key::VILLAGE, "v]illage;");
    c.stored("ann", {{"selection", "main"}});
    c.press("ann", {{"selection", "a;b]c"}});
    const std::string page = c.shown("ann");
    for (const ScreenElement& e : parse_screen(page)) EXPECT_FALSE(e.malformed()) << e.raw;
    // The parser gives back the plain text, so the label must come out exactly as it went in.
    // "x,y[z" is not in the store of buildings and stays a menu button.
    EXPECT_EQ(buttons(page, "selection"), (Labels{"x,y[z"}));
    EXPECT_TRUE(has_label(page, "v]illage;"));
}

// Reads the package's shed while it loads, once for the menu and once without an entry.
class ShedReader : public Package {
public:
    explicit ShedReader(Game& game) : Package(game) {}
    // Runs while this package is the one loading, which is what places the entry under
    // "shed_reader" in the menu. get() relies on handle_schematics being loaded already, hence the
    // declared dependency.
    void load() override {
        HandleSchematics& hs = game().get<HandleSchematics>();
        BuildingData data;
        data.scm = "shed";
        hs.analyze_file(SHED, {}, false, data);
        data.scm = "unlisted";
        // The last argument keeps the building out of the menu, yet its record still enters the
        // store.
        hs.analyze_file(HUT, {}, false, data, true);
    }
};

TEST(BuildChestStore, AReaderOffersTheBuildingsOfThePackageLoading) {
    TestGame g{TestGameOptions{}};
    std::vector<PackageEntry> order;
    for (PackageEntry& e : game_packages())
        if (std::find(e.depends.begin(), e.depends.end(), HandleSchematics::NAME) == e.depends.end())
            order.push_back(std::move(e));
    order.push_back(package_entry<ShedReader>("shed_reader", {.depends = {"handle_schematics"}}));
    g.game().load(order);
    HandleSchematics& hs = g.game().get<HandleSchematics>();
    const BuildChest& bc = *hs.build_chest;
    const MenuNode* shed = bc.find({"main", "shed_reader", "shed_reader", "shed"});
    ASSERT_TRUE(shed);
    EXPECT_TRUE(shed->child(SHED));
    // One child at each level shows that the second read, of the hut, left no entry.
    EXPECT_EQ(bc.find({"main", "shed_reader"})->children.size(), 1u);
    EXPECT_EQ(bc.find({"main", "shed_reader", "shed_reader"})->children.size(), 1u);
    EXPECT_TRUE(bc.building.at(HUT).has_size());
    // Once loading is over no package is loading: the store takes the record, the menu nothing.
    const size_t main_labels = bc.find({"main"})->children.size();
    BuildingData late;
    late.scm = "late";
    // The read itself must succeed; otherwise the unchanged menu below would prove nothing.
    ASSERT_TRUE(hs.analyze_file(SHED, {}, false, late));
    EXPECT_EQ(bc.find({"main"})->children.size(), main_labels);
    EXPECT_EQ(bc.find({"main", "shed_reader", "shed_reader"})->children.size(), 1u);
}

}  // namespace
}  // namespace tessera::handle_schematics
