// The choice of the terrain set by the generator's kind, the aliases, the emptying of the
// registries before the base package registers, and the names every rule uses.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/content/registry.h"
#include "engine/mapgen/mapgen.h"
#include "engine/mapgen/registries.h"
#include "engine/server/server.h"
#include "engine/host/game.h"
#include "game/packages.h"
#include "engine/host/package.h"
#include "mods/default/default.h"
#include "mods/default/tests/mapgen/terrain_sets.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

using default_test::full;
using default_test::load_default;
using default_test::registries;

// Loads the base package into fresh games and inspects what that left in the mapgen and block
// registries. Each game has registries of its own, so a test can try several kinds in turn. The
// clearing test builds a Game on a server without packages, because it must place fixture packages
// before and after the base one; the other tests go through load_default. A set is recognised by
// its sizes: 27 ores, 8 decorations and no biomes for v6, against 43 biomes, 33 ores and 44 or 43
// decorations for the general set.
bool has_decoration(const MapgenRegistry& r, const std::string& name) {
    return r.get_decoration_id(name).has_value();
}

TEST(TerrainSetSelection, KindAndChunkSizeChooseTheSet) {
    struct Case {
        const char* mg_name;
        int chunksize;
        size_t biomes, ores, decorations;
        bool emergent_jungle_tree;
    };
    // At chunk sizes 4 and 2 the general set is one decoration short, 43 instead of 44, and the
    // one left out is the emergent jungle tree. The v6 set has no such rule and keeps its 8
    // decorations at sizes 5 and 4.
    const Case cases[] = {
        {"v6", 5, 0, 27, 8, false},
        {"biomes", 5, 43, 33, 44, true},
        {"flat", 5, 43, 33, 44, true},
        {"singlenode", 5, 43, 33, 44, true},
        // The generator itself turns unknown names into its default kind; either way only
        // exactly "v6" has a set of its own.
        {"V6", 5, 43, 33, 44, true},
        {"", 5, 43, 33, 44, true},
        {"biomes", 4, 43, 33, 43, false},
        {"biomes", 2, 43, 33, 43, false},
        {"biomes", 6, 43, 33, 44, true},
        {"v6", 4, 0, 27, 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("mg_name \"") + c.mg_name + "\", chunksize " +
                     std::to_string(c.chunksize));
        auto g = load_default(c.mg_name, c.chunksize);
        const MapgenRegistry& r = registries(*g);
        EXPECT_EQ(r.registered_biomes().size(), c.biomes);
        EXPECT_EQ(r.registered_ores().size(), c.ores);
        EXPECT_EQ(r.registered_decorations().size(), c.decorations);
        // The count alone would not tell which rule is missing, so the tree is looked up by name.
        EXPECT_EQ(has_decoration(r, "default:emergent_jungle_tree"), c.emergent_jungle_tree);
        EXPECT_FALSE(g->logged("register_decoration")) << "a decoration rule was refused";
        EXPECT_FALSE(g->logged("register_ore")) << "an ore rule was refused";
        EXPECT_FALSE(g->logged("register_biome")) << "a biome was refused";
    }
}

TEST(TerrainSetSelection, SetsHaveTheirOwnFirstRules) {
    auto v6 = load_default("v6");
    EXPECT_EQ(registries(*v6).registered_decorations().front().name, "default:papyrus");
    EXPECT_EQ(registries(*v6).registered_ores().front().ore, "default:clay");
    auto general = load_default("biomes");
    EXPECT_EQ(registries(*general).registered_biomes().front().name, "icesheet");
    EXPECT_EQ(registries(*general).registered_ores().front().ore, "default:silver_sandstone");
    // The general set's first rule has no name: the savanna's bare dry dirt.
    EXPECT_EQ(registries(*general).registered_decorations().front().decoration,
              full({"dry_dirt"}));
}

// The registration operations are members of the package table: each registers its whole
// table again when called, whichever set the kind chose.
TEST(TerrainSetSelection, RegistrationMembersRegisterTheirWholeTable) {
    auto g = load_default("v6");
    auto& def = g->game().get<default_::Default>();
    MapgenRegistry& r = registries(*g);
    struct Call {
        const char* what;
        // A reference to the package table's own member, so the call runs what that member holds
        // rather than a copy taken here.
        std::function<void()>& fn;
        size_t biomes, ores, decorations;
    };
    // The game runs as v6, yet three of these members are expected to give the general set: they
    // don't look at the kind. The 33 ores are expected while no biome is registered, although some
    // of those rules name biomes.
    Call calls[] = {
        {"register_biomes", def.register_biomes, 43, 0, 0},
        {"register_ores", def.register_ores, 0, 33, 0},
        {"register_mgv6_ores", def.register_mgv6_ores, 0, 27, 0},
        {"register_decorations", def.register_decorations, 0, 0, 44},
        {"register_mgv6_decorations", def.register_mgv6_decorations, 0, 0, 8},
    };
    for (Call& c : calls) {
        SCOPED_TRACE(c.what);
        // Loading has already filled the registries, and each call adds to what is there. Without
        // the clearing, register_ores would be counted on top of the v6 set's 27 rules and give 60
        // instead of 33.
        r.clear_registered_biomes();
        r.clear_registered_ores();
        r.clear_registered_decorations();
        // Calling an empty std::function would throw std::bad_function_call; the assertion reports
        // it under the member's name instead.
        ASSERT_TRUE(c.fn);
        c.fn();
        EXPECT_EQ(r.registered_biomes().size(), c.biomes);
        EXPECT_EQ(r.registered_ores().size(), c.ores);
        EXPECT_EQ(r.registered_decorations().size(), c.decorations);
    }
}

TEST(TerrainSetAliases, TheTwentySixAliasesNameTheirBlockKinds) {
    const std::pair<const char*, const char*> expected[] = {
        {"mapgen_stone", "default:stone"},
        {"mapgen_water_source", "default:water_source"},
        {"mapgen_river_water_source", "default:river_water_source"},
        {"mapgen_lava_source", "default:lava_source"},
        {"mapgen_dirt", "default:dirt"},
        {"mapgen_dirt_with_grass", "default:dirt_with_grass"},
        {"mapgen_sand", "default:sand"},
        {"mapgen_gravel", "default:gravel"},
        {"mapgen_desert_stone", "default:desert_stone"},
        {"mapgen_desert_sand", "default:desert_sand"},
        {"mapgen_dirt_with_snow", "default:dirt_with_snow"},
        {"mapgen_snowblock", "default:snowblock"},
        {"mapgen_snow", "default:snow"},
        {"mapgen_ice", "default:ice"},
        {"mapgen_tree", "default:tree"},
        {"mapgen_leaves", "default:leaves"},
        {"mapgen_apple", "default:apple"},
        {"mapgen_jungletree", "default:jungletree"},
        {"mapgen_jungleleaves", "default:jungleleaves"},
        {"mapgen_junglegrass", "default:junglegrass"},
        {"mapgen_pine_tree", "default:pine_tree"},
        {"mapgen_pine_needles", "default:pine_needles"},
        {"mapgen_cobble", "default:cobble"},
        {"mapgen_stair_cobble", "stairs:stair_cobble"},
        {"mapgen_mossycobble", "default:mossycobble"},
        {"mapgen_stair_desert_stone", "stairs:stair_desert_stone"},
    };
    for (const char* kind : {"biomes", "v6"}) {
        SCOPED_TRACE(kind);
        auto g = load_default(kind);
        const Registry& reg = g->server().registry();
        size_t mapgen_aliases = 0;
        // With start 0, rfind can match only at the front, so this counts the aliases that begin
        // with the prefix. Together with the lookups below, an equal count shows that there is no
        // such alias beyond the 26 expected.
        for (const auto& [alias, target] : reg.aliases())
            if (alias.rfind("mapgen_", 0) == 0) ++mapgen_aliases;
        EXPECT_EQ(mapgen_aliases, std::size(expected));
        for (const auto& [alias, target] : expected) {
            auto it = reg.aliases().find(alias);
            ASSERT_NE(it, reg.aliases().end()) << alias;
            // Compares the target as text, so the two stair aliases pass although no stair block
            // is registered here.
            EXPECT_EQ(it->second, target) << alias;
        }
    }
}

TEST(TerrainSetAliases, StairAliasesResolveToKindsRegisteredLater) {
    auto g = load_default("v6");
    Registry& reg = g->server().registry();
    // The alias exists once the base package is loaded, but its target doesn't, and the lookup
    // then gives null. The same lookup succeeds further down without a new alias being made, so
    // aliases are followed at lookup time.
    EXPECT_EQ(reg.find_node("mapgen_stair_cobble"), nullptr);  // no stair package loaded
    {
        // The blocks are registered under the stairs package, matching the prefix of their names;
        // the braces end that scope before the lookups.
        PackageScope scope(reg, "stairs");
        for (const char* name : {"stairs:stair_cobble", "stairs:stair_desert_stone"}) {
            NodeDef d;
            d.name = name;
            reg.register_node(d);
        }
    }
    ASSERT_NE(reg.find_node("mapgen_stair_cobble"), nullptr);
    EXPECT_EQ(reg.find_node("mapgen_stair_cobble")->name, "stairs:stair_cobble");
    ASSERT_NE(reg.find_node("mapgen_stair_desert_stone"), nullptr);
    EXPECT_EQ(reg.find_node("mapgen_stair_desert_stone")->name, "stairs:stair_desert_stone");
}

// --- the emptying of the registries ----------------------------------------------------------

// Registers one fixture biome, ore rule and decoration rule named after the package.
class FixtureRules : public Package {
public:
    // The tag keeps the fixtures apart: "before" gives the biome test_before and the ore and
    // decoration rules test:before, which are the names the clearing test looks for.
    FixtureRules(Game& game, std::string tag) : Package(game), tag_(std::move(tag)) {}
    void load() override {
        MapgenRegistry& r = game().server().mapgen().registries();
        BiomeDef b;
        b.name = "test_" + tag_;
        r.register_biome(b);
        OreDef o;
        o.name = "test:" + tag_;
        o.ore = "default:stone";
        r.register_ore(o);
        DecorationDef d;
        d.name = "test:" + tag_;
        d.place_on = {"default:dirt_with_grass"};
        d.decoration = {"default:grass_1"};
        r.register_decoration(d);
    }

private:
    std::string tag_;
};

// package_entry is given a type and a name but no tag, so each fixture is a class of its own whose
// constructor takes just the Game and fills the tag in.
struct LoadedBefore : FixtureRules {
    explicit LoadedBefore(Game& g) : FixtureRules(g, "before") {}
};
struct LoadedAfter : FixtureRules {
    explicit LoadedAfter(Game& g) : FixtureRules(g, "after") {}
};

// Returns a copy of the game's own entry for the base package. If there is none it throws, which
// GoogleTest reports as a failure of the calling test.
PackageEntry default_entry() {
    for (PackageEntry& e : game_packages())
        if (e.name == "default") return e;
    throw std::logic_error("no default package");
}

TEST(TerrainSetClearing, RulesOfEarlierPackagesGoThoseOfLaterOnesStay) {
    for (const char* kind : {"biomes", "v6"}) {
        SCOPED_TRACE(kind);
        TestGame g({.mg_name = kind});  // no package yet
        // This Game works on g's server, so the registries read through g below are the ones the
        // three packages write to.
        Game game(g.server(), game_mods_dir());
        game.load({package_entry<LoadedBefore>("test_before"), default_entry(),
                   package_entry<LoadedAfter>("test_after")});
        const MapgenRegistry& r = registries(g);
        const bool v6 = std::string(kind) == "v6";

        EXPECT_FALSE(r.get_biome_id("test_before"));
        EXPECT_FALSE(has_decoration(r, "test:before"));
        for (const OreDef& o : r.registered_ores()) EXPECT_NE(o.name, "test:before");

        EXPECT_TRUE(r.get_biome_id("test_after"));
        // Asserted because the id is dereferenced below; the ore list is asserted for a like
        // reason, as back() on an empty vector is undefined.
        ASSERT_TRUE(has_decoration(r, "test:after"));
        ASSERT_FALSE(r.registered_ores().empty());
        EXPECT_EQ(r.registered_ores().back().name, "test:after");
        // Later rules join behind the package's own.
        EXPECT_EQ(*r.get_decoration_id("test:after"), v6 ? 8u : 44u);
        // The set's own rules plus one from the later fixture: 27 + 1 or 33 + 1 ores, and 0 + 1 or
        // 43 + 1 biomes. Decoration ids count from 0, so id 8 is the ninth entry, behind the v6
        // set's own 0 to 7. A change in a set's size has to be carried over to these numbers.
        EXPECT_EQ(r.registered_ores().size(), v6 ? 28u : 34u);
        EXPECT_EQ(r.registered_biomes().size(), v6 ? 1u : 44u);
    }
}

// --- names --------------------------------------------------------------------------------------

// Every block kind a rule or a schematic names is one the base package registers, but for the
// stair kinds of a package that loads later.
TEST(TerrainSetNames, EveryNamedBlockKindIsRegistered) {
    for (const char* kind : {"biomes", "v6"}) {
        SCOPED_TRACE(kind);
        auto g = load_default(kind);
        const Registry& reg = g->server().registry();
        const MapgenRegistry& r = registries(*g);
        std::set<std::string> names;
        // An empty field names no block and is skipped. The set keeps a name once however many
        // rules share it, so a missing block is reported once per kind.
        auto add = [&](const std::string& n) {
            if (!n.empty()) names.insert(n);
        };
        for (const BiomeDef& b : r.registered_biomes()) {
            for (const std::string* n :
                 {&b.node_dust, &b.node_top, &b.node_filler, &b.node_stone, &b.node_water_top,
                  &b.node_water, &b.node_river_water, &b.node_riverbed, &b.node_dungeon,
                  &b.node_dungeon_alt, &b.node_dungeon_stair})
                add(*n);
            for (const std::string& n : b.node_cave_liquid) add(n);
        }
        for (const OreDef& o : r.registered_ores()) {
            add(o.ore);
            for (const std::string& n : o.wherein) add(n);
        }
        for (const DecorationDef& d : r.registered_decorations()) {
            for (const auto* list : {&d.place_on, &d.spawn_by, &d.decoration})
                for (const std::string& n : *list) add(n);
            if (d.schematic_data)
                for (const std::string& n : d.schematic_data->names) add(n);
        }
        for (const std::string& n : names) {
            // No stairs package is loaded here, so find_node would give null for these names.
            if (n.rfind("stairs:", 0) == 0) continue;
            // find_node follows aliases too, so a rule may name a block by an alias, as long as
            // that leads to a registered one.
            EXPECT_NE(reg.find_node(n), nullptr) << n;
        }
    }
}

}  // namespace
}  // namespace tessera
