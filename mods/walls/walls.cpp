/*
 * Builds each wall as a connected block kind and registers it together with its recipe. On load
 * the package first takes the tall-fence flag from the default package, then sends each row of its
 * table through register_, the same method that other packages call for walls of their own. That
 * method combines two box sets, a slimmer one for drawing and a fuller one for collision, into one
 * definition. The flag is read at every registration, so it has to be set before the first one.
 */
#include "mods/walls/walls.h"

#include <utility>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "mods/default/default.h"

namespace tessera::walls {

namespace {

// One sixteenth of a cell. Box coordinates are measured from the cell's centre and its faces lie
// at -0.5 and 0.5, so a post from -4 * P to 4 * P is half a cell wide.
constexpr double P = 1.0 / 16;

// The post and one arm toward each side ("front" is -z, "left" -x, "back" +z, "right" +x).
struct Arms {
    // The brace lists below fill these by position, so changing the order here without changing
    // them would put arms on the wrong sides.
    Box post, front, left, back, right;
};

// The post is fixed and shows with no neighbour at all; each arm is listed under its side and
// joins in when that side connects. There is no entry for top or bottom, so blocks above or below
// add no box.
NodeBox connected(const Arms& a) {
    NodeBox b;
    b.type = "connected";
    b.fixed = {a.post};
    b.connected["connect_front"] = {a.front};
    b.connected["connect_left"] = {a.left};
    b.connected["connect_back"] = {a.back};
    b.connected["connect_right"] = {a.right};
    return b;
}

// Drawn arms are narrower than the post and stop 1/8 below its top.
NodeBox drawn_box() {
    // Each arm starts at the post's face, 4 * P from the centre, and ends at the cell's face, so
    // it meets the neighbour without a gap and without overlapping the post.
    return connected({{-4 * P, -0.5, -4 * P, 4 * P, 0.5, 4 * P},
                      {-3 * P, -0.5, -0.5, 3 * P, 6 * P, -4 * P},
                      {-0.5, -0.5, -3 * P, -4 * P, 6 * P, 3 * P},
                      {-3 * P, -0.5, 4 * P, 3 * P, 6 * P, 0.5},
                      {4 * P, -0.5, -3 * P, 0.5, 6 * P, 3 * P}});
}

// Colliding arms are as wide and as tall as the post, all topped at 1/2 + tall.
NodeBox collision_box(double tall) {
    const double top = 0.5 + tall;
    return connected({{-4 * P, -0.5, -4 * P, 4 * P, top, 4 * P},
                      {-4 * P, -0.5, -0.5, 4 * P, top, -4 * P},
                      {-0.5, -0.5, -4 * P, -4 * P, top, 4 * P},
                      {-4 * P, -0.5, 4 * P, 4 * P, top, 0.5},
                      {4 * P, -0.5, -4 * P, 0.5, top, 4 * P}});
}

struct WallRow {
    const char* name;
    const char* description;
    const char* texture;
    const char* material;
};

// clang-format off
// name                 description                texture                      material
const WallRow kWalls[] = {
    {"walls:cobble",       "Cobblestone Wall",        "default_cobble.png",        "default:cobble"},
    {"walls:mossycobble",  "Mossy Cobblestone Wall",  "default_mossycobble.png",   "default:mossycobble"},
    {"walls:desertcobble", "Desert Cobblestone Wall", "default_desert_cobble.png", "default:desert_cobble"},
};
// clang-format on

}  // namespace

void Walls::load() {
    // Must come before the loop, because register_ picks the collision height from this field. It
    // also needs the default package to have read its setting already.
    fence_tall = game().get<default_::Default>().fence_tall;
    for (const WallRow& row : kWalls)
        register_(row.name, S(row.description), Tile(row.texture), row.material,
                  default_::node_sound_stone_defaults());
}

void Walls::register_(const std::string& name, const std::string& description,
                      std::vector<Tile> textures, const std::string& material,
                      const NodeSounds& sounds) {
    NodeDef def;
    def.name = name;
    def.description = description;
    def.drawtype = "nodebox";
    def.node_box = drawn_box();
    def.collision_box = collision_box(fence_tall ? 3.0 / 8 : 0.0);
    // A wall itself carries the groups wall and stone set below, so two adjacent walls each grow
    // an arm toward the other and meet at the shared face.
    def.connects_to = {"group:wall", "group:stone", "group:fence"};
    def.paramtype = "light";
    def.is_ground_content = false;
    def.tiles = std::move(textures);
    def.groups = {{"cracky", 3}, {"wall", 1}, {"stone", 2}};
    def.sounds = sounds;
    Server& s = server();
    // The definition is moved away here, so the recipe below uses the `name` parameter and not
    // def.name. If the registry refuses the name by throwing, the recipe is not registered either.
    s.registry().register_node(std::move(def));
    s.crafting().register_shaped(name + " 6",
                                 {{"", "", ""}, {material, material, material},
                                  {material, material, material}});
}

}  // namespace tessera::walls
