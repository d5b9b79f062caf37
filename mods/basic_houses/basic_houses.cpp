// The chunk handler, the choice of sites on the chunk's heightmap and the choice of each
// house's materials.
#include "mods/basic_houses/basic_houses.h"

#include <algorithm>
#include <cmath>

#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/host/game.h"
#include "engine/core/random.h"
#include "engine/mapgen/mapgen.h"
#include "engine/server/callbacks.h"
#include "engine/server/server.h"
#include "mods/handle_schematics/replacement_groups.h"

namespace tessera::basic_houses {

namespace hs = handle_schematics;

namespace {

// The wood record's trunk, stair and slab, counted from 1.
constexpr size_t TRUNK = 4, STAIR = 7, SLAB = 8;

// Rounds toward minus infinity, where plain integer division drops the fraction: -7 / 5 is -1 with
// remainder -2, and because the signs differ one more is taken off, giving -2.
int floor_div(int a, int b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

}  // namespace

void BasicHouses::load() {
    // This game's material set: the two other sets need packages this game does not have.
    ladder = "default:ladder_steel";
    lamp = "default:meselamp";
    floor = "default:brick";
    chest = "default:chest";
    door_bottom = "doors:door_wood_a";
    door_top = "doors:hidden";
    // draw_from picks by index, so a repeated name is a weight: the flat pane comes up in 3 of 7
    // draws, the plain glass in 2 of 7.
    glass = {"xpanes:pane_flat", "xpanes:pane_flat", "xpanes:pane_flat", "default:glass",
             "default:glass",    "default:obsidian_glass", "xpanes:bar_flat"};
    walls = {"default:brick",
             "default:stonebrick",
             "default:desert_stonebrick",
             "default:sandstonebrick",
             "default:desert_stonebrick",
             "default:silver_sandstone_brick",
             "default:obsidianbrick",
             "default:stone_block",
             "default:sandstone_block",
             "default:desert_sandstone_block",
             "default:silver_sandstone_block",
             "default:obsidian_block"};
    around_house = {"default:stone_block", "default:sandstone_block",
                    "default:desert_sandstone_block", "default:silver_sandstone_block"};

    // A wood whose roof or log pieces are no block kinds would write unknown blocks.
    const auto& pkg = game().get<hs::HandleSchematics>();
    const Registry& reg = server().registry();
    if (pkg.replacements_group && pkg.replacements_group->wood) {
        const hs::WoodGroup& group = *pkg.replacements_group->wood;
        for (const std::string& planks : group.found) {
            const auto it = group.data.find(planks);
            // The size test must come first: while usable is false the loop below neither touches
            // the iterator nor indexes the record.
            bool usable = it != group.data.end() && it->second.size() >= SLAB;
            for (size_t slot : {TRUNK, STAIR, SLAB})
                usable = usable && reg.find_node(it->second[slot - 1]) != nullptr;
            // Only names with a complete record get in, which is what lets wood_record look them
            // up without any check.
            if (usable) woods.push_back(planks);
            else
                server().log().warning("[basic_houses] The wood " + planks +
                                       " lacks a trunk, stair or slab block: left out of houses");
        }
    }

    server().callbacks().register_on_generated([this](Pos minp, Pos maxp, uint32_t) {
        // A house reaching into the chunk above emerges it, which replaces last_chunk():
        // the heightmap is copied first.
        const GeneratedChunk& chunk = server().mapgen().last_chunk();
        const int size = maxp.x - minp.x + 1;
        Heightmap heightmap;
        // The copy is taken only if the last chunk is the one announced here and has a cell for
        // each column; the x extent stands for both sides of the square.
        const bool have = chunk.minp == minp && chunk.heightmap.size() >= static_cast<size_t>(size) * size;
        if (have) heightmap.assign(chunk.heightmap.begin(), chunk.heightmap.end());
        // No house stands on ground below 2 or outside the chunk's rows: a chunk without such
        // ground (the sky, a world without land) can get no site at all.
        const bool ground = std::any_of(heightmap.begin(), heightmap.end(), [&](int h) {
            return h >= 2 && h > minp.y && h < maxp.y;
        });
        // A null heightmap still goes through, so that the chunk is counted in
        // mapchunks_processed.
        on_generated(minp, maxp, have && ground ? &heightmap : nullptr);
    });
}

int BasicHouses::draw(int min, int max) {
    return server().random().next(min, max);
}

// The list must not be empty, as the draw runs from 1 to its size. For woods, on_generated sees to
// that by planning no site while the list is empty.
const std::string& BasicHouses::draw_from(const std::vector<std::string>& list) {
    return list[static_cast<size_t>(draw(1, static_cast<int>(list.size())) - 1)];
}

// Takes only names from woods: load() has checked that the group exists and that their records
// reach the slab slot.
const std::vector<std::string>& BasicHouses::wood_record(const std::string& planks) const {
    const auto& pkg = game().get<hs::HandleSchematics>();
    return pkg.replacements_group->wood->data.find(planks)->second;
}

void BasicHouses::on_generated(Pos minp, Pos maxp, Heightmap* heightmap) {
    if (minp.y < MIN_Y || minp.y > MAX_Y) return;
    ++mapchunks_processed;
    // How far the houses lag behind the wanted average: after 10 chunks with 3 houses it is
    // floor(10 * 0.5) - 3 = 2. It turns negative when more houses stand than wanted.
    const int missing =
        static_cast<int>(std::floor(mapchunks_processed * houses_wanted_per_mapchunk)) -
        houses_generated;
    // Once two houses exist, a chunk lagging by fewer than max_per_mapchunk goes on only in
    // additional_chance percent of cases. A larger lag skips this draw and goes straight on.
    if (houses_generated > 1 && missing < max_per_mapchunk && draw(1, 100) > additional_chance)
        return;
    // Without ground to search no attempt can find a site: the draws are left to others.
    if (!heightmap) return;
    // The lag raises the lower bound, up to half the maximum: 2 missing draws from 2 to 20, 15
    // missing from 10 to 20. With a negative lag the draw can be zero or less, and then the loop
    // does not run.
    const int attempts = draw(std::min(missing, max_per_mapchunk / 2), max_per_mapchunk);
    std::vector<HutSite> house_data;
    // Without a usable wood there is nothing to build houses of.
    for (int n = 0; n < attempts && !woods.empty(); ++n) {
        std::optional<HutSite> site = simple_hut_get_size_and_place(heightmap, minp, maxp);
        if (!site) continue;
        // Marking changes the heightmap at once, so the next attempt searches without this site.
        // Building waits until the loop is over because the materials depend on the final number
        // of sites.
        hs::mark_flat_land_as_used(*heightmap, minp, maxp, site->i, site->sizex, site->sizez);
        house_data.push_back(*site);
    }
    std::string path;
    for (HutSite& site : house_data) {
        simple_hut_get_materials(site, static_cast<int>(house_data.size()), maxp.y + 16);
        // The first house's path block is used for all houses of the chunk; the later ones still
        // draw their own, which is then replaced.
        if (path.empty()) path = site.materials->around_house;
        site.materials->around_house = path;
        simple_hut_place_hut(site, *site.materials, maxp.y);
    }
    // Counting sites equals counting houses here: the sides run from 8 to 17, well within what
    // simple_hut_place_hut accepts.
    houses_generated += static_cast<int>(house_data.size());
}

std::optional<HutSite> BasicHouses::simple_hut_get_size_and_place(const Heightmap* heightmap,
                                                                  Pos minp, Pos maxp) {
    if (minp.y < MIN_Y || minp.y > MAX_Y || !heightmap) return std::nullopt;
    const int maxsize = draw(1, 5) == 1 ? 17 : 13;
    const int sizex = draw(8, maxsize);
    // The clamp makes the extremes frequent: with sizex 8 and maxsize 13 the draw runs from 2 to
    // 16, where 2 to 8 all give 8 and 13 to 16 all give 13.
    const int sizez = std::max(8, std::min(maxsize, draw(sizex / 4, 2 * sizex)));
    return simple_hut_find_place(*heightmap, minp, maxp, sizex, sizez, 2, 1000);
}

std::optional<HutSite> BasicHouses::simple_hut_find_place(const Heightmap& heightmap, Pos minp,
                                                          Pos maxp, int sizex, int sizez,
                                                          int minheight, int maxheight) {
    const hs::FlatLandCandidates found = hs::find_flat_land_get_candidates_fast(
        heightmap, minp, maxp, sizex, sizez, minheight, maxheight);
    const int nx = static_cast<int>(found.places_x.size());
    const int nz = static_cast<int>(found.places_z.size());
    if (nx + nz == 0) return std::nullopt;
    // One draw over both lists, so each candidate is equally likely whichever way the house lies.
    // With 3 in places_x and 2 in places_z, 3 takes places_x[2] and 4 takes places_z[0], whose
    // footprint has its sides swapped.
    const int c = draw(1, nx + nz);
    HutSite site;
    if (c > nx) {
        site.i = found.places_z[static_cast<size_t>(c - nx - 1)];
        std::swap(sizex, sizez);
    } else {
        site.i = found.places_x[static_cast<size_t>(c - 1)];
    }
    site.sizex = sizex;
    site.sizez = sizez;
    site.p2 = hs::heightmap_cell(heightmap, minp, maxp, site.i);
    site.p1 = site.p2 - Pos{sizex, 0, sizez};
    return site;
}

// Draws general values first and then lets the kind of house, and after it the number of sites,
// override them; the order of these steps decides which value stands. The site needs its p2 and
// sizes set beforehand.
HutSite& BasicHouses::simple_hut_get_materials(HutSite& site, int sites, int top_height) {
    HutMaterials m;
    const std::string& wood = draw_from(woods);
    const std::string& roof_wood = draw_from(woods);
    m.glass = draw_from(glass);
    m.roof = wood_record(roof_wood)[STAIR - 1];
    m.roof_middle = wood_record(roof_wood)[SLAB - 1];
    m.first_floor = floor;
    m.ceiling = draw_from(woods);

    // The first entry is the row at ground height and the last the row of the ceiling, so windows
    // only appear in the three rows between. The odds are 2, 3 and 1 in 6.
    const int pattern = draw(1, 6);
    if (pattern <= 2) m.window_at_height = {0, 1, 1, 1, 0};
    else if (pattern <= 5) m.window_at_height = {0, 0, 1, 1, 0};
    else m.window_at_height = {0, 0, 1, 0, 0};

    const int g = site.p2.y;
    // Reckons five rows to a floor. With top_height 96 and ground at 20 it is 75 / 5 = 15. Ground
    // no higher than the chunk's top row, 16 below top_height, leaves at least 15 / 5 = 3, so the
    // draws below have an upper bound of 2 or more.
    const int possible = floor_div(top_height - 1 - g, 5);
    if (draw(1, 5) == 1) m.floors = draw(1, std::min(8, possible - 1));
    else m.floors = draw(1, std::min(4, possible - 1));
    m.flat_roof = draw(1, 2) == 1;
    m.around_house = draw_from(around_house);

    // Wooden and log houses draw their floors again under a lower limit and never get a flat roof;
    // the third kind keeps both values from above.
    const int kind = draw(1, 3);
    if (kind == 1) {  // wooden house
        m.walls = wood;
        m.floors = draw(1, std::min(3, possible - 1));
        m.flat_roof = false;
        if (draw(1, 2) == 1) m.wall_orients = {12, 18, 9, 7};
    } else if (kind == 2) {  // log house
        m.walls = wood_record(wood)[TRUNK - 1];
        m.floors = draw(1, std::min(2, possible - 1));
        m.flat_roof = false;
        m.wall_orients = {12, 18, 9, 7};
    } else {
        m.walls = draw_from(walls);
    }
    // Few sites mean hilly land: no tall boxes standing alone.
    if (sites < 3) {
        m.flat_roof = false;
        m.floors = std::min(2, m.floors);
    }
    // Set only after the kind has fixed the walls; one house in three gets planks there instead.
    m.gable = m.walls;
    if (draw(1, 3) == 1) m.gable = draw_from(woods);

    const int height = 5 * m.floors + 1;
    const int span = std::min(site.sizex, site.sizez);
    site.ymax = m.flat_roof ? std::min(top_height, g + height + (span + 1) / 2)
                            : std::min(top_height, g + height + 4);
    site.materials = std::move(m);
    return site;
}

}  // namespace tessera::basic_houses
