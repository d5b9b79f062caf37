// The waterlily: placed on a still water surface, facing a random way.
#include "engine/content/registry.h"
#include "engine/core/random.h"
#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/ui/chat.h"
#include "engine/world/world.h"
#include "mods/default/sounds.h"
#include "mods/flowers/flowers.h"
#include "mods/flowers/loaders.h"

namespace tessera::flowers {

namespace {

std::optional<ItemStack> place_waterlily(Server& s, ItemStack stack, const ObjectRef& placer,
                                         const PointedThing& pt) {
    if (pt.type != PointedThing::Type::Node) return stack;
    World& w = s.world();
    const Node pointed = w.get_node(pt.under);
    const NodeDef& pointed_def = w.def_at(pt.under);
    // The pointed block's own click wins even while sneaking, so a chest by the pond opens.
    if (pointed_def.on_rightclick)
        return pointed_def.on_rightclick(pt.under, pointed, placer, std::move(stack), pt);
    if (pointed_def.liquidtype != LiquidType::Source || pointed_def.group("water") <= 0)
        return stack;
    // Only into a free cell: whatever else stands in front of the water (a chest with its
    // contents, say) stays.
    const NodeDef& target_def = w.def_at(pt.above);
    if (w.get_node(pt.above).name != "air" && !target_def.buildable_to) return stack;
    const std::string name = placer.get_player_name();
    Routines& r = s.routines();
    if (r.is_protected(pt.above, name)) {
        s.chat().send_player(name, "Node is protected");
        r.record_protection_violation(pt.above, name);
        return stack;
    }
    const bool waving = pointed_def.waving == 3;
    w.set_node(pt.above, Node{waving ? "flowers:waterlily_waving" : "flowers:waterlily", 0,
                              static_cast<uint8_t>(s.random().next(0, 3))});
    if (!r.is_creative_enabled(name)) stack.take_item(1);
    return stack;
}

}  // namespace

void register_waterlily(Flowers& f) {
    Server& s = f.game().server();
    NodeDef def;
    def.name = "flowers:waterlily";
    def.description = f.S("Waterlily");
    def.drawtype = "nodebox";
    def.paramtype = "light";
    def.paramtype2 = "facedir";
    def.tiles = {"flowers_waterlily.png", "flowers_waterlily_bottom.png"};
    def.inventory_image = "flowers_waterlily.png";
    def.wield_image = "flowers_waterlily.png";
    def.liquids_pointable = true;
    def.walkable = false;
    def.buildable_to = true;
    def.floodable = true;
    def.node_placement_prediction = "";
    def.groups = {{"snappy", 3}, {"flower", 1}, {"flammable", 1}, {"color_dark_green", 1}};
    def.sounds = default_::node_sound_leaves_defaults();
    def.node_box.type = "fixed";
    def.node_box.fixed = {{-0.5, -31 / 64.0, -0.5, 0.5, -15 / 32.0, 0.5}};
    def.selection_box.type = "fixed";
    def.selection_box.fixed = {{-7 / 16.0, -0.5, -7 / 16.0, 7 / 16.0, -15 / 32.0, 7 / 16.0}};
    def.on_place = [&s](ItemStack stack, const ObjectRef& placer, const PointedThing& pt) {
        return place_waterlily(s, std::move(stack), placer, pt);
    };

    NodeDef waving = def;
    waving.name = "flowers:waterlily_waving";
    waving.waving = 3;
    waving.drop = DropSpec::item("flowers:waterlily");
    waving.groups["not_in_creative_inventory"] = 1;
    s.registry().register_node(std::move(def));
    s.registry().register_node(std::move(waving));
}

}  // namespace tessera::flowers
