/*
 * Runs the furnace as two block kinds, cold and burning, that share one position, metadata and
 * inventory. Putting or moving items in a cold furnace starts the block timer; `furnace_timer`
 * then reads the stored times, settles the elapsed seconds in a loop, swaps the kind to match and
 * writes times, screen and info text back. It keeps itself running while fuel burns and stops when
 * the furnace goes cold. Between runs the progress lives in the metadata alone.
 */
#include "mods/default/furnace.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/objects/object_ref.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/ui/screen.h"
#include "engine/world/node_meta.h"
#include "engine/world/node_timer.h"
#include "engine/world/world.h"
#include "mods/default/default.h"
#include "mods/default/loaders.h"

namespace tessera::default_ {

namespace {

constexpr const char* FURNACE = "default:furnace";
constexpr const char* FURNACE_ACTIVE = "default:furnace_active";
constexpr double TIMER_PERIOD = 1.0;

// The 1x1, 1x1 and 2x2 grids must match the list sizes that `on_construct` sets. In the ring, the
// player's main list follows each furnace list, so a quick move out of the furnace goes to the
// player.
std::string furnace_screen(const std::string& flame, const std::string& arrow) {
    return frame_head(10, 8.5, FORMBG_FURNACE) + "list[context;src;3,0.6;1,1;]" +
           "list[context;fuel;3,2.6;1,1;]" + "image[3,1.6;1,1;" + flame + "]" +
           "image[4.25,1.6;1,1;" + arrow + "]" + "list[context;dst;5.5,1.1;2,2;]" +
           player_main_rows(1, 4.25, 1, 7.4) +
           "listring[context;dst]listring[current_player;main]"
           "listring[context;src]listring[current_player;main]"
           "listring[context;fuel]listring[current_player;main]" +
           frame_close_button(10);
}

// The arrow is filled from below first and turned last, so that the filled part turns with it and
// grows along the arrow's direction.
std::string active_uidesc(int fuel_percent, int item_percent) {
    return furnace_screen("default_furnace_fire_bg.png^[lowpart:" + std::to_string(fuel_percent) +
                              ":default_furnace_fire_fg.png",
                          "gui_furnace_arrow_bg.png^[lowpart:" + std::to_string(item_percent) +
                              ":gui_furnace_arrow_fg.png^[transformR270");
}

std::string inactive_uidesc() {
    return furnace_screen("default_furnace_fire_bg.png", "gui_furnace_arrow_bg.png^[transformR270");
}

// Looks at the first slot only, which is enough for the one-slot `src` and `fuel` lists. A list
// that was never read counts as holding nothing.
bool holds_something(const std::optional<std::vector<ItemStack>>& list) {
    return list && !list->empty() && !list->front().empty();
}

// The burn time of `stack` alone as a fuel (0: not a fuel).
double burn_time(Server& s, const ItemStack& stack) {
    return s.crafting().get_craft_result(CraftMethod::Fuel, 1, {stack}).time;
}

// A replacement that the output list cannot take lands on air next to the cell above.
void drop_above(Server& s, Pos pos, const ItemStack& stack) {
    const Pos above = pos.above();
    // The search reaches one cell around the cell above; if no air is found there, the stack is
    // dropped in the cell above itself.
    const Pos at = s.world().find_node_near(above, 1, {"air"}).value_or(above);
    s.routines().item_drop(stack, ObjectRef(), Vec3(at));
}

// Swapping keeps the cell's metadata, and with it the contents and times; `param2` is carried over
// because it holds the facing. Nothing is written when the kind is already right.
void swap_kind(World& w, Pos pos, const char* kind) {
    const Node node = w.get_node(pos);
    if (node.name != kind) w.swap_node(pos, Node{kind, node.param1, node.param2});
}

// A stored time that is not a number of seconds a furnace can reach (no fuel or recipe lasts
// anywhere near this long) counts as 0, with a warning naming the cell: the arithmetic below
// and the percentages shown must not start from a hand-edited NaN, infinity or 1e300.
constexpr double MAX_STORED_SECONDS = 1e6;

double stored_time(Server& s, NodeMeta& meta, Pos pos, const char* key) {
    const double t = meta.get_float(key);
    // Written as a test for the good range because comparisons with NaN are false, so NaN falls
    // through to the warning too.
    if (t >= 0 && t <= MAX_STORED_SECONDS) return t;
    s.log().warning("default: the furnace at " + pos_to_string(pos) + " stores " + key + " = " +
                    meta.get_string(key) + ", out of range: 0 taken");
    return 0;
}

// Settles `elapsed` seconds of burning and cooking; true keeps the timer running.
bool furnace_timer(Default& d, Pos pos, double elapsed) {
    Server& s = d.server();
    World& w = s.world();
    NodeMeta& meta = w.get_meta(pos);
    Inventory& inv = meta.inventory();
    // `fuel_time` counts the seconds burnt of the current fuel item, which lasts `fuel_totaltime`;
    // `src_time` counts the seconds the source item has cooked. A `fuel_totaltime` of 0 means that
    // nothing is burning.
    double fuel_time = stored_time(s, meta, pos, "fuel_time");
    double src_time = stored_time(s, meta, pos, "src_time");
    double fuel_totaltime = stored_time(s, meta, pos, "fuel_totaltime");
    bool dst_full = false;

    // As read at the start of the last pass (nothing when no pass ran).
    std::optional<std::vector<ItemStack>> srclist, fuellist;
    CraftResult cooked;
    bool cookable = false;
    std::optional<double> fuel_burn;  // the last fuel queried in this run

    bool update = true;
    // Each pass goes as far as the next event: the time runs out, the fuel ends or an item is
    // done. `update` stays false when another pass could change nothing, which ends the loop with
    // time left over. With `elapsed` 0 no pass runs, and only the state is written below.
    while (elapsed > 0 && update) {
        update = false;
        srclist = inv.get_list("src");
        fuellist = inv.get_list("fuel");
        cooked = s.crafting().get_craft_result(CraftMethod::Cooking, 1, *srclist);
        cookable = cooked.time != 0;

        // Example: 5 s elapsed, fuel at 3 of 4 s, item at 1 of 3 s. The step is min(5, 1, 2) = 1.
        // The next pass has no fuel time left, so its step is 0 and it only refuels; the one after
        // that takes the last second of the item.
        double step = std::min(elapsed, fuel_totaltime - fuel_time);
        if (cookable) step = std::min(step, cooked.time - src_time);

        // Fuel keeps burning without a cookable item, but the loop then ends after one pass.
        // Burnt-out fuel is therefore noticed in the next run, and the furnace goes cold one run
        // later.
        if (fuel_time < fuel_totaltime) {
            fuel_time += step;
            if (cookable) {
                src_time += step;
                if (src_time >= cooked.time) {
                    // Room is tested before anything is taken, so a full output loses no item.
                    if (inv.room_for_item("dst", cooked.item)) {
                        inv.add_item("dst", cooked.item);
                        inv.set_stack("src", 0,
                                      cooked.decremented_input.empty()
                                          ? ItemStack()
                                          : cooked.decremented_input[0]);
                        // Subtracted rather than zeroed, so time beyond the finished item would
                        // count for the next one.
                        src_time -= cooked.time;
                        update = true;
                    } else {
                        // `src_time` stays at the full cooking time, so later steps are 0: fuel
                        // that is still burning pauses until there is room, and the timer keeps
                        // checking.
                        dst_full = true;
                    }
                } else {
                    update = true;
                }
            }
        } else {
            if (cookable) {
                const CraftResult fuel =
                    s.crafting().get_craft_result(CraftMethod::Fuel, 1, *fuellist);
                fuel_burn = fuel.time;
                // Without usable fuel the cooking progress is lost, and `update` stays false,
                // which ends the loop.
                if (fuel.time == 0) {
                    fuel_totaltime = 0;
                    src_time = 0;
                } else {
                    // The fuel item is used up the moment it is lit, so from here on its remaining
                    // burn time exists only in the stored times.
                    inv.set_stack(
                        "fuel", 0,
                        fuel.decremented_input.empty() ? ItemStack() : fuel.decremented_input[0]);
                    // Some fuels leave an item behind; it shares the output slots with the cooked
                    // items, and what does not fit is dropped rather than lost.
                    if (!fuel.replacements.empty()) {
                        const ItemStack left = inv.add_item("dst", fuel.replacements.front());
                        if (!left.empty()) drop_above(s, pos, left);
                    }
                    update = true;
                    // Time burnt beyond the old fuel is charged to the new one.
                    fuel_totaltime = fuel.time + (fuel_totaltime - fuel_time);
                }
            } else {
                fuel_totaltime = 0;
                src_time = 0;
            }
            fuel_time = 0;
        }
        elapsed -= step;
    }

    if (fuel_burn && fuel_totaltime > *fuel_burn) fuel_totaltime = *fuel_burn;
    // Progress belongs to the item in the slot, so an emptied slot starts again from 0. When no
    // pass ran, the list is unknown and the stored time is kept.
    if (srclist && !holds_something(srclist)) src_time = 0;

    const Translator& tr = d.get_translator;
    int item_percent = 0;
    std::string item_state;
    if (cookable) {
        // `cookable` guarantees that the cooking time is not 0, so the division holds. 1.5 of 3 s
        // gives 50.
        item_percent = static_cast<int>(std::floor(src_time / cooked.time * 100));
        item_state =
            dst_full ? tr("100% (output full)") : tr("@1%", {std::to_string(item_percent)});
    } else {
        item_state = holds_something(srclist) ? tr("Not cookable") : tr("Empty");
    }

    bool active = false;
    std::string fuel_state, uidesc;
    if (fuel_totaltime != 0) {
        active = true;
        // Shows what is left, not what is burnt: 10 of 40 s burnt gives 100 - 25 = 75.
        const int fuel_percent =
            100 - static_cast<int>(std::floor(fuel_time / fuel_totaltime * 100));
        fuel_state = tr("@1%", {std::to_string(fuel_percent)});
        uidesc = d.get_furnace_active_uidesc(fuel_percent, item_percent);
        swap_kind(w, pos, FURNACE_ACTIVE);
    } else {
        // Fuel that lies in the slot unlit shows as 0%, an empty slot as "Empty".
        fuel_state = holds_something(fuellist) ? tr("@1%", {"0"}) : tr("Empty");
        uidesc = d.get_furnace_inactive_uidesc();
        swap_kind(w, pos, FURNACE);
        // A cold furnace costs no timer runs; the next put or move starts the timer again.
        w.get_node_timer(pos).stop();
    }
    const std::string infotext = tr(active ? "Furnace active" : "Furnace inactive") + "\n" +
                                 tr("(Item: @1; Fuel: @2)", {item_state, fuel_state});

    NodeMeta& out = w.get_meta(pos);
    out.set_float("fuel_totaltime", fuel_totaltime);
    out.set_float("fuel_time", fuel_time);
    out.set_float("src_time", src_time);
    out.set_string("uidesc", uidesc);
    out.set_string("infotext", infotext);
    return active;
}

// How many of `stack` may go into `list`.
int allow_put(Default& d, Pos pos, const std::string& list, const ItemStack& stack,
              const ObjectRef& player) {
    Server& s = d.server();
    // Comes first, so that a protected furnace gets no change of its info text either.
    if (s.routines().is_protected(pos, player.get_player_name())) return 0;
    if (list == "src") return static_cast<int>(stack.count());
    // Lists other than `src` and `fuel` end here with 0, so players cannot place items in the
    // output.
    if (list != "fuel" || burn_time(s, stack) == 0) return 0;
    NodeMeta& meta = s.world().get_meta(pos);
    // This permission check also writes: fuel added while nothing is there to cook changes the
    // info text.
    if (meta.inventory().is_empty("src"))
        meta.set_string("infotext", d.get_translator("Furnace is empty"));
    return static_cast<int>(stack.count());
}

std::vector<ItemStack> blast_drops(Default& d, Pos pos) {
    std::vector<ItemStack> drops;
    // Contents are collected before the block is removed, because its metadata goes with it. A
    // burning furnace also drops the cold item.
    for (const char* list : {"src", "fuel", "dst"}) d.get_inventory_drops(pos, list, drops);
    drops.emplace_back(FURNACE);
    d.server().world().remove_node(pos);
    return drops;
}

// What both kinds share; `register_furnaces` adds the name and the differences. The callbacks hold
// `d` or its server by reference, so both must outlive the registered kinds.
NodeDef common_def(Default& d) {
    Server& s = d.server();
    NodeDef def;
    def.description = d.get_translator("Furnace");
    // The front must stay last, because the burning kind replaces `tiles.back()`.
    def.tiles = {"default_furnace_top.png",  "default_furnace_bottom.png",
                 "default_furnace_side.png", "default_furnace_side.png",
                 "default_furnace_side.png", "default_furnace_front.png"};
    def.paramtype2 = "facedir";
    def.legacy_facedir_simple = true;
    def.is_ground_content = false;
    def.groups = {{"cracky", 2}};
    def.sounds = node_sound_stone_defaults();
    def.on_timer = [&d](Pos pos, double elapsed) { return furnace_timer(d, pos, elapsed); };
    // Items in any of the three lists block digging, so contents are not lost with the block.
    def.can_dig = [&s](Pos pos, const ObjectRef&) {
        const NodeMeta* meta = s.world().find_meta(pos);
        if (!meta) return true;
        const Inventory& inv = meta->inventory();
        return inv.is_empty("src") && inv.is_empty("fuel") && inv.is_empty("dst");
    };
    def.allow_metadata_inventory_put = [&d](Pos pos, const std::string& list, int,
                                            const ItemStack& stack, const ObjectRef& player) {
        return allow_put(d, pos, list, stack, player);
    };
    // Judged as a put of the whole source stack into the target list.
    def.allow_metadata_inventory_move = [&d](Pos pos, const std::string& from_list, int from_index,
                                             const std::string& to_list, int, int count,
                                             const ObjectRef& player) {
        // A negative index would become a huge one as `size_t`, hence the lower limit of 0.
        const ItemStack stack = d.server().world().get_meta(pos).inventory().get_stack(
            from_list, static_cast<size_t>(std::max(0, from_index)));
        // All or nothing: the requested count or 0. As `dst` is refused as a target, items cannot
        // be rearranged inside the output either.
        return allow_put(d, pos, to_list, stack, player) > 0 ? count : 0;
    };
    def.allow_metadata_inventory_take = [&s](Pos pos, const std::string&, int,
                                             const ItemStack& stack, const ObjectRef& player) {
        return s.routines().is_protected(pos, player.get_player_name())
                   ? 0
                   : static_cast<int>(stack.count());
    };
    return def;
}

void register_furnaces(Default& d) {
    Server& s = d.server();

    NodeDef cold = common_def(d);
    cold.name = FURNACE;
    // Only the cold kind needs this, as the burning one is reached by a swap that keeps the lists.
    // The lists must have their sizes before `furnace_timer` runs; with 0 seconds it only writes
    // the first screen and info text.
    cold.on_construct = [&d](Pos pos) {
        Inventory& inv = d.server().world().get_meta(pos).inventory();
        inv.set_size("src", 1);
        inv.set_size("fuel", 1);
        inv.set_size("dst", 4);
        furnace_timer(d, pos, 0);
    };
    // The burning kind has no such callbacks, since its timer is already running and sees the
    // change at its next run.
    cold.on_metadata_inventory_move = [&s](Pos pos, const std::string&, int, const std::string&,
                                           int, int, const ObjectRef&) {
        s.world().get_node_timer(pos).start(TIMER_PERIOD);
    };
    cold.on_metadata_inventory_put = [&s](Pos pos, const std::string&, int, const ItemStack&,
                                          const ObjectRef&) {
        s.world().get_node_timer(pos).start(TIMER_PERIOD);
    };
    cold.on_blast = [&d](Pos pos, double) { return blast_drops(d, pos); };

    NodeDef lit = common_def(d);
    lit.name = FURNACE_ACTIVE;
    Tile front("default_furnace_front_active.png");
    front.backface_culling = false;
    front.animation_frame_width = 16;
    front.animation_frame_height = 16;
    front.animation_length = 1.5;
    lit.tiles.back() = front;
    lit.light_source = 8;
    lit.groups["not_in_creative_inventory"] = 1;
    // The burning kind is only a state of the block, so digging it gives the cold furnace.
    lit.drop = DropSpec::item(FURNACE);
    // A burning furnace keeps its contents in an explosion as a cold one does.
    lit.on_blast = [&d](Pos pos, double) { return blast_drops(d, pos); };

    s.registry().register_node(std::move(cold));
    s.registry().register_node(std::move(lit));

    s.crafting().register_shaped(FURNACE, {{"group:stone", "group:stone", "group:stone"},
                                           {"group:stone", "", "group:stone"},
                                           {"group:stone", "group:stone", "group:stone"}});
}

}  // namespace

void load_furnace(Default& d) {
    // `furnace_timer` calls both through these fields, so they must be set before a furnace is
    // placed, and replacing one changes a furnace's screen at its next timer run.
    d.get_furnace_active_uidesc = active_uidesc;
    d.get_furnace_inactive_uidesc = inactive_uidesc;
    register_furnaces(d);
}

}  // namespace tessera::default_
