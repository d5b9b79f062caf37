// The two trader races: their first names and the offers a trader's stock is drawn from.
#include "mods/MOB/mobs_npc/mobs_npc.h"

namespace tessera::mobs_npc {

namespace {

// Offers both races share, in the order each race lists them.
const TradeOffer FOOD[] = {{"farming:carrot 8", "default:diamond 1", 5},
                           {"farming:bread 8", "default:diamond 1", 5}};
// Goods, price and rarity, in that order. A drawn offer of rarity 17 passes 83 of the 101 possible
// rolls in add_goods, and one of 10 passes 90.
const TradeOffer TOOLS[] = {{"default:pick_diamond 1", "default:gold_ingot 12", 17},
                            {"default:sword_diamond 1", "default:gold_ingot 10", 30},
                            {"default:shovel_diamond 1", "default:gold_ingot 9", 10},
                            {"default:axe_diamond 1", "default:gold_ingot 10", 15},
                            {"default:pick_bronze 1", "default:gold_ingot 6", 15},
                            {"default:sword_bronze 1", "default:gold_ingot 7", 15},
                            {"default:shovel_bronze 1", "default:gold_ingot 6", 10},
                            {"default:axe_bronze 1", "default:gold_ingot 6", 10},
                            {"tzo_bows:bow 1", "default:gold_ingot 4", 17},
                            {"tzo_bows:arrow 25", "default:gold_ingot 3", 17}};
// Bow and arrows also stand in TOOLS at a gold price. Offers are drawn by position and not by
// goods, so one trader may hold both: a bow for 4 ingots and a bow for 1 diamond.
const TradeOffer CREATURES[] = {{"mobs_zq:chicken 1", "default:gold_ingot 3", 5},
                                {"mobs_zq:totem 1", "default:diamond 15", 3},
                                {"tzo_bows:bow 1", "default:diamond 1", 12},
                                {"tzo_bows:arrow 25", "default:diamond 2", 12}};

// The array is taken by reference so that its length N is deduced, and a row added to a table
// needs no count changed. The offers are copied.
template <size_t N>
void add(std::vector<TradeOffer>& to, const TradeOffer (&from)[N]) {
    to.insert(to.end(), from, from + N);
}

}  // namespace

// Adds up to 25 offers: 2 food, 2 building, 10 tools, the saddle, 4 from CREATURES and 6 more.
// That is above the ten that add_goods draws, so each stock is a random part of the list.
TraderRace boy_race() {
    TraderRace r;
    r.names = {"Andy", "Bob", "Carter", "Danny", "Frank", "George", "Henry", "Kenny", "Mark"};
    add(r.items, FOOD);
    // Both texts are an item name and a count. Each must parse to a stack that is not empty, or
    // is_trade refuses the sale and the trade is dropped when a saved trader returns.
    r.items.push_back({"default:brick 50", "default:gold_ingot 5", 12});
    r.items.push_back({"default:glass 10", "default:gold_ingot 4", 13});
    add(r.items, TOOLS);
    r.items.push_back({"mobs:saddle 1", "default:gold_ingot 2", 10});
    add(r.items, CREATURES);
    r.items.push_back({"beds:fancy_bed 1", "default:gold_ingot 2", 30});
    r.items.push_back({"computer:vanio 1", "default:gold_ingot 15", 30});
    r.items.push_back({"fire:flint_and_steel 1", "default:gold_ingot 1", 5});
    r.items.push_back({"dwellkit:dartboard 1", "default:gold_ingot 3", 15});
    r.items.push_back({"dwellkit:pool_table 1", "default:gold_ingot 8", 17});
    r.items.push_back({"dwellkit:sportbench 1", "default:gold_ingot 7", 17});
    return r;
}

TraderRace girl_race() {
    TraderRace r;
    // The chosen name is stored in the trader at its first right-click, so a change to this list
    // reaches only traders that have no name yet.
    r.names = {"Anna", "Barbara", "Cindy", "Deborah", "Helen", "Jane", "Linda", "Monica", "Nancy"};
    add(r.items, FOOD);
    r.items.push_back({"default:desert_sandstone_brick 50", "default:gold_ingot 5", 12});
    r.items.push_back({"dwellkit:window_plain 10", "default:gold_ingot 4", 13});
    add(r.items, TOOLS);
    // The total is 25 here too: 2 food, 2 building, 10 tools, these 4 and the 7 below. The tests
    // check that count for both races.
    add(r.items, CREATURES);
    r.items.push_back({"doors:dwellkit_french_white 1", "default:gold_ingot 3", 30});
    r.items.push_back({"dwellkit:alarm_clock 1", "default:gold_ingot 2", 30});
    r.items.push_back({"dwellkit:fishtank 1", "default:gold_ingot 8", 5});
    r.items.push_back({"dwellkit:deckchair_striped_blue 1", "default:gold_ingot 4", 15});
    r.items.push_back({"dwellkit:grandfather_clock 1", "default:gold_ingot 3", 17});
    r.items.push_back({"dwellkit:table_lamp_off 1", "default:gold_ingot 2", 17});
    r.items.push_back({"dwellkit:soda_can 1", "default:gold_ingot 1", 17});
    return r;
}

}  // namespace tessera::mobs_npc
