#include "mods/HUD/show_wielded_item/show_wielded_item.h"

#include <gtest/gtest.h>

#include "engine/content/definitions.h"
#include "engine/content/inventory.h"
#include "engine/content/item_stack.h"
#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/player.h"
#include "engine/server/server.h"
#include "engine/ui/hud.h"
#include "mods/HUD/gaugerows/gaugerows.h"
#include "tests/support/test_game.h"

namespace tessera::show_wielded_item {
namespace {

using Conf = std::vector<std::pair<std::string, std::string>>;

// The label's height for a number of registered bars and the settings.
double height_with(int bars, Conf settings, bool with_bars = true) {
    std::vector<std::string> packages = {"show_wielded_item"};
    if (with_bars) packages.insert(packages.begin(), "gaugerows");
    TestGame g({.packages = packages, .mg_name = "singlenode", .settings = std::move(settings)});
    if (auto* gq = g.game().find<gaugerows::Gaugerows>()) {
        // gaugerows made health and breath; the rest stand for armour, hunger and others.
        for (int i = static_cast<int>(gq->get_gaugerow_identifiers().size()); i < bars; ++i)
            gq->register_gaugerow("bar" + std::to_string(i), 0xFFFFFF, "Bar", {}, 0, 20, false);
    }
    g.join("p");
    const auto* label = g.game().get<ShowWieldedItem>().label_of("p");
    return g.server().hud().get("p", label->hud_id.value())->offset.y;
}

TEST(ShowWieldedItemHeight, SitsAboveTheBarRows) {
    struct Case {
        int bars;
        Conf settings;
        double y;
    };
    const Case cases[] = {
        {2, {}, -100},
        {4, {}, -124},  // two rows at the label's own margin of 24
        {4, {{"gaugerows_vmargin", "28"}}, -132},
        {4, {{"gaugerows_vmargin", "many"}}, -124},
        {6, {}, -148},
        {5, {{"gaugerows_vmargin", "28"}}, -181},            // -160 lies in the status band
        {6, {{"gaugerows_vmargin", "31"}}, -169},            // just above the band
        {4, {{"show_wielded_item_y_offset", "160"}}, -160},  // a fixed height is never moved
        {4, {{"show_wielded_item_y_offset", "-1"}}, -124},
        {4, {{"show_wielded_item_y_offset", "high"}}, -124},
    };
    for (const Case& c : cases)
        EXPECT_EQ(height_with(c.bars, c.settings), c.y)
            << c.bars << " bars, " << (c.settings.empty() ? "" : c.settings[0].second);
    EXPECT_EQ(height_with(0, {}, false), -101);
}

struct Label : ::testing::Test {
    TestGame g{{.packages = {"gaugerows", "show_wielded_item"}}};
    ObjectRef p;
    int id = 0;

    void SetUp() override {
        g.register_fixture_nodes();
        ItemDef torch;
        torch.name = "test:lamp";
        torch.description = "Lamp\nGives light";
        g.define_item(torch);
        p = g.arena("test:stone").player;
        Inventory* inv = p.get_inventory();
        inv->set_stack("main", 0, ItemStack("test:stone"));
        inv->set_stack("main", 1, ItemStack("test:stone", 5));
        inv->set_stack("main", 2, ItemStack("test:lamp"));
        ItemStack named("test:lamp");
        named.meta().set_string("description", "Grandma's lamp");
        inv->set_stack("main", 3, named);
        inv->set_stack("main", 4, ItemStack("nosuch:thing"));
        id = *g.game().get<ShowWieldedItem>().label_of("p")->hud_id;
    }
    std::string shown() { return g.server().hud().get("p", id)->text; }
    std::string after_wielding(int slot) {
        p.player()->set_wield_index(slot);
        g.step(0.1);
        return shown();
    }
};

TEST_F(Label, ShowsTheDescriptionOfWhatIsTakenInHand) {
    g.step(0.1);
    EXPECT_EQ(shown(), "test:stone");            // the empty hand of the join got a stack
    EXPECT_EQ(after_wielding(1), "test:stone");  // same item, another slot
    EXPECT_EQ(after_wielding(2), "Lamp");        // the first line only
    EXPECT_EQ(after_wielding(3), "Grandma's lamp");
    EXPECT_EQ(after_wielding(4), "nosuch:thing");
    EXPECT_EQ(after_wielding(5), "");  // the empty hand has no description here
}

TEST_F(Label, ClearsOnceThreeSecondsHavePassed) {
    EXPECT_EQ(after_wielding(2), "Lamp");
    g.step(1, 3);
    EXPECT_EQ(shown(), "Lamp");  // exactly 3 s: not yet more than three, and still counting
    g.step(0.1);
    EXPECT_EQ(shown(), "");
    // A change of the stack in the same slot (same item) is not news.
    p.get_inventory()->set_stack("main", 2, ItemStack("test:lamp", 3));
    g.step(0.1);
    EXPECT_EQ(shown(), "");
}

TEST_F(Label, WhatIsInHandAtJoinIsNotAnnounced) {
    p.player()->set_wield_index(2);
    g.leave("p");
    EXPECT_EQ(g.game().get<ShowWieldedItem>().label_of("p"), nullptr);
    p = g.join("p");
    const auto* label = g.game().get<ShowWieldedItem>().label_of("p");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->wielded_item, "test:lamp");
    id = *label->hud_id;
    g.step(0.1);
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(after_wielding(3), "Grandma's lamp");
}

}  // namespace
}  // namespace tessera::show_wielded_item
