/*
 * Loads the package in a fixed sequence and builds the screen fragments its screens share.
 * `Default::load` declares the settings, hooks player joins and composes the survival inventory,
 * then hands the one `Default` object to the loaders in `kFiles`, which fill its fields and
 * register content. The frame functions keep no state: they return pieces of a screen description
 * that a caller joins, size first.
 */
#include "mods/default/default.h"

#include "engine/core/setting_table.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/player.h"
#include "engine/server/callbacks.h"
#include "engine/server/server.h"
#include "engine/ui/screen.h"
#include "engine/host/game.h"
#include "mods/default/loaders.h"

namespace tessera::default_ {

namespace {

// The package's files in load order. Each file's helpers exist before the files that use them:
// `functions` before any block kind with a sound table, fence or leaf decay; `trees` before
// the saplings of `nodes`; `mapgen` after every block kind it names; `legacy` after `nodes`
// and `chests`; `shop` last, once every item its packs name from this package exists.
void load_functions(Default& d) {
    load_world_rules(d);
    load_fences(d);
    load_leafdecay(d);
    load_access(d);
}

void load_nodes(Default& d) {
    load_terrain_nodes(d);
    load_tree_nodes(d);
    load_ore_nodes(d);
    load_plant_nodes(d);
    load_liquid_nodes(d);
    load_bookshelf_signs(d);
    load_misc_nodes(d);
    load_leafdecay_sets(d);
}

// The loader is a plain function pointer, so the table can be constexpr; whatever a loader needs
// reaches it through the `Default&`.
struct PackageFile {
    const char* name;
    void (*load)(Default&);
};

constexpr PackageFile kFiles[] = {
    {"functions", load_functions},
    {"trees", load_trees},
    {"nodes", load_nodes},
    {"chests", load_chests},
    {"furnace", load_furnace},
    {"torch", load_torch},
    {"tools", load_tools},
    {"item_entity", load_item_entity},
    {"craftitems", load_craftitems},
    {"crafting", load_crafting},
    {"mapgen", load_mapgen},
    {"aliases", load_aliases},
    {"legacy", load_legacy},
    {"shop", load_shop},
};

}  // namespace

Default::Default(Game& game) : Package(game) {}

std::string Default::get_hotbar_bg(double x, double y) const {
    std::string out;
    for (int i = 0; i < 8; ++i) {
        out += "image[" + screen_xy(x + i, y) + ";1,1;gui_hb_bg.png]";
    }
    return out;
}

std::string frame_slot_colours() { return "listcolors[#00000069;#5A5A5A;#141318;#30434C;#FFF]"; }

std::string frame_bgcolor() { return "bgcolor[#080808BB;true]"; }

// The image name goes in as it is, so it must not contain ";" or "]", which would end the element
// early.
std::string frame_style(std::string_view background_image) {
    std::string out = frame_bgcolor() + frame_slot_colours();
    out += "background[0,0;1,1;";
    out += background_image;
    out += ";true]";
    return out;
}

std::string frame_head(double width, double height, std::string_view background_image) {
    return "size[" + screen_xy(width, height) + "]" + frame_style(background_image);
}

// The button is 1.2 wide, so subtracting 1.2 puts its right edge on the screen's edge: width 10
// gives x = 8.8.
std::string frame_close_button(double width) {
    return "image_button_exit[" + screen_xy(width - 1.2, 0) + ";1.2,1.2;btn_x.png;quit;]";
}

std::string player_main_rows(double storage_x, double storage_y, double hotbar_x,
                             double hotbar_y) {
    // Two views of one list. The hotbar shows indices 0 to 4, and the trailing 5 makes the 8 by 3
    // storage grid start right after them, at indices 5 to 28, so no slot appears twice.
    return "list[current_player;main;" + screen_xy(hotbar_x, hotbar_y) + ";5,1;]" +
           "list[current_player;main;" + screen_xy(storage_x, storage_y) + ";8,3;5]";
}

void Default::load() {
    Server& s = server();
    // key, type, default, min, max, help
    s.setting_table().declare("default", {
        {"enable_lavacooling", SettingType::Bool, "true", 0, 0,
         "lava beside water cools to stone or obsidian"},
        {"enable_fence_tall", SettingType::Bool, "false", 0, 0,
         "fences and rails stand one and a half blocks tall, so that nothing jumps over"},
    });
    s.callbacks().register_on_joinplayer([](const ObjectRef& player, std::optional<int64_t>) {
        if (Player* p = player.player()) {
            p->set_hotbar_image("gui_hotbar.png");
            p->set_hotbar_selected_image("gui_hotbar_selected.png");
        }
    });

    // The hotbar and its background images share the origin (0, 4.25) and must move together.
    // Storage starts at 5.5 and is 3 rows high, ending exactly at the screen height of 8.5.
    gui_survival_form = frame_head(10, 8.5, FORMBG_SURVIVAL) +
                        player_main_rows(0, 5.5, 0, 4.25) +
                        "list[current_player;craft;1.75,0.5;3,3;]"
                        "list[current_player;craftpreview;5.75,1.5;1,1;]"
                        "image[4.75,1.5;1,1;gui_furnace_arrow_bg.png^[transformR270]"
                        "listring[current_player;main]"
                        "listring[current_player;craft]" +
                        frame_close_button(10) + get_hotbar_bg(0, 4.25);

    for (const PackageFile& file : kFiles) file.load(*this);
}

}  // namespace tessera::default_
