/*
 * Plays the falling-blocks game on a TumblixGame record that the caller owns, keeping no state
 * between calls. Both key presses and ticks test moves with check_position, which reads the locked
 * tiles in the board map; a tick also locks a resting shape, clears full rows and brings in the
 * next shape. The screen strings are stored in the record and redrawn only when their contents
 * change. to_record and from_record carry a game to and from a stored table, and from_record
 * accepts only positions that the rules here can go on playing from.
 */
#include "mods/dwellkit_modpack/computer/tumblix.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/random.h"

namespace tessera::computer {

namespace {

// Tiles are 0.31 wide but sit 0.29 apart, so neighbours overlap by 0.02 and no gap shows between
// them.
constexpr double PITCH = 0.29;
constexpr const char* TILE_SIZE = "0.31,0.31";

// shape  rotations (cells in drawing order)
const std::vector<Rotation> SHAPE_TABLE[SHAPES] = {
    // 1 square
    {{{{0, 0}, {1, 0}, {0, 1}, {1, 1}}}},
    // 2 bar
    {{{{1, 0}, {1, 1}, {1, 2}, {1, 3}}}, {{{0, 1}, {1, 1}, {2, 1}, {3, 1}}}},
    // 3 skew
    {{{{0, 0}, {0, 1}, {1, 1}, {1, 2}}}, {{{1, 0}, {2, 0}, {0, 1}, {1, 1}}}},
    // 4 skew, mirrored
    {{{{1, 0}, {0, 1}, {1, 1}, {0, 2}}}, {{{0, 0}, {1, 0}, {1, 1}, {2, 1}}}},
    // 5 hook
    {{{{1, 0}, {2, 0}, {1, 1}, {1, 2}}},
     {{{0, 1}, {1, 1}, {2, 1}, {2, 2}}},
     {{{1, 0}, {1, 1}, {0, 2}, {1, 2}}},
     {{{0, 0}, {0, 1}, {1, 1}, {2, 1}}}},
    // 6 hook, mirrored
    {{{{1, 0}, {1, 1}, {1, 2}, {2, 2}}},
     {{{0, 1}, {1, 1}, {2, 1}, {0, 2}}},
     {{{0, 0}, {1, 0}, {1, 1}, {1, 2}}},
     {{{0, 1}, {1, 1}, {2, 1}, {2, 0}}}},
    // 7 tee
    {{{{1, 0}, {0, 1}, {1, 1}, {2, 1}}},
     {{{1, 0}, {1, 1}, {1, 2}, {2, 1}}},
     {{{0, 1}, {1, 1}, {2, 1}, {1, 2}}},
     {{{0, 1}, {1, 0}, {1, 1}, {1, 2}}}},
};

constexpr const char* TEXTURES[SHAPES] = {
    "computer_cyan.png",  "computer_magenta.png", "computer_red.png",   "computer_blue.png",
    "computer_green.png", "computer_orange.png",  "computer_yellow.png"};

// Screen numbers as the screen format writes them: at most 14 significant digits, so that a
// tile at 3 x 0.29 reads 0.87.
std::string num(double v) {
    // The longest "%.14g" result is a sign, a point, 14 digits and a short exponent or a few
    // leading zeros, well under 32 characters.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.14g", v);
    return buf;
}

std::string tile(const char* texture, double x, double y) {
    return "image[" + num(x) + "," + num(y) + ";" + TILE_SIZE + ";" + texture + "]";
}

int rotation_count(int shape) {
    return int(SHAPE_TABLE[shape - 1].size());
}

// A row missing from the map counts as empty. The lookup uses find, since indexing would need a
// mutable board and would leave empty rows behind.
bool occupied(const TumblixGame& g, int column, int row) {
    auto it = g.board.find(row);
    if (it == g.board.end()) return false;
    for (const LockedTile& t : it->second)
        if (t.column == column) return true;
    return false;
}

void move(TumblixGame& g, int dx, int dy) {
    if (!check_position(g, g.x + dx, g.y + dy, g.rot)) return;
    g.x += dx;
    g.y += dy;
}

void rotate(TumblixGame& g, int by) {
    const int n = rotation_count(g.cur);
    // rot counts from 1, so it is taken to 0-based and back; adding n keeps the remainder from
    // going negative. With n = 4, rot 1 and by -1: (0 - 1 + 4) % 4 + 1 = 4. A turn that does not
    // fit is dropped, with no sideways nudge.
    const int next = (g.rot - 1 + by + n) % n + 1;
    if (check_position(g, g.x, g.y, next)) g.rot = next;
}

// Stores the falling shape at its present place without testing it, so the caller must know that
// its cells are free. Each tile keeps the shape number, which later picks its texture.
void add(TumblixGame& g) {
    for (const auto& [dx, dy] : rotations(g.cur)[g.rot - 1])
        g.board[g.y + dy].push_back(LockedTile{g.x + dx, g.cur});
}

// Row r takes the tiles of row r - 1, from `row` up; row 1 ends empty.
void scroll(TumblixGame& g, int row) {
    for (int r = row; r >= 2; --r) {
        auto above = g.board.find(r - 1);
        // An absent row above is copied as an absence, so the old tiles of row r must be erased
        // here or they would stay behind.
        if (above == g.board.end())
            g.board.erase(r);
        else
            g.board[r] = above->second;
    }
    g.board.erase(1);
}

void check_lines(TumblixGame& g) {
    // Going from the top down, one pass is enough: the row that drops into a cleared one has
    // already been looked at and was not full. Comparing the size with COLUMNS works because no
    // row holds two tiles in one column. Two full rows score 40.
    for (int row = 1; row < ROWS; ++row) {
        auto it = g.board.find(row);
        if (it == g.board.end() || it->second.size() != COLUMNS) continue;
        scroll(g, row);
        g.score += 20;
    }
}

void update_boardstring(TumblixGame& g) {
    g.boardstring.clear();
    for (const auto& [row, tiles] : g.board)
        for (const LockedTile& t : tiles)
            g.boardstring += tile(TEXTURES[t.shape - 1], t.column * PITCH, row * PITCH);
}

int draw(RandomGenerator& rng) {
    return rng.next(1, SHAPES);
}

std::optional<int> whole(const Value& v, int lo, int hi) {
    if (!v.is_number()) return std::nullopt;
    const double d = v.as_number();
    // The fraction test also turns away NaN, which equals nothing, and the range test turns away
    // infinities, so the cast below only meets values that fit an int.
    if (d != std::floor(d) || d < lo || d > hi) return std::nullopt;
    return int(d);
}

}  // namespace

// The shape number is used as an index unchecked; it must be 1 to 7.
const std::vector<Rotation>& rotations(int shape) {
    return SHAPE_TABLE[shape - 1];
}

const char* shape_texture(int shape) {
    return TEXTURES[shape - 1];
}

// With shape 2, rotation 1 and origin (4.1, 0.6), the four tiles land at x 4.39 and y 0.6, 0.89,
// 1.18 and 1.47.
std::string draw_shape(int shape, int x, int y, int rot, double origin_x, double origin_y) {
    std::string out;
    for (const auto& [dx, dy] : rotations(shape)[rot - 1])
        out += tile(TEXTURES[shape - 1], origin_x + (x + dx) * PITCH, origin_y + (y + dy) * PITCH);
    return out;
}

// Tests the current shape, g.cur, at a place it need not be in yet. Walls, floor and top edge
// count the same as locked tiles.
bool check_position(const TumblixGame& g, int x, int y, int rot) {
    for (const auto& [dx, dy] : rotations(g.cur)[rot - 1]) {
        const int c = x + dx, r = y + dy;
        if (c < 0 || c >= COLUMNS || r < 0 || r >= ROWS || occupied(g, c, r)) return false;
    }
    return true;
}

bool stuck(const TumblixGame& g) {
    return !check_position(g, g.x, g.y + 1, g.rot);
}

TumblixGame new_game(RandomGenerator& rng) {
    TumblixGame g;
    // The next shape is drawn before the current one; swapping the two lines would change the game
    // that a given generator state produces.
    g.nex = draw(rng);
    g.cur = draw(rng);
    g.previewstring = draw_shape(g.nex, 0, 0, 1, 4, 1);
    return g;
}

void key(TumblixGame& g, const std::map<std::string, std::string, std::less<>>& fields) {
    if (fields.count("left")) move(g, -1, 0);
    if (fields.count("rotateleft")) rotate(g, -1);
    if (fields.count("down")) {
        g.score += 1;
        move(g, 0, 1);
    }
    if (fields.count("drop")) {
        // Two points for each row fallen, so a drop of 5 rows gives 10. The shape is not locked
        // here: the next tick does that, and the rotateright and right keys below can still move
        // it.
        while (!stuck(g)) {
            g.score += 2;
            ++g.y;
        }
    }
    if (fields.count("rotateright")) rotate(g, 1);
    if (fields.count("right")) move(g, 1, 0);
}

bool tick(TumblixGame& g, RandomGenerator& rng) {
    if (!stuck(g)) {
        ++g.y;
        return true;
    }
    // A shape that cannot fall from its entry row ends the game with the record unchanged. Because
    // locking needs y of at least 1, row 0 never receives a locked tile.
    if (g.y <= 0) return false;
    // The order matters: add needs the old cur, and the board text must be rebuilt after full rows
    // are gone but before anything draws it.
    add(g);
    check_lines(g);
    update_boardstring(g);
    g.cur = g.nex;
    g.nex = draw(rng);
    g.x = 4;
    g.y = 0;
    g.rot = 1;
    g.previewstring = draw_shape(g.nex, 0, 0, 1, 4.1, 0.6);
    return true;
}

Value to_record(const TumblixGame& g) {
    Value board = Value::table();
    for (const auto& [row, tiles] : g.board) {
        Value list = Value::table();
        // Each tile is stored as a pair, column first and shape second; from_record reads them
        // back at positions 1 and 2.
        for (const LockedTile& t : tiles) list.push_back(Value::list({t.column, t.shape}));
        board.set(row, std::move(list));
    }
    Value r = Value::table();
    r.set("board", std::move(board));
    r.set("boardstring", g.boardstring);
    r.set("previewstring", g.previewstring);
    r.set("score", g.score);
    r.set("cur", g.cur);
    r.set("nex", g.nex);
    r.set("x", g.x);
    r.set("y", g.y);
    r.set("rot", g.rot);
    return r;
}

std::optional<TumblixGame> from_record(const Value& r) {
    if (!r.is_table()) return std::nullopt;
    TumblixGame g;
    const auto cur = whole(r.get("cur"), 1, SHAPES), nex = whole(r.get("nex"), 1, SHAPES);
    if (!cur || !nex) return std::nullopt;
    g.cur = *cur;
    g.nex = *nex;
    // The rotation limit depends on the shape, so cur has to be checked first: rot 3 is valid for
    // the tee but not for the bar.
    const auto rot = whole(r.get("rot"), 1, rotation_count(g.cur));
    // Offsets may be negative because a shape's cells can start to the right of or below its
    // origin, as with an upright bar at x = -1. These are loose limits; the cell loop at the end
    // decides.
    const auto x = whole(r.get("x"), -3, COLUMNS), y = whole(r.get("y"), -3, ROWS);
    const auto score = whole(r.get("score"), 0, 1 << 30);
    if (!rot || !x || !y || !score) return std::nullopt;
    g.rot = *rot;
    g.x = *x;
    g.y = *y;
    g.score = *score;
    g.boardstring = r.get("boardstring").as_string();
    g.previewstring = r.get("previewstring").as_string();

    const Value& board = r.get("board");
    if (!board.is_nil()) {
        const Table* rows = board.table_ptr();
        if (!rows) return std::nullopt;
        for (const auto& [key, list] : *rows) {
            // Row 0 is refused, since play never locks a tile there.
            const auto row = whole(key, 1, ROWS - 1);
            const Table* tiles = list.table_ptr();
            if (!row || !tiles || tiles->size() > size_t(COLUMNS)) return std::nullopt;
            std::vector<LockedTile>& out = g.board[*row];
            for (size_t i = 1; i <= tiles->size(); ++i) {
                const Value& t = list.get(Value(i));
                const auto column = whole(t.get(Value(1)), 0, COLUMNS - 1);
                const auto shape = whole(t.get(Value(2)), 1, SHAPES);
                if (!column || !shape) return std::nullopt;
                // Two tiles in one cell: a lock could then push a row past ten tiles, never
                // full and never stored again.
                for (const LockedTile& other : out)
                    if (other.column == *column) return std::nullopt;
                out.push_back(LockedTile{*column, *shape});
            }
        }
    }
    // The falling shape lies within the board. Only in the top row may it overlap tiles (a shape
    // enters untested, and one that cannot move from there ends the game); lower down it has
    // always moved into free cells, and one locked there over tiles would break the board.
    for (const auto& [dx, dy] : rotations(g.cur)[g.rot - 1]) {
        const int c = g.x + dx, row = g.y + dy;
        if (c < 0 || c >= COLUMNS || row < 0 || row >= ROWS) return std::nullopt;
        if (g.y > 0 && occupied(g, c, row)) return std::nullopt;
    }
    return g;
}

}  // namespace tessera::computer
