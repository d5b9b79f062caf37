/*
 * Registers the blank canvas, the picture frames and the paintings, together with the recipes that
 * make them. The canvas is a craft item, while frames and paintings are nodes built as furniture
 * definitions and handed to the shared Dwellkit package, which registers them under the dwellkit
 * prefix. A number ties each picture's node name, description, image and recipe together. The
 * paintings' recipes come from the dye table, so changing a row there changes how that painting is
 * crafted.
 */
#include "mods/dwellkit_modpack/dwellkit_pictures_and_paintings/dwellkit_pictures_and_paintings.h"

#include <string>
#include <utility>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/definitions.h"
#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "mods/default/sounds.h"
#include "mods/dwellkit_modpack/dwellkit_common/dwellkit.h"

namespace tessera::dwellkit_pictures_and_paintings {

// clang-format off
//                  top row                              middle row
const std::array<PaintingPattern, PAINTINGS> painting_patterns{{
    /*  1 */ {"brown", "red",        "brown",       "dark_green", "red",       "green"},
    /*  2 */ {"green", "yellow",     "green",       "green",      "yellow",    "green"},
    /*  3 */ {"green", "pink",       "green",       "brown",      "pink",      "brown"},
    /*  4 */ {"black", "orange",     "grey",        "dark_green", "orange",    "orange"},
    /*  5 */ {"blue",  "orange",     "yellow",      "green",      "red",       "brown"},
    /*  6 */ {"green", "red",        "orange",      "orange",     "yellow",    "green"},
    /*  7 */ {"blue",  "dark_green", "dark_green",  "green",      "grey",      "green"},
    /*  8 */ {"blue",  "blue",       "blue",        "green",      "green",     "green"},
    /*  9 */ {"blue",  "blue",       "dark_green",  "green",      "grey",      "dark_green"},
    /* 10 */ {"green", "white",      "green",       "dark_green", "white",     "dark_green"},
    /* 11 */ {"blue",  "white",      "blue",        "blue",       "grey",      "dark_green"},
    /* 12 */ {"green", "green",      "green",       "grey",       "grey",      "green"},
    /* 13 */ {"blue",  "blue",       "grey",        "dark_green", "white",     "white"},
    /* 14 */ {"red",   "yellow",     "blue",        "blue",       "green",     "violet"},
    /* 15 */ {"blue",  "yellow",     "blue",        "black",      "black",     "black"},
    /* 16 */ {"red",   "orange",     "blue",        "black",      "dark_grey", "grey"},
    /* 17 */ {"orange","yellow",     "orange",      "black",      "black",     "black"},
    /* 18 */ {"grey",  "dark_green", "grey",        "white",      "white",     "white"},
    /* 19 */ {"white", "brown",      "green",       "green",      "brown",     "brown"},
    /* 20 */ {"blue",  "blue",       "blue",        "red",        "brown",     "grey"},
}};
// clang-format on

void DwellkitPicturesAndPaintings::load() {
    // The name is registered with a leading colon, while recipes refer to the item as
    // dwellkit:blank_canvas. Frames and paintings alike use it as an ingredient.
    ItemDef canvas;
    canvas.name = ":dwellkit:blank_canvas";
    canvas.description = S("Blank Canvas");
    canvas.inventory_image = "dwellkit_blank_canvas.png";
    server().registry().register_craftitem(std::move(canvas));
    register_frames();
    register_paintings();
}

// Builds both frames from one small table holding the number and the two dyes. Mesh, box and
// sounds are shared; the front image and the recipe differ.
void DwellkitPicturesAndPaintings::register_frames() {
    dwellkit_common::Dwellkit& dk = game().get<dwellkit_common::Dwellkit>();
    Crafting& c = server().crafting();
    // frame   its picture's dyes
    const struct {
        const char* number;
        const char* dye_left;
        const char* dye_right;
    } frames[] = {{"1", "dye:brown", "dye:green"}, {"2", "dye:green", "dye:blue"}};
    for (const auto& f : frames) {
        const std::string n = f.number;
        dwellkit_common::FurnitureDef d;
        d.description = S("Picture Frame @1", {n});
        d.mesh = "dwellkit_picture_frame.obj";
        d.tiles = {Tile("dwellkit_picture_frame_image" + n + ".png"), dk.lux_wood,
                   Tile("dwellkit_picture_frame_back.png")};
        // The box stands on the floor of the cell and covers only the small frame: 0.36 wide, 0.42
        // high and 0.26 deep.
        d.selection_box =
            dwellkit_common::NodeboxMakers::fixed_shape({{-0.18, -0.5, -0.08, 0.18, -0.08, 0.18}});
        d.walkable = false;
        d.groups = {{"snappy", 3}};
        d.sounds = default_::node_sound_glass_defaults();
        dk.register_("picture_frame" + n, d);
        // A two by two grid with the dyes above, the canvas below left and a stick below right.
        // For frame 2 that is green and blue over canvas and stick.
        c.register_shaped("dwellkit:picture_frame" + n,
                          {{f.dye_left, f.dye_right}, {"dwellkit:blank_canvas", "group:stick"}});
    }
    // Four sticks form a cross around one white wool, with the corners left empty.
    const std::string st = "group:stick";
    c.register_shaped("dwellkit:blank_canvas",
                      {{"", st, ""}, {st, "wool:white", st}, {"", st, ""}});
}

// Makes one node and one recipe per row of painting_patterns. The loop index counts from 0 and the
// names from 1, so index 7 becomes painting_8 with the image dwellkit_painting8.png.
void DwellkitPicturesAndPaintings::register_paintings() {
    dwellkit_common::Dwellkit& dk = game().get<dwellkit_common::Dwellkit>();
    Crafting& c = server().crafting();
    for (int i = 0; i < PAINTINGS; ++i) {
        const std::string n = std::to_string(i + 1);
        dwellkit_common::FurnitureDef d;
        d.description = S("Decorative painting #@1", {n});
        d.mesh = "dwellkit_painting.obj";
        d.tiles = {Tile("default_wood.png"), Tile("dwellkit_blank_canvas.png"),
                   Tile("dwellkit_painting" + n + ".png")};
        // A board one sixteenth deep against the back face.
        d.selection_box =
            dwellkit_common::NodeboxMakers::fixed_shape({{-0.5, -0.5, 0.4375, 0.5, 0.5, 0.5}});
        d.walkable = false;
        d.groups = {{"snappy", 3}};
        d.sounds = default_::node_sound_wood_defaults();
        // The node name has an underscore before the number, unlike the frames' names and the
        // image files. The recipe output below must spell it the same way.
        dk.register_("painting_" + n, d);

        // No two rows of the table are equal, which lets the dyes alone decide the painting. Rows
        // 8 and 20 share a top row of three blues and are told apart by the middle row, so a new
        // pattern has to differ in at least one cell.
        const PaintingPattern& p = painting_patterns[size_t(i)];
        std::vector<std::vector<std::string>> grid(3);
        // k / 3 picks the grid row: dyes 0 to 2 go to the top and 3 to 5 to the middle. Painting 8
        // thus gets three dye:blue over three dye:green.
        for (size_t k = 0; k < 6; ++k) grid[k / 3].push_back(std::string("dye:") + p[k]);
        // The bottom row is still empty at this point, as k / 3 never reaches 2, so it is assigned
        // whole with the canvas in the centre.
        grid[2] = {"", "dwellkit:blank_canvas", ""};
        c.register_shaped("dwellkit:painting_" + n, grid);
    }
}

}  // namespace tessera::dwellkit_pictures_and_paintings
