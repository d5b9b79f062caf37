// Every name the loaded packages hand out or accept resolves: drops, alias targets, recipe
// inputs and outputs. A name of a package that is not part of the game yet is let through only
// when that package is listed below: its item becomes obtainable once the package exists.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/item_stack.h"
#include "engine/content/registry.h"
#include "engine/server/console.h"
#include "engine/server/server.h"
#include "engine/host/game.h"
#include "mods/default/shop.h"
#include "mods/dungeon_loot/dungeon_loot.h"
#include "mods/tzo_fishing/tzo_fishing.h"
#include "mods/MOB/mobs_npc/mobs_npc.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

// Names the game refers to that no package registers yet: a package name ("mobs") lets every
// name of that package through, a full name ("dwellkit:shingles_wood") only itself. The list
// shrinks as packages land; any other unknown name (a typo such as `defualt:`) is a fault.
const std::set<std::string> NOT_WRITTEN_YET = {};

// Word aliases of the lamp levels that lead to a level no block kind bears: the plasma ball and
// the rope lights have only "_on" and "_off".
const std::set<std::string> ALIASES_NAMING_NOTHING = {
    "dwellkit:plasma_ball_low",         "dwellkit:plasma_ball_med",
    "dwellkit:plasma_ball_hi",          "dwellkit:plasma_ball_max",
    "dwellkit:rope_light_on_floor_low", "dwellkit:rope_light_on_floor_med",
    "dwellkit:rope_light_on_floor_hi",  "dwellkit:rope_light_on_ceiling_low",
    "dwellkit:rope_light_on_ceiling_med", "dwellkit:rope_light_on_ceiling_hi",
};

bool is_single_name(const std::string& entry) { return entry.find(':') != std::string::npos; }

class WholeRegistry : public ::testing::Test {
protected:
    Registry& reg() { return g.server().registry(); }

    // "" when the name resolves (or belongs to a package the game does not have yet).
    std::string check_item(const std::string& name) {
        if (name.empty() || name == "air") return {};
        if (name.rfind("group:", 0) == 0) {
            // Every group a recipe names must have a member.
            std::string groups = name.substr(6);
            size_t start = 0;
            while (start <= groups.size()) {
                size_t comma = groups.find(',', start);
                std::string group = groups.substr(start, comma - start);
                bool found = false;
                for (const ItemDef* def : reg().all_items())
                    if (def->group(group) != 0) found = true;
                if (!found) return "group " + group + " has no member";
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
            return {};
        }
        if (reg().is_known(name)) return {};
        if (NOT_WRITTEN_YET.count(name)) return {};
        auto colon = name.find(':');
        if (colon != std::string::npos && NOT_WRITTEN_YET.count(name.substr(0, colon)) &&
            !g.game().has_package(name.substr(0, colon)))
            return {};
        return "unknown item " + name;
    }
    std::string check_stack(const std::string& stack_string) {
        return check_item(ItemStack::from_string(stack_string).name());
    }

    TestGame g{{.all_packages = true}};
};

TEST_F(WholeRegistry, OnlyListedPackagesMayBeMissing) {
    EXPECT_NE(check_item("defualt:stone"), "");
    EXPECT_NE(check_item("default:no_such_block"), "");
    EXPECT_NE(check_item("nopackage"), "");
    EXPECT_EQ(check_item("default:stone"), "");
    for (const std::string& entry : NOT_WRITTEN_YET) {
        if (is_single_name(entry)) {
            // A name that is registered leaves the list; it lets no neighbour through.
            EXPECT_FALSE(reg().is_known(entry)) << entry;
            EXPECT_EQ(check_item(entry), "") << entry;
            EXPECT_NE(check_item(entry + "_other"), "") << entry;
            continue;
        }
        // A package that has landed leaves the list, so its names are checked again.
        EXPECT_FALSE(g.game().has_package(entry)) << entry;
        EXPECT_EQ(check_item(entry + ":anything"), "") << entry;
    }
}

TEST_F(WholeRegistry, EveryLootEntryResolves) {
    for (const dungeon_loot::LootDef& def : g.game().get<dungeon_loot::DungeonLoot>().registered_loot)
        EXPECT_EQ(check_item(def.name), "") << def.name;
}

TEST_F(WholeRegistry, EveryFishingCatchResolves) {
    const auto& f = g.game().get<tzo_fishing::TzoFishing>();
    for (const tzo_fishing::LootDef* table : {&f.fish_loot, &f.junk_loot, &f.treasure_loot})
        for (const tzo_fishing::LootItem& item : table->items)
            EXPECT_EQ(check_item(item.itemstring), "") << item.itemstring;
}

TEST_F(WholeRegistry, EveryTraderGoodAndPriceResolves) {
    const auto& npc = g.game().get<mobs_npc::MobsNpc>();
    for (const mobs_npc::TraderRace* race : {&npc.humanboy, &npc.humangirl})
        for (const mobs_npc::TradeOffer& offer : race->items) {
            EXPECT_EQ(check_stack(offer.goods), "") << offer.goods;
            EXPECT_EQ(check_stack(offer.price), "") << offer.price;
        }
}

TEST_F(WholeRegistry, EveryShopPackItemResolves) {
    for (std::string_view pack : default_::giveaways)
        for (std::string_view piece : console::split_commas(pack))
            if (!piece.empty()) {
                EXPECT_EQ(check_stack(std::string(piece)), "") << piece;
            }
}

// The shop's standing lamp is a level word: it arrives unlit.
TEST_F(WholeRegistry, TheShopsStandingLampIsTheUnlitLamp) {
    EXPECT_EQ(reg().resolve("dwellkit:standing_lamp_off"), "dwellkit:standing_lamp_0");
    EXPECT_NE(std::string(default_::giveaways[5]).find("dwellkit:standing_lamp_off"),
              std::string::npos);
}

TEST_F(WholeRegistry, EveryDropResolves) {
    std::vector<std::string> faults;
    for (const NodeDef* def : reg().all_nodes()) {
        const DropSpec& d = def->drop;
        std::vector<std::string> names;
        if (d.kind == DropSpec::Kind::Simple) names.push_back(d.simple);
        for (const DropEntry& e : d.items) names.insert(names.end(), e.items.begin(), e.items.end());
        for (const std::string& n : names) {
            std::string why = check_stack(n);
            if (!why.empty()) faults.push_back(def->name + " drops " + n + ": " + why);
        }
    }
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

// Aliases that name a kind no longer registered on purpose: blocks stored under them read as
// that old kind, which a load-time conversion then replaces.
const std::set<std::string> NAMES_AN_OLD_KIND = {
    "dwellkit:shutter_purple",
};

TEST_F(WholeRegistry, EveryAliasTargetResolves) {
    std::vector<std::string> faults;
    for (const auto& [alias, target] : reg().aliases()) {
        if (NAMES_AN_OLD_KIND.count(alias)) {
            EXPECT_FALSE(reg().is_known(target)) << alias << " -> " << target;
            continue;
        }
        // The coloured planks' colour-first slope names lead to a shape no package of the
        // game makes (kept for one that would).
        if (target.rfind("stairs:slope_wood_", 0) == 0) continue;
        if (ALIASES_NAMING_NOTHING.count(alias)) {
            if (reg().is_known(target)) faults.push_back(alias + " now names " + target);
            continue;
        }
        std::string why = check_item(target);
        if (!why.empty()) faults.push_back(alias + " -> " + target + ": " + why);
    }
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

TEST_F(WholeRegistry, EveryRecipeItemResolves) {
    std::vector<std::string> faults;
    for (const CraftRecipe* r : g.server().crafting().all_recipes()) {
        std::vector<std::string> names = r->items;
        if (!r->output.empty()) names.push_back(r->output);
        for (const auto& [from, to] : r->replacements) {
            names.push_back(from);
            names.push_back(to);
        }
        for (const std::string& n : names) {
            std::string why = check_stack(n);
            if (!why.empty()) faults.push_back(r->package + " recipe for " + r->output + ": " + why);
        }
    }
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

}  // namespace
}  // namespace tessera

namespace tessera {
namespace {

// State twins that are pieces of their own when dug (still hidden from the creative inventory).
const std::set<std::string> DROPS_ITSELF = {
    "dwellkit:speaker_open",
};

// State twins whose name carries no state suffix, with the thing they are a state of.
const std::map<std::string, std::string> NAMED_STATE_TWINS = {
    {"dwellkit:toaster_loaf", "dwellkit:toaster"},
};

// A state of a thing (its open lid, its burning fire) is a block kind of its own: hidden from
// the creative inventory, and digging it gives the thing itself.
TEST(WholeRegistryStates, EveryStateTwinIsHiddenAndDropsItsBaseItem) {
    TestGame g({.all_packages = true});
    Registry& reg = g.server().registry();
    std::vector<std::string> faults;
    int twins = 0;
    for (const NodeDef* def : reg.all_nodes()) {
        const std::string& n = def->name;
        std::vector<std::string> bases;
        for (std::string_view suffix : {"_open", "_active"})
            if (n.size() > suffix.size() &&
                n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0)
                bases.push_back(n.substr(0, n.size() - suffix.size()));
        if (auto it = NAMED_STATE_TWINS.find(n); it != NAMED_STATE_TWINS.end())
            bases.push_back(it->second);
        for (const std::string& base : bases) {
            if (!reg.find_node(base)) continue;
            ++twins;
            if (def->group("not_in_creative_inventory") == 0) faults.push_back(n + " is in the creative inventory");
            if (DROPS_ITSELF.count(n)) {
                if (def->drop.kind != DropSpec::Kind::Self) faults.push_back(n + " does not drop itself");
                continue;
            }
            const bool drops_base = def->drop.kind == DropSpec::Kind::Simple &&
                                    ItemStack::from_string(def->drop.simple).name() == base;
            if (!drops_base) faults.push_back(n + " does not drop " + base);
        }
    }
    EXPECT_GT(twins, 0);
    for (const auto& [twin, base] : NAMED_STATE_TWINS)
        EXPECT_TRUE(reg.find_node(twin) && reg.find_node(base)) << twin;
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

}  // namespace
}  // namespace tessera
