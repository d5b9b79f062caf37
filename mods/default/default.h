#pragma once
// The base package `default`: the table every other package of the game stands on. Its
// fields are spread over the topic headers below (one per file of the package); this class
// gathers them, so that `default.can_interact_with_node` reads `def.can_interact_with_node`.
#include <string>
#include <string_view>

#include "engine/core/translate.h"
#include "engine/host/package.h"
#include "mods/default/sounds.h"
#include "mods/default/world_rules.h"
#include "mods/default/fences.h"
#include "mods/default/leafdecay.h"
#include "mods/default/access.h"
#include "mods/default/trees.h"
#include "mods/default/terrain.h"
#include "mods/default/tree_nodes.h"
#include "mods/default/ores.h"
#include "mods/default/plants.h"
#include "mods/default/liquids.h"
#include "mods/default/bookshelf_signs.h"
#include "mods/default/misc_nodes.h"
#include "mods/default/leafdecay_sets.h"
#include "mods/default/chests.h"
#include "mods/default/furnace.h"
#include "mods/default/torch.h"
#include "mods/default/tools.h"
#include "mods/default/item_entity.h"
#include "mods/default/craftitems.h"
#include "mods/default/crafting.h"
#include "mods/default/mapgen.h"
#include "mods/default/legacy.h"
#include "mods/default/shop.h"

namespace tessera {
class Server;
}

namespace tessera::default_ {

class Default : public Package,
                public WorldRules,
                public Fences,
                public LeafDecay,
                public Access,
                public Trees,
                public TerrainNodes,
                public TreeNodes,
                public OreNodes,
                public PlantNodes,
                public LiquidNodes,
                public BookshelfSigns,
                public MiscNodes,
                public LeafdecaySets,
                public Chests,
                public Furnace,
                public Torches,
                public Tools,
                public ItemEntity,
                public CraftItems,
                public CraftingRecipes,
                public TerrainSets,
                public Legacy {
public:
    explicit Default(Game& game);
    void load() override;


    // The highest light level a block kind may give off.
    static constexpr int LIGHT_MAX = 14;
    // Every file of the package translates its player-facing texts through this.
    Translator get_translator{"default"};

    // Eight 1x1 "gui_hb_bg.png" images at (x + i, y), i = 0..7.
    std::string get_hotbar_bg(double x, double y) const;
    // The plain survival inventory screen, for packages that want it.
    std::string gui_survival_form;
};

// --- the framed screen: the elements every screen of the game repeats ----------------------

// Background images by kind of screen.
inline constexpr std::string_view FORMBG_SURVIVAL = "gui_formbg.png";
inline constexpr std::string_view FORMBG_CRAFTING = "gui_formbg_classic.png";
inline constexpr std::string_view FORMBG_CREATIVE = "gui_formbg_creative.png";  // also chests
inline constexpr std::string_view FORMBG_FURNACE = "gui_formbg_furnace.png";
inline constexpr std::string_view FORMBG_SHELF = "gui_formbg_shelf.png";
inline constexpr std::string_view FORMBG_TRASHCAN = "gui_formbg_trashcan.png";
inline constexpr std::string_view FORMBG_TRADER = "gui_formbg_trader.png";
inline constexpr std::string_view FORMBG_STAND = "gui_formbg_stand.png";
inline constexpr std::string_view FORMBG_GUIDE = "gui_formbg_guide.png";

// The full-window background colour alone.
std::string frame_bgcolor();
// The full-window background colour, the slot colours and the background image fitted to the
// screen area: what every screen writes after its size.
std::string frame_style(std::string_view background_image);
// The slot and tooltip colours alone.
std::string frame_slot_colours();
// size, then frame_style.
std::string frame_head(double width, double height, std::string_view background_image);
// The close button: image button "btn_x.png" named "quit" at the top right.
std::string frame_close_button(double width);
// The player's main list: three rows of eight (slots 6 to 29) at `storage`, the row of
// slots 1 to 5 at `hotbar`.
std::string player_main_rows(double storage_x, double storage_y, double hotbar_x,
                             double hotbar_y);

}  // namespace tessera::default_
