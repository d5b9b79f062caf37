/*
 * Checks how a player saves an area of the world as a building: marking an end box, then a start
 * box, filling in the save form, and finding the result on disk, in the menu and in the box's
 * metadata. Most tests build a Save fixture, send button presses through it and read back the page
 * text, the chat and the mod's state. Markers and the open form are kept per player on the server,
 * so the order of presses matters: the end marker must exist before a start is accepted, and the
 * form must be on show before a save. Page texts are compared word for word.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/content/inventory.h"
#include "engine/core/serialize.h"
#include "engine/server/server.h"
#include "engine/ui/privileges.h"
#include "engine/ui/screen.h"
#include "engine/ui/screens.h"
#include "engine/world/node_meta.h"
#include "engine/world/schematic.h"
#include "engine/world/world.h"
#include "mods/handle_schematics/tests/files_fixture.h"
#include "mods/handle_schematics/tests/screen_reading.h"

namespace tessera::handle_schematics {
namespace {

using testing::WorldGame;
using testing::Labels;
using testing::args_of;
using testing::buttons;
using testing::has_label;

// Serves both as the node name that chest() places and as the screen name that press() answers to.
const std::string SCREEN(HandleSchematics::BUILD_CHEST);
// The boxes stand at y 5, one above the stone layer at y 4. Seen from START facing 0, END lies at
// larger x and larger z, which is what that facing demands, so this pair is accepted as it stands.
const Pos END{6, 5, 10};
const Pos START{0, 5, 0};
// These texts are copied letter for letter from the pages, odd spellings included; a change of
// wording in the mod has to be repeated here.
const std::string ORIENTATION =
    "The end position does not fit to the orientation of this construction sign.";
const std::string FRONT_AND_BACK =
    "One construction sign needs to point to the front of your building, and the other one to "
    "the backside. This does not seem to be the case.";
const std::string NO_END = "Please mark the end position of your building first!";
const std::string SAME_X = "Start- and end position share the same x value.";
const std::string SAME_Z = "Start- and end position share the same z value.";

// A field's preset by its name: a hidden field and a text field alike.
std::string field(std::string_view desc, std::string_view name) {
    // Arguments count from 0: in "field[-20,-20;0.1,0.1;pos2str;Pos;]" number 2 is the name and
    // number 4 the preset. When the name is missing or appears twice, the result is a text such as
    // "<0 fields>", so the failed comparison shows the count instead of passing for an empty
    // preset.
    const Labels v = args_of(desc, "field", 2, name, 4);
    return v.size() == 1 ? v[0] : "<" + std::to_string(v.size()) + " fields>";
}

// Two building boxes on stone, the end box facing 2 at (6,5,10) and the start box facing 0 at
// (0,5,0) unless a test places them otherwise; ann and bob without "creative".
struct Save {
    // The game has to be declared first: members are initialised in the order of declaration, and
    // the three references below are taken from it, world through s.
    WorldGame w;
    Server& s = w.game().server();
    World& world = s.world();
    HandleSchematics& hs = w.hs();

    Save() {
        // The area is emerged before anything is placed in it; the coordinates used by the tests
        // on this fixture lie within these 24 nodes each way.
        w.game().emerge({-24, 0, -24}, {24, 24, 24});
        w.game().fill({-24, 4, -24}, {24, 4, 24}, "default:stone");
        for (const char* p : {"ann", "bob"}) {
            w.game().join(p);
            s.privileges().revoke(p, "creative");
        }
    }
    // The facing goes into param2, the value the markers later record and the start test compares.
    void chest(Pos pos, uint8_t facing) { world.set_node(pos, Node{SCREEN, 0, facing}); }
    NodeMeta& meta(Pos pos) { return world.get_meta(pos); }
    // Returns a copy, so a page read earlier stays valid after the next press replaces the screen.
    // A player with no screen gives an empty text, in which no button or label is found.
    std::string shown(const std::string& player) {
        const ShownScreen* sc = s.screens().shown(player);
        return sc ? sc->text : "";
    }
    // The root menu's "save a building" at a box, from its stored screen.
    void open_save_flow(const std::string& player, Pos pos) {
        // The path is emptied before the menu is rendered, so the flow starts at the root even if
        // an earlier visit left this box deeper in the menu. The hidden pos2str field is added by
        // hand to the stored screen, and the choice is then delivered straight to the
        // stored-screen handler, without the check that press() goes through.
        meta(pos).set_string(chest_key::CURRENT_PATH, "");
        Fields none;
        meta(pos).set_string(chest_key::STORED_SCREEN,
                             hs.update_uidesc(pos, "main", "", none) +
                                 "field[-20,-20;0.1,0.1;pos2str;Pos;]");
        Fields f{{"selection", "save a building"}, {"pos2str", pos_to_string(pos)}};
        hs.receive_stored_screen_fields(pos, f, player);
    }
    // Goes through the server's screen check, so a button counts only if the page the player is
    // looking at offers it. A pos2str given by the caller is overwritten with the box's position.
    bool press(const std::string& player, Pos pos, Fields fields) {
        fields["pos2str"] = pos_to_string(pos);
        return s.screens().accept_fields(player, SCREEN, fields);
    }
    // End marker at `end`, then Proceed at `start`: the page shown after it.
    std::string mark(const std::string& player, Pos end, Pos start) {
        // The end box comes first because Proceed is tested against the player's end marker;
        // without one it leads to the error page with NO_END. If the start is accepted, the
        // returned page is the save form, otherwise the error page.
        open_save_flow(player, end);
        press(player, end, {{"set_end_pos", "Set this position as new end position"}});
        open_save_flow(player, start);
        press(player, start, {{"set_start_pos", "Proceed with saving"}});
        return shown(player);
    }
    // Works only at START, so a test must have marked its start there. The fields are taken by
    // value, and adding the button leaves the caller's table as it was.
    void save(const std::string& player, Fields f) {
        f["save_as"] = "Save building now";
        press(player, START, f);
    }
    // The texts of the chat lines the player got.
    std::vector<std::string> chat(const std::string& player) {
        std::vector<std::string> out;
        // A line begins with the receiver's name, as in "ann Error: ...", and the cut falls after
        // the first space. A line without a space is kept whole, since npos + 1 wraps to 0.
        for (const std::string& l : w.game().chat_lines(player)) out.push_back(l.substr(l.find(' ') + 1));
        return out;
    }
};

// The name is built as base, depth, rotation. The rotation is 90 minus 90 times the facing,
// brought into 0 to 270: facing 2 gives -90, hence 270. A facing outside 0 to 3 yields the bare
// base with neither number. An empty base and a negative depth are both kept, as in "_3_90" and
// "hut_-2_270".
TEST(BuildChestSave, FacingGivesTheRotationOfTheName) {
    struct Case {
        int facing;
        const char* base;
    };
    const Case cases[] = {{0, "hut_0_90"}, {1, "hut_0_0"}, {2, "hut_0_270"},
                          {3, "hut_0_180"}, {4, "hut"},     {-1, "hut"}};
    for (const Case& c : cases) EXPECT_EQ(saved_base_name("hut", 0, c.facing), c.base) << c.facing;
    EXPECT_EQ(saved_base_name("", 3, 0), "_3_90");
    EXPECT_EQ(saved_base_name("hut", -2, 2), "hut_-2_270");
}

// Up to 64 characters from letters, digits, dash, underscore and dot are accepted, and the empty
// name too. Names made of dots alone pass, while both kinds of slash fail, so a name cannot carry
// a folder. The two bytes of a UTF-8 letter are refused as well.
TEST(BuildChestSave, NameCharacterSet) {
    for (const std::string& ok : std::vector<std::string>{"", "hut", "Hut-2_b.v1", "...", "..", std::string(64, 'a')})
        EXPECT_TRUE(valid_save_name(ok)) << ok;
    for (const std::string& bad : std::vector<std::string>{"../hut", "hut 2", "a/b", "a\\b", "h\xc3\xbct", "hut;", "a\nb",
                                  std::string(65, 'a')})
        EXPECT_FALSE(valid_save_name(bad)) << bad;
}

// A start is accepted when the end lies on the side its facing demands, the two facings are
// opposite (0 with 2, 1 with 3), and x and z both differ. Each refused row breaks one rule alone,
// so the message tells which test fired.
TEST(BuildChestSave, StartTestInOrder) {
    struct Case {
        Pos end;
        uint8_t end_facing;
        Pos start;
        uint8_t start_facing;
        std::string message;  // empty: accepted
    };
    // Facing 0 wants the end's x and z both not smaller than the start's. Equality passes this
    // test, which is why an end at (0,5,10) is turned away with SAME_X and not with ORIENTATION.
    const Case cases[] = {
        {{6, 5, 10}, 2, {0, 5, 0}, 0, ""},
        {{0, 5, 0}, 2, {6, 5, 10}, 0, ORIENTATION},
        {{6, 5, 10}, 0, {0, 5, 0}, 0, FRONT_AND_BACK},
        {{6, 5, 10}, 1, {0, 5, 0}, 0, FRONT_AND_BACK},
        {{0, 5, 10}, 2, {0, 5, 0}, 0, SAME_X},
        {{6, 5, 0}, 2, {0, 5, 0}, 0, SAME_Z},
        // Facing 1 wants x not smaller and z not larger, 2 both not larger, 3 x not larger
        // and z not smaller.
        {{6, 5, -8}, 3, {0, 5, 0}, 1, ""},
        {{6, 5, 8}, 3, {0, 5, 0}, 1, ORIENTATION},
        {{-6, 5, -8}, 0, {0, 5, 0}, 2, ""},
        {{-6, 5, 8}, 0, {0, 5, 0}, 2, ORIENTATION},
        {{-6, 5, 8}, 1, {0, 5, 0}, 3, ""},
        {{6, 5, 8}, 1, {0, 5, 0}, 3, ORIENTATION},
        // Heights are not compared; a facing outside 0 to 3 passes the facing tests.
        {{6, 9, 10}, 2, {0, 5, 0}, 0, ""},
        {{-6, 5, -8}, 2, {0, 5, 0}, 7, ""},
        {{0, 5, -8}, 2, {0, 5, 0}, 7, SAME_X},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(pos_to_string(c.end) + " " + std::to_string(c.start_facing));
        // A fresh world for each row, since a marker left by the previous one would change which
        // page appears.
        Save t;
        t.chest(c.end, c.end_facing);
        t.chest(c.start, c.start_facing);
        const std::string page = t.mark("ann", c.end, c.start);
        // The end marker must survive a refused start, so the player can try another start box
        // without marking the end again; at() throws if it was lost.
        const EndMarker& end = t.hs.build_chest->end_pos_list.at("ann");
        EXPECT_EQ(end.pos, c.end);
        EXPECT_EQ(end.param2, c.end_facing);
        if (c.message.empty()) {
            ASSERT_TRUE(end.start_pos);
            EXPECT_EQ(end.start_pos->pos, c.start);
            EXPECT_EQ(end.start_pos->param2, c.start_facing);
            EXPECT_EQ(buttons(page, "save_as"), (Labels{"Save building now"}));
        } else {
            EXPECT_FALSE(end.start_pos);
            EXPECT_TRUE(has_label(page, "Error while trying to set the start position:"));
            EXPECT_EQ(args_of(page, "textarea", 2, "error_msg", 4), (Labels{c.message}));
            // The error page carries two buttons with the same name and label, and the comparison
            // counts both.
            EXPECT_EQ(buttons(page, "back"), (Labels{"Back", "Back"}));
        }
    }
    // With no end marker, the instructions still offer Proceed, so the press gets past the screen
    // check and it is the start test that answers.
    Save t;
    t.chest(START, 0);
    t.open_save_flow("ann", START);
    t.press("ann", START, {{"set_start_pos", "Proceed with saving"}});
    EXPECT_EQ(args_of(t.shown("ann"), "textarea", 2, "error_msg", 4), (Labels{NO_END}));
    // Back from the error page leaves the flow for the root menu, without the message.
    t.press("ann", START, {{"back", "Back"}, {"error_msg", NO_END}});
    EXPECT_EQ(buttons(t.shown("ann"), "selection"), (Labels{"main", "save a building"}));
    EXPECT_EQ(t.shown("ann").find("Please mark"), std::string::npos);
}

// Which page a box shows depends on the player's markers: none gives the instructions, the marked
// end box its own notice, and a third box, once a start is set, the offer to reset it.
TEST(BuildChestSave, PagesOfTheFlowFirstMatch) {
    Save t;
    const Pos other{3, 5, -4};
    t.chest(END, 2);
    t.chest(START, 0);
    t.chest(other, 0);
    t.open_save_flow("ann", END);
    std::string page = t.shown("ann");
    EXPECT_TRUE(has_label(page, "First, let us assume that you are facing the front of this "
                                "construction sign."));
    EXPECT_TRUE(has_label(page, "which streches in front of you and to the right? Then click on "
                                "Proceed:"));
    EXPECT_EQ(buttons(page, "set_end_pos"), (Labels{"Set this position as new end position"}));
    EXPECT_EQ(buttons(page, "set_start_pos"), (Labels{"Proceed with saving"}));
    EXPECT_EQ(buttons(page, "back"), (Labels{"Back", "Abort"}));
    t.press("ann", END, {{"set_end_pos", "Set this position as new end position"}});
    page = t.shown("ann");
    EXPECT_TRUE(has_label(page, "This construction sign marks the end position of your "
                                "building. Please put"));
    EXPECT_TRUE(buttons(page, "set_start_pos").empty());
    // Another player has no marker: the instructions.
    t.open_save_flow("bob", END);
    EXPECT_EQ(buttons(t.shown("bob"), "set_start_pos"), (Labels{"Proceed with saving"}));

    t.mark("ann", END, START);
    t.open_save_flow("ann", other);
    page = t.shown("ann");
    EXPECT_TRUE(has_label(page, "You have selected another construction sign as start position."));
    EXPECT_EQ(buttons(page, "abort_set_start_pos"), (Labels{"Reset start position"}));
    t.press("ann", other, {{"abort_set_start_pos", "Reset start position"}});
    // Reset drops only the start half of the marker. The end stays at END, so the box goes back to
    // offering Proceed.
    EXPECT_FALSE(t.hs.build_chest->end_pos_list.at("ann").start_pos);
    EXPECT_EQ(t.hs.build_chest->end_pos_list.at("ann").pos, END);
    EXPECT_EQ(buttons(t.shown("ann"), "set_start_pos"), (Labels{"Proceed with saving"}));

    // A second end marker replaces the first and drops its start marker; Back keeps markers.
    t.mark("ann", END, START);
    t.open_save_flow("ann", other);
    t.press("ann", other, {{"back", "Back"}});
    EXPECT_TRUE(t.hs.build_chest->end_pos_list.at("ann").start_pos);
    t.open_save_flow("ann", other);
    // The reset is needed before a new end can be marked: while a start is set, a third box shows
    // the reset page and not the button for a new end position.
    t.press("ann", other, {{"abort_set_start_pos", "Reset start position"}});
    t.chest({9, 5, 2}, 2);
    t.open_save_flow("ann", {9, 5, 2});
    t.press("ann", {9, 5, 2}, {{"set_end_pos", "Set this position as new end position"}});
    const EndMarker& end = t.hs.build_chest->end_pos_list.at("ann");
    EXPECT_EQ(end.pos, (Pos{9, 5, 2}));
    EXPECT_FALSE(end.start_pos);
}

// The area leaves out both boxes: it begins one node in front of the start box and stops one node
// short of the end box, along the start's facing. Width is measured across that direction and
// depth along it.
TEST(BuildChestSave, TheSaveFormShowsTheAreaBetweenTheBoxes) {
    struct Case {
        Pos end;
        uint8_t end_facing;
        uint8_t start_facing;
        Pos p1, p2;
        std::string volume;
    };
    // First row: facing 0 looks along z, so z runs from 1 to 9 for a depth of 9, and x from 0 to 6
    // for a width of 7. Second row: facing 1 looks along x, so x 1 to 9 is the depth and z 0 to -6
    // the width; y 5 to 8 makes the height 4.
    const Case cases[] = {
        {{6, 5, 10}, 2, 0, {0, 5, 1}, {6, 5, 9}, "7 (width) x 9 (depth) x 1 (height)"},
        {{10, 8, -6}, 3, 1, {1, 5, 0}, {9, 8, -6}, "7 (width) x 9 (depth) x 4 (height)"},
    };
    for (const Case& c : cases) {
        Save t;
        t.chest(c.end, c.end_facing);
        t.chest(START, c.start_facing);
        const std::string page = t.mark("ann", c.end, START);
        EXPECT_TRUE(has_label(page, pos_to_string(c.p1) + " to " + pos_to_string(c.p2) +
                                        " and span a volume of " + c.volume));
        EXPECT_EQ(field(page, "save_as_p1"), pos_to_string(c.p1));
        EXPECT_EQ(field(page, "save_as_p2"), pos_to_string(c.p2));
        EXPECT_EQ(field(page, "save_as_height"), std::to_string(std::abs(c.p1.y - c.p2.y) + 1));
        EXPECT_EQ(field(page, "save_as_yoff"), "0");
        EXPECT_EQ(field(page, "save_as_filename"), "");
        EXPECT_TRUE(has_label(page, "Please enter a descriptive filename. Allowed charcters: "
                                    "a-z, A-Z, 0-9, -, _, ."));
        EXPECT_TRUE(has_label(page, "The hight offset sets how deep your building will be "
                                    "burried in the ground. Examples:"));
        EXPECT_EQ(buttons(page, "abort_set_start_pos"), (Labels{"Abort"}));
        // The server keeps its own copy of the corners with the player's context. The save relies
        // on that copy, and the hidden corner fields on the page merely mirror it.
        const ScreenContext& ctx = t.hs.build_chest->screen_context.at("ann");
        ASSERT_TRUE(ctx.save_form);
        EXPECT_EQ(ctx.save_form->p1, c.p1);
        EXPECT_EQ(ctx.save_form->p2, c.p2);
    }
}

// A successful save does several things at once: it writes two files, adds the building to the
// menu, removes the player's markers and makes the start box select the new building.
TEST(BuildChestSave, SavingWritesTheFileTheMenuAndTheChest) {
    Save t;
    t.chest(END, 2);
    t.chest(START, 0);
    t.world.set_node({3, 5, 5}, Node{"default:stonebrick", 0, 0});
    t.world.set_node({2, 5, 3}, Node{"default:chest", 0, 1});
    t.mark("ann", END, START);
    // A start position left from an earlier building would put this one in the wrong box.
    t.meta(START).set_string(chest_key::START_POS, pos_table_text({20, 20, 20}));
    // The hidden corners sent back count for nothing.
    t.save("ann", {{"save_as_filename", "hut"}, {"save_as_height", "1"}, {"save_as_yoff", "0"},
                   {"save_as_p1", "(-20,0,-20)"}, {"save_as_p2", "(20,20,20)"}});
    EXPECT_TRUE(t.w.present("hut_0_90.qdf"));
    EXPECT_TRUE(t.w.present("hut_0_90.meta"));
    EXPECT_EQ(t.chat("ann").back(),
              "Created schematic 'hut_0_90'. Saved area from (0,5,1) to (6,5,9)");
    EXPECT_FALSE(t.hs.build_chest->end_pos_list.count("ann"));
    // The building is known by its path without extension; the same text is its key in the
    // building table and the last step of its menu path.
    const std::string name = t.w.schems("hut_0_90");
    const std::string dir = t.s.world_dir().string();
    // A world folder outside a "worlds" folder is named by its whole path.
    ASSERT_EQ(dir.find("/worlds/"), std::string::npos);
    const std::string& world_name = dir;
    ASSERT_NE(t.hs.build_chest->find({"main", "worlds", world_name, "schems", "hut_0_90", name}),
              nullptr);
    NodeMeta& m = t.meta(START);
    EXPECT_EQ(m.get_string(chest_key::BUILDING_NAME), name);
    EXPECT_EQ(current_path_of(m),
              (std::vector<std::string>{"main", "worlds", world_name, "schems", "hut_0_90", name}));
    EXPECT_EQ(m.get_int(chest_key::PAGE_NR), 0);
    EXPECT_EQ(m.get_int(chest_key::REPLACE_ROW), 0);
    // The page selects the saved building at this box: its replacement page.
    ASSERT_TRUE(stored_corner(m, chest_key::START_POS));
    EXPECT_NE(*stored_corner(m, chest_key::START_POS), (Pos{20, 20, 20}));
    EXPECT_FALSE(args_of(t.shown("ann"), "table", 2, "build_chest_replacements", 2).empty());
    // The size comes from the area (0,5,1) to (6,5,9): 7 by 1 by 9 nodes. Depth 0 and rotation 90
    // agree with the numbers in "hut_0_90".
    const BuildingEntry& entry = t.hs.build_chest->building.at(name);
    EXPECT_EQ(entry.record.size, (Pos{7, 1, 9}));
    EXPECT_EQ(entry.record.rotated, 90);
    EXPECT_EQ(entry.record.burried, 0);
    // Back shows the same page; a second Back the buildings saved here.
    t.press("ann", START, {{"back", "Back"}});
    EXPECT_EQ(t.meta(START).get_string(chest_key::BUILDING_NAME), name);
    t.press("ann", START, {{"back", "Back"}});
    EXPECT_EQ(buttons(t.shown("ann"), "selection"), (Labels{"hut_0_90"}));
}

// Saves an area, wipes it, restores it from the two files and compares it node by node, including
// param2, inventories and other metadata.
TEST(BuildChestSave, ASavedAreaPlacedBackLeavesTheWorldUnchanged) {
    Save t;
    t.chest(END, 2);
    t.chest(START, 0);
    // These are the corners the save below must arrive at. Offset -1 lowers the bottom from y 5 to
    // 4, and height 2, counted from the box's own level, puts the top at 5 + 2 - 1 = 6.
    const Pos lo{0, 4, 1}, hi{6, 6, 9};
    t.world.set_node({3, 5, 5}, Node{"default:stonebrick", 0, 0});
    t.world.set_node({1, 6, 8}, Node{"default:chest", 0, 3});
    t.world.set_node({2, 5, 3}, Node{"default:chest", 0, 1});
    // The chest is placed before this line because its "main" list must already exist to be found.
    // The stack and the infotext are there to show that metadata makes the round trip.
    t.meta({2, 5, 3}).inventory().find_list("main")->set_stack(1, ItemStack("default:dirt", 7));
    t.meta({2, 5, 3}).set_string("infotext", "A chest");
    auto snapshot = [&] {
        std::string out;
        for (int x = lo.x; x <= hi.x; ++x)
            for (int y = lo.y; y <= hi.y; ++y)
                for (int z = lo.z; z <= hi.z; ++z) {
                    const Node n = t.world.get_node({x, y, z});
                    out += n.name + ":" + std::to_string(n.param2) + ";";
                    if (const NodeMeta* m = t.world.find_meta({x, y, z}))
                        out += serialize(m->to_table());
                    out += "\n";
                }
        return out;
    };
    const std::string before = snapshot();
    t.mark("ann", END, START);
    t.save("ann", {{"save_as_filename", "shop"}, {"save_as_height", "2"}, {"save_as_yoff", "-1"}});
    ASSERT_EQ(t.chat("ann").back(),
              "Created schematic 'shop_1_90'. Saved area from (0,4,1) to (6,6,9)");
    t.hs.clear_meta(lo, hi);
    t.w.game().fill(lo, hi, "air");
    // Makes sure the wipe really changed the area; otherwise the final comparison would hold even
    // if nothing had been restored.
    ASSERT_NE(snapshot(), before);
    const std::optional<std::string> bytes = t.hs.read_building_file(t.w.schems("shop_1_90.qdf"));
    ASSERT_TRUE(bytes);
    // The nodes come back from the .qdf bytes, unrotated and with lo as the corner; the metadata
    // follows from the .meta file once its nodes are in place.
    ASSERT_TRUE(place_schematic(t.world, lo, *bytes, Rotation::R0, nullptr, nullptr, {}, true));
    t.hs.restore_meta(t.w.schems("shop_1_90.meta"), nullptr, lo, hi, 0);
    EXPECT_EQ(snapshot(), before);
}

// The top is the box's y + height - 1 and the bottom its y + offset, while the name carries the
// offset with its sign turned. Height 4 with offset -1 gives y 4 to 8 and "hut_1_90". A blank or
// absent number falls back to the form's preset.
TEST(BuildChestSave, HeightOffsetAndNameOfTheSave) {
    struct Case {
        Fields f;
        std::string file;  // empty: nothing saved
        std::string chat;
        bool too_large = false;
    };
    // Offset "+2" is taken as 2 and lifts the first corner to y 7, above the second at 5; the
    // corners are reported in that order and the name gets -2. Text that is not a whole number is
    // refused without a message. Height 0 gets the too-large label just as 2049 does, and 2048 up
    // combined with 2048 down is refused because together they span 4096 nodes.
    const Case cases[] = {
        {{{"save_as_filename", "hut"}, {"save_as_height", "4"}},
         "hut_0_90", "Created schematic 'hut_0_90'. Saved area from (0,5,1) to (6,8,9)"},
        {{{"save_as_filename", "hut"}, {"save_as_yoff", "-1"}},
         "hut_1_90", "Created schematic 'hut_1_90'. Saved area from (0,4,1) to (6,5,9)"},
        {{{"save_as_filename", "hut"}, {"save_as_height", "4"}, {"save_as_yoff", "-1"}},
         "hut_1_90", "Created schematic 'hut_1_90'. Saved area from (0,4,1) to (6,8,9)"},
        {{{"save_as_filename", "tower"}, {"save_as_yoff", "+2"}},
         "tower_-2_90", "Created schematic 'tower_-2_90'. Saved area from (0,7,1) to (6,5,9)"},
        {{{"save_as_filename", ""}}, "_0_90", "Created schematic '_0_90'. Saved area from (0,5,1) to (6,5,9)"},
        {{{"save_as_filename", "..."}, {"save_as_height", ""}, {"save_as_yoff", ""}},
         "..._0_90", "Created schematic '..._0_90'. Saved area from (0,5,1) to (6,5,9)"},
        {{{"save_as_filename", "hut 2"}}, "", ""},
        {{{"save_as_filename", "../hut"}}, "", ""},
        {{{"save_as_filename", std::string(65, 'h')}}, "", ""},
        {{{"save_as_filename", "hut"}, {"save_as_height", "2.5"}}, "", ""},
        {{{"save_as_filename", "hut"}, {"save_as_height", "four"}}, "", ""},
        {{{"save_as_filename", "hut"}, {"save_as_yoff", "-1x"}}, "", ""},
        {{{"save_as_filename", "hut"}, {"save_as_height", "0"}}, "", "", true},
        {{{"save_as_filename", "hut"}, {"save_as_height", "2049"}}, "", "", true},
        {{{"save_as_filename", "hut"}, {"save_as_yoff", "-2049"}}, "", "", true},
        {{{"save_as_filename", "hut"}, {"save_as_height", "2048"}, {"save_as_yoff", "-2048"}},
         "", "", true},
        // Save without a name field: no save.
        {{{"save_as_height", "1"}}, "", ""},
    };
    for (const Case& c : cases) {
        // No row has an empty field table, so begin() can be read. The value is cut to ten
        // characters to keep the 65-letter name out of the trace.
        SCOPED_TRACE(c.f.begin()->second.substr(0, 10) + " " + c.file);
        Save t;
        t.chest(END, 2);
        t.chest(START, 0);
        t.mark("ann", END, START);
        const size_t chat_before = t.chat("ann").size();
        t.save("ann", c.f);
        if (c.file.empty()) {
            // Passes whether the folder was never made or exists without content; either way no
            // file was written.
            EXPECT_FALSE(std::filesystem::exists(t.s.storage()->dir() / "schems") &&
                         !std::filesystem::is_empty(t.s.storage()->dir() / "schems"));
            EXPECT_EQ(t.chat("ann").size(), chat_before);
            // A refused save changes nothing: the markers remain and the form is shown again, so
            // the player can correct the entry and press once more.
            EXPECT_TRUE(t.hs.build_chest->end_pos_list.at("ann").start_pos);
            const std::string page = t.shown("ann");
            EXPECT_EQ(buttons(page, "save_as"), (Labels{"Save building now"}));
            EXPECT_EQ(has_label(page, "The area is too large to be saved."), c.too_large);
        } else {
            EXPECT_TRUE(t.w.present(c.file + ".qdf"));
            EXPECT_EQ(t.chat("ann").back(), c.chat);
            EXPECT_FALSE(t.hs.build_chest->end_pos_list.count("ann"));
        }
    }
}

// Tries three ways around the form: another player using the stored screen, the button pressed
// while a different page is on show, and the handler called directly for the wrong box. None may
// write a file or cost ann her markers.
TEST(BuildChestSave, OnlyTheSaveFormOfThisBoxSaves) {
    Save t;
    t.chest(END, 2);
    t.chest(START, 0);
    t.mark("ann", END, START);
    // bob sees ann's save form as the stored screen, but was not shown it: nothing.
    Fields f{{"pos2str", pos_to_string(START)}, {"save_as", "Save building now"},
             {"save_as_filename", "hut"}};
    t.hs.receive_stored_screen_fields(START, f, "bob");
    EXPECT_FALSE(t.w.present("hut_0_90.qdf"));
    // A save button pressed on another page of this box is refused by the screen check, and
    // one pressed at another box finds no save form there.
    t.open_save_flow("ann", END);
    t.press("ann", END, {{"save_as", "Save building now"}, {"save_as_filename", "hut"}});
    EXPECT_FALSE(t.w.present("hut_0_90.qdf"));
    // Calling the handler itself skips the screen check, so here the refusal has to come from the
    // missing save form.
    t.hs.on_receive_fields(END, SCREEN, {{"save_as", "Save building now"}, {"save_as_filename", "hut"}},
                           "ann");
    EXPECT_FALSE(t.w.present("hut_0_90.qdf"));
    EXPECT_TRUE(t.hs.build_chest->end_pos_list.at("ann").start_pos);
}

// Uses a plain TestGame in place of the fixture, so the steps of marking are repeated by hand. The
// boxes are new and have no menu path yet, which is why nothing is cleared first.
TEST(BuildChestSave, AFailedSaveKeepsTheMarkersAndTheMenu) {
    // No world folder: nothing can be written.
    TestGame g(TestGameOptions{.packages = {"default", "beds", "handle_schematics"}});
    g.emerge({-24, 0, -24}, {24, 24, 24});
    g.join("ann");
    World& world = g.server().world();
    world.set_node(END, Node{SCREEN, 0, 2});
    world.set_node(START, Node{SCREEN, 0, 0});
    HandleSchematics& hs = g.game().get<HandleSchematics>();
    auto press = [&](Pos pos, Fields f) {
        f["pos2str"] = pos_to_string(pos);
        return g.server().screens().accept_fields("ann", SCREEN, f);
    };
    // END is opened and marked before START is opened, the same order as in mark(); after the loop
    // START's page is the one on show, ready for Proceed.
    for (Pos p : {END, START}) {
        Fields f{{"selection", "save a building"}, {"pos2str", pos_to_string(p)}};
        hs.receive_stored_screen_fields(p, f, "ann");
        if (p == END) press(END, {{"set_end_pos", "Set this position as new end position"}});
    }
    press(START, {{"set_start_pos", "Proceed with saving"}});
    press(START, {{"save_as", "Save building now"}, {"save_as_filename", "hut"}});
    // The raw chat line is read here, so the player's name is still in front of the text.
    EXPECT_EQ(g.chat_lines("ann").back(), "ann Error: The building could not be saved.");
    EXPECT_TRUE(hs.build_chest->end_pos_list.at("ann").start_pos);
    EXPECT_EQ(hs.build_chest->menu.child("main")->child("worlds"), nullptr);
    // The box stays on the save step and no "worlds" branch appears in the menu, so a failed write
    // leaves no entry pointing to a file that does not exist.
    EXPECT_EQ(current_path_of(world.get_meta(START)), (std::vector<std::string>{"save a building"}));
}

// Saves from a box whose building is already under way. The corners come from the box's metadata,
// no markers are involved, and the project must continue afterwards under the new file's name.
TEST(BuildChestSave, SavingTheCurrentBuildingOfAProject) {
    Save t;
    const Pos chest{0, 10, 0};
    t.w.game().fill({-24, 9, -24}, {24, 9, 24}, "default:stone");
    t.chest(chest, 1);
    Fields f{{"selection", "main"}, {"pos2str", pos_to_string(chest)}};
    t.hs.receive_stored_screen_fields(chest, f, "ann");
    for (const char* l : {"handle_schematics", "schematics", "hut_1_90"})
        t.press("ann", chest, {{"selection", l}});
    t.press("ann", chest, {{"proceed_with_scaffolding", "Proceed"}});
    // A filled backup is the sign that the project has started; without it the rest of the test
    // would be looking at the wrong page.
    ASSERT_FALSE(t.meta(chest).get_string(chest_key::BACKUP).empty());
    std::string page = t.shown("ann");
    EXPECT_EQ(buttons(page, "save_file_as"), (Labels{"Save current building as.."}));
    // Both corners are copied out before the save, so they can be compared with what the metadata
    // holds afterwards.
    const Pos start = *stored_corner(t.meta(chest), chest_key::START_POS);
    const Pos end = *stored_corner(t.meta(chest), chest_key::END_POS);
    t.press("ann", chest, {{"save_file_as", "Save current building as.."}});
    page = t.shown("ann");
    EXPECT_TRUE(has_label(page, "Save the current building as.."));
    EXPECT_EQ(field(page, "save_as_filename"), "hut_1_90");
    // The form gives the first corner at the box's own height and carries the difference down to
    // the real start in the offset field. The two add up to start.y again.
    EXPECT_EQ(field(page, "save_as_p1"), pos_to_string({start.x, chest.y, start.z}));
    EXPECT_EQ(field(page, "save_as_p2"), pos_to_string(end));
    const int yoff = start.y - chest.y;
    EXPECT_EQ(field(page, "save_as_yoff"), std::to_string(yoff));
    EXPECT_EQ(buttons(page, "no_abort"), (Labels{"Abort"}));
    // A bad name: the project page again.
    t.press("ann", chest, {{"save_as", "Save"}, {"save_as_filename", "my hut"}});
    EXPECT_EQ(buttons(t.shown("ann"), "save_file_as"), (Labels{"Save current building as.."}));
    // The refused name led back to the project page, which has no Save button, so the form must be
    // opened again before the next press.
    t.press("ann", chest, {{"save_file_as", "Save current building as.."}});
    // The offset comes from the form shown, not from the hidden field sent back.
    t.press("ann", chest,
            {{"save_as", "Save"}, {"save_as_filename", "myhut"}, {"save_as_yoff", "-9"}});
    // Facing 1 gives rotation 0, and the offset appears with its sign turned: an offset of -1
    // would make "myhut_1_0". Had the -9 sent back been used, both this name and the corners in
    // the chat line would differ.
    const std::string base = saved_base_name("myhut", -yoff, 1);
    EXPECT_TRUE(t.w.present(base + ".qdf"));
    EXPECT_EQ(t.chat("ann").back(), "Created schematic '" + base + "'. Saved area from " +
                                        pos_to_string(start) + " to " + pos_to_string(end));
    EXPECT_FALSE(t.meta(chest).get_string(chest_key::BACKUP).empty());
    EXPECT_EQ(t.meta(chest).get_string(chest_key::BUILDING_NAME), t.w.schems(base));
    EXPECT_EQ(stored_corner(t.meta(chest), chest_key::START_POS), start);
    EXPECT_EQ(buttons(t.shown("ann"), "save_file_as"), (Labels{"Save current building as.."}));
}

}  // namespace
}  // namespace tessera::handle_schematics
