/*
 * Checks the traders in a small test game, from their registration and stock to the shop screen,
 * purchases and saved state. Most tests build a Shop, put a known stock on its trader and only
 * then right-click, which keeps the random draw out of the result. The click has to precede a
 * purchase, because it gives the trader its identity and records which shop the player saw. Sales
 * are judged by what the inventories hold afterwards. To test saved state, a creature is written
 * out with get_staticdata and added again from that text.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/env/env.h"
#include "engine/host/game.h"
#include "engine/objects/object_table.h"
#include "engine/server/server.h"
#include "engine/ui/screen.h"
#include "engine/ui/screens.h"
#include "mods/MOB/mobs/mob.h"
#include "mods/MOB/mobs/mobs.h"
#include "mods/MOB/mobs_npc/mobs_npc.h"
#include "tests/support/test_game.h"

namespace tessera::mobs_npc {
namespace {

// Builds the same nested table as add_goods, with goods first and price second. A pair's place in
// the list is the trade number that its buttons carry.
Value trades_of(std::initializer_list<std::pair<const char*, const char*>> list) {
    Value v = Value::table();
    for (const auto& [goods, price] : list) v.push_back(Value::list({goods, price}));
    return v;
}

// The game is the first member, so it is built before the references that come from it and
// destroyed after them. The mob pointer is not owned here: once the trader is removed, neither it
// nor id() may be used, and a test that adds the trader again fetches a new pointer.
struct Shop {
    TestGame g{{.packages = {"default", "mobs_npc"}}};
    ObjectRef ann, trader;
    mobs::Mob* mob = nullptr;
    MobsNpc& npc() { return g.game().get<MobsNpc>(); }
    Inventory& inv(const ObjectRef& p) { return *p.get_inventory(); }

    // The cast gives null if the entity is not a Mob, which is why the tests assert mob before
    // using it.
    explicit Shop(const char* kind = "mobs_npc:traderboy") {
        ann = g.arena("default:stone", 6, "ann").player;
        trader = g.server().objects().add_entity({1, 0.5, 0}, kind);
        mob = dynamic_cast<mobs::Mob*>(trader.entity());
    }
    std::string id() const { return mob->text("id"); }
    // Sends one field with an empty value, which is enough because on_shop_fields looks at the
    // name alone.
    bool buy(const std::string& player, const std::string& field) {
        return g.server().screens().accept_fields(player, SHOP_SCREEN, {{field, ""}});
    }
};

TEST(MobsNpc, TradersEggsRulesAndOldNames) {
    TestGame g({.packages = {"default", "mobs_npc"}});
    const Registry& reg = g.server().registry();
    const mobs::Mobs& m = g.game().get<mobs::Mobs>();
    struct Row {
        const char* name;
        const char* egg;
        const char* background;
        const char* old_name;
        double hp_max;
    };
    for (const Row& r : {Row{"mobs_npc:traderboy", "Trader Boy", "default_water.png",
                             "mobs:traderboy", 30},
                         Row{"mobs_npc:tradergirl", "Trader Girl",
                             "default_fence_acacia_wood.png", "mobs:tradergirl", 20}}) {
        SCOPED_TRACE(r.name);
        const mobs::MobKind* k = m.kind(r.name);
        ASSERT_TRUE(k);
        EXPECT_EQ(k->fields.get("type").as_string(), "npc");
        EXPECT_EQ(k->fields.get("order").as_string(), "sit");
        EXPECT_EQ(k->fields.get("hp_max").as_number(), r.hp_max);
        EXPECT_EQ(k->fields.get("follow").get(Value(1)).as_string(), "default:diamond");
        const ItemDef* egg = reg.find_item(r.name);
        ASSERT_TRUE(egg);
        EXPECT_EQ(egg->description, r.egg);
        // Only the part of the picture that names the background is searched for, so the rest of
        // the image text is free to differ.
        EXPECT_NE(egg->inventory_image.find(std::string("(") + r.background + "^[mask:"),
                  std::string::npos);
        EXPECT_TRUE(reg.find_entity(r.old_name));
        const PeriodicAction* rule = nullptr;
        // The spawn rule is found by its label, for instance "mobs_npc:traderboy spawning". The
        // pointer stays null if no label matches, hence the assertion before its chance is read.
        for (const PeriodicAction& a : g.server().env().abms())
            if (a.label == std::string(r.name) + " spawning") rule = &a;
        ASSERT_NE(rule, nullptr);
        EXPECT_EQ(rule->chance, 6000);
        EXPECT_EQ(g.game().get<mobs::Mobs>().spawning_mobs.at(r.name).get("aoc").as_number(), 2);
    }
    // With 25 offers each race is larger than the pool of ten, so its stock is drawn at random and
    // not taken in order.
    EXPECT_EQ(g.game().get<MobsNpc>().humanboy.items.size(), 25u);
    EXPECT_EQ(g.game().get<MobsNpc>().humangirl.items.size(), 25u);
    EXPECT_FALSE(g.game().get<MobsNpc>().custom_spawn_npc);
    // The framework's table carries the traders' translator; the framework's own texts keep
    // its domain.
    EXPECT_EQ(m.translator.domain(), "mobs_npc");
    EXPECT_EQ(m.translator.domain(), g.game().get<MobsNpc>().S.domain());
    EXPECT_EQ(m.texts().domain(), "mobs_plenk");
}

TEST(MobsNpc, GoodsAreDistinctDrawsKeptAboveTheirRarity) {
    Shop s;
    ASSERT_TRUE(s.mob);
    MobsNpc& npc = s.npc();
    // 25 offers: ten distinct draws, so never a trade twice (bow and arrows appear twice
    // in the race with different prices; the pairs stay distinct).
    for (int seed = 1; seed <= 40; ++seed) {
        // Fixed seeds keep every run the same, while forty of them cover many different draws.
        s.g.seed_random(seed);
        npc.add_goods(*s.mob, npc.humanboy);
        const Value& t = s.mob->get("trades");
        // How many of the ten survive depends on the rolls, so only the upper bound can be
        // checked.
        ASSERT_LE(t.list_size(), 10u);
        std::set<std::string> seen;
        for (size_t i = 1; i <= t.list_size(); ++i) {
            const Value& e = t.get(Value(static_cast<double>(i)));
            // Goods and price together form the key. The two bow offers give "tzo_bows:bow
            // 1|default:gold_ingot 4" and "tzo_bows:bow 1|default:diamond 1", so a refused insert
            // means that the same offer was drawn twice.
            EXPECT_TRUE(seen.insert(e.get(Value(1)).as_string() + "|" +
                                    e.get(Value(2)).as_string()).second);
        }
    }
    // A race no larger than the pool takes its offers in order; rarity 100 is never kept,
    // rarity -1 always.
    TraderRace small{{"Zed"}, {{"default:dirt 1", "default:stone 1", -1},
                               {"default:sand 1", "default:stone 1", 100},
                               {"default:glass 1", "default:stone 2", -1}}};
    // The rarities of -1 and 100 take chance out of it: rolls run from 0 to 100, so the first and
    // third offers pass and the second cannot. The whole stock can then be compared exactly.
    npc.add_goods(*s.mob, small);
    EXPECT_EQ(s.mob->get("trades"), trades_of({{"default:dirt 1", "default:stone 1"},
                                               {"default:glass 1", "default:stone 2"}}));
    TraderRace rare{{"Zed"}, {{"default:dirt 1", "default:stone 1", 100}}};
    npc.add_goods(*s.mob, rare);
    // An empty table and not nil, because nil would make the next right-click draw a stock again.
    EXPECT_TRUE(s.mob->get("trades").is_table());
    EXPECT_EQ(s.mob->get("trades").list_size(), 0u);
}

TEST(MobsNpc, FirstRightClickNamesTheTraderAndOpensTheShop) {
    Shop s;
    ASSERT_TRUE(s.mob);
    // Gives the trader a target, so that the check after the click shows the hook clearing it.
    s.mob->attack = s.ann;
    // Five trades against four shown rows: the bronze pick must be missing from the screen text
    // below, yet still be in the saved stock.
    s.mob->set("trades", trades_of({{"default:glass 10", "default:gold_ingot 4"},
                                    {"farming:bread 8", "default:diamond 1"},
                                    {"default:brick 50", "default:gold_ingot 5"},
                                    {"default:axe_bronze 1", "default:gold_ingot 6"},
                                    {"default:pick_bronze 1", "default:gold_ingot 6"}}));
    s.mob->on_rightclick(s.ann);
    EXPECT_FALSE(s.mob->attack.is_valid());
    const std::string id = s.id(), name = s.mob->text("game_name");
    EXPECT_FALSE(id.empty());
    EXPECT_EQ(id.find('#'), std::string::npos);
    // The kind's name sits between the two numbers in an identity made by new_id.
    EXPECT_NE(id.find("mobs_npc:traderboy"), std::string::npos);
    const auto& names = s.npc().humanboy.names;
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end());
    EXPECT_EQ(s.mob->text("nametag"), name);
    EXPECT_EQ(s.trader.properties()->nametag_color, "#00FF00");
    EXPECT_EQ(s.g.chat_lines("ann").back(),
              "ann [NPC] <Trader " + name + "> Hello, have a look at my wares.");
    const ShownScreen* shown = s.g.server().screens().shown("ann");
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->name, "mobs_npc:tradegirl");
    // The whole text is compared, so a change to the layout or the order of parts in shop_screen
    // has to be made here as well. Each row lists the price button, the goods button and then the
    // arrow.
    EXPECT_EQ(shown->text,
              "size[10,9.1]label[3.5,-0.1;" + name + "'s stock:]"
              "item_image_button[3.5,0.5;1,1;default:gold_ingot 4;prices#1#" + id + ";]"
              "item_image_button[5.5,0.5;1,1;default:glass 10;goods#1#" + id + ";]"
              "image[4.5,0.5;1,1;gui_arrow_blank.png]"
              "item_image_button[3.5,1.5;1,1;default:diamond 1;prices#2#" + id + ";]"
              "item_image_button[5.5,1.5;1,1;farming:bread 8;goods#2#" + id + ";]"
              "image[4.5,1.5;1,1;gui_arrow_blank.png]"
              "item_image_button[3.5,2.5;1,1;default:gold_ingot 5;prices#3#" + id + ";]"
              "item_image_button[5.5,2.5;1,1;default:brick 50;goods#3#" + id + ";]"
              "image[4.5,2.5;1,1;gui_arrow_blank.png]"
              "item_image_button[3.5,3.5;1,1;default:gold_ingot 6;prices#4#" + id + ";]"
              "item_image_button[5.5,3.5;1,1;default:axe_bronze 1;goods#4#" + id + ";]"
              "image[4.5,3.5;1,1;gui_arrow_blank.png]"
              "list[current_player;main;2.5,8.33;5,1;]list[current_player;main;1,5.2;8,3;5]"
              "background[5,5;1,1;gui_formbg_trader.png;true]"
              "image_button_exit[9.1,0;1.2,1.2;btn_x.png;quit;]bgcolor[#080808BB;true]"
              "listcolors[#00000069;#5A5A5A;#141318;#30434C;#FFF]");
    // Identity, name and stock stay for good, through a save and a new activation.
    s.mob->on_rightclick(s.ann);
    EXPECT_EQ(s.id(), id);
    EXPECT_EQ(s.mob->text("game_name"), name);
    const std::string saved = s.mob->get_staticdata(StaticReason::Unload);
    // The first object has to go before the saved one is added. While it is loaded it holds the
    // identity, and after_activate would clear that of the newcomer.
    s.trader.remove();
    const ObjectRef again = s.g.server().objects().add_entity({1, 0.5, 0}, "mobs_npc:traderboy",
                                                              saved);
    auto* back = dynamic_cast<mobs::Mob*>(again.entity());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->text("id"), id);
    // All five come back, including the fifth, which no screen showed.
    EXPECT_EQ(back->get("trades").list_size(), 5u);
}

TEST(MobsNpc, AnEmptyStockShowsNoRowsAndTheGirlsShopHasTheSameName) {
    Shop s("mobs_npc:tradergirl");
    ASSERT_TRUE(s.mob);
    // Set to an empty table before the click, since with nil the click itself would draw a stock.
    s.mob->set("trades", Value::table());
    s.mob->on_rightclick(s.ann);
    const ShownScreen* shown = s.g.server().screens().shown("ann");
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->name, "mobs_npc:tradegirl");
    EXPECT_EQ(shown->text.find("item_image_button"), std::string::npos);
    EXPECT_NE(shown->text.find("'s stock:]"), std::string::npos);
    EXPECT_EQ(s.mob->get("trades").list_size(), 0u);  // not drawn again
}

TEST(MobsNpc, PurchasesTakeTheExactPriceFromAShopShownNearby) {
    // One row is one submission. The fields give what the buyer holds, what is sent, who sends it
    // and where the trader has moved to by then.
    struct Case {
        const char* what;
        int gold;                 // gold ingots in ann's main list
        bool full;                // every other slot taken
        const char* field;        // %ID stands for the trader's identity
        const char* buyer;        // who submits
        double trader_x;          // where the trader stands at the click
        bool bought;
    };
    // Trade 1 costs four ingots, so 4 is exact and 3 is one short. The other refused rows hold 99
    // ingots, which rules out the price as the reason for the refusal.
    const Case cases[] = {
        {"exact price, price button", 4, false, "prices#1#%ID", "ann", 1, true},
        {"exact price, goods button", 4, false, "goods#1#%ID", "ann", 1, true},
        {"one less", 3, false, "prices#1#%ID", "ann", 1, false},
        {"full main list", 5, true, "prices#1#%ID", "ann", 1, true},
        {"fifth trade is never shown", 99, false, "prices#5#%ID", "ann", 1, false},
        {"not a whole number", 99, false, "prices#1.0#%ID", "ann", 1, false},
        {"two parts", 99, false, "prices#1", "ann", 1, false},
        {"four parts", 99, false, "prices#1#%ID#x", "ann", 1, false},
        {"another trader's id", 99, false, "prices#1#5mobs_npc:traderboy9", "ann", 1, false},
        {"another player", 99, false, "prices#1#%ID", "bob", 1, false},
        {"out of reach", 99, false, "prices#1#%ID", "ann", 12, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new game for each case, so inventories, shown shops and dropped items do not carry
        // over.
        Shop s;
        ASSERT_TRUE(s.mob);
        const ObjectRef bob = s.g.join("bob");
        // Well within reach of the trader, about 1.4 cells, so the distance is not what stops
        // bob's purchase.
        bob.set_pos({0, 0.5, 1});
        // The fifth trade costs four ingots as well. The row that asks for it could pay, so its
        // refusal rests on the trade number alone.
        s.mob->set("trades", trades_of({{"default:glass 10", "default:gold_ingot 4"},
                                        {"farming:bread 8", "default:diamond 1"},
                                        {"default:brick 50", "default:gold_ingot 5"},
                                        {"default:axe_bronze 1", "default:gold_ingot 6"},
                                        {"default:pick_bronze 1", "default:gold_ingot 4"}}));
        s.mob->on_rightclick(s.ann);
        // bob is shown another trader's shop; a forged field naming ann's trader is refused.
        const ObjectRef other = s.g.server().objects().add_entity({0, 0.5, 2}, "mobs_npc:traderboy");
        auto* other_mob = dynamic_cast<mobs::Mob*>(other.entity());
        ASSERT_TRUE(other_mob);
        other_mob->set("trades", trades_of({{"default:glass 10", "default:gold_ingot 4"}}));
        // After this click bob's entry in shown_ names the other trader, and a field with the
        // identity of ann's trader no longer matches it.
        other_mob->on_rightclick(bob);
        for (const ObjectRef& p : {s.ann, bob}) {
            Inventory& inv = s.inv(p);
            // Starts as empty stacks, one for each slot of the main list, and replaces the whole
            // list below. Both players get the same content, so a purchase charged to the wrong
            // one would show.
            std::vector<ItemStack> main(inv.get_list("main").size());
            main[0] = ItemStack("default:gold_ingot", static_cast<uint32_t>(c.gold));
            // The full case holds five ingots: paying four leaves one in slot 0, so no slot
            // becomes free and all ten glass must fall.
            if (c.full)
                for (size_t i = 1; i < main.size(); ++i) main[i] = ItemStack("default:dirt", 99);
            inv.set_list("main", main);
        }
        // Moved after the click, so the shop was properly shown and the reach of 10 cells is
        // tested at the moment of buying.
        s.trader.set_pos({c.trader_x, 0.5, 0});
        std::string field = c.field;
        if (const size_t at = field.find("%ID"); at != std::string::npos)
            field.replace(at, 3, s.id());
        // Counted directly before the submission, so the players and both traders are in both
        // counts and only a dropped stack makes a difference.
        const size_t items_before = s.g.server().objects().all_objects().size();
        s.buy(c.buyer, field);
        for (const ObjectRef& p : {s.ann, bob}) {
            const bool paid = c.bought && p == s.ann;
            // The price is four ingots: exactly those go.
            const auto left = static_cast<uint32_t>(paid ? c.gold - 4 : c.gold);
            // Holding this many but not one more fixes the exact count. A count of zero is let
            // through here and left to the next check, which then asks for a single ingot.
            EXPECT_TRUE(left == 0 ||
                        s.inv(p).contains_item("main", ItemStack("default:gold_ingot", left)));
            EXPECT_FALSE(s.inv(p).contains_item("main", ItemStack("default:gold_ingot", left + 1)));
            // The glass reaches the inventory only for the paying buyer with a free slot. In the
            // full case the main list must not hold the ten.
            EXPECT_EQ(s.inv(p).contains_item("main", ItemStack("default:glass", 10)),
                      paid && !c.full);
        }
        // Goods that do not fit fall in front of the buyer, at the buyer's height.
        const size_t items_after = s.g.server().objects().all_objects().size();
        // The ten glass fall as one stack, so exactly one object is added, and none in any other
        // case.
        EXPECT_EQ(items_after, items_before + (c.bought && c.full ? 1 : 0));
        if (c.bought && c.full) {
            bool found = false;
            for (const ObjectRef& o : s.g.server().objects().all_objects())
                if (o.entity() && o.entity()->name() == "__builtin:item") found = true;
            EXPECT_TRUE(found);
        }
        // The screen stays open after a purchase.
        EXPECT_TRUE(s.g.server().screens().shown("ann"));
    }
}

TEST(MobsNpc, AClosedShopNoLongerSells) {
    Shop s;
    ASSERT_TRUE(s.mob);
    s.mob->set("trades", trades_of({{"default:glass 10", "default:gold_ingot 4"}}));
    s.mob->on_rightclick(s.ann);
    // Eight ingots pay for exactly two purchases of four, which leaves no gold and 2 x 10 glass.
    s.inv(s.ann).add_item("main", ItemStack("default:gold_ingot", 8));
    EXPECT_TRUE(s.buy("ann", "prices#1#" + s.id()));
    EXPECT_TRUE(s.buy("ann", "prices#1#" + s.id()));  // again: the screen stays
    EXPECT_FALSE(s.inv(s.ann).contains_item("main", ItemStack("default:gold_ingot", 1)));
    EXPECT_TRUE(s.inv(s.ann).contains_item("main", ItemStack("default:glass", 20)));
    // Enough for one more purchase, so a lack of gold cannot explain why the next submission sells
    // nothing.
    s.inv(s.ann).add_item("main", ItemStack("default:gold_ingot", 4));
    s.g.server().screens().close("ann");
    // A forged submission after the close: the engine refuses it; the shop would too.
    s.g.server().screens().dispatch_fields("ann", SHOP_SCREEN, {{"prices#1#" + s.id(), ""}});
    // The price is taken before the goods are given, so all four ingots still being there shows
    // that no sale began.
    EXPECT_TRUE(s.inv(s.ann).contains_item("main", ItemStack("default:gold_ingot", 4)));
    // A removed trader sells nothing either.
    s.mob->on_rightclick(s.ann);
    // Read before the removal, because id() goes through the creature.
    const std::string id = s.id();
    s.trader.remove();
    // The entry in shown_ from the click above is still there. The sale fails because find_trader
    // no longer accepts a reference whose object is gone.
    s.buy("ann", "prices#1#" + id);
    EXPECT_TRUE(s.inv(s.ann).contains_item("main", ItemStack("default:gold_ingot", 4)));
}

TEST(MobsNpc, SavedTradersAreCheckedWhenTheyComeBack) {
    Shop s;
    ASSERT_TRUE(s.mob);
    s.mob->on_rightclick(s.ann);
    const std::string id = s.id();
    // A second copy of the same trader (its saved state twice) draws a new identity.
    const std::string saved = s.mob->get_staticdata(StaticReason::Unload);
    // The original is still loaded and holds the identity, so after_activate clears the copy's,
    // and the right-click below draws a new one.
    const ObjectRef twin = s.g.server().objects().add_entity({2, 0.5, 0}, "mobs_npc:traderboy",
                                                             saved);
    auto* t = dynamic_cast<mobs::Mob*>(twin.entity());
    ASSERT_TRUE(t);
    t->on_rightclick(s.ann);
    EXPECT_FALSE(t->text("id").empty());
    EXPECT_NE(t->text("id"), id);
    // Only the identity is cleared for a copy; the name comes along with the saved state.
    EXPECT_EQ(t->text("game_name"), s.mob->text("game_name"));
    // Unfit saved trades are dropped with one warning; an identity holding "#" is made anew.
    Value bad = trades_of({{"default:glass 10", "default:gold_ingot 4"}});
    // A list with the price missing, then a plain number, and after them a good trade, which shows
    // that checking goes on past an unfit entry.
    bad.push_back(Value::list({"default:dirt 1"}));
    bad.push_back(Value(7));
    bad.push_back(Value::list({"default:sand 2", "default:stone 1"}));
    t->set("trades", bad);
    t->set("id", "1#2");
    // The checks run when a creature is activated, so the altered fields have to be saved and
    // loaded again to meet them.
    const std::string odd = t->get_staticdata(StaticReason::Unload);
    twin.remove();
    const ObjectRef back = s.g.server().objects().add_entity({2, 0.5, 0}, "mobs_npc:traderboy",
                                                             odd);
    auto* b = dynamic_cast<mobs::Mob*>(back.entity());
    ASSERT_TRUE(b);
    // The good trades were numbers 1 and 4 and are now 1 and 2, in their old order.
    EXPECT_EQ(b->get("trades"), trades_of({{"default:glass 10", "default:gold_ingot 4"},
                                           {"default:sand 2", "default:stone 1"}}));
    EXPECT_TRUE(s.g.logged("had unfit saved trades"));
    b->on_rightclick(s.ann);
    EXPECT_EQ(b->text("id").find('#'), std::string::npos);
    EXPECT_FALSE(b->text("id").empty());
}

// A saved identity may hold the screen's own marks: the buttons carry it escaped, so the shop
// reads as written and its buttons name the trader.
TEST(MobsNpc, ASavedIdentityHoldingTheScreensMarksStillSells) {
    Shop s;
    ASSERT_TRUE(s.mob);
    // The bracket, semicolon, comma and backslash all have a meaning in the screen's text. There
    // is no "#" in it, so after_activate keeps the identity.
    const std::string id = "x]y;z,w\\";
    s.mob->set("trades", trades_of({{"default:glass 10", "default:gold_ingot 4"}}));
    s.mob->set("id", id);
    const std::string saved = s.mob->get_staticdata(StaticReason::Unload);
    s.trader.remove();
    const ObjectRef back = s.g.server().objects().add_entity({1, 0.5, 0}, "mobs_npc:traderboy",
                                                             saved);
    auto* b = dynamic_cast<mobs::Mob*>(back.entity());
    ASSERT_TRUE(b);
    // The trader comes back with a usable identity, so after_activate has already entered it in
    // traders_ and this click draws no new one.
    b->on_rightclick(s.ann);
    EXPECT_EQ(b->text("id"), id);
    const ShownScreen* shown = s.g.server().screens().shown("ann");
    ASSERT_TRUE(shown);
    const std::vector<ScreenElement> elements = parse_screen(shown->text);
    // Size, label, two buttons and an arrow for the single trade, two lists, background, exit
    // button and two colour settings make 11. A mark left unescaped could split or break an
    // element and change the count.
    ASSERT_EQ(elements.size(), 11u) << shown->text;
    for (const ScreenElement& e : elements) EXPECT_FALSE(e.malformed()) << e.raw;
    // Elements count from 0, so 2 and 3 are the price and goods buttons. Their arguments are
    // position, size, item and name, which makes 3 the name, here compared in its unescaped form.
    EXPECT_EQ(elements[2].arg(3), "prices#1#" + id);
    EXPECT_EQ(elements[3].arg(3), "goods#1#" + id);
    s.inv(s.ann).add_item("main", ItemStack("default:gold_ingot", 4));
    // Sends the name as read back from the screen, so the full round from escaping to parsing to
    // the lookup in find_trader is covered.
    s.buy("ann", elements[2].arg(3));
    EXPECT_TRUE(s.inv(s.ann).contains_item("main", ItemStack("default:glass", 10)));
}

}  // namespace
}  // namespace tessera::mobs_npc
