/*
 * Exercises the sofakit seats in a small test game with a stone floor and one player, ann. Tests
 * set blocks directly or place an item as ann would, then read back the block, its param2 byte,
 * the wielded stack and the chat lines. The fixture replaces the server's protection test with one
 * that compares against a single optional cell, so a test turns protection on and off by assigning
 * that field. Conversion of stored seats is driven by a load record, two section loads and a step,
 * in that order.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/content/registry.h"
#include "engine/env/env.h"
#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/server/player_actions.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/map.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/dwellkit_modpack/dwellkit_seating/dwellkit_seating.h"
#include "mods/palettor/palettor.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

using dwellkit_seating::DwellkitSeating;

// Palette index of a dye in the wallmounted palette. It leaves the low three bits for the wall
// side, so a seat's param2 is this index plus a side of 0 to 5. The lookup result is dereferenced
// unchecked, so the dye has to exist.
int wall(const std::string& dye) {
    return palettor::lookup(dye, "wallmounted")->index;
}

// Chat lines as a player sees them: the addressee, then the text.
const std::string OTHER_END = "ann Someone else owns the spot where the other end goes!";
const std::string MIDDLE = "ann Someone else owns the spot where the middle or far end goes!";
const std::string NO_ROOM = "ann No room to place the sofa!";

// GoogleTest builds a new fixture for each test, so blocks, chat lines and protection do not carry
// over from one test to the next.
class Seating : public ::testing::Test {
protected:
    void SetUp() override {
        ann = g.arena("default:stone", 4, "ann").player;
        ann.set_pos({0, 0.5, -3});
        // The hook reads the field at call time, so a test can change it after set-up. The
        // player's name is ignored: a protected cell is closed to everyone.
        g.server().routines().is_protected = [this](Pos p, const std::string&) {
            return protected_.has_value() && p == *protected_;
        };
    }
    World& w() { return g.server().world(); }
    dwellkit_seating::Sofakit& kit() { return g.game().get<DwellkitSeating>().sofakit(); }
    // Places a stack of `item` on the floor at the origin, looking along +z (facing 0, whose
    // right-hand cells are x + 1 and x + 2).
    ItemStack place(const std::string& item, int count = 5) {
        // The returned stack tells whether an item was used up: with five in hand, 4 means the
        // seat was placed and 5 means it was refused.
        ann.set_look_horizontal(0);
        ann.set_wielded_item(ItemStack(item, count));
        EXPECT_TRUE(g.server().actions().place("ann", {0, -1, 0}, {0, 0, 0}));
        return ann.get_wielded_item();
    }

    TestGame g{{.packages = {"default", "dye", "creative", "dwellkit_common", "palettor",
                             "dwellkit_seating"}}};
    ObjectRef ann;
    std::optional<Pos> protected_;
};

// Pins positions in the tables, since the lists of old names follow the order of the colours:
// index 4 is dark_grey and index 11 is red.
TEST_F(Seating, TheTableOfTheOlderSeatFamily) {
    EXPECT_EQ(dwellkit_seating::Sofakit::colors.size(), 15u);
    EXPECT_EQ(dwellkit_seating::Sofakit::colors.front(), "black");
    EXPECT_EQ(dwellkit_seating::Sofakit::colors.back(), "yellow");
    EXPECT_EQ(kit().old_static_armchairs[4], "sofakit:armchair_dark_grey");
    EXPECT_EQ(kit().old_static_longsofas[11], "sofakit:longsofa_red");
    EXPECT_EQ(kit().old_static_sofas.size(), 15u);
    EXPECT_EQ(dwellkit_seating::Sofakit::fdir_to_right[1], (Pos{0, 0, -1}));
    EXPECT_EQ(dwellkit_seating::Sofakit::fdir_to_right[3], (Pos{0, 0, 1}));
}

// Only air is room; a protected cell is refused with the line naming which end is owned.
TEST_F(Seating, CheckRightCases) {
    // One obstacle in one cell, with the chat lines expected from that single call.
    struct Case {
        bool long_;
        Pos cell;
        std::string block;  // "" : protected air
        std::vector<std::string> lines;
    };
    // A solid block is refused silently, and a protected cell with a line. For a long seat the
    // near cell at x + 1 gets the middle-or-far text and x + 2 the other-end text; a short seat
    // uses the other-end text for x + 1.
    const std::vector<Case> cases = {
        {false, {1, 0, 0}, "default:grass_1", {}}, {false, {1, 0, 0}, "", {OTHER_END}},
        {true, {1, 0, 0}, "default:grass_1", {}},  {true, {2, 0, 0}, "default:torch", {}},
        {true, {1, 0, 0}, "", {MIDDLE}},           {true, {2, 0, 0}, "", {OTHER_END}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.long_ ? "long " : "short ") + c.block);
        w().set_node(c.cell, Node{c.block.empty() ? "air" : c.block});
        protected_ = c.block.empty() ? std::optional<Pos>(c.cell) : std::nullopt;
        // Chat lines pile up over the loop, so only those added after this count belong to the
        // current case.
        const size_t before = g.chat_lines("ann").size();
        EXPECT_FALSE(kit().check_right({0, 0, 0}, 0, c.long_, ann));
        const std::vector<std::string> all = g.chat_lines("ann");
        EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()),
                  c.lines);
        // Clears the obstacle, because the next case may test a different cell and would otherwise
        // be refused by this one.
        w().set_node(c.cell, Node{"air"});
    }
    // With no obstacle left the long test passes, which ties the refusals above to the obstacles.
    protected_.reset();
    EXPECT_TRUE(kit().check_right({0, 0, 0}, 0, true, ann));
    // A facing above 3 tests as 0: x + 1.
    w().set_node({1, 0, 0}, Node{"default:dirt"});
    // Facing 7 reduced by four would be 3 and test the free cell at z + 1; the refusal shows that
    // it falls back to 0 and meets the dirt. Facing 2 looks at x - 1, which is free.
    EXPECT_FALSE(kit().check_right({0, 0, 0}, 7, false, ann));
    EXPECT_TRUE(kit().check_right({0, 0, 0}, 2, false, ann));
}

TEST_F(Seating, RotationFixKeepsTheColourBits) {
    const int red = wall("palettor:medium_red");
    // Each quarter turn of the look has its own wall side, for example yaw 0 gives side 4 and half
    // a turn gives side 5.
    for (const auto& [yaw, side] : {std::pair{0.0, 4}, std::pair{-1.5707963, 2},
                                    std::pair{3.14159265, 5}, std::pair{1.5707963, 3}}) {
        // Starts from side 0, which is none of the expected sides, so a call that changed nothing
        // would fail.
        w().set_node({0, 0, 0}, Node{"sofakit:sofa", 0, static_cast<uint8_t>(red + 0)});
        // The mark shows that the metadata outlives the turn; setting the block afresh would drop
        // it.
        w().get_meta({0, 0, 0}).set_string("keep", "1");
        ann.set_look_horizontal(yaw);
        kit().fix_sofa_rotation_nsew({0, 0, 0}, ann, ItemStack(), PointedThing());
        const Node n = w().get_node({0, 0, 0});
        EXPECT_EQ(n.param2 - n.param2 % 8, red) << yaw;
        EXPECT_EQ(n.param2 % 8, side) << yaw;
        EXPECT_EQ(w().get_meta({0, 0, 0}).get_string("keep"), "1");
    }
}

// The first obstacle is two cells away, so it stops the long sofa and not the short one. A refused
// sofa has to leave air at the origin, where the following placements go as well.
TEST_F(Seating, LongSofaWithoutRoomDisappearsAndKeepsTheItem) {
    w().set_node({2, 0, 0}, Node{"default:grass_1"});
    EXPECT_EQ(place("sofakit:longsofa").count(), 5);
    EXPECT_EQ(w().get_node({0, 0, 0}).name, "air");
    EXPECT_EQ(g.chat_lines("ann").back(), NO_ROOM);
    w().set_node({2, 0, 0}, Node{"air"});
    protected_ = Pos{2, 0, 0};
    EXPECT_EQ(place("sofakit:longsofa").count(), 5);
    const std::vector<std::string> lines = g.chat_lines("ann");
    ASSERT_GE(lines.size(), 2u);
    // Protection gives two lines, first which end is owned and then the general refusal.
    EXPECT_EQ(lines[lines.size() - 2], OTHER_END);
    EXPECT_EQ(lines.back(), NO_ROOM);
    protected_.reset();
    EXPECT_EQ(place("sofakit:sofa").count(), 4);
    EXPECT_EQ(w().get_node({0, 0, 0}).name, "sofakit:sofa");
    // The short sofa needs x + 1 to be free but puts no block there: its second half is part of
    // the block at the origin.
    EXPECT_EQ(w().get_node({1, 0, 0}).name, "air");
}

TEST_F(Seating, ASofaPlacedByNoPlayerIsNotLeft) {
    // An empty object reference stands for placing without a player. The stack must come back with
    // both items, as no sofa remains.
    const PlaceResult r = g.server().routines().item_place_node(
        ItemStack("sofakit:sofa", 2), ObjectRef(), PointedThing::node({0, -1, 0}, {0, 0, 0}),
        std::nullopt, false);
    EXPECT_EQ(w().get_node({0, 0, 0}).name, "air");
    EXPECT_EQ(r.stack.count(), 2);
}

TEST_F(Seating, UpholsteredSeatsSetThePlayerDownAtFullHealth) {
    for (const char* seat : {"sofakit:armchair", "sofakit:sofa", "sofakit:longsofa"}) {
        // Param2 4 is palette index 0 with side 4.
        w().set_node({1, 0, 1}, Node{seat, 0, 4});
        ann.set_hp(5);
        // Moves ann away each time, so the position reached on the previous seat cannot satisfy
        // the check.
        ann.set_pos({-2, 0.5, -2});
        ASSERT_TRUE(g.server().actions().rightclick_node("ann", {1, 0, 1}));
        EXPECT_EQ(ann.get_hp(), 20) << seat;
        EXPECT_EQ(ann.get_pos(), (Vec3{1, -0.5, 1})) << seat;
    }
    // The plain dwellkit armchair is the counterexample: using it leaves the health at 5.
    w().set_node({1, 0, 1}, Node{"dwellkit:armchair", 0, 4});
    ann.set_hp(5);
    ann.set_pos({-2, 0.5, -2});
    g.server().actions().rightclick_node("ann", {1, 0, 1});
    EXPECT_EQ(ann.get_hp(), 5);
}

// A section stored with older colour seats: colour word after the first underscore, four
// words renamed, the wall side from the old facing.
TEST_F(Seating, OlderColourSeatsConvertOnLoad) {
    struct Row {
        std::string old;
        uint8_t byte;
        std::string kind, dye;
        int side;
    };
    // Facings 0 to 3 become sides 3, 4, 2 and 5. Byte 7 gives side 3 like facing 0, not 5 as a
    // remainder by four would, and 33 gives the same side as 1. Dark_grey checks that the colour
    // keeps its own underscore.
    const std::vector<Row> rows = {
        {"sofakit:sofa_red", 1, "sofakit:sofa", "palettor:medium_red", 4},
        {"sofakit:armchair_dark_grey", 0, "sofakit:armchair", "palettor:dark_grey", 3},
        {"sofakit:longsofa_cyan", 2, "sofakit:longsofa", "palettor:medium_cyan", 2},
        {"sofakit:sofa_blue", 3, "sofakit:sofa", "palettor:blue", 5},
        {"sofakit:sofa_white", 7, "sofakit:sofa", "palettor:white", 3},
        {"sofakit:armchair_green", 33, "sofakit:armchair", "palettor:green", 4},
    };
    Env& env = g.server().env();
    // The record gives the three conversions the time 100, while the sections below are loaded
    // with the earlier time 50.
    env.load_lbm_record(
        "100 sofakit:convert_armchairs\n100 sofakit:convert_longsofas\n100 "
        "sofakit:convert_sofas\n");
    g.server().clocks().game_time = 200;
    Registry& reg = g.server().registry();
    // The x positions run from -3 to 2 and cross a section border at 0, which is why two sections
    // are loaded afterwards.
    for (size_t i = 0; i < rows.size(); ++i)
        ASSERT_TRUE(w().set_raw({static_cast<int>(i) - 3, 1, 0},
                                MapNode{reg.id_for_stored_name(rows[i].old), 0, rows[i].byte}));
    env.on_section_loaded({0, 0, 0}, 50);
    env.on_section_loaded({-1, 0, 0}, 50);
    g.step(0.1);
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].old);
        const Pos p{static_cast<int>(i) - 3, 1, 0};
        const Node n = w().get_node(p);
        EXPECT_EQ(n.name, rows[i].kind);
        EXPECT_EQ(n.param2, wall(rows[i].dye) + rows[i].side);
        EXPECT_EQ(w().get_meta(p).get_string("dye"), rows[i].dye);
    }
}

TEST_F(Seating, LoadLinesFollowTheKeyWhateverItsValue) {
    for (const auto& [value, logged] : {std::pair{"", false}, std::pair{"false", true}}) {
        TestGameOptions o{
            .packages = {"default", "dwellkit_common", "palettor", "dwellkit_seating"}};
        // An empty value here means that the key is left out altogether, not that it is set to an
        // empty text.
        if (*value) o.settings = {{"log_mods", value}};
        // The lines are written while packages load, so each setting needs a game of its own.
        TestGame t(o);
        EXPECT_EQ(t.logged("[sofakit/longsofas] Loaded!"), logged);
        EXPECT_EQ(t.logged("[sofakit/sofas] Loaded!"), logged);
        EXPECT_EQ(t.logged("[sofakit/armchairs] Loaded!"), logged);
    }
}

}  // namespace
}  // namespace tessera
