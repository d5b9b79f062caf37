// The beds, nightstands, their recipes and the conversion of the older per-colour beds.
#include "mods/dwellkit_modpack/dwellkit_bedroom/dwellkit_bedroom.h"

#include <string>
#include <utility>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/definitions.h"
#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/env/env.h"
#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/player.h"
#include "engine/server/server.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/default/sounds.h"
#include "mods/dwellkit_modpack/dwellkit_common/dwellkit.h"
#include "mods/palettor/palettor.h"
#include "mods/screwdriver/screwdriver.h"

namespace tessera::dwellkit_bedroom {

namespace {

using dwellkit_common::FurnitureDef;

// Spellings must match the stored node names exactly, including "darkgrey" without an underscore
// next to "dark_green" with one. With three forms they make 45 old names, and both the lookup and
// the load action walk these tables, so the two cannot drift apart.
const char* const OLD_COLOURS[] = {"black",  "brown", "blue",    "cyan",   "darkgrey",
                                   "dark_green", "green", "grey", "magenta", "orange",
                                   "pink",   "red",   "violet",  "white",  "yellow"};
// Each form is also the ending of the current node name, as in "dwellkit:bed_kingsize", so an
// entry here needs a registered bed to match.
const char* const OLD_FORMS[] = {"regular", "extended", "kingsize"};

NodeBox fixed(std::vector<Box> boxes) {
    NodeBox nb;
    nb.type = "fixed";
    nb.fixed = std::move(boxes);
    return nb;
}

bool sneaking(const ObjectRef& player) {
    // The player check comes first, so controls are never read from something that is not a
    // player.
    return player.is_player() && player.get_player_control().sneak;
}

}  // namespace

void DwellkitBedroom::load() {
    register_beds();
    register_nightstands();
    register_recipes();
    register_conversion();
}

void DwellkitBedroom::register_beds() {
    dwellkit_common::Dwellkit& dk = game().get<dwellkit_common::Dwellkit>();
    palettor::Palettor& pal = game().get<palettor::Palettor>();
    // Fills in what the three beds share; description, placing and digging behaviour are added by
    // the caller afterwards.
    const auto bed = [&dk, &pal](const char* model, std::vector<Box> boxes) {
        FurnitureDef d;
        d.mesh = model;
        Tile blanket("dwellkit_bed_blanket.png");
        blanket.color = "#ffffff";  // takes the palette colour
        d.tiles = {dk.plain_wood, blanket, Tile("dwellkit_bed_sheet.png"),
                   Tile("dwellkit_bed_underside.png")};
        // param2 holds two things: the low three bits are the wall side and the upper five the
        // colour, so colours advance in steps of 8.
        d.paramtype2 = "colorwallmounted";
        d.palette = "palettor_palette_colorwallmounted.png";
        d.groups = {{"snappy", 3}, {"plt_param2_colorable", 1}};
        d.sounds = default_::node_sound_wood_defaults();
        // The boxes are copied here and moved on the next line. Swapping the order of copy and
        // move would leave the selection box empty.
        d.selection_box = fixed(boxes);
        d.collision_box = fixed(std::move(boxes));
        d.on_dig = [&pal](Pos p, const Node& n, const ObjectRef& digger) {
            return pal.on_dig(p, n, digger);
        };
        d.on_rotate = &screwdriver::Screwdriver::disallow;
        return d;
    };
    // For a bed on a wall side: its own cell and the headboard cell beyond it.
    const std::vector<Box> long_boxes = {{-0.5, -0.5, -0.5, 0.5, 0.0625, 1.5},
                                         {-0.5, -0.5, 1.4375, 0.5, 0.5, 1.5}};
    // Reaches to 1.5 in both x and z, so a king-sized bed covers two by two cells. The second box
    // is the headboard, 0.0625 thick and rising to 0.5.
    const std::vector<Box> wide_boxes = {{-0.5, -0.5, -0.5, 1.5, 0.0625, 1.5},
                                         {-0.5, -0.5, 1.4375, 1.5, 0.5, 1.5}};

    FurnitureDef regular = bed("dwellkit_bed_regular.obj", long_boxes);
    regular.description = S("Bed");
    regular.after_place_node = [&dk, &pal](Pos pos, const ObjectRef& placer, ItemStack& stack,
                                           const PointedThing& pt) {
        // Rotation is settled before the expansion, which then meets the bed with its final wall
        // side. Placing while sneaking stops after this step and leaves a single regular bed.
        pal.fix_rotation(pos, placer, stack, pt);
        if (sneaking(placer)) return false;
        return dk.bed_expansion(pos, placer, stack, pt, false);
    };
    regular.on_rightclick = [&dk](Pos pos, const Node&, const ObjectRef& clicker, ItemStack stack,
                                  const PointedThing& pt) -> std::optional<ItemStack> {
        // Only another regular bed in the hand triggers an expansion, and here the last argument
        // is true where placement passes false. The handler works on its own copy of the stack, so
        // it returns that copy after the call.
        if (stack.name() != "dwellkit:bed_regular") return std::nullopt;
        dk.bed_expansion(pos, clicker, stack, pt, true);
        return stack;
    };
    regular.after_dig_node = [&dk](Pos pos, const Node&, const NodeMeta&, const ObjectRef&) {
        dk.unextend_bed(pos);
    };
    dk.register_("bed_regular", regular);

    FurnitureDef extended = bed("dwellkit_bed_extended.obj", long_boxes);
    // The extended form is a state of the regular bed, so it gives the regular item back and
    // reuses the same after-dig step.
    extended.drop = DropSpec::item("dwellkit:bed_regular");
    extended.expand = dwellkit_common::Expand{.forward = "air"};
    extended.after_dig_node = regular.after_dig_node;
    dk.register_("bed_extended", extended);

    FurnitureDef king = bed("dwellkit_bed_kingsize.obj", wide_boxes);
    king.description = S("Bed (king sized)");
    king.after_place_node = [&pal](Pos pos, const ObjectRef& placer, ItemStack& stack,
                                   const PointedThing& pt) {
        return pal.fix_rotation(pos, placer, stack, pt);
    };
    // The old node is passed on because the cell no longer holds the bed by now, and its param2 is
    // needed to recognise the colour.
    king.after_dig_node = [this](Pos, const Node& oldnode, const NodeMeta&,
                                 const ObjectRef& digger) { split_kingsize(oldnode, digger); };
    dk.register_("bed_kingsize", king);
}

// Digging a king-sized bed while sneaking trades the item just received for two regular beds. It
// relies on the dug bed already being in the digger's inventory; if no matching stack is found,
// nothing changes.
void DwellkitBedroom::split_kingsize(const Node& oldnode, const ObjectRef& digger) {
    if (!sneaking(digger)) return;
    Inventory* inv = digger.get_inventory();
    // Room for both beds is checked before anything is taken, so a full inventory keeps its
    // king-sized bed instead of losing it.
    if (!inv || !inv->room_for_item("main", ItemStack("dwellkit:bed_regular", 2))) return;
    // The dug bed's own stack: same colour, which the dig wrote into the stack's metadata.
    ItemStack own("dwellkit:bed_kingsize");
    // Clears the three wall-side bits and keeps the colour: 43 (side 3) becomes 40. Colour 0
    // writes no metadata below, because an uncoloured stack has none and the comparison has to
    // match exactly.
    const int colour = oldnode.param2 & 0xf8;
    if (colour != 0) own.meta().set_int("palette_index", colour);
    std::vector<ItemStack> main = inv->get_list("main");
    // Walks from the last slot to the first. The test comes before the decrement, so the unsigned
    // index never wraps inside the body and an empty list ends at once.
    for (size_t i = main.size(); i-- > 0;) {
        ItemStack& slot = main[i];
        // Comparing metadata as well as name keeps a king-sized bed of another colour from being
        // used up.
        if (slot.name() != own.name() || slot.meta() != own.meta()) continue;
        slot.take_item(1);
        // `slot` belongs to a copy of the list, so the reduced stack must be written back.
        inv->set_stack("main", i, slot);
        inv->add_item("main", ItemStack("dwellkit:bed_regular", 2));
        return;
    }
}

void DwellkitBedroom::register_nightstands() {
    dwellkit_common::Dwellkit& dk = game().get<dwellkit_common::Dwellkit>();
    const struct {
        const char* wood;
        Tile tile;
    } woods[] = {{"oak", dk.plain_wood}, {"mahogany", dk.mahogany_wood}};
    for (const auto& w : woods) {
        const std::string word = w.wood;
        for (const bool two : {false, true}) {
            FurnitureDef d;
            // The wood word is translated for the description, while the untranslated word builds
            // the node name further down, so names do not depend on the language.
            d.description = two ? S("Nightstand with Two Drawers (@1)", {S(w.wood)})
                                : S("Nightstand with One Drawer (@1)", {S(w.wood)});
            d.tiles = {w.tile};
            d.groups = {{"snappy", 3}};
            d.sounds = default_::node_sound_wood_defaults();
            // The body stops at z = -0.4375, and each drawer front fills the remaining 0.0625 out
            // to -0.5. With one drawer only the upper front is added and the lower half stays
            // flush.
            std::vector<Box> boxes = {{-0.5, -0.5, -0.4375, 0.5, 0.5, 0.5}};
            if (two) {
                boxes.push_back({-0.4375, 0.0625, -0.5, 0.4375, 0.4375, -0.4375});
                boxes.push_back({-0.4375, -0.4375, -0.5, 0.4375, -0.0625, -0.4375});
            } else {
                boxes.push_back({-0.4375, 0.0625, -0.5, 0.4375, 0.4375, -0.4375});
            }
            d.node_box = fixed(std::move(boxes));
            d.selection_box = fixed({{-0.5, -0.5, -0.5, 0.5, 0.5, 0.5}});
            d.inventory =
                dwellkit_common::InventoryDef{.size = two ? 16 : 8, .lockable = true};
            d.infotext = two ? S("Two-drawer Nightstand") : S("One-drawer Nightstand");
            // Yields names such as "dwellkit:nightstand_oak_two_drawers", which the recipes spell
            // out again; a change here must be made there too.
            dk.register_("nightstand_" + word + (two ? "_two_drawers" : "_one_drawer"), d);
        }
    }
}

void DwellkitBedroom::register_recipes() {
    Crafting& c = server().crafting();
    palettor::Palettor& pal = game().get<palettor::Palettor>();
    const std::string drawer = "dwellkit:drawer_small", w = "group:wood", st = "group:stick";
    const std::string one = "dwellkit:nightstand_oak_one_drawer";
    const std::string two = "dwellkit:nightstand_oak_two_drawers";
    // Rows run from top to bottom, so this is a drawer above wood. The two-drawer stand can be
    // built in one go or by putting a drawer under a finished one-drawer stand.
    c.register_shaped(one, {{drawer}, {w}});
    c.register_shaped(two, {{drawer}, {drawer}, {w}});
    c.register_shaped(two, {{one}, {drawer}});
    c.register_shapeless("dwellkit:nightstand_mahogany_one_drawer", {one, "dye:brown"});
    c.register_shapeless("dwellkit:nightstand_mahogany_two_drawers", {two, "dye:brown"});
    for (const char* wood : {"oak", "mahogany"})
        for (const char* drawers : {"one_drawer", "two_drawers"})
            c.register_fuel(std::string("dwellkit:nightstand_") + wood + "_" + drawers, 30);

    const std::string wool = "wool:white", regular = "dwellkit:bed_regular";
    const std::string king = "dwellkit:bed_kingsize";
    c.register_shaped(regular, {{st, "", st}, {wool, wool, wool}, {w, "", w}});
    // The counterpart of split_kingsize, which turns one king-sized bed back into two regular
    // ones.
    c.register_shaped(king, {{regular, regular}});
    pal.register_color_craft({.output = regular,
                              .palette = "wallmounted",
                              .neutral_node = regular,
                              .recipe = {"NEUTRAL_NODE", "MAIN_DYE"}});
    pal.register_color_craft({.output = king,
                              .palette = "wallmounted",
                              .neutral_node = king,
                              .recipe = {"NEUTRAL_NODE", "MAIN_DYE"}});
    // Joins two regular beds and dyes them in one step, giving the same coloured king-sized bed as
    // the recipe above does from a finished one.
    pal.register_color_craft({.output = king,
                              .palette = "wallmounted",
                              .neutral_node = regular,
                              .recipe = {"NEUTRAL_NODE", "NEUTRAL_NODE", "MAIN_DYE"}});
}

// Builds each possible old name and compares it whole instead of cutting at underscores, because
// "dark_green" contains one. "dwellkit:bed_darkgrey_extended" gives "dwellkit:bed_extended" with
// "dark_grey". A current name such as "dwellkit:bed_regular" has no colour part and gives nothing.
std::optional<BedConversion> DwellkitBedroom::bed_conversion(const std::string& old_name) {
    for (const char* colour : OLD_COLOURS)
        for (const char* form : OLD_FORMS) {
            if (old_name != std::string("dwellkit:bed_") + colour + "_" + form) continue;
            const std::string c = colour;
            return BedConversion{std::string("dwellkit:bed_") + form,
                                 c == "darkgrey" ? "dark_grey" : c};
        }
    return std::nullopt;
}

int DwellkitBedroom::wall_side_of_old_facing(int param2) {
    // Only the low five bits count as facing, so 35 is read as 3 and gives side 5. Any facing
    // above 3 falls back to side 3, the same as facing 0.
    switch (param2 % 32) {
        case 0: return 3;
        case 1: return 4;
        case 2: return 2;
        case 3: return 5;
        default: return 3;
    }
}

void DwellkitBedroom::convert_bed(Pos pos, const Node& old) {
    const std::optional<BedConversion> c = bed_conversion(old.name);
    if (!c) return;
    const std::string dye = "palettor:" + c->colour;
    const std::optional<palettor::PaletteIndex> index =
        game().get<palettor::Palettor>().getpaletteidx(dye, "wallmounted");
    // The sum works because a colour index leaves the low three bits free for the side: index 40
    // with old facing 1 gives 40 + 4 = 44. A dye missing from the palette falls back to index 0
    // and still keeps its side.
    const int byte = (index ? index->index : 0) + wall_side_of_old_facing(old.param2);
    World& w = server().world();
    // The node is set before the dye is written, because set_node starts the cell with fresh
    // metadata and would wipe a mark made earlier.
    w.set_node(pos, Node{c->kind, 0, uint8_t(byte)});
    w.get_meta(pos).set_string("dye", dye);
}

void DwellkitBedroom::register_conversion() {
    LoadAction lbm;
    lbm.name = "dwellkit:convert_beds";
    lbm.label = "give the older per-colour beds their palette colour";
    for (const char* colour : OLD_COLOURS)
        for (const char* form : OLD_FORMS)
            lbm.nodenames.push_back(std::string("dwellkit:bed_") + colour + "_" + form);
    // The elapsed time is ignored, since the result depends only on the old name and param2.
    // `this` is captured, so the package must live as long as the registered action.
    lbm.action = [this](Pos pos, const Node& node, double) { convert_bed(pos, node); };
    server().env().register_lbm(std::move(lbm));
}

}  // namespace tessera::dwellkit_bedroom
