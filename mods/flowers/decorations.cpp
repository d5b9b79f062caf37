// The rules that scatter flowers, mushrooms and waterlilies over new terrain: one set for the
// "v6" generator (which has no biomes) and one tied to the base package's biomes.
#include "engine/core/noise.h"
#include "engine/host/game.h"
#include "engine/mapgen/mapgen.h"
#include "engine/mapgen/registries.h"
#include "engine/server/server.h"
#include "mods/flowers/flowers.h"
#include "mods/flowers/loaders.h"

namespace tessera::flowers {

namespace {

constexpr int SIDE = 16;
constexpr int OCTAVES = 3;
// The upper height limit of the general set, in effect no limit; the "v6" rules stop at 30
// instead.
constexpr int HIGHEST = 31000;

// Uses one spread for all three axes and the shared octave count. Fields not set here keep the
// defaults of NoiseParams.
NoiseParams noise(double offset, double scale, double spread, int32_t seed, double persistence) {
    NoiseParams np;
    np.offset = offset;
    np.scale = scale;
    np.spread = Vec3{spread, spread, spread};
    np.seed = seed;
    np.octaves = OCTAVES;
    np.persistence = persistence;
    return np;
}

// Density comes from the noise, so fill_ratio is left untouched. The rule's name and the placed
// block are separate arguments because they can differ, as they do for the waterlilies.
DecorationDef simple(std::string name, std::vector<std::string> place_on, NoiseParams np,
                     std::vector<std::string> biomes, int y_min, int y_max, std::string block) {
    DecorationDef d;
    d.name = std::move(name);
    d.deco_type = DecorationType::Simple;
    d.place_on = std::move(place_on);
    d.sidelen = SIDE;
    d.noise_params = np;
    d.biomes = std::move(biomes);
    d.y_min = y_min;
    d.y_max = y_max;
    d.decoration = {std::move(block)};
    return d;
}

// Generated waterlilies are the waving kind, one cell above the pond floor's surface water.
DecorationDef waterlily(std::string name, NoiseParams np, std::vector<std::string> biomes) {
    // Both height limits are 0, so only dirt at exactly that height serves as a pond floor. With
    // place_offset_y 1 the lily stands two cells above it, at height 2, which leaves height 1 for
    // the water.
    DecorationDef d = simple(std::move(name), {"default:dirt"}, np, std::move(biomes), 0, 0,
                             "flowers:waterlily_waving");
    d.param2 = 0;
    d.param2_max = 3;
    d.place_offset_y = 1;
    return d;
}

// The flower seeds of the general set, in the order of `datas`.
// clang-format off
// flower                  seed
const std::pair<const char*, int32_t> kFlowerSeeds[] = {
    {"rose",                436},
    {"tulip",               19822},
    {"dandelion_yellow",    1220999},
    {"chrysanthemum_green", 800081},
    {"geranium",            36662},
    {"viola",               1133},
    {"dandelion_white",     73133},
    {"tulip_black",         42},
    {"allium",              1988},
    {"azure_bluet",         1993},
    {"dried_flower",        1994},
    {"rose_pink",           2012},
    {"sagebrush",           2020},
    {"blue_orchid",         9379992},
};
// clang-format on

void register_mgv6(MapgenRegistry& r) {
    // All six flowers share one noise, seed included, so on "v6" they are dense and sparse in the
    // same areas.
    for (const char* flower :
         {"rose", "tulip", "dandelion_yellow", "geranium", "viola", "dandelion_white"}) {
        const std::string name = std::string("flowers:") + flower;
        r.register_decoration(simple(name, {"default:dirt_with_grass"},
                                     noise(0, 0.006, 100, 436, 0.6), {}, 1, 30, name));
    }
    for (const char* mushroom : {"flowers:mushroom_brown", "flowers:mushroom_red"}) {
        DecorationDef d = simple(mushroom, {"default:dirt_with_grass"},
                                 noise(0, 0.04, 100, 7133, 0.6), {}, 1, 30, mushroom);
        // A mushroom needs at least one tree block beside it here. The general set has no such
        // condition and relies on forest biomes instead.
        d.spawn_by = {"default:tree"};
        d.num_spawn_by = 1;
        r.register_decoration(std::move(d));
    }
    // The negative offset keeps lilies patchy: -0.12 + 0.3 * n rises above zero only where the
    // noise n exceeds 0.4.
    r.register_decoration(waterlily("flowers:waterlily", noise(-0.12, 0.3, 100, 33, 0.7), {}));
}

void register_general(MapgenRegistry& r) {
    // Each flower has its own seed, so the patches of different flowers lie in different places.
    // Density is above zero where -0.02 + 0.04 * n is, that is for n over 0.5.
    for (const auto& [flower, seed] : kFlowerSeeds) {
        const std::string name = std::string("flowers:") + flower;
        const NoiseParams np = noise(-0.02, 0.04, 200, seed, 0.6);
        r.register_decoration(simple(name, {"default:dirt_with_grass"}, np,
                                     {"grassland", "deciduous_forest"}, 1, HIGHEST, name));
        // Registered once per seed, so the savanna gets fourteen dried flower rules, each
        // following the noise of another flower. Together with the grassland rule for the same
        // flower, "flowers:dried_flower" names fifteen rules.
        r.register_decoration(simple("flowers:dried_flower", {"default:dry_dirt_with_dry_grass"},
                                     np, {"savanna"}, 1, HIGHEST, "flowers:dried_flower"));
    }
    for (const char* mushroom : {"flowers:mushroom_brown", "flowers:mushroom_red"}) {
        r.register_decoration(
            simple(mushroom, {"default:dirt_with_grass", "default:dirt_with_coniferous_litter"},
                   noise(0, 0.006, 250, 2, 0.66), {"deciduous_forest", "coniferous_forest"}, 1,
                   HIGHEST, mushroom));
    }
    // The rule's name differs from the one in the "v6" set, so code that looks a waterlily rule up
    // by name has to know which set was registered.
    r.register_decoration(
        waterlily("default:waterlily", noise(-0.12, 0.3, 200, 33, 0.7),
                  {"rainforest_swamp", "savanna_shore", "deciduous_forest_shore"}));
}

}  // namespace

// Only stores the two functions. The registries are fetched when one of them is called, and f is
// captured by reference, so it must outlive both.
void install_decorations(Flowers& f) {
    f.register_mgv6_decorations = [&f] { register_mgv6(f.server().mapgen().registries()); };
    f.register_decorations = [&f] { register_general(f.server().mapgen().registries()); };
}

}  // namespace tessera::flowers
