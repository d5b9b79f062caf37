// One player's bar: the elements each look draws, label texts, and what change, hide and
// unhide send.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/server/server.h"
#include "engine/ui/hud.h"
#include "mods/HUD/gaugerows/gaugerows.h"
#include "tests/support/test_game.h"

namespace tessera::gaugerows {
namespace {

using Conf = std::vector<std::pair<std::string, std::string>>;

// Each test builds a fixture, which starts a game with the given settings, registers the bar
// "mana" (default 5 of 10) and joins the player "p". Joining does not create the mana row: a test
// calls init() for that, then changes, hides or unhides the bar through gq and reads the result
// from the server's HUD elements. Comparing those elements with the library's own state shows both
// what was sent to the player and what was only remembered. The settings choose the look, and with
// it which elements exist.
struct BarFixture {
    // Must stay declared before gq, because members are initialised in declaration order and gq
    // refers to a package inside this game.
    TestGame g;
    Gaugerows& gq;
    ObjectRef p;

    explicit BarFixture(std::vector<std::pair<std::string, std::string>> settings = {})
        : g({.packages = {"gaugerows"}, .mg_name = "singlenode", .settings = std::move(settings)}),
          gq(g.game().get<Gaugerows>()) {
        // The three textures have different names so that a test can tell which one a look put
        // into which element.
        gq.register_gaugerow("mana", 0x00FF00, "Mana",
                             {"mana_icon.png", "mana_bgicon.png", "mana_bar.png"}, 5, 10, false);
        p = g.join("p");
    }
    // Only valid after init(): at() throws while the player has no row of the bar.
    const HudIds& ids() { return gq.get_hudtable("mana")->hudids.at("p"); }
    // Fails the test with an exception, not a crash, when the look did not create the element
    // (value() throws on an absent id) or the server has no element of that id.
    const HudElement& el(std::optional<int> id) {
        const HudElement* e = g.server().hud().get("p", id.value());
        if (!e) throw std::runtime_error("no element");
        return *e;
    }
    Hud& hud() { return g.server().hud(); }
    // Arguments left out stay absent, so the bar's registered defaults apply: value 5, maximum 10,
    // shown.
    bool init(std::optional<double> v = {}, std::optional<double> m = {},
              std::optional<bool> hidden = {}) {
        return gq.init_gaugerow(p, "mana", v, m, hidden);
    }
};

// The same 5 of 10 in the three looks. The icon looks are 20 half-icons long, so the bar shows
// 5/10 x 20 = 10; the progress look is 160 long and shows 80.
TEST(GaugerowsBars, EachLookDrawsItsElements) {
    {
        BarFixture f;  // the default look: modern icons
        ASSERT_TRUE(f.init());
        EXPECT_EQ(f.el(f.ids().bg).text, "mana_bgicon.png");
        EXPECT_EQ(f.el(f.ids().bg).number, 20);
        // In the icon looks the bar element itself carries the icon texture, so there is no
        // separate icon element and "mana_bar.png" goes unused.
        EXPECT_EQ(f.el(f.ids().bar).text, "mana_icon.png");
        EXPECT_EQ(f.el(f.ids().bar).number, 10);
        EXPECT_EQ(f.el(f.ids().bar).size, (HudVec{24, 24}));
        EXPECT_FALSE(f.ids().icon || f.ids().text);
    }
    {
        BarFixture f(Conf{{"gaugerows_bar_type", "statbar_classic"}});
        ASSERT_TRUE(f.init());
        EXPECT_FALSE(f.ids().bg || f.ids().icon || f.ids().text);
        EXPECT_EQ(f.el(f.ids().bar).text, "mana_icon.png");
    }
    {
        BarFixture f(Conf{{"gaugerows_bar_type", "progress_bar"}});
        ASSERT_TRUE(f.init());
        // The expected places are written relative to the registered offset, so they hold for
        // whatever slot the bar was given.
        const HudVec o = f.gq.get_hudtable("mana")->offset;
        const HudElement& bg = f.el(f.ids().bg);
        EXPECT_EQ(bg.type, HudType::Image);
        EXPECT_EQ(bg.text, "gaugerows_bar_background.png");
        EXPECT_EQ(bg.offset, (HudVec{o.x - 1, o.y - 1}));
        EXPECT_EQ(f.el(f.ids().icon).offset, (HudVec{o.x - 3, o.y}));
        EXPECT_EQ(f.el(f.ids().bar).text, "mana_bar.png");
        EXPECT_EQ(f.el(f.ids().bar).number, 80);
        const HudElement& text = f.el(f.ids().text);
        EXPECT_EQ(text.text, "Mana: 5/10");
        EXPECT_EQ(text.colour, 0x00FF00u);
        EXPECT_EQ(text.z_index, 2);
    }
}

TEST(GaugerowsBars, AHiddenOrEmptyBarStartsBlank) {
    BarFixture f(Conf{{"gaugerows_bar_type", "progress_bar"}});
    // 3/10 x 160 = 48 is the length the state must keep although the drawn bar is 0.
    ASSERT_TRUE(f.init(3, 10, true));
    EXPECT_EQ(f.el(f.ids().bar).number, 0);
    EXPECT_EQ(f.el(f.ids().icon).scale, (HudVec{0, 0}));
    EXPECT_EQ(f.el(f.ids().text).text, "");
    // The state keeps the length the values give, ready for the unhide.
    EXPECT_EQ(f.gq.get_gaugerow_state(f.p, "mana"), (BarState{true, 3, 10, "", 48}));

    // A maximum of 0 blanks the background and gives length 0 without dividing, but the icon keeps
    // its full scale: an empty bar is not treated as a hidden one.
    BarFixture empty(Conf{{"gaugerows_bar_type", "progress_bar"}});
    ASSERT_TRUE(empty.init(0, 0));
    EXPECT_EQ(empty.el(empty.ids().bg).scale, (HudVec{0, 0}));
    EXPECT_EQ(empty.el(empty.ids().icon).scale, (HudVec{1, 1}));
    EXPECT_EQ(empty.el(empty.ids().bar).number, 0);
}

TEST(GaugerowsBars, ChangeSendsOnlyWhatDiffersFromTheLastDrawing) {
    BarFixture f(Conf{{"gaugerows_bar_type", "progress_bar"}});
    ASSERT_TRUE(f.init(5, 10));
    // A copy of the ids, which stay the same throughout: changes alter the existing elements and
    // do not create new ones.
    const HudIds ids = f.ids();
    // Scribbled over from outside: only a real difference in length or text is sent again.
    f.hud().change("p", *ids.bar, "number", 1.0);
    f.hud().change("p", *ids.text, "text", std::string("scribble"));
    // 5.02/10 x 160 = 80.32 rounds to the 80 already drawn, and "%d" cuts 5.02 to 5, so neither
    // the bar nor the text is sent and both scribbles survive.
    EXPECT_TRUE(f.gq.change_gaugerow(f.p, "mana", {.new_value = 5.02}));  // same length, text
    EXPECT_EQ(f.el(ids.bar).number, 1);
    EXPECT_EQ(f.el(ids.text).text, "scribble");
    // Length and text are compared separately: 2/4 x 160 is again 80, so the bar keeps the
    // scribbled 1 while the new text goes out.
    EXPECT_TRUE(f.gq.change_gaugerow(f.p, "mana", {.new_value = 2, .new_max_value = 4}));
    EXPECT_EQ(f.el(ids.bar).number, 1);  // 2/4 draws as 5/10 did
    EXPECT_EQ(f.el(ids.text).text, "Mana: 2/4");
    // 1/4 x 160 = 40 differs from the remembered 80, so the bar is sent at last.
    EXPECT_TRUE(f.gq.change_gaugerow(f.p, "mana", {.new_value = 1}));
    EXPECT_EQ(f.el(ids.bar).number, 40);

    // Only the maximum is given, so the value stays 1. The background disappears as it does for a
    // bar created with maximum 0.
    EXPECT_TRUE(f.gq.change_gaugerow(f.p, "mana", {.new_max_value = 0}));
    EXPECT_EQ(f.el(ids.bg).scale, (HudVec{0, 0}));
    EXPECT_EQ(f.el(ids.bar).number, 0);
    // The text is still rebuilt and sent with a maximum of 0. The new label is stored in the bar's
    // table, not in the player's state.
    EXPECT_TRUE(f.gq.change_gaugerow(f.p, "mana", {.new_label = "Magic", .new_text_color = 0xFF}));
    EXPECT_EQ(f.el(ids.text).text, "Magic: 1/0");
    EXPECT_EQ(f.el(ids.text).colour, 0xFFu);
    EXPECT_EQ(f.gq.get_hudtable("mana")->label, "Magic");
    EXPECT_TRUE(f.gq.change_gaugerow(f.p, "mana", {.new_icon = "i2.png", .new_bar = "b2.png"}));
    EXPECT_EQ(f.el(ids.icon).text, "i2.png");
    EXPECT_EQ(f.el(ids.bar).text, "b2.png");
}

// Here new_icon lands in the bar element, and new_bar must not overwrite it. The label and colour
// have no text element to go to, so they are ignored, the table keeps "Mana", and the call still
// returns true.
TEST(GaugerowsBars, IconLooksTakeIconsAndIgnoreTextItems) {
    BarFixture f;
    ASSERT_TRUE(f.init());
    EXPECT_TRUE(f.gq.change_gaugerow(f.p, "mana",
                                     {.new_icon = "i2.png",
                                      .new_bgicon = "bg2.png",
                                      .new_bar = "b2.png",
                                      .new_label = "Magic",
                                      .new_text_color = 0xFF}));
    EXPECT_EQ(f.el(f.ids().bar).text, "i2.png");
    EXPECT_EQ(f.el(f.ids().bg).text, "bg2.png");
    EXPECT_EQ(f.gq.get_hudtable("mana")->label, "Mana");
}

TEST(GaugerowsBars, AnswersForOddCallers) {
    BarFixture f;
    ASSERT_TRUE(f.init());
    // A default-constructed reference stands for no player.
    const ObjectRef nobody;
    // The check for an empty change comes before the check of the player, which is why the same
    // caller gets true here and false on the next line.
    EXPECT_TRUE(f.gq.change_gaugerow(nobody, "mana", {}));  // nothing asked: nothing to refuse
    EXPECT_FALSE(f.gq.change_gaugerow(nobody, "mana", {.new_value = 1}));
    EXPECT_FALSE(f.gq.init_gaugerow(nobody, "mana"));
    EXPECT_FALSE(f.gq.init_gaugerow(f.p, "nosuch"));
    EXPECT_FALSE(f.gq.hide_gaugerow(f.p, "nosuch"));
    EXPECT_FALSE(f.gq.unhide_gaugerow(f.p, "nosuch"));
    EXPECT_FALSE(f.gq.hide_gaugerow(nobody, "mana"));
    EXPECT_FALSE(f.gq.get_gaugerow_state(nobody, "mana"));
}

TEST(GaugerowsBars, AHiddenBarKeepsItsChangeForTheUnhide) {
    BarFixture f(Conf{{"gaugerows_bar_type", "progress_bar"}});
    // Starts full, at length 160, so that the last change of the test returns to exactly the
    // length drawn before the hide.
    ASSERT_TRUE(f.init(10, 10));
    const HudIds ids = f.ids();
    EXPECT_TRUE(f.gq.hide_gaugerow(f.p, "mana"));
    EXPECT_EQ(f.el(ids.bar).number, 0);
    EXPECT_EQ(f.el(ids.bg).scale, (HudVec{0, 0}));
    // While hidden, the change is only stored: the elements stay blank until the unhide draws 5/10
    // x 160 = 80.
    EXPECT_TRUE(f.gq.change_gaugerow(f.p, "mana", {.new_value = 5}));
    EXPECT_EQ(f.el(ids.bar).number, 0);
    EXPECT_EQ(f.el(ids.text).text, "");
    EXPECT_TRUE(f.gq.unhide_gaugerow(f.p, "mana"));
    EXPECT_EQ(f.el(ids.bar).number, 80);
    EXPECT_EQ(f.el(ids.text).text, "Mana: 5/10");
    EXPECT_EQ(f.el(ids.icon).scale, (HudVec{1, 1}));
    // Back to the value drawn before the hide: the bar must follow, not compare with the old
    // drawing.
    EXPECT_TRUE(f.gq.change_gaugerow(f.p, "mana", {.new_value = 10}));
    EXPECT_EQ(f.el(ids.bar).number, 160);
    EXPECT_EQ(f.el(ids.text).text, "Mana: 10/10");
}

TEST(GaugerowsBars, UnhideRedrawsAShownBar) {
    BarFixture f;
    ASSERT_TRUE(f.init(5, 10));
    // Both elements are altered behind the library's back, so its state still says 10 and 20.
    // Unhide must send the numbers without comparing, unlike a change, which would skip them as
    // equal.
    f.hud().change("p", *f.ids().bar, "number", 3.0);
    f.hud().change("p", *f.ids().bg, "number", 3.0);
    EXPECT_TRUE(f.gq.unhide_gaugerow(f.p, "mana"));
    EXPECT_EQ(f.el(f.ids().bar).number, 10);
    EXPECT_EQ(f.el(f.ids().bg).number, 20);
}

TEST(GaugerowsBars, InconsistentValuesAreLoggedAndKept) {
    BarFixture f;
    // Each broken rule gets its own line, the comparison with the value first. The bar is created
    // all the same, so init still returns true.
    ASSERT_TRUE(f.init(12.5, -2));
    EXPECT_EQ(
        f.g.server().log().captured_messages(LogLevel::Error),
        (std::vector<std::string>{
            "[gaugerows] Bad initial values of HUD bar identifier \xE2\x80\x9Cmana\xE2\x80\x9D "
            "for player p. start_max (-2) is smaller than start_value (12.5)!",
            "[gaugerows] Bad initial values of HUD bar identifier \xE2\x80\x9Cmana\xE2\x80\x9D "
            "for player p. start_max (-2) is smaller than 0!"}));
    // Without this the two lines from the creation would still be in the list compared below.
    f.g.server().log().clear_captured();
    // Only the negative value is reported, as the huge maximum breaks no rule. The value is stored
    // as given and not raised to 0.
    EXPECT_TRUE(f.gq.change_gaugerow(f.p, "mana", {.new_value = -1, .new_max_value = 1e20}));
    EXPECT_EQ(
        f.g.server().log().captured_messages(LogLevel::Error),
        (std::vector<std::string>{
            "[gaugerows] Bad call to gq.change_gaugerow, identifier: \xE2\x80\x9Cmana\xE2\x80\x9D, "
            "player name: \xE2\x80\x9Cp\xE2\x80\x9D. new_value (-1) is smaller than 0!"}));
    EXPECT_EQ(f.gq.get_gaugerow_state(f.p, "mana")->value, -1);
}

TEST(GaugerowsBars, LabelTextFollowsTheFormat) {
    BarFixture f(Conf{{"gaugerows_bar_type", "progress_bar"}});
    // The order list decides what each placeholder means: @1 is the value, @2 the maximum and @3
    // the label. Fields left out are filled at registration, so the maximum uses "%d".
    f.gq.register_gaugerow(
        "heat", 0xFFFFFF, "Heat", {}, 0, 10, false, "@3 of @2 (@1)",
        {.order = std::vector<std::string>{"value", "max_value", "label"}, .format_value = "%.1f"});
    const HudTable& t = *f.gq.get_hudtable("heat");
    // 2.25 lies exactly between two one-decimal results and "%.1f" gives the even one, 2.2, while
    // "%d" cuts 10.9 to 10. No row is needed, since label_text works from the table and the
    // numbers alone.
    EXPECT_EQ(f.gq.label_text(t, 2.25, 10.9), "Heat of 10 (2.2)");
    const HudTable& mana = *f.gq.get_hudtable("mana");
    EXPECT_EQ(f.gq.label_text(mana, -2.9, 20), "Mana: -2/20");  // cut towards zero
}

}  // namespace
}  // namespace tessera::gaugerows
