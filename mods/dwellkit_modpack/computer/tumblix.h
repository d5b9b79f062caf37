#pragma once
// The arcade cabinet's falling-blocks game: a board of 10 columns by 20 rows (row 0 at the
// top), seven shapes of four tiles, one row of fall per tick. Pure rules over a game record;
// the cabinet (computer.cpp) keeps the record in its block metadata and draws it.
#include <array>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/value.h"

namespace tessera {
class RandomGenerator;
}

namespace tessera::computer {

inline constexpr int COLUMNS = 10;
inline constexpr int ROWS = 20;
inline constexpr int SHAPES = 7;

// (dx, dy) of one tile of a shape, rows growing downward.
using ShapeCell = std::pair<int, int>;
using Rotation = std::array<ShapeCell, 4>;

// The rotations of shape n (1 to 7), clockwise on the screen.
const std::vector<Rotation>& rotations(int shape);
// The colour texture of shape n.
const char* shape_texture(int shape);

// A locked tile: its column and the shape it came from.
struct LockedTile {
    int column = 0, shape = 1;
    bool operator==(const LockedTile&) const = default;
};

struct TumblixGame {
    std::map<int, std::vector<LockedTile>> board;  // by row
    std::string boardstring;    // screen text of every locked tile, rebuilt after a lock
    std::string previewstring;  // screen text of the next shape
    int score = 0;
    int cur = 1, nex = 1;
    int x = 4, y = 0, rot = 1;
    bool operator==(const TumblixGame&) const = default;
};

// The screen text of the four tiles of a shape at a board position, from an origin.
std::string draw_shape(int shape, int x, int y, int rot, double origin_x, double origin_y);

// Whether the falling shape fits at these offsets and rotation.
bool check_position(const TumblixGame& g, int x, int y, int rot);
// Whether it could not fall one row.
bool stuck(const TumblixGame& g);

TumblixGame new_game(RandomGenerator& rng);
// The keys present among `fields`, in their fixed order.
void key(TumblixGame& g, const std::map<std::string, std::string, std::less<>>& fields);
// One tick; false when the game is over.
bool tick(TumblixGame& g, RandomGenerator& rng);

// The stored form (a table) and back; a record that names a shape, rotation, row, column or
// position outside the game's tables is no game.
Value to_record(const TumblixGame& g);
std::optional<TumblixGame> from_record(const Value& record);

}  // namespace tessera::computer
