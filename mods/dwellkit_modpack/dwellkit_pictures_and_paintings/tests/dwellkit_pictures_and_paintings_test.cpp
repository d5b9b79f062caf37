/*
 * Crafts pictures in a test game and checks what comes out, then looks up the registered
 * definitions. Wrong grids matter as much as right ones, since the paintings differ only in which
 * dye lies where.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/item_stack.h"
#include "engine/content/registry.h"
#include "engine/server/server.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

using Grid = std::vector<std::vector<std::string>>;

class Pictures : public ::testing::Test {
protected:
    // The dye and wool packages are loaded for the ingredients of the recipes under test.
    TestGame g{{.packages = {"default", "dye", "wool", "dwellkit_common",
                             "dwellkit_pictures_and_paintings"}}};
};

TEST_F(Pictures, PaintingsFollowTheirDyePatterns) {
    const std::string canvas = "dwellkit:blank_canvas";
    const struct {
        Grid grid;
        const char* output;  // "" : nothing
    } cases[] = {
        // Three blue over three green: the eighth.
        {{{"dye:blue", "dye:blue", "dye:blue"},
          {"dye:green", "dye:green", "dye:green"},
          {"", canvas, ""}},
         "dwellkit:painting_8"},
        // Rows upside down are no painting.
        {{{"dye:green", "dye:green", "dye:green"},
          {"dye:blue", "dye:blue", "dye:blue"},
          {"", canvas, ""}},
         ""},
        // Six different dyes, each cell in its place: the fourteenth; mirrored, nothing.
        {{{"dye:red", "dye:yellow", "dye:blue"},
          {"dye:blue", "dye:green", "dye:violet"},
          {"", canvas, ""}},
         "dwellkit:painting_14"},
        {{{"dye:blue", "dye:yellow", "dye:red"},
          {"dye:violet", "dye:green", "dye:blue"},
          {"", canvas, ""}},
         ""},
        // Without the canvas, nothing.
        {{{"dye:blue", "dye:blue", "dye:blue"}, {"dye:green", "dye:green", "dye:green"}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        // A grid that matches no recipe gives an item with an empty name, which is what the ""
        // cases compare with. The mirrored fourteenth shows that a shaped recipe does not match
        // its mirror image.
        EXPECT_EQ(g.craft(c.grid).item.name(), c.output);
    }
}

TEST_F(Pictures, CanvasAndFrames) {
    // The recipes ask for group:stick; crafting with default:stick shows that a member of the
    // group fills that place.
    const std::string st = "default:stick";
    EXPECT_EQ(g.craft({{"", st, ""}, {st, "wool:white", st}, {"", st, ""}}).item.name(),
              "dwellkit:blank_canvas");
    EXPECT_EQ(g.craft({{"dye:green", "dye:blue"}, {"dwellkit:blank_canvas", st}}).item.name(),
              "dwellkit:picture_frame2");
    const Registry& reg = g.server().registry();
    EXPECT_EQ(reg.find_item("dwellkit:picture_frame1")->description, "Picture Frame 1");
    // The last painting is looked up to show that numbering runs from 1 up to 20 and not from 0.
    EXPECT_EQ(reg.find_item("dwellkit:painting_20")->description, "Decorative painting #20");
    EXPECT_FALSE(reg.find_node("dwellkit:painting_20")->walkable);
}

}  // namespace
}  // namespace tessera
