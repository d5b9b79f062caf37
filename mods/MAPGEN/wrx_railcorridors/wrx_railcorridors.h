#pragma once
// The `wrx_railcorridors` package: abandoned mine systems carved deep under ground into each
// newly generated chunk: a dirt room with corridor lines running out of it, three cells wide
// and high, with rails, wooden floors and frames, torches, cobwebs, loot chests and carts.
//
// Everything is drawn from generators seeded by the chunk's seed alone, so the same chunk
// seed and surroundings give the same corridors. Writes go only to generated, loaded cells.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/content/definitions.h"
#include "engine/core/pos.h"
#include "engine/host/package.h"

namespace tessera {
class ClassicRandom;
class Noise;
class ObjectRef;
class RandomGenerator;
}  // namespace tessera

namespace tessera::wrx_railcorridors {

// Names of registered block kinds, never aliases: they are compared with what the world holds.
struct Nodes {
    std::string dirt, chest, rail, torch_floor, torch_wall, cobweb;
    std::string spawner;  // empty: no spawners
};

// One row of the corridor wood table; the chances are per mille and add up to 1000.
struct CorridorWood {
    std::string wood;  // plank
    std::string post;
    int chance = 0;
};

// The settings as read once at load; probabilities are kept as thresholds against raw draws.
struct Settings {
    int chunk_threshold = 0;
    int way_min = 4, way_max = 7;
    int torch_threshold = 0;
    int up_or_down_threshold = 0;
    int fork_threshold = 0;
    int chest_threshold = 0;
    int cart_threshold = 0;
    int damage_threshold = 0;
    bool place_cobwebs = true;
    bool place_mob_spawners = true;
    int height_min = -30900, height_max = -30;
    bool chaos = false;
    // false when the height minimum lies above the maximum: no systems at all.
    bool heights_valid = true;
};

// ⌊32767 p⌋: above 1 always fires against a raw draw (0..32767), below 0 never does.
int probability_threshold(double p);

// A corridor's direction: an axis and a sign (true points towards smaller coordinates).
struct Direction {
    char axis = 'x';  // 'x' or 'z'
    bool sign = false;
};

enum class Slope { Level, Up, Down };
enum class Marker { None, First, Final };

// A pending cart: the cell of its side rail and an index (from 1) into the cart list.
struct PendingCart {
    Pos pos;
    int cart_type = 1;
};

struct RoomBox {
    Pos min, max;
};

class WrxRailcorridors : public Package {
public:
    // A system stops forking once this many lines were started; the default settings never
    // come near it.
    static constexpr int LINES_MAX = 250;
    static constexpr int CHEST_SLOTS = 32;

    explicit WrxRailcorridors(Game& game);
    ~WrxRailcorridors() override;
    void load() override;

    // --- configuration (filled by gameconfig before the settings are read) ---------------
    Nodes nodes;
    std::vector<CorridorWood> corridor_woods;
    // When set: (the corridors' start, the block at the room's floor centre before the room
    // was dug) -> (plank, post); the wood table is then neither used nor checked.
    std::function<std::pair<std::string, std::string>(Pos start, const Node& floor_before)>
        corridor_woods_function;
    // Object kinds put on side rails; empty: no cart rails at all.
    std::vector<std::string> carts;
    std::function<void(Pos)> on_construct_spawner;
    std::function<void(Pos, const ObjectRef& cart)> on_construct_cart;
    // One chest slot's stack string, or "" for an empty slot.
    std::function<std::string(RandomGenerator& pr)> get_default_treasure;
    // When set: the stacks of a chest's first slots (get_default_treasure is then unused).
    std::function<std::vector<std::string>(RandomGenerator& pr)> get_treasures;

    const Settings& settings() const { return settings_; }
    // Reads the fourteen settings (load does; tests call it after changing them).
    void read_settings();
    // Throws the load-stopping message when the wood chances do not add up to 1000.
    void check_woods() const;

    // --- the chunk hook and the layout ---------------------------------------------------
    void on_generated(Pos minp, Pos maxp, uint32_t seed);
    // Replaces the four generators and the two noise fields.
    void InitRandomizer(uint32_t seed);
    // false (nothing written) when the start is not in firm ground; on success `c` is raised
    // to the corridors' start height.
    bool create_corridor_system(Pos& c);
    // The line with all of its forks, depth first.
    void create_corridor_line(Pos wp, Direction dir, int length, const std::string& wood,
                              const std::string& post, int damage, bool no_spawner);
    struct SectionResult {
        std::optional<Pos> next;  // empty: the section stopped early
        bool no_spawner = false;
    };
    SectionResult create_corridor_section(Pos wp, Direction dir, Slope slope, bool prev_slope,
                                          const std::string& wood, const std::string& post,
                                          Marker marker, int damage, bool no_spawner);
    // (dug whole, segments dug)
    std::pair<bool, int> dig_corridor_section(Pos start, Pos segment, int count,
                                              const std::string& wood, const std::string& post,
                                              bool prev_slope);
    // The cell beside `pos` on a drawn side of the rail step `v`, and that side.
    std::pair<Pos, Pos> left_or_right(Pos pos, Pos v);

    // --- building operations --------------------------------------------------------------
    bool SetNodeIfCanBuild(Pos pos, const Node& node, bool check_above = false,
                           bool can_replace_rail = false);
    bool PlaceRail(Pos pos, int damage);
    bool IsGround(Pos pos) const;
    bool IsRailSurface(Pos pos) const;
    // (a floor fill is needed, the block below is falling)
    std::pair<bool, bool> NeedsPlatform(Pos pos) const;
    bool IsInDirtRoom(Pos pos) const;
    bool Cube(Pos p, int radius, const Node& node, bool replace_air_only = false,
              const std::string& wood = {}, const std::string& post = {});
    bool DirtRoom(Pos p, int radius, int height, int dirt_mode, int decorations_mode);
    void Platform(Pos p, int radius, const std::string& node);
    // dir: the side vector in (x, z); torchdir: wall sides of the torches ahead and behind.
    void WoodSupport(Pos p, const std::string& wood, const std::string& post, bool torches,
                     Pos2 dir, std::pair<int, int> torchdir);
    void WoodBulk(Pos pos, int height, const std::string& wood);
    bool TryPlaceCobweb(Pos pos, bool needs_check, Pos side);
    bool cobweb_at_side(Pos p, Pos v);
    void PlaceChest(Pos pos, uint8_t facing);
    std::string RandomChestItem();
    void spawn_carts();
    void RecheckCartHack(Pos pos, const std::string& cart_name);

    // --- module state ----------------------------------------------------------------------
    RandomGenerator& pr();
    RandomGenerator& pr_deco();
    RandomGenerator& pr_carts();
    RandomGenerator& pr_treasures();
    const Noise& webperlin_major() const;
    const Noise& webperlin_minor() const;
    std::vector<PendingCart> carts_table;
    std::optional<RoomBox> dirt_room_coords;
    // Lines started in the system being built (the cap's count).
    int lines_started = 0;

private:
    struct Kinds;
    struct Randoms;
    void gameconfig();
    void register_cobweb();
    const Kinds& kinds() const;
    void lay_section_rails(Pos wp, Pos rail_step, int steps, std::optional<int> chest_step,
                           std::optional<int> cart_step, const std::string& post, int damage,
                           bool& no_spawner);
    void place_spawner(Pos c, bool& no_spawner);
    // One cell of a cube that may be written; whether it was.
    bool carve_cell(Pos c, ContentId here, const Node& node, bool replace_air_only,
                    bool centre_plane, int wood_id, int post_id, bool to_air,
                    std::vector<Pos>& noted);
    // Whether the system may start another line; warns once when it may not.
    bool line_allowed(Pos where);
    bool system_corridors(Pos c, int size, int height, int floor_offset,
                          const std::string& wood, const std::string& post, int damage);

    Settings settings_;
    std::unique_ptr<Randoms> randoms_;
    mutable std::unique_ptr<Kinds> kinds_;
    bool cap_warned_ = false;
};

// The treasure cascade of one chest slot.
std::string default_treasure(RandomGenerator& pr);

}  // namespace tessera::wrx_railcorridors
