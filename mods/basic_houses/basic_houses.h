#pragma once
// The `basic_houses` package: simple box-shaped houses on level ground of newly generated
// land, with a path around them, windows, floors joined by a ladder, a door with lamps, a
// saddle or flat roof, and in half of them a chest of building material. Every draw comes
// from the server's general random source, so one world seed gives other houses on another run.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/pos.h"
#include "engine/host/package.h"
#include "mods/handle_schematics/handle_schematics.h"

namespace tessera {
class VoxelBuffer;
}

namespace tessera::basic_houses {

using handle_schematics::Heightmap;

struct HutMaterials {
    std::string walls;
    std::optional<int> color;  // a palette index for coloured wall blocks; none in this game
    std::string gable, glass, roof, roof_middle, first_floor, ceiling;
    // First and second wall along x, first and second along z.
    std::array<int, 4> wall_orients{0, 1, 2, 3};
    std::array<int, 4> glass_orients{12, 18, 9, 7};
    std::vector<int> window_at_height;  // one 0 or 1 per wall row of the ground floor
    int floors = 1;
    bool flat_roof = false;
    std::string around_house;
};

// One house planned in a chunk: p2 is the far corner of its footprint (largest x and z) at
// the ground height, p1 one cell before the footprint in x and in z.
struct HutSite {
    Pos p2, p1;
    int i = 0;     // heightmap index of p2
    int ymax = 0;  // the highest row the house may use (set with the materials)
    int sizex = 0, sizez = 0;
    std::optional<HutMaterials> materials;
};

// The two positions of each wall pair without windows, and whether each pair's windows
// stand at odd positions: along x first, then along z.
struct ReservedPlaces {
    std::array<int, 4> positions{};
    std::array<bool, 2> odd{};
};

struct TwoWalls {
    int s1 = 0, s2 = 0;
    bool odd = false;
};

struct RandomPlace {
    Pos pos;
    int wall_side = 0;  // the wall-mounted value pointing from the cell to its wall
    int place = 0;      // 1 to 4: which reserved position
};

// The box a house writes and what it may overwrite: above `maxp_y` (the chunk's top row)
// only cells that held air.
struct HutBuffer;

class BasicHouses : public Package {
public:
    static constexpr std::string_view NAME = "basic_houses";
    static constexpr int MIN_Y = -64;
    static constexpr int MAX_Y = 500;

    explicit BasicHouses(Game& game) : Package(game) {}
    void load() override;

    int max_per_mapchunk = 20;
    double houses_wanted_per_mapchunk = 0.5;
    int additional_chance = 5;  // percent
    int mapchunks_processed = 0;
    int houses_generated = 0;
    std::string ladder, lamp, floor, chest, door_bottom, door_top;
    std::vector<std::string> glass, walls, around_house;
    // The woods (named by their planks) whose trunk, stair and slab are block kinds.
    std::vector<std::string> woods;

    // The chunk handler: sites found and marked first, then each house built in turn.
    void on_generated(Pos minp, Pos maxp, Heightmap* heightmap);

    std::optional<HutSite> simple_hut_get_size_and_place(const Heightmap* heightmap, Pos minp,
                                                         Pos maxp);
    std::optional<HutSite> simple_hut_find_place(const Heightmap& heightmap, Pos minp, Pos maxp,
                                                 int sizex, int sizez, int minheight,
                                                 int maxheight);
    HutSite& simple_hut_get_materials(HutSite& site, int sites, int top_height);
    // Builds the house into the world; its near and far footprint corners, or nothing when the
    // footprint is refused. Rows above `chunk_top` are emerged first and take only air cells.
    std::optional<std::pair<Pos, Pos>> simple_hut_place_hut(const HutSite& site,
                                                           const HutMaterials& m, int chunk_top);

    // The pieces of a house, into a buffer holding the whole house box. `corner` is
    // (X - a + 1, g - 1, Z - b + 1); `rows` the wall rows from g.
    TwoWalls build_two_walls(Pos corner, int a, int b, bool along_x, const HutMaterials& m,
                             int rows, HutBuffer& buf);
    // `corner` is the footprint's near corner at the roof's lowest row r, with y = r.
    void build_roof_and_gable(Pos corner, int ymax, int a, int b, bool across_x,
                              const HutMaterials& m, int orient1, int orient2, HutBuffer& buf);
    RandomPlace get_random_place(Pos near, int a, int b, const ReservedPlaces& reserved,
                                 std::optional<int> wanted, std::optional<int> avoid, int offset);
    int place_ladder(Pos near, int a, int b, const ReservedPlaces& reserved, const HutMaterials& m,
                     int rows, HutBuffer& buf);
    void place_door(Pos near, int a, int b, const ReservedPlaces& reserved, const HutMaterials& m,
                    int ladder_place, HutBuffer& buf);
    void place_chest(Pos near, int a, int b, const ReservedPlaces& reserved, const HutMaterials& m,
                     int ladder_place, HutBuffer& buf);

private:
    int draw(int min, int max);
    const std::string& draw_from(const std::vector<std::string>& list);
    const std::vector<std::string>& wood_record(const std::string& planks) const;
};

}  // namespace tessera::basic_houses
