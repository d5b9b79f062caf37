// Orientation bytes turned and mirrored with a building, and the block kinds that come as a
// left-hand and a right-hand twin.
#include "engine/content/registry.h"
#include "mods/handle_schematics/handle_schematics.h"

namespace tessera::handle_schematics {

namespace {

// The value after one quarter turn (+x to -z, +z to +x). Facing: the groups +z, +x, -z, -x
// follow each other, up and down keep theirs; the turn inside a group goes up by one, in the
// down group down by one.
constexpr std::array<int, 24> FACEDIR_TURN = {1, 2,  3,  0, 13, 14, 15, 12, 17, 18, 19, 16,
                                              9, 10, 11, 8, 5,  6,  7,  4,  23, 20, 21, 22};
constexpr std::array<int, 6> WALLMOUNTED_TURN = {0, 1, 5, 4, 2, 3};

// The first exchanges +z and -z, the second +x and -x.
constexpr std::array<int, 24> MIRROR_Z = {2,  1,  0,  3,  8,  9,  10, 11, 4,  5,  6,  7,
                                          12, 13, 14, 15, 16, 17, 18, 19, 22, 21, 20, 23};
constexpr std::array<int, 24> MIRROR_X = {0,  3,  2,  1,  4,  7,  6,  5,  8,  9,  10, 11,
                                          16, 17, 18, 19, 12, 15, 14, 13, 20, 23, 22, 21};

bool is_x_wall(int side) {
    return side == 2 || side == 3;
}
bool is_z_wall(int side) {
    return side == 4 || side == 5;
}

}  // namespace

std::vector<int> HandleSchematics::get_param2_rotated(std::string_view mode, int value) {
    auto turns = [value](const auto& table) {
        std::vector<int> list{value};
        for (int r = 1; r < 4; ++r) list.push_back(table[static_cast<size_t>(list.back())]);
        return list;
    };
    if (mode == "facedir" && value >= 0 && value < 24) {
        std::vector<int> list = turns(FACEDIR_TURN);
        list.push_back(1);  // tells the table builder that these are facing values
        return list;
    }
    if (mode == "wallmounted" && value >= 0 && value < 6) return turns(WALLMOUNTED_TURN);
    return {value, value, value, value};
}

void HandleSchematics::init_rotate() {
    mirror_facedir = {MIRROR_Z, MIRROR_X};
    // Mirrored along its own x and then turned r times, a building has its world x reversed
    // for even r and its world z for odd r: the orientation bytes follow the cells.
    RotationRows& facedir = rotation_table["facedir"];
    for (int v = 0; v < 24; ++v) {
        const std::vector<int> turned = get_param2_rotated("facedir", v);
        auto& row = facedir.emplace_back();
        for (size_t r = 0; r < 4; ++r) {
            const auto t = static_cast<size_t>(turned[r]);
            const bool even = r % 2 == 0;
            row[r] = {turned[r], even ? MIRROR_X[t] : MIRROR_Z[t],
                      even ? MIRROR_Z[t] : MIRROR_X[t]};
        }
    }
    RotationRows& wallmounted = rotation_table["wallmounted"];
    for (int v = 0; v < 6; ++v) {
        const std::vector<int> turned = get_param2_rotated("wallmounted", v);
        auto& row = wallmounted.emplace_back();
        for (size_t r = 0; r < 4; ++r) {
            const int t = turned[r];
            const int opposite = turned[(r + 2) % 4];
            const bool even = r % 2 == 0;
            const bool flip_x = even ? is_x_wall(t) : is_z_wall(t);
            const bool flip_z = even ? is_z_wall(t) : is_x_wall(t);
            row[r] = {t, flip_x ? opposite : t, flip_z ? opposite : t};
        }
    }
    for (const char* material : {"wood", "steel", "glass", "obsidian_glass"}) {
        const std::string door = std::string("doors:door_") + material;
        add_mirrored_node_type(door + "_b_1", door + "_b_2");
        add_mirrored_node_type(door + "_t_1", door + "_t_2");
        add_mirrored_node_type(door + "_b_2", door + "_b_1");
        add_mirrored_node_type(door + "_t_2", door + "_t_1");
    }
}

void HandleSchematics::add_mirrored_node_type(const std::string& name,
                                              const std::string& mirrored_name) {
    mirrored_node[name] = mirrored_name;
    // One alias step each, where the target is a block kind.
    auto resolved = [this](const std::string& n) {
        const auto& aliases = registry().aliases();
        auto it = aliases.find(n);
        if (it == aliases.end() || it->second.empty() || !registered_node(it->second)) return n;
        return it->second;
    };
    mirrored_node[resolved(name)] = resolved(mirrored_name);
}

}  // namespace tessera::handle_schematics
