// The pieces that do something: the beer tap and mug, the soda machine and can, the coffee
// maker's steam and the toaster.
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/content/definitions.h"
#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/env/env.h"
#include "engine/host/game.h"
#include "engine/media/particles.h"
#include "engine/media/sound.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/ui/chat.h"
#include "engine/world/world.h"
#include "mods/default/sounds.h"
#include "mods/dwellkit_modpack/dwellkit_common/dwellkit.h"
#include "mods/dwellkit_modpack/dwellkit_gastronomy/dwellkit_gastronomy.h"
#include "mods/screwdriver/screwdriver.h"

namespace tessera::dwellkit_gastronomy {

namespace {

using dwellkit_common::FurnitureDef;
using dwellkit_common::NodeboxMakers;

// The tap takes this item and a drunk mug gives it back, so both ends of the exchange have to use
// the same name.
constexpr const char* GLASS = "vessels:drinking_glass";
constexpr const char* MUG = "dwellkit:beer_mug";

// facing   front cell (dx, dz)
constexpr std::array<Pos, 4> SODA_FRONT{Pos{0, 0, -1}, Pos{-1, 0, 0}, Pos{0, 0, 1}, Pos{1, 0, 0}};

// facing   steam offset (sx, sz), taken from the cell centre together with 0.35 down
constexpr std::array<std::pair<double, double>, 4> STEAM{
    std::pair{0.15, 0.275}, std::pair{0.275, -0.15}, std::pair{-0.15, -0.275},
    std::pair{-0.275, 0.15}};

// A one-shot sound at a cell, heard within 5 cells.
void play_at(Server& s, Pos pos, const char* name) {
    // The sound is tied to the cell and not to the player who clicked, so others standing near
    // hear it too.
    SoundParams sp;
    sp.pos = Vec3(pos);
    sp.gain = 1.0;
    sp.max_hear_distance = 5;
    s.sounds().play(SimpleSound{.name = name}, sp, true);
}

}  // namespace

std::optional<Pos> DwellkitGastronomy::soda_front(Pos machine, int facing) {
    // The facing is a node's raw param2, which can go past the four upright turns, so it is
    // checked before it indexes the table. The cast that follows therefore never sees a negative
    // number.
    if (facing < 0 || facing > 3) return std::nullopt;
    // A machine at (0, 0, 1) with facing 1 adds (-1, 0, 0) and drops its can at (-1, 0, 1).
    return machine + SODA_FRONT[size_t(facing)];
}

std::optional<Vec3> DwellkitGastronomy::steam_point(Pos maker, int facing) {
    if (facing < 0 || facing > 3) return std::nullopt;
    const auto [sx, sz] = STEAM[size_t(facing)];
    // The table's offset is subtracted, so its signs are the reverse of the direction the steam
    // moves off centre. A maker at (0, 0, 2) with facing 0 gives (-0.15, -0.35, 1.725).
    return Vec3(maker) - Vec3{sx, 0.35, sz};
}

void DwellkitGastronomy::register_beer() {
    dwellkit_common::Dwellkit& dk = game().get<dwellkit_common::Dwellkit>();
    Server& s = server();

    Tile dark("dwellkit_generic_metal.png");
    dark.color = dk.color_black;
    FurnitureDef tap;
    tap.description = S("Beer tap");
    tap.mesh = "dwellkit_beer_tap.obj";
    tap.tiles = {Tile("dwellkit_bright_metal.png"), dark};
    tap.groups = {{"snappy", 3}};
    tap.walkable = false;
    tap.selection_box = NodeboxMakers::fixed_shape({{-0.25, -0.5, -0.4375, 0.25, 0.235, 0}});
    // The callback outlives this call: it holds the package and the server by reference, so both
    // must last as long as the node can be clicked.
    tap.on_rightclick = [this, &s](Pos, const Node&, const ObjectRef& clicker, ItemStack stack,
                                   const PointedThing&) -> std::optional<ItemStack> {
        // Anything but a drinking glass, an empty hand included, ends the click without a message
        // and leaves the hand as it was.
        if (stack.name() != GLASS) return std::nullopt;
        Inventory* inv = clicker.get_inventory();
        const std::string name = clicker.get_player_name();
        // Room is tested while the glass still fills its slot. With a full inventory even a last
        // glass is refused, although its own slot would have come free.
        if (!inv || !inv->room_for_item("main", ItemStack(MUG))) {
            s.chat().send_player(name, S("No room in your inventory to add a beer mug!"));
            return std::nullopt;
        }
        // Taken in creative mode too: the tap is the glass's way to a mug.
        stack.take_item(1);
        // The stack is the handler's own copy, so the glass is gone from the inventory only after
        // this write. It comes before the mug is added: an emptied slot is then open to the mug,
        // and the write cannot land on top of it.
        clicker.set_wielded_item(stack);
        // The result is not read, since the check above already found room for one mug.
        inv->add_item("main", ItemStack(MUG));
        s.chat().send_player(name, S("Ahh, a frosty cold beer - look in your inventory for it!"));
        // The last glass leaves its slot empty, and the mug may have gone into it: what the
        // hand holds now is what the click leaves there.
        return clicker.get_wielded_item();
    };
    dk.register_("beer_tap", tap);

    FurnitureDef mug;
    mug.description = S("Beer mug");
    mug.mesh = "dwellkit_beer_mug.obj";
    mug.tiles = {Tile("dwellkit_beer_mug.png")};
    mug.groups = {{"snappy", 3}, {"oddly_breakable_by_hand", 3}};
    mug.sounds = default_::node_sound_glass_defaults();
    mug.walkable = false;
    mug.selection_box =
        NodeboxMakers::fixed_shape({{-5.0 / 32, -0.5, -9.0 / 32, 7.0 / 32, -2.0 / 16, 1.0 / 32}});
    mug.on_use = [&s](ItemStack stack, const ObjectRef& user,
                      const PointedThing& pt) -> std::optional<ItemStack> {
        // In creative mode the mug is handed back untouched: nothing is eaten and no glass is
        // given.
        if (s.routines().is_creative_enabled(user.get_player_name())) return stack;
        // The second argument is the item given back, here "vessels:drinking_glass 1". The stack
        // is moved only on this path, so the creative return above still has it whole.
        return s.routines().do_item_eat(2, std::string(GLASS) + " 1", std::move(stack), user, pt);
    };
    dk.register_("beer_mug", mug);
}

void DwellkitGastronomy::register_soda() {
    dwellkit_common::Dwellkit& dk = game().get<dwellkit_common::Dwellkit>();
    Server& s = server();

    FurnitureDef machine;
    machine.description = S("Soda vending machine");
    machine.mesh = "dwellkit_soda_machine.obj";
    machine.tiles = {Tile("dwellkit_soda_machine.png")};
    machine.groups = {{"snappy", 3}};
    machine.sounds = default_::node_sound_wood_defaults();
    // The box reaches y = 1.5, a full cell above the machine's own, and the collision box copies
    // it so that the upper half is solid as well.
    machine.selection_box = NodeboxMakers::fixed_shape({{-0.5, -0.5, -0.5, 0.5, 1.5, 0.5}});
    machine.collision_box = machine.selection_box;
    // Placing fails when the cell above is taken. When it is free it stays air, so the upper half
    // is only the model and its boxes.
    machine.expand = dwellkit_common::Expand{.top = "placeholder"};
    machine.on_rotate = &screwdriver::Screwdriver::rotate_simple;
    machine.on_rightclick = [this, &s](Pos pos, const Node& node, const ObjectRef& clicker,
                                       ItemStack, const PointedThing&) -> std::optional<ItemStack> {
        // The machine's turn decides where the can comes out; a turn with no front gives none.
        const std::optional<Pos> front = soda_front(pos, node.param2);
        // This comes before the look at the hand, so a machine with param2 7 neither asks for a
        // diamond nor takes one.
        if (!front) return std::nullopt;
        // The hand is read from the player here, and the stack passed to the callback is left
        // unused.
        ItemStack held = clicker.get_wielded_item();
        const std::string name = clicker.get_player_name();
        if (held.name() != "default:diamond") {
            s.chat().send_player(name, S("Please insert a diamond in the machine."));
            return std::nullopt;
        }
        s.objects().spawn_item(Vec3(*front), ItemStack("dwellkit:soda_can"));
        play_at(s, pos, "insert_coin");
        // The test stands after the can and the sound, so a creative player gets both and keeps
        // the diamond. A diamond is still needed in the hand.
        if (s.routines().is_creative_enabled(name)) return std::nullopt;
        held.take_item(1);
        clicker.set_wielded_item(held);
        // The returned stack is the one just written to the hand, so the click's result agrees
        // with the slot: three diamonds become two in both.
        return held;
    };
    dk.register_("soda_machine", machine);

    ItemDef can;
    // The leading colon is not part of the final name: the machine spawns the can as
    // "dwellkit:soda_can".
    can.name = ":dwellkit:soda_can";
    can.description = S("Soda Can");
    can.inventory_image = "dwellkit_soda_can.png";
    // Unlike the mug, the can has no creative check of its own in front of the eating routine.
    can.on_use = s.routines().item_eat(2, "");
    server().registry().register_craftitem(std::move(can));
}

void DwellkitGastronomy::register_coffee_and_toast() {
    dwellkit_common::Dwellkit& dk = game().get<dwellkit_common::Dwellkit>();
    Server& s = server();

    // One list serves both pointing and the node box, so the two shapes stay equal.
    const std::vector<Box> maker_boxes = {
        {0, -0.5, 0, 7.0 / 16, 3.0 / 16, 0.5},
        {-4.0 / 16, -0.5, -6.0 / 16, -1.0 / 16, -5.0 / 16, -3.0 / 16}};
    FurnitureDef maker;
    maker.description = S("Coffee Maker");
    maker.mesh = "dwellkit_coffee_maker.obj";
    maker.tiles = {Tile("dwellkit_coffee_maker.png")};
    maker.groups = {{"snappy", 3}};
    maker.walkable = false;
    maker.selection_box = NodeboxMakers::fixed_shape(maker_boxes);
    maker.node_box = NodeboxMakers::fixed_shape(maker_boxes);
    maker.on_rotate = &screwdriver::Screwdriver::disallow;
    dk.register_("coffee_maker", maker);

    PeriodicAction steam;
    steam.label = "sfx";
    steam.nodenames = {"dwellkit:coffee_maker"};
    // With chance 1 each maker acts in every round, and a round comes every two seconds.
    steam.interval = 2;
    steam.chance = 1;
    steam.action = [&s](Pos pos, const Node& node, int, int) {
        const std::optional<Vec3> at = steam_point(pos, node.param2);
        // The turns 4 to 23 have no entry in the steam table, so such a maker gives no puff.
        if (!at) return;
        ParticleSpawnerDef p;
        // One particle is sent by a spawner that lasts one second, so it has ended before the next
        // round adds another. The particle itself lives 2 to 5 seconds, so puffs from successive
        // rounds can overlap.
        p.amount = 1;
        p.time = 1;
        // Equal lower and upper corners fix the puff to one exact point.
        p.minpos = *at;
        p.maxpos = *at;
        p.minvel = Vec3{-0.003, 0.01, -0.003};
        p.maxvel = Vec3{0.003, 0.01, -0.003};
        p.minacc = Vec3{0, 0, 0};
        p.maxacc = Vec3{0, 0.003, 0};
        p.minexptime = 2;
        p.maxexptime = 5;
        p.minsize = 1;
        p.maxsize = 1.2;
        p.collisiondetection = false;
        p.texture = "dwellkit_steam.png";
        s.particles().add_particlespawner(p);
    };
    s.env().register_abm(std::move(steam));

    // The loaded toaster is the empty one with two slices standing out of its top.
    const Box body{-0.0625, -0.5, -0.125, 0.125, -0.3125, 0.125};
    FurnitureDef toaster;
    toaster.description = S("Toaster");
    toaster.tiles = {Tile("dwellkit_toaster_top.png"), Tile("dwellkit_toaster_sides.png")};
    toaster.groups = {{"snappy", 3}};
    toaster.walkable = false;
    toaster.node_box = NodeboxMakers::fixed_shape({body});
    // The copy takes what has been set so far. A field set on the toaster below this line does not
    // reach the loaded one, which is why each gets its own click handler.
    FurnitureDef loaf = toaster;
    loaf.description.clear();
    // Only the first tile, the top, changes; the sides stay shared with the empty toaster.
    loaf.tiles.front() = Tile("dwellkit_toaster_toploaf.png");
    loaf.groups["not_in_creative_inventory"] = 1;
    // Digging a loaded toaster gives the plain one, so the loaded state does not end up in an
    // inventory this way.
    loaf.drop = DropSpec::item("dwellkit:toaster");
    loaf.node_box = NodeboxMakers::fixed_shape({body,
                                                {-0.03125, -0.3125, -0.0935, 0, -0.25, 0.0935},
                                                {0.0625, -0.3125, -0.0935, 0.0935, -0.25, 0.0935}});

    // A new block each way, not a swap: neither state keeps metadata.
    toaster.on_rightclick = [&s](Pos pos, const Node& node, const ObjectRef&, ItemStack,
                                 const PointedThing&) -> std::optional<ItemStack> {
        // The old param2 is passed on so that the toaster keeps its turn. The held item is never
        // looked at or used up, so a click with anything, or with an empty hand, loads it.
        s.world().set_node(pos, Node{"dwellkit:toaster_loaf", 0, node.param2});
        play_at(s, pos, "toaster");
        return std::nullopt;
    };
    loaf.on_rightclick = [&s](Pos pos, const Node& node, const ObjectRef&, ItemStack,
                              const PointedThing&) -> std::optional<ItemStack> {
        // Unloading also keeps the turn, but plays no sound and hands out no item.
        s.world().set_node(pos, Node{"dwellkit:toaster", 0, node.param2});
        return std::nullopt;
    };
    dk.register_("toaster", toaster);
    dk.register_("toaster_loaf", loaf);
}

}  // namespace tessera::dwellkit_gastronomy
