/*
 * Checks the rules of the falling-block game without a world or a node. Most tests build a game
 * with falling, change it through key or tick, and then compare the position, board, score and
 * drawing strings. Rows count downward from 0 at the top and columns from 0 at the left. Seeded
 * generators make the shape draws repeatable. The last tests turn games into records and back and
 * make sure that impossible records are refused.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/core/random.h"
#include "engine/core/serialize.h"
#include "mods/dwellkit_modpack/computer/tumblix.h"

namespace tessera::computer {
namespace {

using Cells = std::set<std::pair<int, int>>;

// Shifts the cells so that the smallest x and y become 0, which lets two shapes be compared
// wherever they lie: (4,2),(5,2) becomes (0,0),(1,0). The result is a set, so cell order does not
// matter and duplicates collapse. A size of 4 therefore proves four distinct cells.
Cells normalized(const std::vector<ShapeCell>& cells) {
    int mx = 1 << 20, my = 1 << 20;
    for (const auto& [x, y] : cells) {
        mx = std::min(mx, x);
        my = std::min(my, y);
    }
    Cells out;
    for (const auto& [x, y] : cells) out.emplace(x - mx, y - my);
    return out;
}

// A quarter turn clockwise on the screen, where rows grow downward.
std::vector<ShapeCell> turned(const Rotation& r) {
    std::vector<ShapeCell> out;
    // The cell to the right (1,0) goes to (0,1), below, and the one below goes to (-1,0), left.
    // Offsets can turn negative, which is why callers normalize before comparing.
    for (const auto& [x, y] : r) out.emplace_back(-y, x);
    return out;
}

TEST(TumblixShapes, FourDistinctCellsAndEachRotationIsTheLastTurnedClockwise) {
    for (int shape = 1; shape <= SHAPES; ++shape) {
        SCOPED_TRACE(shape);
        const std::vector<Rotation>& rs = rotations(shape);
        ASSERT_FALSE(rs.empty());
        for (size_t i = 0; i < rs.size(); ++i) {
            EXPECT_EQ(normalized({rs[i].begin(), rs[i].end()}).size(), 4u);
            // The modulo makes the last rotation turn into the first. A shape with a single
            // rotation, like the square, must look the same after a turn.
            const Rotation& next = rs[(i + 1) % rs.size()];
            EXPECT_EQ(normalized(turned(rs[i])), normalized({next.begin(), next.end()}))
                << "rotation " << i + 1;
        }
    }
}

// Builds a game with an empty board and a shape in mid-fall. rot counts from 1, so lookups in the
// rotation table use rot - 1. nex is set to a real shape because from_record refuses a game
// without one.
TumblixGame falling(int shape, int x, int y, int rot = 1) {
    TumblixGame g;
    g.cur = shape;
    g.nex = 1;
    g.x = x;
    g.y = y;
    g.rot = rot;
    return g;
}

void press(TumblixGame& g, const std::string& field) {
    key(g, {{field, ""}});
}

// The search starts from COLUMNS, which is beyond any column on the board; the two helpers below
// look for a maximum and start from -1 instead.
int leftmost(const TumblixGame& g) {
    int m = COLUMNS;
    for (const auto& [dx, dy] : rotations(g.cur)[g.rot - 1]) m = std::min(m, g.x + dx);
    return m;
}
int rightmost(const TumblixGame& g) {
    int m = -1;
    for (const auto& [dx, dy] : rotations(g.cur)[g.rot - 1]) m = std::max(m, g.x + dx);
    return m;
}
int lowest(const TumblixGame& g) {
    int m = -1;
    for (const auto& [dx, dy] : rotations(g.cur)[g.rot - 1]) m = std::max(m, g.y + dy);
    return m;
}

// Every rotation of every shape goes to each wall and to the floor and no further; a tile
// beside it stops it one column short.
TEST(TumblixMoves, EveryRotationStopsAtTheWallsTheFloorAndATile) {
    for (int shape = 1; shape <= SHAPES; ++shape)
        for (int rot = 1; rot <= int(rotations(shape).size()); ++rot) {
            SCOPED_TRACE(std::to_string(shape) + "/" + std::to_string(rot));
            TumblixGame g = falling(shape, 4, 5, rot);
            // Twelve presses are more than the board has columns, so the surplus ones push against
            // the wall and must change nothing.
            for (int i = 0; i < 12; ++i) press(g, "left");
            EXPECT_EQ(leftmost(g), 0);
            for (int i = 0; i < 12; ++i) press(g, "right");
            EXPECT_EQ(rightmost(g), COLUMNS - 1);
            press(g, "drop");
            EXPECT_EQ(lowest(g), ROWS - 1);
            EXPECT_TRUE(stuck(g));

            // A tile in column 0 on the row of the shape's leftmost cell.
            TumblixGame t = falling(shape, 4, 5, rot);
            const Rotation& cells = rotations(shape)[rot - 1];
            // Cells compare by x first and then by y, so this is the topmost cell of the leftmost
            // column. Adding its y to the shape's row 5 gives the row where the tile blocks it.
            const ShapeCell left = *std::min_element(cells.begin(), cells.end());
            t.board[5 + left.second].push_back({0, 7});
            for (int i = 0; i < 12; ++i) press(t, "left");
            EXPECT_EQ(leftmost(t), 1);
        }
}

TEST(TumblixMoves, TurnsWrapAndHappenOnlyWhereTheShapeFits) {
    TumblixGame g = falling(7, 4, 5);
    press(g, "rotateleft");
    // Turning left from 1 wraps to 4, the last rotation of this shape. The two right turns then go
    // 4 to 1 to 2.
    EXPECT_EQ(g.rot, 4);
    press(g, "rotateright");
    press(g, "rotateright");
    EXPECT_EQ(g.rot, 2);
    TumblixGame square = falling(1, 4, 5);
    press(square, "rotateright");
    EXPECT_EQ(square.rot, 1);
    // The upright bar against the right wall cannot lie down: no shifting to make it fit.
    TumblixGame bar = falling(2, 8, 5);
    press(bar, "rotateright");
    EXPECT_EQ(bar.rot, 1);
    EXPECT_EQ(bar.x, 8);
}

TEST(TumblixScore, DownScoresEvenWhenStuckAndADropScoresTwoARowAndCanStillSlide) {
    // The square covers two rows, so at y 18 it already rests on the last row, 19.
    TumblixGame g = falling(1, 4, 18);
    press(g, "down");
    EXPECT_EQ(g.score, 1);
    EXPECT_EQ(g.y, 18);

    TumblixGame d = falling(1, 4, 0);
    PcgRandom rng(5);
    press(d, "drop");
    EXPECT_EQ(d.y, 18);
    // The fall from row 0 to row 18 is 18 rows at 2 points each.
    EXPECT_EQ(d.score, 36);
    press(d, "left");  // slides at its lowest row before the tick locks it
    EXPECT_TRUE(tick(d, rng));
    // This comes before the lookup below because operator[] would create a missing row.
    ASSERT_EQ(d.board.count(19), 1u);
    // A tile is stored as its column and the number of the shape it came from. The slide moved the
    // square from x 4 to 3, so it locks in columns 3 and 4.
    EXPECT_EQ(d.board[19], (std::vector<LockedTile>{{3, 1}, {4, 1}}));
    EXPECT_EQ(d.y, 0);
    EXPECT_EQ(d.x, 4);
    EXPECT_EQ(d.previewstring, draw_shape(d.nex, 0, 0, 1, 4.1, 0.6));
}

// One lock filling two rows removes both, scores 40 and moves what lay above down by two.
TEST(TumblixLines, ALockFillingTwoRowsScoresFortyAndTheRowsAboveComeDownTwo) {
    TumblixGame g = falling(1, 4, 18);
    // Both rows are full except for columns 4 and 5, exactly where the square lies.
    for (int row : {18, 19})
        for (int c = 0; c < COLUMNS; ++c)
            if (c != 4 && c != 5) g.board[row].push_back({c, 3});
    g.board[17].push_back({0, 6});
    PcgRandom rng(5);
    EXPECT_TRUE(tick(g, rng));
    EXPECT_EQ(g.score, 40);
    // The tile from row 17 lands in row 19, two rows lower.
    EXPECT_EQ(g.board[19], (std::vector<LockedTile>{{0, 6}}));
    for (int row = 1; row < 19; ++row) EXPECT_TRUE(g.board[row].empty()) << row;
    // Cells are drawn 0.29 apart, so row 19 is at 19 * 0.29 = 5.51.
    EXPECT_EQ(g.boardstring, "image[0,5.51;0.31,0.31;computer_orange.png]");
}

TEST(TumblixTicks, AStuckShapeAtTheTopEndsTheGameWithoutLocking) {
    TumblixGame g = falling(1, 4, 0);
    // The square covers rows 0 and 1, so a tile in row 2 under its left half blocks the next step
    // down. At y 0 that ends the game, and tick must leave every compared field alone.
    g.board[2].push_back({4, 2});
    PcgRandom rng(5);
    const TumblixGame before = g;
    EXPECT_FALSE(tick(g, rng));
    EXPECT_EQ(g, before);
    // A shape that enters over tiles but fits one row lower keeps falling.
    TumblixGame over = falling(4, 4, 0);
    over.board[1].push_back({4, 2});
    // The current position is already invalid, yet the tick below succeeds, because what decides
    // is whether the shape fits one row lower.
    EXPECT_FALSE(check_position(over, 4, 0, 1));
    EXPECT_TRUE(tick(over, rng));
    EXPECT_EQ(over.y, 1);
}

TEST(TumblixNewGame, DrawsTheNextShapeFirstAndPreviewsItAtFourOne) {
    PcgRandom a(77), b(77);
    const TumblixGame g = new_game(a);
    // b has the same seed as a and repeats its draws. The two declarators are evaluated from left
    // to right, so nex takes the first number and cur the second.
    const int nex = b.next(1, SHAPES), cur = b.next(1, SHAPES);
    EXPECT_EQ(g.nex, nex);
    EXPECT_EQ(g.cur, cur);
    EXPECT_EQ(g.previewstring, draw_shape(nex, 0, 0, 1, 4, 1));
    EXPECT_EQ(g.x, 4);
    EXPECT_EQ(g.y, 0);
    EXPECT_EQ(g.rot, 1);
    EXPECT_EQ(draw_shape(1, 3, 0, 1, 0, 0),
              "image[0.87,0;0.31,0.31;computer_cyan.png]image[1.16,0;0.31,0.31;computer_cyan.png]"
              "image[0.87,0.29;0.31,0.31;computer_cyan.png]"
              "image[1.16,0.29;0.31,0.31;computer_cyan.png]");
}

TEST(TumblixRecord, ARecordReadsBackAsTheGameItStores) {
    // The values must form a legal game, since from_record checks them while reading. The two
    // strings are arbitrary text, which shows that they are stored and not rebuilt from the board.
    TumblixGame g = falling(5, 2, 7, 3);
    g.nex = 6;
    g.score = 123;
    g.board[19] = {{0, 1}, {9, 7}};
    g.board[12] = {{3, 2}};
    g.boardstring = "x";
    g.previewstring = "y";
    const std::optional<Value> back = deserialize(serialize(to_record(g)));
    ASSERT_TRUE(back);
    EXPECT_EQ(from_record(*back), g);
}

// Records an edited world or a building file could hold, naming places outside the tables.
TEST(TumblixRecord, RecordsNamingPlacesOutsideTheTablesAreNoGame) {
    const TumblixGame good = falling(1, 4, 3);
    // The unchanged record has to pass first. Each case below alters one field of it, so a refusal
    // can be put down to that field.
    ASSERT_TRUE(from_record(to_record(good)));
    const struct {
        const char* what;
        const char* key;
        Value value;
    } cases[] = {
        {"shape 0", "cur", 0},
        {"shape 8", "nex", 8},
        {"rotation 9", "rot", 9},
        {"rotation 2 of the square", "rot", 2},
        {"a fraction", "x", 1.5},
        {"outside the right wall", "x", 9},
        {"below the floor", "y", 19},
        {"text for a number", "score", "many"},
        {"no board table", "board", "rows"},
    };
    for (const auto& c : cases) {
        Value r = to_record(good);
        r.set(c.key, c.value);
        EXPECT_FALSE(from_record(r)) << c.what;
    }
    const struct {
        const char* what;
        Value row;
        Value tile;
    } tiles[] = {{"row 10^9", 1e9, Value::list({1, 1})},
                 {"row 0", 0, Value::list({1, 1})},
                 {"column 10", 5, Value::list({10, 1})},
                 {"shape 0", 5, Value::list({1, 0})},
                 {"not a pair", 5, Value("tile")}};
    for (const auto& c : tiles) {
        Value r = to_record(good);
        Value row = Value::table();
        row.push_back(c.tile);
        r["board"].set(c.row, row);
        EXPECT_FALSE(from_record(r)) << c.what;
    }
    Value eleven = to_record(good);
    Value row = Value::table();
    // The columns run from 0 to 9 and then 0 again. Each tile is legal by itself, but the row
    // holds more tiles than it has columns.
    for (int i = 0; i < 11; ++i) row.push_back(Value::list({i % 10, 1}));
    eleven["board"].set(5, row);
    EXPECT_FALSE(from_record(eleven));
    // Two tiles in one cell, and a falling shape lying over a tile below the top row.
    Value twice = to_record(good);
    twice["board"].set(12, Value::list({Value::list({2, 1}), Value::list({2, 3})}));
    EXPECT_FALSE(from_record(twice));
    Value under = to_record(good);
    // Takes one cell the falling square covers at y 3 and puts a tile in that same place.
    const auto [dx, dy] = rotations(good.cur)[good.rot - 1][0];
    under["board"].set(good.y + dy, Value::list({Value::list({good.x + dx, 2})}));
    EXPECT_FALSE(from_record(under));
    // This state occurs in play when a new shape enters over a high stack, so refusing it would
    // lose a running game.
    Value top = to_record(falling(1, 4, 0));  // the square over (4, 1)
    top["board"].set(1, Value::list({Value::list({4, 2})}));
    EXPECT_TRUE(from_record(top)) << "in the top row a shape may lie over tiles";
    EXPECT_FALSE(from_record(Value("return nothing")));
}

}  // namespace
}  // namespace tessera::computer
