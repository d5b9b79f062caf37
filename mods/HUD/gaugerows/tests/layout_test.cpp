// Settings, slots, row placement and bar lengths of the display-bar library.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/setting_table.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "mods/HUD/gaugerows/gaugerows.h"
#include "tests/support/test_game.h"

namespace tessera::gaugerows {
namespace {

using Settings = std::vector<std::pair<std::string, std::string>>;

// Each test starts a whole game from a list of setting texts, because the library reads its
// settings once while it loads and places each bar when it registers. The tests then inspect the
// library's settings, slots and tables, mostly without a player, since a bar's position and offset
// belong to the registered bar. The caller must keep the returned game alive for as long as it
// uses the Gaugerows reference taken from it.
std::unique_ptr<TestGame> game_with(Settings settings) {
    return std::make_unique<TestGame>(TestGameOptions{
        .packages = {"gaugerows"}, .mg_name = "singlenode", .settings = std::move(settings)});
}

// Registers bars the way the armour and hunger packages will, then one of nobody's.
void register_more(Gaugerows& gq) {
    // "hunger" and "armor" have reserved slots in the default sorting and "other" has none, so
    // both ways of getting a slot are covered.
    for (const char* id : {"hunger", "armor", "other"})
        gq.register_gaugerow(id, 0xFFFFFF, id, {}, 0, 20, false);
}

// What a registered bar is expected to have. The slot is compared only for bars named in the
// sorting.
struct Row {
    const char* identifier;
    int slot;
    HudVec position, offset;
};

void expect_rows(const Gaugerows& gq, const std::vector<Row>& rows, const std::string& what) {
    for (const Row& r : rows) {
        const HudTable* t = gq.get_hudtable(r.identifier);
        // A missing bar ends this helper, so the remaining rows are not checked, but the calling
        // test goes on.
        ASSERT_NE(t, nullptr) << what << " " << r.identifier;
        // A bar outside the sorting took the lowest free slot when it registered.
        if (gq.settings.sorting.count(r.identifier)) {
            // For a bar outside the sorting this call would return the next free slot, not the one
            // the bar holds, so only its position and offset can be checked.
            EXPECT_EQ(gq.get_gaugerow_position_index(r.identifier), r.slot)
                << what << " " << r.identifier;
        }
        EXPECT_EQ(t->position, r.position) << what << " " << r.identifier;
        EXPECT_EQ(t->offset, r.offset) << what << " " << r.identifier;
    }
}

// Even slots go left and odd ones right, and every second slot moves up by the margin of 28. Slot
// 6 is on the left in the fourth row: -90 - 3 x 28 = -174.
TEST(GaugerowsLayout, DefaultSortingZigzagsTwoBarsARow) {
    auto g = game_with({});
    Gaugerows& gq = g->game().get<Gaugerows>();
    register_more(gq);
    // Slots 0..5 are kept for the six known bars whether they exist or not.
    expect_rows(gq,
                {{"health", 0, {0.5, 1}, {-265, -90}},
                 {"hunger", 1, {0.5, 1}, {25, -90}},
                 {"armor", 2, {0.5, 1}, {-265, -118}},
                 {"breath", 3, {0.5, 1}, {25, -118}},
                 {"other", 6, {0.5, 1}, {-265, -174}}},
                "default");
    // Health and breath, registered by the library itself, plus the three added here.
    EXPECT_EQ(gq.gaugerows_count, 5);
    // Slots 0 to 5 are reserved and "other" holds 6. Asking does not take the slot.
    EXPECT_EQ(gq.get_gaugerow_position_index("next"), 7);
    EXPECT_TRUE(g->logged("gq.register_gaugerow: other"));
}

TEST(GaugerowsLayout, PatternsAndLooksPlaceRows) {
    struct Case {
        const char* what;
        Settings settings;
        std::vector<Row> rows;
    };
    // Stacks keep every bar on the left and move one margin per slot: breath in slot 3 is at -90 -
    // 3 x 10 = -120 going up and at -90 + 3 x 28 = -6 going down. In the progress case slot 3 is
    // on the right in the second row, at -50 - 28 = -78. With the bad number, health loses its
    // reservation and takes slot 0, while breath in slot 4 is at -90 - 2 x 28 = -146.
    const std::vector<Case> cases = {
        {"stack up",
         {{"gaugerows_alignment_pattern", "stack_up"}, {"gaugerows_vmargin", "10"}},
         {{"health", 0, {0.5, 1}, {-265, -90}}, {"breath", 3, {0.5, 1}, {-265, -120}}}},
        {"stack down",
         {{"gaugerows_alignment_pattern", "stack_down"}},
         {{"health", 0, {0.5, 1}, {-265, -90}}, {"breath", 3, {0.5, 1}, {-265, -6}}}},
        // The progress look reads its own offset keys, and ignores the icon looks' keys.
        {"progress bar",
         {{"gaugerows_bar_type", "progress_bar"},
          {"gaugerows_start_statbar_offset_left_x", "999"},
          {"gaugerows_start_offset_right_y", "-50"},
          {"gaugerows_pos_right_x", "0.75"}},
         {{"health", 0, {0.5, 1}, {-175, -86}}, {"breath", 3, {0.75, 1}, {15, -78}}}},
        // Breath first, health second: the others take the lowest free slots in turn.
        {"sorting",
         {{"gaugerows_sorting", "breath=0, health=1"}},
         {{"breath", 0, {0.5, 1}, {-265, -90}}, {"health", 1, {0.5, 1}, {25, -90}}}},
        // A number that is not one is skipped; the rest of the text still counts.
        {"sorting with a bad number",
         {{"gaugerows_sorting", "health=x1;breath=4"}},
         {{"breath", 4, {0.5, 1}, {-265, -146}}, {"health", 0, {0.5, 1}, {-265, -90}}}},
    };
    for (const Case& c : cases) {
        // A fresh game for each case, since settings are not read again after loading.
        auto g = game_with(c.settings);
        expect_rows(g->game().get<Gaugerows>(), c.rows, c.what);
    }
}

TEST(GaugerowsLayout, FreeSlotsFollowTheSortingText) {
    // Entries are separated by a space here and by a comma or a semicolon in the cases above; all
    // three are accepted. This text replaces the default sorting, so armor and hunger lose their
    // reserved slots.
    auto g = game_with({{"gaugerows_sorting", "breath=0 health=1"}});
    Gaugerows& gq = g->game().get<Gaugerows>();
    // Registration order now decides: armor comes first and gets slot 2, on the left, and hunger
    // gets slot 3, on the right of the same row.
    gq.register_gaugerow("armor", 0xFFFFFF, "Armor", {}, 0, 20, false);
    gq.register_gaugerow("hunger", 0xFFFFFF, "Hunger", {}, 0, 20, false);
    EXPECT_EQ(gq.registered_slots,
              (std::map<int, bool>{{0, true}, {1, true}, {2, true}, {3, true}}));
    EXPECT_EQ(gq.get_hudtable("armor")->offset, (HudVec{-265, -118}));
    EXPECT_EQ(gq.get_hudtable("hunger")->offset, (HudVec{25, -118}));
    EXPECT_EQ(gq.settings.sorting_reverse.at(0), "breath");
}

TEST(GaugerowsLayout, BarLengthRoundsHalvesAwayFromZero) {
    auto icons = game_with({});
    auto progress = game_with({{"gaugerows_bar_type", "progress_bar"}});
    const Gaugerows& i = icons->game().get<Gaugerows>();
    const Gaugerows& p = progress->game().get<Gaugerows>();
    struct Case {
        double value, max;
        int icons, progress;
    };
    // 1/40 x 20 = 0.5 becomes 1 and -0.5 becomes -1. A maximum of 0 gives 0 even for value 5, and
    // a value above the maximum is not cut: 30/20 x 160 = 240.
    const Case cases[] = {
        {19, 20, 19, 152}, {1, 3, 7, 53}, {1, 40, 1, 4},     {-1, 40, -1, -4},
        {0, 0, 0, 0},      {5, 0, 0, 0},  {20, 20, 20, 160}, {30, 20, 30, 240},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(i.value_to_barlength(c.value, c.max), c.icons) << c.value << "/" << c.max;
        EXPECT_EQ(p.value_to_barlength(c.value, c.max), c.progress) << c.value << "/" << c.max;
    }
}

TEST(GaugerowsSettings, AnInvalidLookOrPatternLogsAndTakesTheDefault) {
    auto g = game_with({{"gaugerows_bar_type", "fancy"}, {"gaugerows_alignment_pattern", "ring"}});
    const Gaugerows& gq = g->game().get<Gaugerows>();
    EXPECT_EQ(gq.settings.bar_type, "statbar_modern");
    EXPECT_EQ(gq.settings.alignment_pattern, "zigzag");
    // The exact list also fixes the order, look before pattern, and shows that loading logged no
    // other error.
    const auto errors = g->server().log().captured_messages(LogLevel::Error);
    EXPECT_EQ(errors, (std::vector<std::string>{
                          "[gaugerows] Invalid value for gaugerows_bar_type! Using default value "
                          "(statbar_modern).",
                          "[gaugerows] Invalid value for gaugerows_alignment_pattern! Using "
                          "default value (zigzag)."}));
}

TEST(GaugerowsSettings, LoadSettingReadsTypesAndTreatsBadNumbersAsUnset) {
    auto g = game_with({{"n", "2.5"}, {"bad", "lots"}, {"flag", "false"}, {"word", "b"}});
    const Gaugerows& gq = g->game().get<Gaugerows>();
    EXPECT_EQ(gq.load_setting("n", "number", 1).as_number(), 2.5);
    // Text that is no number gives the default, just like the key that is not set on the next
    // line.
    EXPECT_EQ(gq.load_setting("bad", "number", 7).as_number(), 7);
    EXPECT_EQ(gq.load_setting("unset", "number", 7).as_number(), 7);
    EXPECT_FALSE(gq.load_setting("flag", "bool", true).as_bool());
    EXPECT_EQ(gq.load_setting("word", "string", "a", {"a", "b"}).as_string(), "b");
    // A number outside its list: the default, written as a plain decimal.
    EXPECT_EQ(gq.load_setting("n", "number", 1e21, {1, 2}).as_number(), 1e21);
    EXPECT_TRUE(
        g->logged("[gaugerows] Invalid value for n! Using default value "
                  "(1000000000000000000000)."));
}

TEST(GaugerowsSettings, TheKeysAreDeclared) {
    auto g = game_with({});
    const std::string help = g->server().setting_table().help_text();
    // The added space makes the search match the end of a key, so a longer key that merely starts
    // the same way does not count.
    for (const char* key : {"gaugerows_bar_type", "gaugerows_sorting", "gaugerows_vmargin",
                            "gaugerows_start_statbar_offset_right_y", "gaugerows_autohide_breath"})
        EXPECT_NE(help.find(std::string(key) + " "), std::string::npos) << key;
}

TEST(GaugerowsSettings, DamageOffWithoutForceloadRegistersNoBars) {
    // Both settings are needed: with damage off alone, the forced loading, on by default, would
    // still register the bars.
    auto g =
        game_with({{"enable_damage", "false"}, {"gaugerows_forceload_default_gaugerows", "false"}});
    EXPECT_TRUE(g->game().get<Gaugerows>().get_gaugerow_identifiers().empty());
    // The join must also work when there is no health or breath bar to create.
    g->join("p");
    // The built-in displays are off all the same, and nothing else is drawn.
    EXPECT_EQ(g->server().hud().get_flag("p", "healthbar"), false);
    EXPECT_TRUE(g->server().hud().list("p").empty());
}

TEST(GaugerowsFormat, PlainDecimals) {
    EXPECT_EQ(plain_decimal(20), "20");
    EXPECT_EQ(plain_decimal(-3), "-3");
    EXPECT_EQ(plain_decimal(0.5), "0.5");
    // Too large for a 64-bit integer, so it cannot be printed by way of one.
    EXPECT_EQ(plain_decimal(1e21), "1000000000000000000000");
    // Negative zero must lose its sign.
    EXPECT_EQ(plain_decimal(-0.0), "0");
}

}  // namespace
}  // namespace tessera::gaugerows
