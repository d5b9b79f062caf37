// The swing that hangs on ropes from a ceiling, and the empty bucket filling at the well.
#include <optional>
#include <string>

#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/ui/chat.h"
#include "engine/world/world.h"
#include "mods/creative/creative.h"
#include "mods/default/sounds.h"
#include "mods/dwellkit_modpack/dwellkit_common/dwellkit.h"
#include "mods/dwellkit_modpack/dwellkit_exterior/dwellkit_exterior.h"
#include "mods/screwdriver/screwdriver.h"

namespace tessera::dwellkit_exterior {

namespace {

constexpr const char* SWING = "dwellkit:swing";
constexpr const char* ROPE = "dwellkit:swing_rope";
constexpr const char* WELL = "dwellkit:well";
constexpr const char* EMPTY_BUCKET = "bucket:bucket_empty";
constexpr const char* WATER_BUCKET = "bucket:bucket_water";
// Rope cells a swing hangs on at most, and ropes its removal takes at most.
constexpr int MAX_DEPTH = 4, MAX_ROPES = 5;

// Room for a rope: loaded, of a registered kind that can be built over, and not protected for
// the placer. A protected cell only stops the rope; nobody tried to change it.
bool rope_room(Server& s, Pos cell, const std::string& placer) {
    // A cell that is not loaded comes back empty and counts as no room, so a rope never runs into
    // unknown ground. The definition is tested for null before buildable_to is read, and
    // protection is asked last, only for cells that could take a rope.
    const std::optional<Node> n = s.world().get_node_or_nil(cell);
    if (!n || n->name == "ignore") return false;
    const NodeDef* def = s.registry().find_node(n->name);
    return def && def->buildable_to && !s.routines().is_protected(cell, placer);
}

}  // namespace

void DwellkitExterior::register_swing() {
    dwellkit_common::Dwellkit& dk = game().get<dwellkit_common::Dwellkit>();
    const auto fixed = dwellkit_common::NodeboxMakers::fixed_shape;
    const bool rotation_tool = game().has_package("screwdriver");

    dwellkit_common::FurnitureDef swing;
    swing.description = S("Tree's swing");
    swing.tiles = {Tile("dwellkit_swing_top.png"), Tile("dwellkit_swing_top.png"),
                   Tile("dwellkit_swing_sides.png")};
    swing.groups = {{"snappy", 3}, {"oddly_breakable_by_hand", 3}};
    swing.walkable = false;
    swing.sounds = default_::node_sound_wood_defaults();
    // The seat lies high in its cell, from 0.33 to 0.376, and two thin cords lead from it to the
    // cell's top. Their x and z ranges equal those of the rope node below, so the cords meet
    // without a step; change both together.
    swing.node_box = fixed({{-0.3125, 0.33, -0.125, 0.3125, 0.376, 0.1875},
                            {-0.3125, 0.376, 0.025, -0.3, 0.5, 0.0375},
                            {0.3, 0.376, 0.025, 0.3125, 0.5, 0.0375}});
    swing.selection_box = fixed({{-0.3125, 0.33, -0.125, 0.3125, 0.5, 0.1875}});
    // The ropes carry the same facing as the swing. Turning the swing alone would leave its cords
    // out of line with them.
    if (rotation_tool) swing.on_rotate = &screwdriver::Screwdriver::disallow;
    // Both callbacks capture this, so the package has to live as long as the registered
    // definition.
    swing.on_place = [this](ItemStack stack, const ObjectRef& placer, const PointedThing& pt) {
        return std::optional<ItemStack>(hang_swing(std::move(stack), placer, pt));
    };
    swing.after_dig_node = [this](Pos pos, const Node&, const NodeMeta&, const ObjectRef&) {
        take_down_ropes(pos);
    };
    dk.register_("swing", swing);

    dwellkit_common::FurnitureDef rope;
    rope.tiles = {Tile("dwellkit_swing_rope.png")};
    rope.groups = {{"not_in_creative_inventory", 1}};
    rope.walkable = false;
    rope.node_box =
        fixed({{-0.3125, -0.5, 0.025, -0.3, 0.5, 0.0375}, {0.3, -0.5, 0.025, 0.3125, 0.5, 0.0375}});
    // With no selection box a rope cannot be pointed at, so it is not dug by itself; it goes when
    // take_down_ropes runs for the swing beneath it.
    rope.selection_box = dk.nodebox.null;
    dk.register_("swing_rope", rope);
}

ItemStack DwellkitExterior::hang_swing(ItemStack stack, const ObjectRef& placer,
                                       const PointedThing& pt) {
    Server& s = server();
    const std::string name = placer.get_player_name();
    // When the pointed block took the click, the stack it handed back is what the placer holds.
    const std::optional<dwellkit_common::Ceiling> ceiling =
        game().get<dwellkit_common::Dwellkit>().find_ceiling(stack, placer, pt);
    // A pointed face that is no ceiling and a search that gave no result end the same way, with
    // one message and the stack as it now stands.
    if (!ceiling || !ceiling->isceiling) {
        s.chat().send_player(
            name,
            S("You have to point at the bottom side of an overhanging object to place a swing."));
        return stack;
    }
    const Pos top = ceiling->target;
    // The number of cells from the top one down to the swing. It stays at 4 unless the search
    // below meets an obstacle sooner.
    int depth = MAX_DEPTH;
    for (int i = 0; i <= MAX_DEPTH; ++i) {
        // Looks at the cell under the one that step i would fill. With an obstacle three cells
        // below the top, steps 0 and 1 pass and step 2 stops with depth 2: ropes in the top two
        // cells, the swing in the third.
        if (rope_room(s, top - Pos{0, i + 1, 0}, name)) continue;
        // A swing needs a rope cell and a cell of its own. An obstacle directly under the top cell
        // leaves only one, so it is refused before anything is written to the world.
        if (i == 0) {
            s.chat().send_player(name, S("No room under there to hang a swing."));
            return stack;
        }
        depth = i;
        break;
    }
    // A placer that is no longer valid has no look direction, so facing 0 is used.
    const auto facing =
        static_cast<uint8_t>(placer.is_valid() ? dir_to_facedir(placer.get_look_dir()) : 0);
    World& w = s.world();
    // This also puts a rope in the lowest cell, which the next call replaces with the swing. The
    // order matters: the other way round the last rope would overwrite the swing.
    for (int i = 0; i <= depth; ++i) w.set_node(top - Pos{0, i, 0}, Node{ROPE, 0, facing});
    w.set_node(top - Pos{0, depth, 0}, Node{SWING, 0, facing});
    if (!game().get<creative::Creative>().is_enabled_for(name)) stack.take_item(1);
    return stack;
}

void DwellkitExterior::take_down_ropes(Pos swing) {
    World& w = server().world();
    for (int i = 1; i <= MAX_ROPES; ++i) {
        const Pos cell = swing + Pos{0, i, 0};
        // Stops at the first cell that is not a rope, so ropes beyond a block stay. A swing hung
        // by hang_swing has at most four ropes, which is within the limit.
        if (w.get_node(cell).name != ROPE) return;
        w.remove_node(cell);
    }
}

// The well never runs dry. The room is tested before the bucket is taken, and the creative
// query is not asked: the empty bucket is used up there too.
void DwellkitExterior::install_well_bucket() {
    if (!game().has_package("bucket")) return;
    Registry& reg = server().registry();
    const ItemDef* bucket = reg.find_item(EMPTY_BUCKET);
    if (!bucket) return;
    // The former on_use is copied into the closure before the override runs, because the new
    // function takes its place in the same definition and has to call it later.
    reg.override_item(EMPTY_BUCKET, [this, replaced = bucket->on_use](ItemDef& def) {
        def.on_use = [this, replaced](ItemStack stack, const ObjectRef& user,
                                      const PointedThing& pt) -> std::optional<ItemStack> {
            Server& s = server();
            // The type is tested first, since only a pointed node has a cell to look up.
            if (pt.type == PointedThing::Type::Node && s.world().get_node(pt.under).name == WELL) {
                const ItemStack water(WATER_BUCKET);
                Inventory* inv = user.get_inventory();
                // The room is judged with the held stack still in its slot. A last single bucket
                // therefore does not count as a free slot, and with a full list it is refused.
                if (inv && inv->room_for_item("main", water)) {
                    stack.take_item(1);
                    inv->add_item("main", water);
                } else {
                    s.chat().send_player(user.get_player_name(),
                                         S("No room in your inventory to add a filled bucket!"));
                }
                // Full or not, a click on the well ends here and the bucket's former use is not
                // run.
                return stack;
            }
            if (replaced) return replaced(std::move(stack), user, pt);
            return std::nullopt;
        };
    });
}

}  // namespace tessera::dwellkit_exterior
